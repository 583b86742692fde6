#pragma once
// The process's memory as the kernel counts it, for tests and benchmarks that bound growth.

// The largest resident size this process has had so far, in KiB.
long peakResidentKilobytes();

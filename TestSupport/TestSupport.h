#pragma once
// Test-only helpers shared by every test executable.

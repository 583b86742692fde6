#pragma once
// Makes the loopback library's waits and servers behave as tests need (LoopbackHooks): a wait that
// runs out fails the running test at the caller's line, and a unit test that starts a loopback
// server fails (TestLabels.h). The test executables' main and the tour call it first.

void installLoopbackTestHooks();

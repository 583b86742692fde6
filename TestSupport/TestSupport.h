#pragma once
// Test-only helpers shared by every test executable (TemporaryDirectory and the waits come from
// LoopbackServer/):
// - TemporaryDirectory: a fresh folder under the build's temporary folder, removed afterwards;
// - TemporaryHome: a fresh application home with a fixed keychain key;
// - VeltraTest: the base fixture (temporary home and a virtual clock per test);
// - pumpMainQueueUntil: runs main-queue work until a condition holds; drainMainQueue: until
//   the main queue is empty;
// - fastForwardBy, runUntilIdle: move the virtual clock on and run every queue until idle, before
//   a check that something did not happen;
// - TestProcess: this test binary run again as a child process;
// - waitForReady, TestGate, TestLatch: waits that fail the test instead of hanging it.
// The loopback servers are in "LoopbackServer/LocalServer.h" (it pulls in httplib).

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "TestSupport/TestProcess.h"
#include "TestSupport/VeltraTest.h"

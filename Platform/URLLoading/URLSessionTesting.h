#pragma once
// Hooks for tests of URL loading only; no library code includes this header.

#include <cstddef>

#include "Platform/URLLoading/URLSession.h"

// For tests of background sessions: stops every transfer of the session at once without any
// event, as the end of the process would, leaving what was persisted; the session is then
// forgotten, so that a new session with the same identifier can be made.
void simulateProcessExitForTesting(URLSession& session);

// How much URL loading still has to do: commands for its thread, transfers under way and the
// handing on of what they delivered. TestSupport's runUntilIdle waits for none before a test
// checks that no request went out.
std::size_t urlLoadingWorkInFlight();

// For tests of the URL cache: how many entry files the caches have written so far, and a wait
// for the disk writer's batches queued by now (the writes it keeps for the end stay kept).
std::size_t urlCacheFilesWrittenForTesting();
void waitForURLCacheBatchesForTesting();

#pragma once
// Hooks for tests of URL loading only; no library code includes this header.

#include "Platform/URLLoading/URLSession.h"

// For tests of background sessions: stops every transfer of the session at once without any
// event, as the end of the process would, leaving what was persisted; the session is then
// forgotten, so that a new session with the same identifier can be made.
void simulateProcessExitForTesting(URLSession& session);

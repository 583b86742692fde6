#pragma once
// Test-only: puts the SDK's process-wide objects back as a new process finds them, so that the
// tests of one executable need no process each. Each is made again, from the test's own
// application home and bundle, at its next use. Call it between tests, while nothing else runs.

// The shared log (its store file lives in the home of the test that first logged).
void resetSharedDiagnosticsForTesting();
// The shared application plug-in manager (its plug-ins come from the bundle of that time).
void resetSharedApplicationPluginManagerForTesting();
// The composed user agent text (it lists the plug-ins' features).
void resetUserAgentForTesting();

// All of the above.
void resetSDKProcessStateForTesting();

/*
 * Gathers the separate resets into one call for tests; a further process-wide object needs its own
 * reset added here.
 */
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"

void resetSDKProcessStateForTesting() {
    resetUserAgentForTesting();
    resetSharedApplicationPluginManagerForTesting();
    resetSharedDiagnosticsForTesting();
    resetSharedVeltraForTesting();
    resetSharedWebViewProxyForTesting();
    resetDefaultAuthenticationSessionForTesting();
    resetSharedSkinManagerForTesting();
    resetWebViewPluginClassesForTesting();
}

/*
 * Fills in a web-view configuration in its constructor and gives it the process pool kept in the
 * SDK's settings. A pool already set there is used as it is; otherwise the one made here is stored
 * for later configurations.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"

#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

// The settings' pool, made the first time a screen asks and none was set.
std::shared_ptr<WKProcessPool> sharedProcessPool() {
    static veltra::Mutex mutex;
    // Held over both the look-up and the store; otherwise two threads asking first could each make
    // a pool and end up with different ones.
    veltra::MutexLock lock(mutex);
    auto& settings = *VKTVeltra::shared();
    auto pool = settings.webViewProcessPool();
    if (!pool) {
        pool = std::make_shared<WKProcessPool>();
        settings.setWebViewProcessPool(pool);
    }
    return pool;
}

}  // namespace

VKTWebViewConfiguration::VKTWebViewConfiguration() {
    setAllowsAirPlayForMediaPlayback(false);
    setAllowsInlineMediaPlayback(true);
    setAllowsPictureInPictureMediaPlayback(false);
    setDataDetectorTypes({});
    setMediaTypesRequiringUserActionForPlayback({});
    preferences()->setJavaScriptCanOpenWindowsAutomatically(true);
    setProcessPool(sharedProcessPool());
}

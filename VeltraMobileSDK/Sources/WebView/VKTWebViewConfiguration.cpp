#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"

#include <mutex>

#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

// The settings' pool, made the first time a screen asks and none was set.
std::shared_ptr<WKProcessPool> sharedProcessPool() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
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

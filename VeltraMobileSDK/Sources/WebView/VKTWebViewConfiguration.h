#pragma once
// The configuration of the SDK's web-view screens: no AirPlay or picture in picture, inline
// playback, no data detectors, media playing without user action, windows opened by script, and
// the SDK's one process pool.

#include <memory>

#include "Platform/WebKit/WKWebViewConfiguration.h"

class VKTWebViewConfiguration : public WKWebViewConfiguration {
  public:
    VKTWebViewConfiguration();
    static std::shared_ptr<VKTWebViewConfiguration> make() {
        return std::make_shared<VKTWebViewConfiguration>();
    }
};

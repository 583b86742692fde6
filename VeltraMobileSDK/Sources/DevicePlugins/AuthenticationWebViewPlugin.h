#pragma once
// The page plug-in "__authentication" (also window.vkt.authentication): the page starts a
// sign-in, optionally for a service alias, or ends the session. Main thread.

#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPlugin.h"

class AuthenticationWebViewPlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;

    static const VKTJSExport& exportTable();
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    std::vector<VKTWebViewPluginScript> customScripts() const override;

    // A text is the service alias; anything else signs in without one.
    void authenticate(const VKTJSValue& serviceAlias, std::shared_ptr<VKTJSPromise> promise);
    void invalidate(std::shared_ptr<VKTJSPromise> promise);
};

/*
 * Lets page script sign in through the default authentication session or invalidate it, and
 * reports the outcome by settling a promise. The export table binds the script-side names to the
 * two methods, and a custom script adds the shorter window name. Each completion callback owns its
 * promise, which keeps it alive until the session answers.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/AuthenticationWebViewPlugin.h"

#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"

const VKTJSExport& AuthenticationWebViewPlugin::exportTable() {
    // Built on the first call and then shared by all instances.
    static const VKTJSExport table =
        VKTJSExport::of<AuthenticationWebViewPlugin>("__authentication")
            .protocol("AuthenticationWebViewPluginExport")
            .method<&AuthenticationWebViewPlugin::authenticate>("authenticate:promise:")
            .method<&AuthenticationWebViewPlugin::invalidate>("invalidateWithPromise:");
    return table;
}

std::vector<VKTWebViewPluginScript> AuthenticationWebViewPlugin::customScripts() const {
    return {VKTWebViewPluginScript::withSource(
        "window.vkt.authentication = window.vkt.plugins.__authentication;")};
}

void AuthenticationWebViewPlugin::authenticate(const VKTJSValue& serviceAlias,
                                               std::shared_ptr<VKTJSPromise> promise) {
    std::optional<std::string> alias;
    if (serviceAlias.isString())
        alias = serviceAlias.stringValue();
    VKTAuthenticationSession::defaultSession()->authenticate(
        VKTAuthenticationSession::Mode::normal(std::move(alias)),
        [promise = std::move(promise)](Result<VKTAuthenticationClaimsPtr> result) {
            // The page learns only that the sign-in succeeded; the claims are not passed on. A
            // failure carries the localized description alone.
            if (result)
                promise->resolve();
            else
                promise->reject(VKTJSError("Error", result.error()->localizedDescription()));
        });
}

void AuthenticationWebViewPlugin::invalidate(std::shared_ptr<VKTJSPromise> promise) {
    VKTAuthenticationSession::defaultSession()->invalidate(
        nullptr, [promise = std::move(promise)](VKTAuthenticationErrorPtr error) {
            // A null error means the session was invalidated successfully.
            if (error)
                promise->reject(VKTJSError("Error", error->localizedDescription()));
            else
                promise->resolve();
        });
}

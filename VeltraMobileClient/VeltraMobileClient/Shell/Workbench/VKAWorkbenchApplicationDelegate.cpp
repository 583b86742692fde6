/*
 * Brings the workbench from launch to the channel's root screen. A stored configuration goes
 * straight to the fonts; otherwise it is downloaded, saved and then takes the same path. After the
 * fonts comes the icon mapping, and last, in a later turn of the main queue, the root view
 * controller. The asynchronous steps hold the delegate weakly and stop quietly once it is gone, so
 * its owner must keep it alive for the whole start-up.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Workbench/VKAWorkbenchApplicationDelegate.h"

#include <cstdlib>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/ProcessEnd.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplicationDelegate.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/TouchIndicator/FingerTipWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Workbench/VKAFetchConfigurationOperation.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/VKAFontsController.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

// The channel URL of the bundle's settings, or nothing when any part of it is missing.
std::optional<URL> channelURL() {
    const auto bundle = Bundle::main();
    const auto path =
        bundle ? bundle->pathForResource(VKAWorkbenchApplicationDelegate::settingsResource, "plist")
               : std::nullopt;
    if (!path)
        return std::nullopt;
    const auto settings = PropertyList::readFile(*path);
    if (!settings)
        return std::nullopt;
    const PropertyList* value =
        settings.value().find(VKAWorkbenchApplicationDelegate::channelURLKey);
    // A value that is not a string, or is an empty one, counts as missing.
    if (!value || !value->stringValue() || value->stringValue()->empty())
        return std::nullopt;
    return URL::make(*value->stringValue());
}

}  // namespace

VKAWorkbenchApplicationDelegate::VKAWorkbenchApplicationDelegate(
    std::shared_ptr<VKARootServices> services, Dependencies dependencies)
    : services_(std::move(services)),
      dependencies_(std::move(dependencies)),
      operationQueue_(VKTOperationQueue::make()) {
    // Only the session and the exit function get their defaults here; the fonts controller waits
    // until prepareFonts() needs it.
    if (!dependencies_.httpSession)
        dependencies_.httpSession = VKTHTTPSession::shared();
    if (!dependencies_.exit)
        dependencies_.exit = [](int status) { ProcessEnd::exit(status); };
}

UIApplicationDelegateMethods VKAWorkbenchApplicationDelegate::implementedMethods() const {
    return {UIApplicationDelegateMethod::didFinishLaunching};
}

bool VKAWorkbenchApplicationDelegate::applicationDidFinishLaunching(UIApplication& application,
                                                                    const LaunchOptions&) {
    // Made before either path starts, since applyChannelConfiguration() gives up when there is no
    // window to put the root into.
    window_ = FingerTipWindow::make(VKAApplicationDelegate::currentWindowBounds(application));
    auto stored = configController_.load();
    // A copy that cannot be loaded is no fatal error: the reason is logged at debug level and the
    // download takes its place.
    if (stored) {
        prepareFonts(std::move(stored.value()));
    } else {
        VKTLogDebug("VKAWorkbenchApplicationDelegate", [&] {
            return "Cannot load configuration, error: " + stored.error()->localizedDescription();
        });
        download();
    }
    window_->setRootViewController(PlaceholderViewController::make());
    window_->makeKeyAndVisible();
    return true;
}

void VKAWorkbenchApplicationDelegate::download() {
    const auto url = channelURL();
    if (!url) {
        VKTLogError(missingChannelMessage);
        // An exit function handed in through the dependencies may come back, so the return is
        // needed to keep the empty URL from being used below.
        return dependencies_.exit(exitStatus);
    }
    auto operation = VKAFetchConfigurationOperation::make(*url, dependencies_.httpSession);
    const std::weak_ptr<VKAWorkbenchApplicationDelegate> weakSelf =
        std::dynamic_pointer_cast<VKAWorkbenchApplicationDelegate>(shared_from_this());
    // The observer is added before the operation is queued, so that even a very quick finish is
    // seen. It ignores the error list, because a missing configuration already covers both a
    // failed request and a body that did not decode.
    operation->addObserver(VKTAsyncBlockObserver<VKAFetchConfigurationOperation>::withFinishHandler(
        [weakSelf](const std::shared_ptr<VKAFetchConfigurationOperation>& finished,
                   const std::vector<ErrorPtr>&) {
            auto self = weakSelf.lock();
            if (!self)
                return;
            auto configuration = finished->configuration();
            if (!configuration) {
                VKTLogError(downloadFailedMessage);
                return self->dependencies_.exit(exitStatus);
            }
            // Saved first, as the next line moves the configuration away. The next launch can then
            // load it without a download.
            self->configController_.save(*configuration);
            self->prepareFonts(std::move(*configuration));
        }));
    operationQueue_->addOperation(operation);
}

// Both paths meet here. The configuration travels on inside the closure, so nothing of it is kept
// in the delegate while the fonts are being prepared.
void VKAWorkbenchApplicationDelegate::prepareFonts(VKAMobileChannelConfiguration configuration) {
    if (!dependencies_.fonts)
        dependencies_.fonts = VKAFontsController::make();
    const auto fonts = configuration.fonts().value_or(std::vector<VKAFontDefinition>{});
    const auto fontsURL = configuration.fontsURL();
    const std::weak_ptr<VKAWorkbenchApplicationDelegate> weakSelf =
        std::dynamic_pointer_cast<VKAWorkbenchApplicationDelegate>(shared_from_this());
    // Accepts and ignores any arguments, so the same closure serves as the direct call below and
    // as the completion of the fonts controller. Whatever result that completion is given, the
    // configuration is applied.
    auto apply = [weakSelf, configuration](auto&&...) {
        if (auto self = weakSelf.lock())
            self->applyChannelConfiguration(configuration);
    };
    // Without a URL to fetch from, the fonts already stored are all there is.
    if (fonts.empty() || !fontsURL)
        return apply();
    dependencies_.fonts->prepareFonts(fonts, *fontsURL, nullptr, apply);
}

void VKAWorkbenchApplicationDelegate::applyChannelConfiguration(
    VKAMobileChannelConfiguration configuration) {
    // Configured before the root view controller is made, so that its screens find the mapping in
    // place. Without a mapping the shared resolver stays as it is.
    if (const auto mapping = configuration.iconFontsMapping())
        IconFontResolver::shared()->configure(*mapping);
    const std::weak_ptr<VKAWorkbenchApplicationDelegate> weakSelf =
        std::dynamic_pointer_cast<VKAWorkbenchApplicationDelegate>(shared_from_this());
    // Always a later turn, so that the placeholder is up before the root replaces it.
    DispatchQueue::main()->async([weakSelf, configuration = std::move(configuration)] {
        // Checked when the block runs, not when it is queued, as the delegate may have gone in
        // between.
        auto self = weakSelf.lock();
        if (!self || !self->window_)
            return;
        self->window_->setRootViewController(
            VKARootViewController::make(configuration, self->services_, self->dependencies_.root));
    });
}

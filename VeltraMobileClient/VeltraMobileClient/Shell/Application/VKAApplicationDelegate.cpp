/*
 * Brings the client from launch to its root screen and hides its content while it is in the
 * background. Launching loads the configuration, makes the window and then shows the root, either
 * directly or from a callback once the application's data reset has finished. One launch screen
 * view serves as the cover in both situations, and being a subview of the window is what marks it
 * as up. Each move to or from the background first checks for a reset request, which ends the
 * process so that the next launch can erase the data.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplicationDelegate.h"

#include <cstdlib>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/ProcessEnd.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/TouchIndicator/FingerTipWindow.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

// The cover is made once, here, and then added and removed as needed; without a factory it is a
// plain view.
VKAApplicationDelegate::VKAApplicationDelegate(
    std::shared_ptr<VKARootServices> services,
    std::function<std::shared_ptr<UIView>()> launchScreen,
    VKARootViewController::Dependencies rootDependencies)
    : services_(std::move(services)),
      rootDependencies_(std::move(rootDependencies)),
      launchScreen_(launchScreen ? launchScreen() : UIView::make()) {}

// The first window gives the size when there is one; with none, the result is 390 by 844 at the
// origin.
CGRect VKAApplicationDelegate::currentWindowBounds(UIApplication& application) {
    const auto windows = application.windows();
    return windows.empty() ? CGRect{{0, 0}, {390, 844}} : windows.front()->bounds();
}

std::shared_ptr<VKAConfiguration> VKAApplicationDelegate::loadConfiguration(const Bundle& bundle) {
    const auto path = bundle.pathForResource("configuration", "json");
    // A missing file is turned into an error like those of a failed load, so both cases share the
    // log line below.
    auto configuration =
        path ? VKAConfiguration::load(*path)
             : Result<std::shared_ptr<VKAConfiguration>>(makeError<CocoaError>(
                   CocoaError::fileNoSuchFile,
                   std::string("The file \u201cconfiguration.json\u201d doesn\u2019t exist.")));
    if (configuration)
        return configuration.value();
    VKTLogError("VKAApplicationDelegate", [&] {
        return cannotLoadConfigurationMessage + configuration.error()->localizedDescription();
    });
    return nullptr;
}

// Null before the window exists, and also when the window's root is of another type.
std::shared_ptr<VKARootViewController> VKAApplicationDelegate::rootViewController() const {
    return window_ ? std::dynamic_pointer_cast<VKARootViewController>(window_->rootViewController())
                   : nullptr;
}

UIApplicationDelegateMethods VKAApplicationDelegate::implementedMethods() const {
    return {UIApplicationDelegateMethod::didFinishLaunching,
            UIApplicationDelegateMethod::didEnterBackground,
            UIApplicationDelegateMethod::willEnterForeground};
}

bool VKAApplicationDelegate::applicationDidFinishLaunching(UIApplication& application,
                                                           const LaunchOptions&) {
    const auto bundle = Bundle::main();
    auto configuration = bundle ? loadConfiguration(*bundle) : nullptr;
    // The launch still reports success, but no window is made; `coverWindow` and
    // `rootViewController` therefore check for a null window.
    if (!configuration)
        return true;
    window_ = FingerTipWindow::make(currentWindowBounds(application));
    // Null for an application of another class, which then takes the direct path and has its
    // arguments looked up through the process.
    auto* client = dynamic_cast<VKAApplication*>(&application);
    if (client && client->isResettingData()) {
        // Nothing of the client starts before every plug-in has erased its data.
        coverWindow();
        window_->makeKeyAndVisible();
        const std::weak_ptr<VKAApplicationDelegate> weakSelf =
            std::dynamic_pointer_cast<VKAApplicationDelegate>(shared_from_this());
        const std::weak_ptr<VKAApplication> weakClient =
            std::static_pointer_cast<VKAApplication>(client->shared_from_this());
        // The callback waits in the application's reset state, so it holds the delegate and the
        // application weakly and prolongs neither's life. The configuration is captured by value
        // because the local one is gone by then.
        client->whenDataResetFinished([weakSelf, weakClient, configuration] {
            if (auto self = weakSelf.lock()) {
                // The root goes in before the cover comes off, so the bare window is not exposed
                // in between.
                self->showRoot(configuration);
                self->launchScreen_->removeFromSuperview();
                disableAnimationsIfAsked(weakClient.lock().get());
            }
        });
        return true;
    }
    showRoot(configuration);
    window_->makeKeyAndVisible();
    disableAnimationsIfAsked(client);
    return true;
}

void VKAApplicationDelegate::disableAnimationsIfAsked(const VKAApplication* application) {
    const bool asked = application
                           ? application->hasArgument(VKAApplication::disableAnimationsArgument)
                           : ProcessInfo::hasArgument(VKAApplication::disableAnimationsArgument);
    // Animations are only ever turned off here; without the argument the current setting is left
    // alone.
    if (asked)
        UIView::setAnimationsEnabled(false);
}

void VKAApplicationDelegate::showRoot(const std::shared_ptr<VKAConfiguration>& configuration) {
    auto root = VKARootViewController::make(configuration, services_, rootDependencies_);
    window_->setRootViewController(root);
    // The cover stays the topmost view while it is up.
    if (launchScreen_->superview() == window_)
        window_->addSubview(launchScreen_);
    didShowRoot(root);
}

void VKAApplicationDelegate::coverWindow() {
    if (!window_)
        return;
    // The cover takes the window's size each time it goes up, and the flexible width and height
    // let it follow later size changes.
    launchScreen_->setFrame(window_->bounds());
    launchScreen_->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    window_->addSubview(launchScreen_);
}

// The flag is only read here. It has to survive the exit, because the next launch's application
// object reads it to start the erasing and then clears it.
void VKAApplicationDelegate::exitIfDataResetRequested() {
    if (!UserDefaults::standard()->boolForKey(VKAApplication::resetDataOnNextLaunchKey))
        return;
    VKTLogWarning("VKAApplicationDelegate", dataResetMessage);
    ProcessEnd::exit(0);
}

void VKAApplicationDelegate::applicationDidEnterBackground(UIApplication&) {
    // Checked before covering, as the process may end here and the cover would then serve no
    // purpose.
    exitIfDataResetRequested();
    coverWindow();
}

void VKAApplicationDelegate::applicationWillEnterForeground(UIApplication&) {
    // Checked again on return, which catches a request made since the check on entering the
    // background.
    exitIfDataResetRequested();
    launchScreen_->removeFromSuperview();
}

#pragma once
// The client's application delegate: reads "configuration.json" from the main bundle, makes the
// one window with the root view controller, and covers the window with the launch screen while
// the application is in the background (and while a data reset at launch is still running).

#include <functional>
#include <memory>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIApplicationDelegate.h"
#include "Platform/UIKit/UIResponder.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"

class Bundle;
class UIView;
class UIWindow;
class VKAConfiguration;
class VKAApplication;
class VKARootServices;

class VKAApplicationDelegate : public UIResponder, public UIApplicationDelegate {
  public:
    static constexpr const char* cannotLoadConfigurationMessage =
        "Cannot load configuration, error: ";
    static constexpr const char* dataResetMessage = "Data reset requested. Closing application...";

    // `services` builds the screens the root shows; `launchScreen` makes the cover view.
    // `rootDependencies` reach the root view controller (defaults: the shared objects).
    VKAApplicationDelegate(std::shared_ptr<VKARootServices> services,
                           std::function<std::shared_ptr<UIView>()> launchScreen = nullptr,
                           VKARootViewController::Dependencies rootDependencies = {});

    // The decoded "configuration.json" of the main bundle; nothing (and one error line) when it
    // is missing or does not decode.
    static std::shared_ptr<VKAConfiguration> loadConfiguration(const Bundle& bundle);

    // The bounds of the application's first window, else of a phone-sized screen.
    static CGRect currentWindowBounds(UIApplication& application);

    const std::shared_ptr<UIWindow>& window() const { return window_; }
    std::shared_ptr<VKARootViewController> rootViewController() const;
    const std::shared_ptr<UIView>& launchScreen() const { return launchScreen_; }

    UIApplicationDelegateMethods implementedMethods() const override;
    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;
    // A pending data reset ends the process (exit status 0); otherwise the launch screen covers
    // the window.
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;

  protected:
    // The root view controller has just become the window's (after a data reset of the launch
    // has finished).
    virtual void didShowRoot(const std::shared_ptr<VKARootViewController>& root) { (void)root; }

  private:
    void showRoot(const std::shared_ptr<VKAConfiguration>& configuration);
    // "--disable-animations" among the application's arguments turns view animations off.
    static void disableAnimationsIfAsked(const VKAApplication* application);
    void coverWindow();
    static void exitIfDataResetRequested();

    std::shared_ptr<VKARootServices> services_;
    VKARootViewController::Dependencies rootDependencies_;
    std::shared_ptr<UIView> launchScreen_;
    std::shared_ptr<UIWindow> window_;
};

#pragma once
// The workbench's start-up, for previewing a mobile channel: the channel configuration comes
// from the stored copy, or else is downloaded from the channel URL of "ModuleWorkbench.plist";
// its fonts are installed and its icon mapping configured before the channel's root view
// controller replaces the placeholder screen. Without a channel URL, or when the download
// fails, the process ends with exit status 42.

#include <functional>
#include <memory>

#include "Platform/UIKit/UIApplicationDelegate.h"
#include "Platform/UIKit/UIResponder.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/WorkbenchConfigurationStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"

class UIWindow;
class VKAFontsController;
class VKTHTTPSession;
class VKTOperationQueue;

class VKAWorkbenchApplicationDelegate : public UIResponder, public UIApplicationDelegate {
  public:
    static constexpr int exitStatus = 42;
    static constexpr const char* settingsResource = "ModuleWorkbench";
    static constexpr const char* channelURLKey = "VKMobileChannelURL";
    static constexpr const char* missingChannelMessage =
        "To run Veltra Aurivo Mobile Client Module Workbench please set 'VKMobileChannel' in "
        "ModuleWorkbench.plist file";
    static constexpr const char* downloadFailedMessage =
        "Could not download configuration. Exiting...";

    struct Dependencies {
        std::shared_ptr<VKTHTTPSession> httpSession;  // the SDK's shared session
        std::function<void(int status)> exit;         // ProcessEnd::exit
        VKARootViewController::Dependencies root;     // for the channel's root
        std::shared_ptr<VKAFontsController> fonts;    // made on first use
    };

    explicit VKAWorkbenchApplicationDelegate(std::shared_ptr<VKARootServices> services,
                                             Dependencies dependencies = {});

    const std::shared_ptr<UIWindow>& window() const { return window_; }
    const WorkbenchConfigurationStore& configController() const { return configController_; }

    UIApplicationDelegateMethods implementedMethods() const override;
    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;

  private:
    void download();
    void prepareFonts(VKAMobileChannelConfiguration configuration);
    void applyChannelConfiguration(VKAMobileChannelConfiguration configuration);

    std::shared_ptr<VKARootServices> services_;
    Dependencies dependencies_;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    WorkbenchConfigurationStore configController_;
    std::shared_ptr<UIWindow> window_;
};

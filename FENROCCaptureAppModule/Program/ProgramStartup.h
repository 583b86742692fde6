#pragma once
// The program's start-up until the client's root view controller and login screen take it over:
// it honours a data reset (waiting for every plug-in to finish clearing), reads configuration.json,
// points the SDK at the server, shows the one window, signs in through the SDK's authentication
// session (the anonymous operator, or OAuth in the web authentication session), and shows the
// portal in the SDK's web view, which brings the bearer token and the browser session along.
// Every state change of the sign-in and of the root is logged; reaching the application writes
// the screenshot and the view tree (ProgramCapture).

#include <memory>
#include <optional>
#include <string_view>

#include "FENROCCaptureAppModule/Program/StartupConfiguration.h"
#include "Platform/UIKit/UIApplicationDelegate.h"
#include "Platform/UIKit/UIResponder.h"

class PortalNavigationLog;
class UIViewController;
class UIWindow;
class VKTWebView;

class ProgramStartup : public UIResponder, public UIApplicationDelegate {
  public:
    // The name UIApplicationMain knows the class by.
    static constexpr const char* className = "veltra.ProgramStartup";
    static constexpr const char* resetDataKey = "VKAResetDataOnNextLaunch";

    enum class LoginState { initial, waitingForAuthentication, complete };
    enum class RootState { initial, app };
    static std::string_view describe(LoginState state);
    static std::string_view describe(RootState state);

    ProgramStartup();
    ~ProgramStartup() override;

    UIApplicationDelegateMethods implementedMethods() const override;
    bool applicationWillFinishLaunching(UIApplication& application,
                                        const LaunchOptions& options) override;
    bool applicationDidFinishLaunching(UIApplication& application,
                                       const LaunchOptions& options) override;
    void applicationWillTerminate(UIApplication& application) override;

  private:
    void clearingDidFinish();
    void startIfReady();
    void signIn();
    void showApplication();
    void portalDidLoad();
    void setLoginState(LoginState state);
    void setRootState(RootState state);

    bool clearing_ = true;
    bool started_ = false;
    std::optional<StartupConfiguration> configuration_;
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIViewController> rootViewController_;
    std::shared_ptr<VKTWebView> webView_;
    std::shared_ptr<PortalNavigationLog> navigationLog_;
    LoginState loginState_ = LoginState::initial;
    RootState rootState_ = RootState::initial;
};

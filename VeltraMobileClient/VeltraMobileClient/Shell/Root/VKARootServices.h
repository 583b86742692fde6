#pragma once
// What the root view controller needs of the parts of the client that others build: the login
// screen, the PIN screen and its time-outs, the post-login layouts and their presenter, the
// last signed-in user and the offline session. The program wires the real screens in; tests
// hand in fakes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"

class UIViewController;

// The login failure the login screen shows, named by its case ("sessionExpired"), with its
// detail; equal as the login errors they name are.
struct VKARootLoginError {
    std::string name;
    // What the error said beyond its case (the server's answer, the server out of reach).
    std::string detail = {};
    bool operator==(const VKARootLoginError&) const = default;
};

// The post-login layout as the root drives it.
class VKAApplicationLayout {
  public:
    virtual ~VKAApplicationLayout() = default;
    virtual std::shared_ptr<UIViewController> viewController() = 0;
    // Releases what the layout holds (the native layout's engine application).
    virtual void tearDown() = 0;
    // A layout that reloads itself in place stays on screen under the restart screen.
    virtual bool isRefreshable() const { return false; }
    virtual void refresh() {}
};

// The native layout's presenter, made after login and handed to the native layout.
class VKALayoutPresenter {
  public:
    virtual ~VKALayoutPresenter() = default;
};

// How a portal layout loads the portal.
struct VKAPortalLayoutSettings {
    URL portalURL;
    bool shouldAuthenticate = true;  // false for the offline application's entry point
    double timeoutInterval = 60;
    bool isHeaderInitiallyHidden = true;
    bool isRefreshControlEnabled = true;
    VKATabBarItemStyle itemStyle = VKATabBarItemStyle::defaultStyle;
    bool shouldHideBarsOnScroll = false;
    std::string tabBarNavigationRule;
};

class VKARootServices {
  public:
    virtual ~VKARootServices() = default;

    // The login screen showing `error`; it calls `didFinish` on the main thread after a login.
    virtual std::shared_ptr<UIViewController> makeLoginScreen(
        const std::shared_ptr<VKAConfiguration>& configuration,
        const std::optional<VKARootLoginError>& error, std::function<void()> didFinish) = 0;
    // The PIN screen in the lock mode of the configuration. `didRequestLogout` receives no
    // reason for the log-off key and the reason of a log-off the screen requires.
    virtual std::shared_ptr<UIViewController> makePINScreen(
        const VKAAuthenticationConfiguration& configuration, std::function<void()> didFinish,
        std::function<void(ErrorPtr reason)> didRequestLogout) = 0;
    // A portal layout ("legacy", "tabBar") configured with `settings`; nothing when no layout is
    // registered for the type.
    virtual std::shared_ptr<VKAApplicationLayout> makePortalLayout(
        VKALayoutType type, const VKAPortalLayoutSettings& settings) = 0;
    // The native layout bound to `presenter`.
    virtual std::shared_ptr<VKAApplicationLayout> makeOrvaneLayout(
        std::shared_ptr<VKALayoutPresenter> presenter, VKATabBarItemStyle itemStyle) = 0;
    // Completes on the main thread.
    virtual void createLayoutPresenter(
        std::function<void(Result<std::shared_ptr<VKALayoutPresenter>>)> completion) = 0;

    // Sets a session kept from an earlier run aside, before anything uses it, when it was made
    // against another server than the one `configuration` names or signed in another way
    // (anonymously or not); it stays stored until a sign-in here succeeds.
    virtual void setAsideSessionThatDoesNotFit(const VKAConfiguration& configuration) {
        (void)configuration;
    }
    // The entry point of the offline application; nothing when there is none.
    virtual std::optional<URL> offlineEntryPointURL() { return std::nullopt; }
    // Starts the inactivity and login time-outs of the PIN lock.
    virtual void startPINTimeouts() {}
    // app and appWithBiometrics: always; system: the defaults flag "VKASystemLockEnabled".
    virtual bool isPINLockRequired(VKAPINMode mode);
    // Whether an application PIN is stored (or may be: a store that cannot be read counts).
    virtual bool isPINDefined() { return true; }
    // Forgets the application PIN; done once the session it locked has ended.
    virtual void clearPIN() {}
    // The identifier of the user who last completed a login.
    virtual std::optional<std::string> lastKnownUserToken() { return std::nullopt; }
    virtual void saveLastKnownUserToken(std::optional<std::string> token) { (void)token; }
    // The login failure that the login screen shows for the error that ended the session.
    virtual std::optional<VKARootLoginError> loginError(const ErrorPtr& sessionError);
    // Stops, then closes the offline synchronisation session; completes on the main thread.
    virtual void stopOfflineSession(std::function<void()> completion) {
        if (completion)
            completion();
    }
    // Whether actions wait in the offline queue for the server (an unknown count counts as yes).
    virtual void hasQueuedOfflineActions(std::function<void(bool)> completion) {
        completion(false);
    }
    // Seconds the application spent in the background the last time.
    virtual double lastBackgroundInterval() { return 0; }
};

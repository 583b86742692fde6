#pragma once
// The root of the client's window. It shows no content of its own: it holds exactly the screens of
// its state (the login screen, the PIN screen, the post-login layout, the restart screen) and
// swaps them when the state changes. Session events, PIN events and application errors move it.
//
// Two requests that would otherwise stop the process are served: an application error while the
// PIN screen shows waits behind it and shows once unlocked, and the PIN lock may cover the
// restart screen (unlocking returns to it).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINTimeoutsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootServices.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"

class VKAConfigurationManager;
class VKAMobileChannelConfiguration;
class VKTSkin;
class VKTVeltra;

class VKARootViewController : public UIViewController, public VKTAuthenticationSessionDelegate {
  public:
    static constexpr const char* systemLockEnabledKey = VKASystemLockEnabledKey;
    static constexpr const char* pinTimeoutNotification =
        PINTimeoutsApplicationPlugin::didFireTimeoutNotification;
    static constexpr const char* webKitProcessDidTerminateNotification =
        "PortalWebViewComponentWebKitProcessDidTerminateNotification";
    // From this long in the background, an unavailable session rebuilds the layout silently.
    static constexpr double silentRebuildBackgroundInterval = 3600;

    struct ErrorDetails {
        struct Action {
            std::string actionTitle;
            std::function<void()> action;
            // The closures are not compared.
            bool operator==(const Action& other) const { return actionTitle == other.actionTitle; }
        };
        VKTErrorIcon icon = VKTErrorIcon::warning;
        std::string message;
        std::optional<Action> action;
        bool operator==(const ErrorDetails&) const = default;
    };

    struct Initial {
        std::optional<VKARootLoginError> error;
        bool operator==(const Initial&) const = default;
    };
    struct AppNeedsRestart {
        ErrorDetails details;
        bool operator==(const AppNeedsRestart&) const = default;
    };
    struct Locked {
        bool operator==(const Locked&) const = default;
    };
    struct App {
        bool operator==(const App&) const = default;
    };
    using State = std::variant<Initial, AppNeedsRestart, Locked, App>;

    struct Dependencies {
        std::shared_ptr<VKAConfigurationManager> configurationManager;  // default manager
        std::shared_ptr<NotificationCenter> notificationCenter;         // default center
        std::shared_ptr<VKTAuthenticationSession> session;              // default session
        std::shared_ptr<VKTVeltra> veltra;                              // shared settings
        // Builds the native theme (Orvane mode) and applies the skin (the cached, bundled or
        // default one when none is given); by default through the shared skin manager.
        std::function<void(const VKAConfiguration&, std::shared_ptr<VKTSkin>)> prepareAppearance;
    };

    // Hands the configuration to the configuration manager, which pushes it into the SDK.
    static std::shared_ptr<VKARootViewController> make(
        std::shared_ptr<VKAConfiguration> configuration, std::shared_ptr<VKARootServices> services,
        Dependencies dependencies = {}, std::shared_ptr<VKTSkin> skin = nullptr);
    // The channel's container configuration with the channel's skin.
    static std::shared_ptr<VKARootViewController> make(const VKAMobileChannelConfiguration& channel,
                                                       std::shared_ptr<VKARootServices> services,
                                                       Dependencies dependencies = {});

    const std::shared_ptr<VKAConfiguration>& configuration() const { return configuration_; }
    const State& state() const { return state_; }
    // Main thread. Equal states change nothing; a pair outside the transition table stops the
    // process with "Unsupported state transition from: <old>, to: <new>.".
    void setState(State state);
    // Told every settled change of state, once the screens of the new state are in place (a
    // state passed through within one change, such as the application between an unlock and
    // the restart that waited behind the lock, is not reported).
    using StateObserver = std::function<void(const State& from, const State& to)>;
    void addStateObserver(StateObserver observer);

    // The screens of the current state, for the embedding code and tests.
    std::shared_ptr<UIViewController> loginScreen() const { return loginVC_; }
    std::shared_ptr<UIViewController> pinScreen() const { return pinVC_; }
    std::shared_ptr<VKAApplicationLayout> layout() const { return appVC_; }
    std::shared_ptr<VKTErrorViewController> errorScreen() const { return errorVC_; }

    // Events.
    void loginDidFinish();
    void pinDidFinish();
    // No reason: the log-off key, which asks first; a reason ends the session without asking.
    void pinDidRequestLogout(ErrorPtr reason = nullptr);
    // Any thread: the lock is assigned on the main queue.
    void timeoutDidFire();
    // One of the three application-error notifications, on the main thread.
    void onApplicationError(const Notification& notification);

    // Session delegate (main thread).
    void shouldAllowAuthenticationWithClaims(VKTAuthenticationSession&,
                                             const VKTAuthenticationClaimsPtr& claims,
                                             Answer answer) override;
    void shouldInvalidateWithError(VKTAuthenticationSession&, const ErrorPtr& error,
                                   Answer answer) override;
    // In cloud mode a dimming overlay covers the screen until the session has ended.
    void authenticationSessionWillBecomeInvalid(VKTAuthenticationSession&) override;
    void didBecomeInvalid(VKTAuthenticationSession&,
                          const VKTAuthenticationErrorPtr& error) override;
    const std::shared_ptr<UIView>& loadingView() const { return loadingView_; }

    // The queue of the controller's questions (different user, log off).
    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }

    // The first child, which the status bar follows.
    std::shared_ptr<UIViewController> childViewControllerForStatusBarStyle() const;
    std::shared_ptr<UIViewController> childViewControllerForStatusBarHidden() const {
        return childViewControllerForStatusBarStyle();
    }

    VKARootViewController(std::shared_ptr<VKAConfiguration> configuration,
                          std::shared_ptr<VKARootServices> services, Dependencies dependencies,
                          std::shared_ptr<VKTSkin> skin);
    ~VKARootViewController() override;

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<VKARootViewController> self();
    void transition(const State& from, const State& to);
    [[noreturn]] void unsupportedTransition(const State& from, const State& to);
    void transitionToInitial(const std::optional<VKARootLoginError>& error);
    void replaceLoginScreen(const std::optional<VKARootLoginError>& error);
    void lockFromInitial();
    void showAppFromInitial();
    void lockApp();
    void lockOverRestartScreen(const ErrorDetails& details);
    void unlock();
    void showRestartScreen(const ErrorDetails& details);
    void restartApp();

    std::shared_ptr<UIViewController> makeLoginScreen(
        const std::optional<VKARootLoginError>& error);
    std::shared_ptr<UIViewController> makePINScreen();
    void embed(const std::shared_ptr<UIViewController>& child);
    void removeChild(const std::shared_ptr<UIViewController>& child);
    void setLayout(std::shared_ptr<VKAApplicationLayout> layout);
    std::shared_ptr<VKAApplicationLayout> makeLayout();
    VKAPortalLayoutSettings portalLayoutSettings() const;
    void showApplicationLayout();
    VKALayoutType layoutType() const;

    void completeLogin();
    void requestLayoutPresenter();
    void showApplicationInfoError();
    void rebuildLayoutSilently();
    ErrorDetails restartErrorDetails(const Notification& notification);
    // Clears the previous user's data before the sign-in of another goes on; `anonymousUser`:
    // the operator of an anonymous sign-in, whose stored credentials stay.
    void switchUser(std::optional<std::string> anonymousUser, Answer answer);
    void confirmLogOff(std::string message, Answer answer);
    static std::shared_ptr<UIView> makeLoadingView();

    std::shared_ptr<VKAConfiguration> configuration_;
    std::shared_ptr<VKARootServices> services_;
    Dependencies dependencies_;
    std::shared_ptr<VKTOperationQueue> operationQueue_ = VKTOperationQueue::make();
    std::shared_ptr<VKALayoutPresenter> orvaneLayoutPresenter_;
    std::shared_ptr<UIViewController> loginVC_;
    std::shared_ptr<VKAApplicationLayout> appVC_;
    std::shared_ptr<UIViewController> pinVC_;
    std::shared_ptr<VKTErrorViewController> errorVC_;
    std::shared_ptr<UIView> loadingView_;
    // Restart details that arrived, or were showing, while the PIN screen is up.
    std::optional<ErrorDetails> pendingRestart_;
    State state_ = Initial{};
    // The state the observers were last told of.
    State reportedState_ = Initial{};
    std::vector<StateObserver> stateObservers_;
    // The session was signed in from the keychain when the first login screen appeared, and no
    // login has completed on it since.
    bool sessionRestored_ = false;
    std::vector<ObservationToken> observers_;
};

// "initial(nil)", "initial(sessionExpired)", "locked", "app",
// "appNeedsRestart(warning, \"Session expired\")".
std::string describe(const VKARootViewController::State& state);
// The state's case alone: "initial", "locked", "app", "appNeedsRestart".
std::string_view caseName(const VKARootViewController::State& state);

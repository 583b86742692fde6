#pragma once
// The first screen: signs in on the SDK's authentication session (OAuth 2, anonymous, or the
// cloud mode, which first asks for the application URL), opens the offline store and waits for
// its first synchronisation, and shows every failure as a LoginError. Main thread only.
//
// The owner (the root view controller) makes one at start-up and after every session end,
// hands it the LoginError the session ended with (setError), sets the delegate, shows it, and
// removes it on loginViewControllerDidFinish, about 100 ms after the state became `complete`.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginError.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/SkyrampURLProvider.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/InsetLabel.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"

// What the login screen reads of the client configuration.
struct LoginConfiguration {
    VKAAuthenticationConfiguration authentication;
    bool skyrampEnabled = false;
    // The native (view-metadata) UI: the login button gets a contrasting outline.
    bool orvane = false;
    // Offline mode: the first synchronisation runs with a progress bar before the screen ends.
    bool offlineEnabled = false;
};

// The offline client store as the login screen drives it. Completions run on the main thread;
// errors are OfflineSyncErrors. The default has no store: everything completes at once.
class LoginOfflineSyncSession {
  public:
    using Completion = UniqueFunction<void(ErrorPtr)>;
    virtual ~LoginOfflineSyncSession() = default;
    virtual void open(Completion completion) { completion(nullptr); }
    // `progress` receives fractions from 0 to 1.
    virtual void start(std::function<void(double)> progress, Completion completion) {
        (void)progress;
        completion(nullptr);
    }
    virtual void stop(UniqueFunction<void()> completion) { completion(); }
    virtual void close(UniqueFunction<void()> completion) {
        if (completion)
            completion();
    }
};

class LoginViewController;

class LoginViewControllerDelegate {
  public:
    virtual ~LoginViewControllerDelegate() = default;
    virtual void loginViewControllerDidFinish(LoginViewController&) = 0;
};

// The login screen's root view; the skin styles it through its appearance proxy.
class LoginView final : public UIView {
  public:
    std::string kind() const override { return "LoginView"; }
};
// Dims while a finger is down (alpha 0.8) and while disabled (0.5).
class LoginButton final : public UIButton, public LayerBorder<LoginButton> {
  public:
    std::string kind() const override { return "LoginButton"; }

  protected:
    void stateDidChange() override;

  private:
    bool wasHighlighted_ = false;
    bool wasEnabled_ = true;
};
// A text in a rounded box, inside the box's margins.
class LoginErrorLabel : public InsetLabel {
  public:
    LoginErrorLabel() {
        setClipsToBounds(true);
        layer().cornerRadius = 5;
    }
    std::string kind() const override { return "LoginErrorLabel"; }
};
class LoginMessageLabel final : public LoginErrorLabel {
  public:
    std::string kind() const override { return "LoginMessageLabel"; }
};
// The first synchronisation's progress; a move across the whole bar animates for 4 seconds.
class LoginProgressBar final : public UIView {
  public:
    static constexpr double totalAnimationDuration = 4;
    std::string kind() const override { return "LoginProgressBar"; }
    double barValue() const { return barValue_; }
    double previousBarValue() const { return previousBarValue_; }
    void setProgress(double fraction);
    // The bar's width as a fraction of the progress bar's.
    double barWidthFraction() const { return barWidthFraction_; }

  private:
    double barValue_ = 0;
    double previousBarValue_ = 0;
    double barWidthFraction_ = 0;
};

class LoginViewController final : public UIViewController {
  public:
    enum class State { initial, waitingForAuthentication, waitingForOfflineSync, complete };

    static std::shared_ptr<LoginViewController> make(
        LoginConfiguration configuration,
        std::shared_ptr<LoginOfflineSyncSession> offlineSession = nullptr,
        std::shared_ptr<VKTAuthenticationSession> session = nullptr);
    LoginViewController(LoginConfiguration configuration,
                        std::shared_ptr<LoginOfflineSyncSession> offlineSession,
                        std::shared_ptr<VKTAuthenticationSession> session);

    // True when a process starts; the first login screen takes it ("Get started").
    static void setFirstLoginAfterStartup(bool first);

    void setDelegate(std::weak_ptr<LoginViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::optional<LoginError>& error() const { return error_; }
    void setError(std::optional<LoginError> error);
    State state() const { return state_; }
    // Told every change of state (after the screen followed it).
    using StateObserver = std::function<void(State from, State to)>;
    void setStateObserver(StateObserver observer) { stateObserver_ = std::move(observer); }

    // The button's action.
    void login();

    const std::shared_ptr<LoginButton>& loginButton() const { return loginButton_; }
    const std::shared_ptr<LoginErrorLabel>& errorLabel() const { return errorLabel_; }
    const std::shared_ptr<LoginMessageLabel>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<UIActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    const std::shared_ptr<LoginProgressBar>& progressBar() const { return progressBar_; }
    const std::shared_ptr<UIImageView>& logoImageView() const { return logoImageView_; }

    UIStatusBarStyle preferredStatusBarStyle() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

  private:
    // Places the outlets as the screen's interface document does.
    void layOutInterface(UIView& root);
    std::shared_ptr<LoginViewController> self();
    void setState(State state);
    void transition(State from, State to);
    void updateLoginStatus();
    bool isAuthenticated() const;
    bool automaticSignInApplies() const;
    void startLogin();
    void authenticate();
    VKTAuthenticationSession::Mode authenticationMode() const;
    void handleURLProviderResult(SkyrampURLProvider::Result result);
    void didAuthenticate();
    void offlineSessionDidOpen(const ErrorPtr& error);
    void offlineSyncDidComplete(const ErrorPtr& error);
    void handleLoginError(const ErrorPtr& error);
    void endSessions(ErrorPtr reason);
    void notifyDidFinish();
    bool allowsHTTPRuntimeURL() const;
    // While the provider's side of the person's log-off is under way, its page may come up over
    // this screen at any moment: the screen shows that it is busy, and its button comes back
    // once the sign-out has ended.
    void awaitProviderSignOut();

    std::shared_ptr<UIActivityIndicatorView> activityIndicator_ = UIActivityIndicatorView::make();
    std::shared_ptr<LoginButton> loginButton_ = std::make_shared<LoginButton>();
    std::shared_ptr<LoginErrorLabel> errorLabel_ = std::make_shared<LoginErrorLabel>();
    std::shared_ptr<LoginMessageLabel> messageLabel_ = std::make_shared<LoginMessageLabel>();
    std::shared_ptr<UIImageView> logoImageView_ = UIImageView::make();
    std::shared_ptr<LoginProgressBar> progressBar_ = std::make_shared<LoginProgressBar>();
    LoginConfiguration configuration_;
    StateObserver stateObserver_;
    std::shared_ptr<LoginOfflineSyncSession> offlineSession_;
    std::shared_ptr<VKTAuthenticationSession> session_;
    bool firstLoginAfterStartup_;
    bool skyrampURLProviderMode_ = false;
    State state_ = State::initial;
    std::weak_ptr<LoginViewControllerDelegate> delegate_;
    std::optional<LoginError> error_;
    bool isFirstAppear_ = true;
    ObservationToken signOutObservation_;
};

std::string_view describe(LoginViewController::State state);

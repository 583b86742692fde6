/*
 * Runs sign-in as a state machine: authenticate, open the offline session, start it, then tell the
 * delegate. Each stage's completion begins the next or ends in handleLoginError, which closes
 * sessions where needed and returns to the initial state with an error on display. State changes
 * go through setState, and transition holds the permitted pairs and adjusts the views to match.
 * When the user has to supply a runtime URL, that request comes before authentication and the
 * offline stages are skipped. Views belong to the main thread, so offline callbacks are brought
 * there first.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"

#include <atomic>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"

namespace {

// The constructor reads and clears this in one atomic step, so of several screens created in a row
// only the first counts as the first login, unless setFirstLoginAfterStartup sets it again.
std::atomic<bool> firstLoginAfterStartupFlag{true};

using State = LoginViewController::State;

// The offline store may answer on its own threads (the consent dialog's answer does): the screen
// is only ever touched on the main thread.
template <class... Args, class Body>
std::function<void(Args...)> onMain(std::weak_ptr<UIResponder> weak, Body body) {
    // The arguments are copied into the task because it may run after the callback has returned.
    // The weak pointer is locked only when the task runs: a screen released meanwhile is skipped,
    // and a living one stays alive until body is done.
    return [weak, body = std::move(body)](Args... args) {
        auto run = [weak, body, args...] {
            if (auto self = std::static_pointer_cast<LoginViewController>(weak.lock()))
                body(*self, args...);
        };
        // On the main thread the body runs at once, so an offline session that answers
        // synchronously advances the state from within its own open or start call.
        if (Thread::isMainThread())
            run();
        else
            DispatchQueue::main()->async(std::move(run));
    };
}

}  // namespace

std::string_view describe(LoginViewController::State state) {
    switch (state) {
        case State::initial:
            return "initial";
        case State::waitingForAuthentication:
            return "waitingForAuthentication";
        case State::waitingForOfflineSync:
            return "waitingForOfflineSync";
        case State::complete:
            return "complete";
    }
    return "initial";
}

void LoginProgressBar::setProgress(double fraction) {
    veltra::checkOnMainThread();
    previousBarValue_ = barValue_;
    barValue_ = fraction;
    UIView::animate((barValue_ - previousBarValue_) * totalAnimationDuration,
                    [this] { barWidthFraction_ = barValue_; });
}

// The screen takes shared and weak pointers to itself, which works only when a shared_ptr owns it,
// as it does when created here.
std::shared_ptr<LoginViewController> LoginViewController::make(
    LoginConfiguration configuration, std::shared_ptr<LoginOfflineSyncSession> offlineSession,
    std::shared_ptr<VKTAuthenticationSession> session) {
    return std::make_shared<LoginViewController>(std::move(configuration),
                                                 std::move(offlineSession), std::move(session));
}

LoginViewController::LoginViewController(LoginConfiguration configuration,
                                         std::shared_ptr<LoginOfflineSyncSession> offlineSession,
                                         std::shared_ptr<VKTAuthenticationSession> session)
    : configuration_(std::move(configuration)),
      offlineSession_(offlineSession ? std::move(offlineSession)
                                     : std::make_shared<LoginOfflineSyncSession>()),
      session_(session ? std::move(session) : VKTAuthenticationSession::defaultSession()),
      firstLoginAfterStartup_(firstLoginAfterStartupFlag.exchange(false)) {}

void LoginViewController::setFirstLoginAfterStartup(bool first) {
    veltra::checkOnMainThread();
    firstLoginAfterStartupFlag = first;
}

std::shared_ptr<LoginViewController> LoginViewController::self() {
    return std::static_pointer_cast<LoginViewController>(shared_from_this());
}

// Each exchange stores the new flag and returns the old one, so other state changes leave the
// alpha alone. Disabling gives 0.5 and highlighting 0.8; if both flags change in one call, the
// enabled test runs last and decides.
void LoginButton::stateDidChange() {
    UIButton::stateDidChange();
    // Each flag sets the alpha when it changes; the later change wins.
    if (isHighlighted() != std::exchange(wasHighlighted_, isHighlighted()))
        setAlpha(isHighlighted() ? 0.8 : 1.0);
    if (isEnabled() != std::exchange(wasEnabled_, isEnabled()))
        setAlpha(isEnabled() ? 1.0 : 0.5);
}

// May be called before the view exists: the error is kept and viewDidLoad shows it. A stored error
// also holds back the automatic sign-in.
void LoginViewController::setError(std::optional<LoginError> error) {
    veltra::checkOnMainThread();
    error_ = std::move(error);
    updateLoginStatus();
}

UIStatusBarStyle LoginViewController::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    return statusBarStyleForLabelFormat(VKTSkinLabelFormat::Key::mobileLogin);
}

void LoginViewController::loadView() {
    veltra::checkOnMainThread();
    auto root = std::make_shared<LoginView>();
    root->setAccessibilityIdentifier("vka_login");
    loginButton_->setAccessibilityIdentifier("vka_login_button");
    errorLabel_->setAccessibilityIdentifier("vka_login_error");
    messageLabel_->setAccessibilityIdentifier("vka_login_message");
    logoImageView_->setAccessibilityIdentifier("LaunchLogo");
    progressBar_->setHidden(true);
    layOutInterface(*root);
    // The screen owns the button and the button keeps this handler, so a strong pointer here would
    // form a cycle and the screen would never be released.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    loginButton_->addTarget(weak, "login:", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto self = std::static_pointer_cast<LoginViewController>(weak.lock()))
            self->login();
    });
    setView(root);
}

void LoginViewController::layOutInterface(UIView& root) {
    // The interface document's layout: the logo in the upper part, the spinner and the progress
    // bar in the middle, the texts above the button, the button above the bottom safe area.
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{
             logoImageView_, loginButton_, errorLabel_, messageLabel_, activityIndicator_,
             progressBar_}) {
        // Left on, this would turn each view's autoresizing mask into constraints that compete
        // with the ones below. The views must also be in root before activation, since a
        // constraint needs its items in one hierarchy.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(view);
    }
    logoImageView_->setContentMode(UIViewContentMode::scaleAspectFit);
    for (const auto& label :
         std::initializer_list<std::shared_ptr<UILabel>>{errorLabel_, messageLabel_}) {
        label->setNumberOfLines(0);
        label->setTextAlignment(NSTextAlignment::center);
    }
    const auto& safe = root.safeAreaLayoutGuide();
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints = {
        logoImageView_->centerXAnchor().constraintEqualTo(root.centerXAnchor()),
        logoImageView_->topAnchor().constraintEqualTo(safe.topAnchor(), 96),
        logoImageView_->widthAnchor().constraintEqualToConstant(220),
        logoImageView_->heightAnchor().constraintEqualToConstant(110),
        activityIndicator_->centerXAnchor().constraintEqualTo(root.centerXAnchor()),
        activityIndicator_->centerYAnchor().constraintEqualTo(root.centerYAnchor(), 40),
        progressBar_->leadingAnchor().constraintEqualTo(safe.leadingAnchor(), 48),
        progressBar_->trailingAnchor().constraintEqualTo(safe.trailingAnchor(), -48),
        progressBar_->centerYAnchor().constraintEqualTo(root.centerYAnchor(), 40),
        progressBar_->heightAnchor().constraintEqualToConstant(4),
        loginButton_->leadingAnchor().constraintEqualTo(safe.leadingAnchor(), 24),
        loginButton_->trailingAnchor().constraintEqualTo(safe.trailingAnchor(), -24),
        loginButton_->heightAnchor().constraintEqualToConstant(50),
        loginButton_->bottomAnchor().constraintEqualTo(safe.bottomAnchor(), -32),
    };
    // Both labels get the same edges and the same bottom, 20 points above the button, so they
    // would overlap if shown together. updateLoginStatus keeps at most one visible once an error
    // is set, and none without one.
    for (const auto& label :
         std::initializer_list<std::shared_ptr<UILabel>>{errorLabel_, messageLabel_}) {
        constraints.push_back(label->leadingAnchor().constraintEqualTo(safe.leadingAnchor(), 24));
        constraints.push_back(
            label->trailingAnchor().constraintEqualTo(safe.trailingAnchor(), -24));
        constraints.push_back(
            label->bottomAnchor().constraintEqualTo(loginButton_->topAnchor(), -20));
    }
    NSLayoutConstraint::activate(constraints);
}

void LoginViewController::viewDidLoad() {
    veltra::checkOnMainThread();
    // Earlier calls to updateLoginStatus returned without effect because no view was loaded; this
    // one catches up with the error held by now.
    updateLoginStatus();
    if (configuration_.orvane) {
        // Against what lies under the button: the login view's colour, or without one the
        // window's white.
        const auto contrast =
            contrastColorForContainer(VKTSkinContainerFormat::Key::mobileLogin, "#FFFFFF");
        loginButton_->setBorder(contrast, 2);
        loginButton_->setTintColor(contrast);
        loginButton_->setTitleColor(contrast, UIControlState::normal);
        loginButton_->setBackgroundColor(UIColor::clearColor());
    }
    // The application's logo, an asset of the application bundle.
    logoImageView_->setImage(UIImage::named("LaunchLogo", Bundle::main()));
}

void LoginViewController::updateLoginStatus() {
    if (!isViewLoaded())
        return;
    const auto retry = configuration_.authentication.anonymousAccess ? "Try again" : "Log in again";
    if (!error_) {
        loginButton_->setTitle(
            VKTLocalizedString(firstLoginAfterStartup_ ? "Get started" : "Log in again"));
        errorLabel_->setHidden(true);
        errorLabel_->setText(std::nullopt);
        messageLabel_->setHidden(true);
        messageLabel_->setText(std::nullopt);
        return;
    }
    loginButton_->setTitle(VKTLocalizedString(retry));
    // A changed password is good news that still interrupts sign-in, so its text goes to the
    // message label rather than the error label.
    const bool informational = error_->value() == LoginError::Case::passwordHasBeenReset;
    const auto& shown = informational ? static_cast<std::shared_ptr<UILabel>>(messageLabel_)
                                      : static_cast<std::shared_ptr<UILabel>>(errorLabel_);
    const auto& cleared = informational ? static_cast<std::shared_ptr<UILabel>>(errorLabel_)
                                        : static_cast<std::shared_ptr<UILabel>>(messageLabel_);
    shown->setHidden(false);
    shown->setText(error_->message());
    cleared->setHidden(true);
    cleared->setText(std::nullopt);
}

// Without a runtime URL in this mode there is no server to use the session with, so even a session
// that reports itself authenticated does not count.
bool LoginViewController::isAuthenticated() const {
    if (VKTVeltra::shared()->skyrampMode() && !VKTVeltra::shared()->runtimeURL())
        return false;
    return session_->authenticationStatus() == VKTAuthenticationStatus::authenticated;
}

// Anonymous access needs no input, so the first screen can sign in by itself. Requiring no error
// and a first login keeps a failed attempt from restarting on its own; the user has to press the
// button.
bool LoginViewController::automaticSignInApplies() const {
    return configuration_.authentication.anonymousAccess && firstLoginAfterStartup_ &&
           !isAuthenticated() && !error_;
}

void LoginViewController::viewWillAppear(bool) {
    veltra::checkOnMainThread();
    if (!isFirstAppear_ || error_)
        return;
    if (VKTVeltra::shared()->skyrampMode()) {
        // The stored URL must be back before isAuthenticated is asked below, because that answers
        // false in this mode while the runtime URL is missing.
        if (!VKTVeltra::shared()->runtimeURL())
            SkyrampURLProvider::restoreStoredURL();
        startVeltraCookiesObservation(HTTPCookieStorage::shared());
    }
    // Entering the waiting state before the screen appears shows the spinner instead of a flash of
    // the button. The actual work starts in viewDidAppear.
    if (automaticSignInApplies() || isAuthenticated())
        setState(State::waitingForAuthentication);
    else if (!VKTVeltra::shared()->skyrampMode() && session_->isSigningOutAtProvider())
        awaitProviderSignOut();
}

// Hides the button while the provider is still signing out, so that no new sign-in begins in the
// middle of it. The state stays initial throughout; only the views change.
void LoginViewController::awaitProviderSignOut() {
    veltra::checkOnMainThread();
    activityIndicator_->startAnimating();
    loginButton_->setHidden(true);
    std::weak_ptr<LoginViewController> weak = self();
    signOutObservation_ = NotificationCenter::defaultCenter()->addObserver(
        VKTAuthenticationSession::didFinishSigningOutAtProviderNotification, session_.get(),
        [weak](const Notification&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The observation serves one notification. If the state has moved on by then, as when
            // login() was called directly, the spinner and button belong to that attempt and are
            // left alone.
            screen->signOutObservation_ = {};
            if (screen->state_ != State::initial)
                return;
            screen->activityIndicator_->stopAnimating();
            screen->loginButton_->setHidden(false);
        });
}

void LoginViewController::viewDidAppear(bool) {
    veltra::checkOnMainThread();
    if (!isFirstAppear_)
        return;
    // Cleared before any work starts, so that coming back from a screen presented on top, such as
    // a sign-in page, does not start a second attempt.
    isFirstAppear_ = false;
    if (automaticSignInApplies())
        startLogin();
    else if (isAuthenticated())
        didAuthenticate();
}

void LoginViewController::login() {
    veltra::checkOnMainThread();
    startLogin();
}

// On an automatic start viewWillAppear has already entered the waiting state, and this repeats it;
// transition accepts the repetition.
void LoginViewController::startLogin() {
    setState(State::waitingForAuthentication);
    if (!VKTVeltra::shared()->skyrampMode())
        session_->setConfiguration(makeSDKConfiguration(configuration_.authentication));
    if ((VKTVeltra::shared()->skyrampMode() && !VKTVeltra::shared()->runtimeURL()) ||
        skyrampURLProviderMode_) {
        // Remembered so that a retry asks for the URL again, although apply may have set the
        // runtime URL by then, and so that didAuthenticate knows to store it.
        skyrampURLProviderMode_ = true;
        auto strong = self();  // until the user has chosen
        SkyrampURLProvider::requestURL(strong, allowsHTTPRuntimeURL(),
                                       [strong](SkyrampURLProvider::Result result) {
                                           strong->handleURLProviderResult(std::move(result));
                                       });
        return;
    }
    authenticate();
}

// Plain HTTP is allowed only when the configured server itself uses it. "HTTP" matches as well as
// "http"; a missing server or scheme means no.
bool LoginViewController::allowsHTTPRuntimeURL() const {
    const auto server = VKTVeltra::shared()->serverURL();
    const auto scheme = server ? server->scheme() : std::nullopt;
    return scheme && equalsIgnoringASCIICase(*scheme, "http");
}

// The order sets the precedence: with skyrampEnabled on, the anonymous setting is not looked at,
// and the OAuth service matters only when both are off.
VKTAuthenticationSession::Mode LoginViewController::authenticationMode() const {
    if (configuration_.skyrampEnabled)
        return VKTAuthenticationSession::Mode::skyramp();
    if (configuration_.authentication.anonymousAccess)
        return VKTAuthenticationSession::Mode::anonymous();
    return VKTAuthenticationSession::Mode::normal(configuration_.authentication.oauth2.service);
}

// The session may outlast the screen, so the completion holds it weakly and a result that arrives
// after its release is dropped.
void LoginViewController::authenticate() {
    std::weak_ptr<UIResponder> weak = weak_from_this();
    session_->authenticate(authenticationMode(), [weak](Result<VKTAuthenticationClaimsPtr> result) {
        auto self = std::static_pointer_cast<LoginViewController>(weak.lock());
        if (!self)
            return;
        if (result)
            self->didAuthenticate();
        else
            self->handleLoginError(result.error());
    });
}

void LoginViewController::handleURLProviderResult(SkyrampURLProvider::Result result) {
    switch (result.kind) {
        case SkyrampURLProvider::Result::Kind::url:
            // The URL has to be applied before authenticate, which then runs against it. It is not
            // stored yet: that waits until sign-in succeeds.
            SkyrampURLProvider::apply(*result.url);
            return authenticate();
        case SkyrampURLProvider::Result::Kind::canceled:
            return setState(State::initial);
        case SkyrampURLProvider::Result::Kind::failure:
            // Set before the return to initial, whose transition leaves error_ alone; the
            // transition into waitingForAuthentication is the one that clears it.
            setError(LoginError(LoginError::Case::urlError));
            return setState(State::initial);
    }
}

// With a URL chosen by the user, success only stores that URL and completes; the offline session
// is neither opened nor started.
void LoginViewController::didAuthenticate() {
    if (skyrampURLProviderMode_) {
        SkyrampURLProvider::store(VKTVeltra::shared()->runtimeURL());
        return setState(State::complete);
    }
    offlineSession_->open(onMain<ErrorPtr>(
        weak_from_this(),
        [](LoginViewController& self, ErrorPtr error) { self.offlineSessionDidOpen(error); }));
}

void LoginViewController::offlineSessionDidOpen(const ErrorPtr& error) {
    if (error)
        return handleLoginError(error);
    // start() runs whether or not offline use is enabled; only the progress bar's state depends on
    // the setting. Without it the state goes from waitingForAuthentication straight to complete.
    if (configuration_.offlineEnabled)
        setState(State::waitingForOfflineSync);
    offlineSession_->start(
        onMain<double>(weak_from_this(),
                       [](LoginViewController& self, double fraction) {
                           self.progressBar_->setProgress(fraction);
                       }),
        onMain<ErrorPtr>(weak_from_this(), [](LoginViewController& self, ErrorPtr error) {
            self.offlineSyncDidComplete(error);
        }));
}

void LoginViewController::offlineSyncDidComplete(const ErrorPtr& error) {
    if (error)
        return handleLoginError(error);
    setState(State::complete);
}

// Decides how much to tear down. A cancelled authentication leaves the sessions alone, while the
// other branches end them. A null error is logged as "nil" and shown as an internal failure.
void LoginViewController::handleLoginError(const ErrorPtr& error) {
    if (error && VKTAuthenticationError::isCode(*error, VKTAuthenticationError::Code::cancelled)) {
        VKTLogInfo("LoginViewController", "Login cancelled by user.");
    } else if (error && VKTAuthenticationError::isCode(
                            *error, VKTAuthenticationError::Code::passwordHasBeenReset)) {
        // The server asked for a new password and got one: the person signs in again.
        VKTLogInfo("LoginViewController", "Password changed; the next sign-in uses it.");
        endSessions(error);
    } else if (const auto code = error ? OfflineSyncError::codeOf(*error) : std::nullopt) {
        // The session is given an authentication error as its reason, so the offline code is
        // translated: a declined sync dialog becomes cancelled, and other offline failures become
        // internal with the original wrapped inside.
        ErrorPtr reason;
        if (*code == OfflineSyncError::Code::userCancelled) {
            VKTLogInfo("LoginViewController", "Offline sync request dialog cancelled by user.");
            reason = makeAuthenticationError(VKTAuthenticationError::Code::cancelled);
        } else {
            VKTLogInfo("LoginViewController", [&] {
                return "Offline sync failed with error: " + error->localizedDescription();
            });
            reason = makeAuthenticationError(VKTAuthenticationError::Code::internal,
                                             {{NSUnderlyingErrorKey, error}});
        }
        endSessions(reason);
    } else {
        VKTLogError("LoginViewController", [&] {
            return "Login failed with error: " +
                   (error ? error->localizedDescription() : std::string("nil"));
        });
        endSessions(error);
    }
    // The text comes from the original error, not from the reason handed to the session. Setting
    // it before the state change means the button reappears with its retry title already in place.
    setError(LoginError::from(error));
    setState(State::initial);
}

void LoginViewController::endSessions(ErrorPtr reason) {
    // close() has to wait until stop() reports back. The local copy keeps the offline session
    // alive for that step even if the screen is released first; invalidate does not wait for
    // either.
    auto offline = offlineSession_;
    offline->stop([offline] { offline->close(nullptr); });
    session_->invalidate(std::move(reason), nullptr);
}

void LoginViewController::notifyDidFinish() {
    std::weak_ptr<UIResponder> weak = weak_from_this();
    // The delegate is told 100 milliseconds later, not from within the state change. Screen and
    // delegate are both held weakly, and if either is gone by then nothing happens.
    DispatchQueue::main()->asyncAfter(std::chrono::milliseconds{100}, [weak] {
        auto self = std::static_pointer_cast<LoginViewController>(weak.lock());
        if (!self)
            return;
        if (auto delegate = self->delegate_.lock())
            delegate->loginViewControllerDidFinish(*self);
    });
}

// state_ is updated before transition runs, and the observer is called last, once the views match.
// Repeating the same state does not notify it.
void LoginViewController::setState(State state) {
    const auto old = std::exchange(state_, state);
    transition(old, state);
    if (old != state && stateObserver_)
        stateObserver_(old, state);
}

// Without a loaded view the pair is not checked and no view changes, though setState has already
// recorded the state. In that case the delegate is not notified of completion either, as
// notifyDidFinish is called from here.
void LoginViewController::transition(State from, State to) {
    if (!isViewLoaded())
        return;
    if (from == State::initial && to == State::waitingForAuthentication) {
        activityIndicator_->startAnimating();
        // A new attempt starts with a clean screen; this also resets the button's title through
        // updateLoginStatus.
        setError(std::nullopt);
        loginButton_->setHidden(true);
    } else if (from == State::waitingForAuthentication && to == State::waitingForAuthentication) {
    } else if (from == State::waitingForAuthentication && to == State::initial) {
        activityIndicator_->stopAnimating();
        loginButton_->setHidden(false);
    } else if (from == State::waitingForAuthentication && to == State::waitingForOfflineSync) {
        activityIndicator_->stopAnimating();
        progressBar_->setHidden(false);
    } else if (from == State::waitingForAuthentication && to == State::complete) {
        notifyDidFinish();
    } else if (from == State::waitingForOfflineSync && to == State::complete) {
        // The spinner runs again to cover the short delay before the delegate is told.
        activityIndicator_->startAnimating();
        progressBar_->setHidden(true);
        notifyDidFinish();
    } else if (from == State::waitingForOfflineSync && to == State::initial) {
        progressBar_->setHidden(true);
        loginButton_->setHidden(false);
    } else {
        // Pairs not listed above stop here, for example initial to complete or anything that
        // leaves complete. A new state or path therefore needs its own branch.
        veltra::preconditionFailure(
            "Unsupported state transition from: " + std::string(describe(from)) +
            ", to: " + std::string(describe(to)) + ".");
    }
}

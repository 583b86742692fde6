/*
 * Runs the application's top level as a state machine over four states: Initial with the login
 * screen, Locked with the PIN screen, App with the layout, and AppNeedsRestart with an error
 * screen. Screens, notifications and the authentication session report events, the handlers turn
 * them into setState calls, and transition swaps the child controllers to match. The root keeps
 * one layout at a time and decides when it is torn down, kept behind the lock or rebuilt. As
 * session delegate it also decides whether a sign-in or a log-off may go ahead. Callbacks hold the
 * root weakly, since many are stored by objects the root itself keeps alive.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"

#include <fmt/format.h>

#include <array>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Overloaded.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAMobileChannelConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationTokens.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

constexpr const char* errorScreenMissingMessage =
    "Reference to the VKTErrorViewController instance has been pre-maturely nil'ed";

template <class S>
bool holds(const VKARootViewController::State& state) {
    return std::holds_alternative<S>(state);
}

}  // namespace

// Gives the text used in the message of an unsupported transition: an Initial state with the error
// "sessionExpired" reads initial(sessionExpired), and one without an error reads initial(nil). A
// new state needs a lambda here, or the visit does not compile.
std::string describe(const VKARootViewController::State& state) {
    return std::visit(
        Overloaded{
            [](const VKARootViewController::Initial& initial) {
                return "initial(" + (initial.error ? initial.error->name : std::string("nil")) +
                       ")";
            },
            [](const VKARootViewController::AppNeedsRestart& restart) {
                return fmt::format("appNeedsRestart({}, \"{}\")", rawValue(restart.details.icon),
                                   restart.details.message);
            },
            [](const VKARootViewController::Locked&) { return std::string("locked"); },
            [](const VKARootViewController::App&) { return std::string("app"); },
        },
        state);
}

std::string_view caseName(const VKARootViewController::State& state) {
    // The names must stand in the order of the variant's alternatives, because index() picks them.
    // The array takes its size from the variant, so a state added without a name compiles and
    // yields an empty text.
    static constexpr std::array<std::string_view, std::variant_size_v<VKARootViewController::State>>
        names{"initial", "appNeedsRestart", "locked", "app"};
    return names[state.index()];
}

namespace {

// The default for prepareAppearance. The theme is applied only for an orvane configuration whose
// main bundle has no theme-delta.json, or when there is no main bundle; the skin is applied in
// every case.
void prepareSharedAppearance(const VKAConfiguration& configuration, std::shared_ptr<VKTSkin> skin) {
    if (configuration.orvane()) {
        (void)MobileTheme::current();
        const auto bundle = Bundle::main();
        if (!bundle || !bundle->pathForResource("theme-delta", "json"))
            MobileTheme::apply(std::nullopt);
    }
    ApplicationSkinManager::shared()->applySkin(std::move(skin));
}

}  // namespace

std::shared_ptr<VKARootViewController> VKARootViewController::make(
    const VKAMobileChannelConfiguration& channel, std::shared_ptr<VKARootServices> services,
    Dependencies dependencies) {
    return make(channel.container(), std::move(services), std::move(dependencies), channel.skin());
}

// Fills each dependency the caller left empty with the application's shared one, so a caller can
// replace some and keep the rest. It creates the controller through make_shared, which self()
// relies on.
std::shared_ptr<VKARootViewController> VKARootViewController::make(
    std::shared_ptr<VKAConfiguration> configuration, std::shared_ptr<VKARootServices> services,
    Dependencies dependencies, std::shared_ptr<VKTSkin> skin) {
    if (!dependencies.configurationManager)
        dependencies.configurationManager = VKAConfigurationManager::defaultManager();
    if (!dependencies.notificationCenter)
        dependencies.notificationCenter = NotificationCenter::defaultCenter();
    if (!dependencies.session)
        dependencies.session = VKTAuthenticationSession::defaultSession();
    if (!dependencies.veltra)
        dependencies.veltra = VKTVeltra::shared();
    if (!dependencies.prepareAppearance)
        dependencies.prepareAppearance = prepareSharedAppearance;
    return std::make_shared<VKARootViewController>(std::move(configuration), std::move(services),
                                                   std::move(dependencies), std::move(skin));
}

// Does only what works without self(): no shared pointer owns the object yet, so shared_from_this
// would throw. Observers, the session delegate and the first screen wait for viewDidLoad.
VKARootViewController::VKARootViewController(std::shared_ptr<VKAConfiguration> configuration,
                                             std::shared_ptr<VKARootServices> services,
                                             Dependencies dependencies,
                                             std::shared_ptr<VKTSkin> skin)
    : configuration_(std::move(configuration)),
      services_(std::move(services)),
      dependencies_(std::move(dependencies)) {
    veltra::precondition(configuration_ && services_, "A root view controller needs its parts");
    // The manager has to hold the configuration before any layout is made, as portalLayoutSettings
    // reads the offline setting back from it.
    dependencies_.configurationManager->setConfiguration(configuration_);
    // Tested although make() fills it in, since an object constructed directly may come without
    // it.
    if (dependencies_.prepareAppearance)
        dependencies_.prepareAppearance(*configuration_, std::move(skin));
}

// Observers go first so that no notification arrives during the teardown. The offline session is
// stopped without a completion, as nobody is left to hear it, and the layout gets its tearDown
// because no transition will follow to do it.
VKARootViewController::~VKARootViewController() {
    observers_.clear();
    services_->stopOfflineSession(nullptr);
    if (appVC_)
        appVC_->tearDown();
}

std::shared_ptr<VKARootViewController> VKARootViewController::self() {
    return std::static_pointer_cast<VKARootViewController>(shared_from_this());
}

// Wires the root up and shows the first login screen. The delegate and the observers are in place
// before the session is examined and before the login screen can finish.
void VKARootViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    dependencies_.session->setDelegate(
        std::static_pointer_cast<VKTAuthenticationSessionDelegate>(self()));
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    auto& center = *dependencies_.notificationCenter;
    observers_.push_back(center.addObserver(pinTimeoutNotification, nullptr, [weakSelf](auto&) {
        if (auto root = weakSelf.lock())
            root->timeoutDidFire();
    }));
    // All three errors share one handler, which tells them apart by name. A name added here also
    // needs a branch in restartErrorDetails, whose precondition fails for an unknown one.
    for (const char* name :
         {VKTWebViewProxy::sessionUnavailableNotification, webKitProcessDidTerminateNotification,
          VKTWebViewProxy::cannotEstablishSessionNotification})
        observers_.push_back(
            center.addObserver(name, nullptr, [weakSelf](const Notification& notification) {
                if (auto root = weakSelf.lock())
                    root->onApplicationError(notification);
            }));
    // Runs before the status is read and before the login screen is made, or a session of another
    // server or kind would count as restored and be used for the sign-in.
    services_->setAsideSessionThatDoesNotFit(*configuration_);
    sessionRestored_ =
        dependencies_.session->authenticationStatus() == VKTAuthenticationStatus::authenticated;
    loginVC_ = makeLoginScreen(std::nullopt);
    embed(loginVC_);
}

// The front child is the oldest one. While two screens are swapped the outgoing one still decides
// the style; after its removal the incoming one does, which is why removeChild asks for an update
// as well.
std::shared_ptr<UIViewController> VKARootViewController::childViewControllerForStatusBarStyle()
    const {
    return children().empty() ? nullptr : children().front();
}

// MARK: - State machine

void VKARootViewController::setState(State state) {
    VKTPreconditionIsMainThread();
    // state_ holds the new state before the transition runs, so that a nested setState starts from
    // the right place. The old state is kept as a copy, which stays valid whatever the transition
    // assigns.
    State old = std::exchange(state_, std::move(state));
    transition(old, state_);
    // Compares with the last reported state, not with the old one. If a restart is pending and an
    // unlock leads from Locked to App to AppNeedsRestart, the nested call reports Locked to
    // AppNeedsRestart and the outer call finds nothing left to tell. If the transition puts the
    // old state back, observers hear nothing.
    if (state_ == reportedState_)
        return;
    const State reported = std::exchange(reportedState_, state_);
    // A copy: an observer may add another.
    const auto observers = stateObservers_;
    for (const auto& observer : observers)
        observer(reported, reportedState_);
}

void VKARootViewController::addStateObserver(StateObserver observer) {
    stateObservers_.push_back(std::move(observer));
}

void VKARootViewController::unsupportedTransition(const State& from, const State& to) {
    VKTPreconditionFailure("Unsupported state transition from: " + describe(from) +
                           ", to: " + describe(to) + ".");
}

// Picks the screen change for a pair of states. `to` refers to state_ itself, so a branch that
// assigns state_ must first have copied what it needs from `to`.
void VKARootViewController::transition(const State& from, const State& to) {
    // Makes repeated events harmless: a second time-out while Locked does not put up a second PIN
    // screen.
    if (from == to)
        return;
    // The login screen can be reached from every state, because a session may end at any time.
    // From Initial only the login screen is exchanged, as there is no layout or lock to remove.
    if (const auto* initial = std::get_if<Initial>(&to)) {
        if (holds<Initial>(from))
            replaceLoginScreen(initial->error);
        else
            transitionToInitial(initial->error);
        return;
    }
    if (holds<Initial>(from)) {
        if (holds<Locked>(to))
            return lockFromInitial();
        if (holds<App>(to))
            return showAppFromInitial();
    } else if (holds<App>(from)) {
        if (holds<Locked>(to))
            return lockApp();
        if (const auto* restart = std::get_if<AppNeedsRestart>(&to))
            return showRestartScreen(restart->details);
    } else if (holds<Locked>(from)) {
        if (holds<App>(to))
            return unlock();
        if (const auto* restart = std::get_if<AppNeedsRestart>(&to)) {
            // The PIN screen stays; the restart screen shows once unlocked.
            pendingRestart_ = restart->details;
            // The details were copied just before, because this assignment destroys the state they
            // live in. With Locked put back, state_ equals the last reported state and the
            // observers are not called.
            state_ = Locked{};
            return;
        }
    } else if (const auto* restart = std::get_if<AppNeedsRestart>(&from)) {
        if (holds<App>(to))
            return restartApp();
        if (holds<Locked>(to))
            return lockOverRestartScreen(restart->details);
    }
    unsupportedTransition(from, to);
}

// Returns to the login from any other state. The new login screen is embedded before the old
// screens go, so the root is never empty, and the layout leaves the view hierarchy before
// setLayout tears it down. A pending restart belongs to the ended session and is dropped.
void VKARootViewController::transitionToInitial(const std::optional<VKARootLoginError>& error) {
    loginVC_ = makeLoginScreen(error);
    embed(loginVC_);
    if (appVC_)
        removeChild(appVC_->viewController());
    if (pinVC_)
        removeChild(pinVC_);
    if (errorVC_)
        removeChild(errorVC_);
    setLayout(nullptr);
    pinVC_ = nullptr;
    errorVC_ = nullptr;
    pendingRestart_.reset();
}

// Shows a fresh login screen with the new error, or with none. loginVC_ is overwritten last, since
// it is needed to remove the old screen.
void VKARootViewController::replaceLoginScreen(const std::optional<VKARootLoginError>& error) {
    auto login = makeLoginScreen(error);
    embed(login);
    if (loginVC_)
        removeChild(loginVC_);
    loginVC_ = std::move(login);
}

// Builds the layout and loads its view without embedding it, so it can load while the user enters
// the PIN but stays out of sight; unlock embeds it.
void VKARootViewController::lockFromInitial() {
    setLayout(makeLayout());
    if (appVC_)
        appVC_->viewController()->loadViewIfNeeded();
    pinVC_ = makePINScreen();
    embed(pinVC_);
    removeChild(loginVC_);
    loginVC_ = nullptr;
}

void VKARootViewController::showAppFromInitial() {
    setLayout(makeLayout());
    showApplicationLayout();
    removeChild(loginVC_);
    loginVC_ = nullptr;
}

// The layout leaves the screen but stays in appVC_ without a tearDown, so the user finds it as it
// was after the unlock. Removing it also dismisses whatever its controllers presented, which would
// otherwise lie over the PIN screen.
void VKARootViewController::lockApp() {
    pinVC_ = makePINScreen();
    embed(pinVC_);
    if (appVC_)
        removeChild(appVC_->viewController());
}

// The restart screen stays in place underneath the PIN screen. Its details have to be kept apart,
// since the Locked state has no room for them and unlock needs them to restore the state.
void VKARootViewController::lockOverRestartScreen(const ErrorDetails& details) {
    pendingRestart_ = details;
    pinVC_ = makePINScreen();
    embed(pinVC_);
}

// Has three outcomes. With a restart pending and its screen already up, only the PIN screen goes
// and the state becomes AppNeedsRestart again. With a restart that arrived during the lock, the
// layout is shown first and a nested setState then puts up the restart screen. With nothing
// pending, the layout is shown and the state stays App.
void VKARootViewController::unlock() {
    // Taken out at the start, so that a pending restart is used for one unlock and cannot come
    // back at the next.
    auto pending = std::exchange(pendingRestart_, std::nullopt);
    if (pending && errorVC_) {
        // The restart screen was up before the lock: it is shown again as it was.
        removeChild(pinVC_);
        pinVC_ = nullptr;
        state_ = AppNeedsRestart{std::move(*pending)};
        return;
    }
    if (!errorVC_)
        showApplicationLayout();
    removeChild(pinVC_);
    pinVC_ = nullptr;
    // state_ is App at this point, so this runs the ordinary change from App to AppNeedsRestart.
    // The PIN screen has to be gone by then.
    if (pending)
        setState(AppNeedsRestart{std::move(*pending)});
}

// Works in two ways. A refreshable layout stays where it is and only the error view is laid over
// it, without making the error controller a child. Any other layout is removed and torn down, and
// restartApp has to build a new one.
void VKARootViewController::showRestartScreen(const ErrorDetails& details) {
    errorVC_ = VKTErrorViewController::make(details.message, details.icon);
    if (details.action)
        errorVC_->setAction(details.action->actionTitle, details.action->action);
    errorVC_->loadViewIfNeeded();
    if (appVC_ && appVC_->isRefreshable()) {
        auto errorView = errorVC_->view();
        errorView->setFrame(view()->bounds());
        errorView->setAutoresizingMask(
            {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
        view()->addSubview(errorView);
        return;
    }
    // The error screen is embedded before the layout is removed, so there is no moment with an
    // empty root.
    embed(errorVC_);
    if (appVC_)
        removeChild(appVC_->viewController());
    setLayout(nullptr);
}

// Undoes showRestartScreen along the same split, so both must test isRefreshable in the same way.
// The error screen must still exist.
void VKARootViewController::restartApp() {
    VKTPrecondition(errorVC_ != nullptr, errorScreenMissingMessage);
    if (appVC_ && appVC_->isRefreshable()) {
        appVC_->refresh();
        // Only the view was added for a refreshable layout, so only the view is taken away.
        errorVC_->view()->removeFromSuperview();
        errorVC_ = nullptr;
        return;
    }
    // The earlier layout was torn down when the restart screen appeared, so this one is new. It is
    // embedded before the error screen is removed.
    setLayout(makeLayout());
    if (appVC_) {
        appVC_->viewController()->loadViewIfNeeded();
        embed(appVC_->viewController());
    }
    removeChild(errorVC_);
    errorVC_ = nullptr;
}

// MARK: - Screens

std::shared_ptr<UIViewController> VKARootViewController::makeLoginScreen(
    const std::optional<VKARootLoginError>& error) {
    // The services keep this callback for as long as the screen's delegate lives, and the root
    // owns the services: a strong reference would keep the root alive for ever.
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    return services_->makeLoginScreen(configuration_, error, [weakSelf] {
        if (auto root = weakSelf.lock())
            root->loginDidFinish();
    });
}

// Reads the authentication section without a test, so the configuration must have one before any
// lock is asked for.
std::shared_ptr<UIViewController> VKARootViewController::makePINScreen() {
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    return services_->makePINScreen(
        *configuration_->authentication(),
        [weakSelf] {
            if (auto root = weakSelf.lock())
                root->pinDidFinish();
        },
        [weakSelf](ErrorPtr reason) {
            if (auto root = weakSelf.lock())
                root->pinDidRequestLogout(std::move(reason));
        });
}

// Follows UIKit's order for adding a child: addChild, then the view, then didMove. The frame is
// that of the root's bounds at this moment, and the flexible width and height make it follow later
// changes such as a rotation. The new view lies on top of the earlier ones.
void VKARootViewController::embed(const std::shared_ptr<UIViewController>& child) {
    addChild(child);
    auto childView = child->view();
    childView->setFrame(view()->bounds());
    childView->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    view()->addSubview(childView);
    child->didMove(self());
    setNeedsStatusBarAppearanceUpdate();
}

namespace {

// Takes down every screen that `controller` or any controller below it presented (a web-view
// component inside a layout presents its own): their views lie over the window, and would cover
// whatever the root shows next.
void dismissPresentedBelow(const std::shared_ptr<UIViewController>& controller) {
    for (const auto& child : controller->children())
        dismissPresentedBelow(child);
    // The chain it presented goes with one dismissal; what their children presented, first.
    for (auto presented = controller->presentedViewController(); presented;
         presented = presented->presentedViewController()) {
        for (const auto& child : presented->children())
            dismissPresentedBelow(child);
    }
    if (controller->presentedViewController())
        controller->dismiss(true);
}

}  // namespace

// Reverses embed in UIKit's order. Presented screens are dismissed first, while the child is still
// attached.
void VKARootViewController::removeChild(const std::shared_ptr<UIViewController>& child) {
    dismissPresentedBelow(child);
    child->willMove(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParent();
    setNeedsStatusBarAppearanceUpdate();
}

// Tears the current layout down only when it is cleared. Replacing one layout with another here
// would skip its tearDown, so a caller that replaces a live layout has to do that itself, as
// rebuildLayoutSilently does.
void VKARootViewController::setLayout(std::shared_ptr<VKAApplicationLayout> layout) {
    if (!layout && appVC_)
        appVC_->tearDown();
    appVC_ = std::move(layout);
}

// The top-level orvane setting wins over the type in the layout section: with it on, a section
// that says tabBar still gives orvane. Without it the section must exist.
VKALayoutType VKARootViewController::layoutType() const {
    return configuration_->orvane() ? VKALayoutType::orvane : configuration_->layout()->type;
}

// Builds the layout for the current type. The portal result may be null when no layout is
// registered.
std::shared_ptr<VKAApplicationLayout> VKARootViewController::makeLayout() {
    const auto type = layoutType();
    if (type == VKALayoutType::orvane) {
        // The presenter is used up by one layout. Another native layout needs a new presenter from
        // requestLayoutPresenter, or the precondition below fails.
        auto presenter = std::exchange(orvaneLayoutPresenter_, nullptr);
        VKTPrecondition(presenter != nullptr, "OrvaneLayoutPresenter not available.");
        return services_->makeOrvaneLayout(std::move(presenter),
                                           configuration_->layout()->tabBar.itemStyle);
    }
    return services_->makePortalLayout(type, portalLayoutSettings());
}

// Chooses the portal's address and whether its request authenticates. With offline on, both follow
// from the client store's entry point, which is loaded without authentication; otherwise the
// server's web address is loaded with it. A missing address stops the application here rather than
// showing an empty portal.
VKAPortalLayoutSettings VKARootViewController::portalLayoutSettings() const {
    std::optional<URL> portalURL;
    bool shouldAuthenticate = true;
    // Only the offline switch comes from the manager's current configuration; the look of the
    // layout comes from the one the root was made with.
    const auto current = dependencies_.configurationManager->configuration();
    if (current && current->offline()->enabled) {
        portalURL = services_->offlineEntryPointURL();
        VKTPrecondition(portalURL.has_value(), "Could not create portal request in ZUVI mode!");
        shouldAuthenticate = false;
    } else {
        portalURL = dependencies_.veltra->webURL();
        VKTPrecondition(portalURL.has_value(),
                        "Cannot load portal. The URL to Veltra instance is not configured.");
    }
    const auto& layout = *configuration_->layout();
    return {.portalURL = std::move(*portalURL),
            .shouldAuthenticate = shouldAuthenticate,
            .timeoutInterval = 60,
            .isHeaderInitiallyHidden = layout.header.hidden,
            .isRefreshControlEnabled = configuration_->components()->webView.refreshEnabled,
            .itemStyle = layout.tabBar.itemStyle,
            .shouldHideBarsOnScroll = layout.tabBar.hideBarsOnScroll,
            .tabBarNavigationRule = layout.tabBar.navigationRule.value_or("")};
}

// The common end of a login without a lock and of an unlock, so the PIN time-outs are started
// again after each unlock. The layout must exist by now; this is where a missing registration is
// noticed.
void VKARootViewController::showApplicationLayout() {
    VKTPrecondition(appVC_ != nullptr, "Cannot detect proper layout. Check configuration.");
    embed(appVC_->viewController());
    if (configuration_->authentication()->pinMode != VKAPINMode::none)
        services_->startPINTimeouts();
}

// MARK: - Events

void VKARootViewController::loginDidFinish() {
    // The same rule as makeLayout(): a layout type of "orvane" without the top-level flag needs
    // the engine's presenter too, or the layout could not be built.
    if (layoutType() != VKALayoutType::orvane)
        return completeLogin();
    requestLayoutPresenter();
}

// Used by the first attempt after a login and by "Try again". The login screen stays up and the
// state stays Initial until the presenter arrives.
void VKARootViewController::requestLayoutPresenter() {
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    services_->createLayoutPresenter(
        [weakSelf](Result<std::shared_ptr<VKALayoutPresenter>> presenter) {
            auto root = weakSelf.lock();
            if (!root)
                return;
            if (!presenter)
                return root->showApplicationInfoError();
            // Kept only until makeLayout takes it, which completeLogin leads to, so it has to be
            // stored first.
            root->orvaneLayoutPresenter_ = presenter.value();
            root->completeLogin();
        });
}

// Decides what follows a finished login: signing in again, the lock or the application. For the
// native layout it runs only once the presenter is there.
void VKARootViewController::completeLogin() {
    // Read and cleared in one step, so that only the first login after the start can count as a
    // restored session.
    const bool restored = std::exchange(sessionRestored_, false);
    const auto pinMode = configuration_->authentication()->pinMode;
    // A session kept from an earlier run whose PIN is gone (its lock screen logged off, or the
    // keychain lost the item) must not let the next person define a PIN of their own.
    if (restored && state_ == State{Initial{}} &&
        (pinMode == VKAPINMode::app || pinMode == VKAPINMode::appWithBiometrics) &&
        !services_->isPINDefined()) {
        VKTLogWarning("VKARootViewController",
                      "The stored session has no application PIN: signing in again.");
        // Passing an error matters: shouldInvalidateWithError agrees to it at once, while an
        // invalidation without one would ask the user to confirm a log-off. The saving of the user
        // below is not reached.
        dependencies_.session->invalidate(
            makeLocalizedAuthenticationError(VKTAuthenticationError::Code::sessionExpired,
                                             "The stored session has no application PIN."),
            nullptr);
        return;
    }
    // Saved on each completed login, as shouldAllowAuthenticationWithClaims compares the next user
    // with it. Without claims, or without a subject in them, the stored user is cleared.
    const auto claims = dependencies_.session->claims();
    services_->saveLastKnownUserToken(
        claims ? claims->value<std::string>(VKTAuthenticationClaims::Key::sub) : std::nullopt);

    if (state_ == State{Initial{}} &&
        services_->isPINLockRequired(configuration_->authentication()->pinMode))
        return setState(Locked{});
    // In the system PIN mode this flag decides whether a lock is required. A first login finds it
    // unset and goes straight to the application; a later start finds it set and locks.
    UserDefaults::standard()->setBool(true, systemLockEnabledKey);
    setState(App{});
}

// Lays an error screen over the login screen without leaving Initial. errorVC_ is therefore also
// used outside AppNeedsRestart, and transitionToInitial or the retry has to clear it.
void VKARootViewController::showApplicationInfoError() {
    const auto* initial = std::get_if<Initial>(&state_);
    // The session may end while the presenter is being made. The login screen then already shows
    // why, and a second error on top would hide it.
    if (initial && initial->error) {
        VKTLogInfo("VKARootViewController",
                   "Failed to create layout presenter, but application already returned to login "
                   "page with error, ignoring.");
        return;
    }
    errorVC_ = VKTErrorViewController::make(VKTLocalizedString("Could not fetch application info"),
                                            VKTErrorIcon::warning);
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    errorVC_->setAction("Try again", [weakSelf] {
        auto root = weakSelf.lock();
        if (!root)
            return;
        VKTPrecondition(root->errorVC_ != nullptr, errorScreenMissingMessage);
        // The error screen goes before the new request starts, so another failure can put up its
        // own without leaving this one behind.
        root->removeChild(root->errorVC_);
        root->errorVC_ = nullptr;
        root->requestLayoutPresenter();
    });
    errorVC_->loadViewIfNeeded();
    embed(errorVC_);
}

void VKARootViewController::pinDidFinish() {
    setState(App{});
}

// The outcome depends on the reason. The log-off key gives none, so the user is asked to confirm;
// a log-off that the PIN screen requires brings an error and goes through without a question.
void VKARootViewController::pinDidRequestLogout(ErrorPtr reason) {
    dependencies_.session->invalidate(std::move(reason), nullptr);
}

void VKARootViewController::timeoutDidFire() {
    // The change is made in a later turn of the main queue, as setState accepts only the main
    // thread. The state is tested inside the block, because the session may end between the
    // notification and the block.
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    DispatchQueue::main()->async([weakSelf] {
        auto root = weakSelf.lock();
        // A time-out that arrives after the session ended has nothing to lock.
        if (root && !holds<Initial>(root->state_))
            root->setState(Locked{});
    });
}

// Sorts a web error by how much of the application it affects, from nothing to do up to the
// restart screen. For example, a lost session found after a long stay in the background rebuilds
// the layout unseen, while the same loss in a portal layout after a short stay brings up the
// restart screen. The order of the tests matters, since the first that fits decides.
void VKARootViewController::onApplicationError(const Notification& notification) {
    // Without a layout there is nothing to repair, as on the login screen or after a layout that
    // cannot refresh was torn down.
    if (!appVC_)
        return;
    // With the restart screen already up, another error must not set a second restart state:
    // transition has no way from one AppNeedsRestart to a different one.
    if (!holds<App>(state_) && !holds<Locked>(state_)) {
        appVC_->viewController()->loadViewIfNeeded();
        return;
    }
    if (services_->lastBackgroundInterval() >= silentRebuildBackgroundInterval &&
        notification.name == VKTWebViewProxy::sessionUnavailableNotification)
        return rebuildLayoutSilently();
    // In the native layout the browser session serves the web tabs alone: each load that waited
    // for it fails in its own tab, which shows the error with a retry, and the rest of the app
    // goes on instead of restarting.
    if (layoutType() == VKALayoutType::orvane &&
        notification.name != webKitProcessDidTerminateNotification) {
        VKTLogWarning("VKARootViewController", [&] {
            std::string cause = "no usable server session";
            if (const auto found = notification.userInfo.find(NSUnderlyingErrorKey);
                found != notification.userInfo.end())
                if (const auto* error = std::any_cast<ErrorPtr>(&found->second); error && *error)
                    cause = (*error)->localizedDescription();
            return "The web tabs' browser session is unavailable (" + cause +
                   "): their pages show the error in their tabs.";
        });
        return;
    }
    setState(AppNeedsRestart{restartErrorDetails(notification)});
}

// Replaces the layout without a restart screen. The old one is kept until the new one exists, so a
// failed build leaves the user with what was there.
void VKARootViewController::rebuildLayoutSilently() {
    // The native layout's presenter went to the first build: it reloads in place instead.
    if (layoutType() == VKALayoutType::orvane && !orvaneLayoutPresenter_) {
        appVC_->refresh();
        return;
    }
    auto replaced = appVC_;
    auto rebuilt = makeLayout();
    if (!rebuilt)
        return;
    // Set directly and not through setLayout, because the old layout may still be on screen and is
    // torn down only at the end.
    appVC_ = rebuilt;
    if (holds<App>(state_)) {
        embed(rebuilt->viewController());
        removeChild(replaced->viewController());
    } else {
        // While locked the new layout must not come on screen: its view is only loaded, and unlock
        // embeds it later from appVC_.
        rebuilt->viewController()->loadViewIfNeeded();
    }
    replaced->tearDown();
}

// Turns a notification into the icon, text and button of the restart screen. Every button sets the
// state to App, which leads from AppNeedsRestart to restartApp.
VKARootViewController::ErrorDetails VKARootViewController::restartErrorDetails(
    const Notification& notification) {
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    auto restart = [weakSelf] {
        if (auto root = weakSelf.lock())
            root->setState(App{});
    };
    if (notification.name == VKTWebViewProxy::cannotEstablishSessionNotification) {
        ErrorPtr underlying;
        if (auto found = notification.userInfo.find(NSUnderlyingErrorKey);
            found != notification.userInfo.end())
            if (const auto* error = std::any_cast<ErrorPtr>(&found->second))
                underlying = *error;
        // Two kinds of HTTP error show "Mobile access disabled"; any other cause, or none in the
        // notification, shows "Insufficient permissions". The icon is the same for both.
        const bool accessDisabled =
            underlying && (VKTHTTPError::isMobileAccessDisabledError(*underlying) ||
                           VKTHTTPError::isSessionExpiredError(*underlying));
        if (accessDisabled)
            VKTLogDebug("VKARootViewController",
                        "Please check if Dedezo Zadiduzedadazi Deruzuv is enabled.");
        return {VKTErrorIcon::accessDisabled,
                VKTLocalizedString(accessDisabled ? "Mobile access disabled"
                                                  : "Insufficient permissions"),
                ErrorDetails::Action{"Try again", restart}};
    }
    const auto restartTitle = VKTLocalizedString("Restart application");
    if (notification.name == VKTWebViewProxy::sessionUnavailableNotification)
        return {VKTErrorIcon::warning, VKTLocalizedString("Session expired"),
                ErrorDetails::Action{restartTitle, restart}};
    VKTPrecondition(notification.name == webKitProcessDidTerminateNotification,
                    "Unexpected error notification arrived to VKTRootViewController");
    return {VKTErrorIcon::warning, VKTLocalizedString("Application encountered an error"),
            ErrorDetails::Action{restartTitle, restart}};
}

// MARK: - Session

void VKARootViewController::shouldAllowAuthenticationWithClaims(
    VKTAuthenticationSession&, const VKTAuthenticationClaimsPtr& claims, Answer answer) {
    // Decides whether a sign-in that has succeeded at the server may be used here. It goes ahead
    // at once in skyramp mode, when either user is unknown, or when both are the same. Otherwise,
    // say last user A and now B, the data of A has to be cleared first.
    if (dependencies_.veltra->skyrampMode())
        return answer(true);
    const auto lastUser = services_->lastKnownUserToken();
    const auto user =
        claims ? claims->value<std::string>(VKTAuthenticationClaims::Key::sub) : std::nullopt;
    if (!lastUser || !user || *user == *lastUser)
        return answer(true);
    // With anonymous access nobody typed a user name, so the data is cleared without a question.
    if (configuration_->authentication()->anonymousAccess)
        return switchUser(*user, std::move(answer));
    // Both buttons need the one answer, so it is moved into shared ownership; the user's choice of
    // a button then uses it.
    auto shared = std::make_shared<Answer>(std::move(answer));
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    auto alert = VKTAlertOperation::make(
        std::nullopt,
        VKTLocalizedString("You are logging in as a different user. Any unsaved data will be "
                           "removed. Do you wish to continue?"),
        UIAlertController::Style::alert, self());
    alert->addAction(VKTLocalizedString("Continue"), UIAlertAction::Style::destructive,
                     [weakSelf, shared](auto&) {
                         if (auto root = weakSelf.lock())
                             root->switchUser(std::nullopt, std::move(*shared));
                     });
    alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel,
                     [shared](auto&) { (*shared)(false); });
    operationQueue_->addOperation(alert);
}

// Clears the previous user's data and only then accepts the sign-in, so the new user never starts
// on the old data. The offline session is stopped and closed before the clearing begins.
void VKARootViewController::switchUser(std::optional<std::string> anonymousUser, Answer answer) {
    // The anonymous operator this sign-in stored is the user the data is cleared for: it stays,
    // or every later start would find a session without its operator, sign in afresh as a new
    // one and clear the data again.
    auto kept = anonymousUser ? VKTAuthenticationSessionStore::anonymousUser() : std::nullopt;
    // Only the operator of this very sign-in is kept. If the stored one has another name, it
    // belongs to the data being removed.
    if (kept && kept->username != *anonymousUser)
        kept.reset();
    auto shared = std::make_shared<Answer>(std::move(answer));
    services_->stopOfflineSession([shared, kept = std::move(kept)] {
        VKTApplicationPluginManager::shared()->clearData([shared, kept] {
            if (kept) {
                try {
                    // Written back after the clearing, since an earlier write would be cleared
                    // with the rest. A failed write does not hold up the sign-in.
                    VKTAuthenticationSessionStore::save(
                        &*kept, VKTAuthenticationSessionStore::anonymousUserAccount);
                } catch (const Error&) {
                    // The store logged it; the next start makes a new operator.
                }
            }
            (*shared)(true);
        });
    });
}

// An invalidation with an error has already been decided elsewhere and goes through without a
// question. Without an error it is the user's own log-off, which needs a confirmation; with
// offline on, the queue is counted first so that the text can warn of unsent data.
void VKARootViewController::shouldInvalidateWithError(VKTAuthenticationSession&,
                                                      const ErrorPtr& error, Answer answer) {
    if (error)
        return answer(true);
    const auto current = dependencies_.configurationManager->configuration();
    if (!current || !current->offline()->enabled)
        return confirmLogOff(VKTLocalizedString("Are you sure you want to log off?"),
                             std::move(answer));
    auto shared = std::make_shared<Answer>(std::move(answer));
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    services_->hasQueuedOfflineActions([weakSelf, shared](bool queued) {
        if (auto root = weakSelf.lock())
            root->confirmLogOff(
                VKTLocalizedString(queued ? "Are you sure you want to log off? There is still "
                                            "some data waiting to be synchronized with the "
                                            "server. It will be lost when a different user "
                                            "logs in."
                                          : "Are you sure you want to log off?"),
                std::move(*shared));
    });
}

// Asks on the main thread, whichever thread the request came on. When the root is gone there is
// nowhere to show the alert, and the answer is no, so the session stays.
void VKARootViewController::confirmLogOff(std::string message, Answer answer) {
    auto shared = std::make_shared<Answer>(std::move(answer));
    const std::weak_ptr<VKARootViewController> weakSelf = self();
    DispatchQueue::main()->async([weakSelf, shared, message = std::move(message)] {
        auto root = weakSelf.lock();
        if (!root)
            return (*shared)(false);
        auto alert =
            VKTAlertOperation::make(std::nullopt, message, UIAlertController::Style::alert, root);
        alert->addAction(VKTLocalizedString("Log off"), UIAlertAction::Style::destructive,
                         [shared](auto&) { (*shared)(true); });
        alert->addAction(VKTLocalizedString("Cancel"), UIAlertAction::Style::cancel,
                         [shared](auto&) { (*shared)(false); });
        root->operationQueue_->addOperation(alert);
    });
}

std::shared_ptr<UIView> VKARootViewController::makeLoadingView() {
    auto view = UIView::make();
    view->setBackgroundColor(UIColor::blackColor());
    view->setAlpha(0.5);
    auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
    addSubview(*view, spinner, std::nullopt, std::nullopt,
               {Constraint::equal(NSLayoutAttribute::centerX),
                Constraint::equal(NSLayoutAttribute::top, 16),
                Constraint::equal(NSLayoutAttribute::bottom, -16)});
    spinner->startAnimating();
    return view;
}

// Only skyramp mode covers the screen while the session ends; didBecomeInvalid takes the cover
// away.
void VKARootViewController::authenticationSessionWillBecomeInvalid(VKTAuthenticationSession&) {
    if (!dependencies_.veltra->skyrampMode())
        return;
    // A cover left from an earlier call is removed first, or the root would lose track of it and
    // it would stay on screen.
    if (loadingView_)
        loadingView_->removeFromSuperview();
    loadingView_ = makeLoadingView();
    addSubview(*view(), loadingView_, std::nullopt, std::nullopt, Constraint::allEdges());
}

// The point where every ended session arrives, whatever ended it. The lock is examined before
// setState, because afterwards the state is Initial and no longer tells whether the session was
// locked.
void VKARootViewController::didBecomeInvalid(VKTAuthenticationSession&,
                                             const VKTAuthenticationErrorPtr& error) {
    if (dependencies_.veltra->skyrampMode() && loadingView_) {
        loadingView_->removeFromSuperview();
        loadingView_ = nullptr;
    }
    // The next login is a fresh sign-in, so the check for a restored session without a PIN must
    // not apply to it.
    sessionRestored_ = false;
    // The session the lock protected is gone: the next sign-in (with the user's credentials)
    // defines a new PIN. Only now, not when the log-off was asked for, which may be cancelled.
    if (holds<Locked>(state_))
        services_->clearPIN();
    setState(Initial{services_->loginError(error)});
    // Comes after the change to Initial, which has torn down any layout by then, so the offline
    // session is not stopped under a layout still on screen.
    services_->stopOfflineSession(nullptr);
    // With the flag off, the next sign-in in the system PIN mode goes to the application without a
    // lock. With anonymous access the flag is left as it is.
    if (!configuration_->authentication()->anonymousAccess)
        UserDefaults::standard()->setBool(false, systemLockEnabledKey);
}

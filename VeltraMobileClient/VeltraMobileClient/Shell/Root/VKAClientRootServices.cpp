/*
 * Answers the root view controller's requests by calling the login, PIN, navigation, offline and
 * session code, and wraps what comes back in the types the root knows. A screen reports through a
 * small delegate object that the services own, so making a new screen of a kind replaces the
 * delegate of the one before. The engine's presenter crosses the root as an opaque wrapper:
 * createLayoutPresenter packs it and makeOrvaneLayout unpacks it. Login errors cross as names,
 * translated both ways through one table. setAsideSessionThatDoesNotFit compares the stored
 * session with the configuration and has to run before that session is used.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKAClientRootServices.h"

#include <array>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/URLOrigin.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LastKnownUser.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINTimeoutsApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ApplicationLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarPortalLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncSession.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/BackgroundTimePlugin.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBasedWebAppProvider.h"

namespace {

using Case = LoginError::Case;

// Read in both directions by loginErrorNamed and nameOf, so a new login error case needs its row
// here. The size must equal the number of rows: a larger size would leave a blank pair at the end,
// and an empty name would then match it.
constexpr std::array<std::pair<Case, std::string_view>, 12> loginErrorNames{{
    {Case::applicationMisconfigured, "applicationMisconfigured"},
    {Case::internal, "internal"},
    {Case::cancelled, "cancelled"},
    {Case::insufficientPermissions, "insufficientPermissions"},
    {Case::mobileAccessDisabled, "mobileAccessDisabled"},
    {Case::networkFailure, "networkFailure"},
    {Case::passwordHasBeenReset, "passwordHasBeenReset"},
    {Case::secureConnectionFailed, "secureConnectionFailed"},
    {Case::sessionExpired, "sessionExpired"},
    {Case::synchronizationError, "synchronizationError"},
    {Case::urlError, "urlError"},
    {Case::serverFailure, "serverFailure"},
}};

// A layout of the Navigation library as the root drives it.
class RegisteredLayout final : public VKAApplicationLayout {
  public:
    explicit RegisteredLayout(std::shared_ptr<ApplicationLayout> layout)
        : layout_(std::move(layout)) {}
    std::shared_ptr<UIViewController> viewController() override { return layout_; }
    void tearDown() override { layout_->dispose(); }
    // Whether a layout can reload in place depends on its concrete type, so the cast is the test.
    // The root reads this to decide between keeping the layout under the restart screen and
    // tearing it down.
    bool isRefreshable() const override {
        return dynamic_cast<RefreshableLayout*>(layout_.get()) != nullptr;
    }
    void refresh() override {
        if (auto* refreshable = dynamic_cast<RefreshableLayout*>(layout_.get()))
            refreshable->refresh();
    }

  private:
    std::shared_ptr<ApplicationLayout> layout_;
};

// Carries the engine's presenter through the root, which sees only VKALayoutPresenter;
// makeOrvaneLayout casts back to this type to get it out.
class EnginePresenter final : public VKALayoutPresenter {
  public:
    explicit EnginePresenter(std::shared_ptr<OrvaneLayoutPresenter> presenter)
        : presenter(std::move(presenter)) {}
    std::shared_ptr<OrvaneLayoutPresenter> presenter;
};

}  // namespace

// Turns the login screen's delegate call into the callback the root passed in. An empty callback
// is skipped.
class VKAClientRootServices::LoginOwner final : public LoginViewControllerDelegate {
  public:
    explicit LoginOwner(std::function<void()> didFinish) : didFinish_(std::move(didFinish)) {}
    void loginViewControllerDidFinish(LoginViewController&) override {
        if (didFinish_)
            didFinish_();
    }

  private:
    std::function<void()> didFinish_;
};

// Turns the PIN screen's two delegate calls into callbacks. The log-off reason goes on unchanged,
// null included, because the root later tells a user's own log-off from a required one by whether
// there is a reason.
class VKAClientRootServices::PINOwner final : public PINViewControllerDelegate {
  public:
    PINOwner(std::function<void()> didFinish, std::function<void(ErrorPtr)> didRequestLogout)
        : didFinish_(std::move(didFinish)), didRequestLogout_(std::move(didRequestLogout)) {}
    void pinViewControllerDidFinish(PINViewController&) override {
        if (didFinish_)
            didFinish_();
    }
    void pinViewControllerDidRequestLogout(PINViewController&, const ErrorPtr& reason) override {
        if (didRequestLogout_)
            didRequestLogout_(reason);
    }

  private:
    std::function<void()> didFinish_;
    std::function<void(ErrorPtr)> didRequestLogout_;
};

// The shared session steps in for a null argument, because stopOfflineSession calls through
// offlineSession_ without testing it.
VKAClientRootServices::VKAClientRootServices(
    std::shared_ptr<LoginOfflineSyncSession> offlineSession,
    OrvaneLayoutPresenter::ApplicationMaker makeEngine)
    : offlineSession_(offlineSession ? std::move(offlineSession) : OfflineSyncSession::shared()),
      makeEngine_(std::move(makeEngine)) {}

VKAClientRootServices::~VKAClientRootServices() = default;

// Each section of the configuration may be absent, and an absent one leaves its setting off: with
// no offline section, offlineEnabled is false. Without an authentication section the login keeps
// its default authentication settings.
LoginConfiguration VKAClientRootServices::loginConfiguration(
    const VKAConfiguration& configuration) {
    LoginConfiguration login;
    if (configuration.authentication())
        login.authentication = *configuration.authentication();
    login.skyrampEnabled = configuration.skyramp() && configuration.skyramp()->enabled;
    login.orvane = configuration.layout() && configuration.layout()->type == VKALayoutType::orvane;
    login.offlineEnabled = configuration.offline() && configuration.offline()->enabled;
    return login;
}

std::optional<LoginError> VKAClientRootServices::loginErrorNamed(const std::string& name) {
    for (const auto& [value, text] : loginErrorNames)
        if (text == name)
            return LoginError(value);
    return std::nullopt;
}

// A case without a row in the table is reported as "internal", so the result is always a name that
// loginErrorNamed can read back.
std::string VKAClientRootServices::nameOf(const LoginError& error) {
    for (const auto& [value, text] : loginErrorNames)
        if (value == error.value())
            return std::string(text);
    return "internal";
}

// A null configuration gives a screen with default settings instead of failing.
std::shared_ptr<UIViewController> VKAClientRootServices::makeLoginScreen(
    const std::shared_ptr<VKAConfiguration>& configuration,
    const std::optional<VKARootLoginError>& error, std::function<void()> didFinish) {
    auto screen = LoginViewController::make(
        configuration ? loginConfiguration(*configuration) : LoginConfiguration{}, offlineSession_);
    // Stored in the member before it is set as delegate: the screen holds it weakly, so a delegate
    // kept only in a local would be gone on return and the end of the login would go unheard.
    loginOwner_ = std::make_shared<LoginOwner>(std::move(didFinish));
    screen->setDelegate(loginOwner_);
    // The name goes back to a case and the detail is put on again: {"sessionExpired", "x"} becomes
    // LoginError(sessionExpired, "x"). A name outside the table gives no error at all, and its
    // detail is dropped with it.
    auto named = error ? loginErrorNamed(error->name) : std::nullopt;
    screen->setError(named ? std::optional(LoginError(named->value(), error->detail)) : named);
    return screen;
}

std::shared_ptr<UIViewController> VKAClientRootServices::makePINScreen(
    const VKAAuthenticationConfiguration& configuration, std::function<void()> didFinish,
    std::function<void(ErrorPtr reason)> didRequestLogout) {
    auto screen = PINViewController::make(configuration);
    // The member keeps the delegate alive as for the login screen. A second PIN screen replaces
    // it, after which the earlier screen no longer reports anything.
    pinOwner_ = std::make_shared<PINOwner>(std::move(didFinish), std::move(didRequestLogout));
    screen->setDelegate(pinOwner_);
    return screen;
}

// Fills in the layout registered for the type. The result is null both when nothing is registered
// and when the registered layout is not a portal layout, so the caller has to test it.
std::shared_ptr<VKAApplicationLayout> VKAClientRootServices::makePortalLayout(
    VKALayoutType type, const VKAPortalLayoutSettings& settings) {
    auto layout = std::dynamic_pointer_cast<PortalLayout>(ApplicationLayout::layout(type));
    if (!layout)
        return nullptr;
    auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, settings.portalURL,
                                                    settings.timeoutInterval);
    request->setShouldAuthenticate(settings.shouldAuthenticate);
    layout->setPortalRequest(std::move(request));
    layout->setHeaderIntiallyHidden(settings.isHeaderInitiallyHidden);
    layout->portalComponent()->setRefreshControlEnabled(settings.isRefreshControlEnabled);
    // Only a tab bar layout has an item style, bar hiding and a navigation rule; for other portal
    // layouts these settings are ignored.
    if (auto tabBar = std::dynamic_pointer_cast<TabBarPortalLayout>(layout)) {
        tabBar->setItemStyle(settings.itemStyle == VKATabBarItemStyle::iconsOnly
                                 ? TabBarPortalLayout::ItemStyle::iconsOnly
                                 : TabBarPortalLayout::ItemStyle::defaultStyle);
        tabBar->setShouldHideBarsOnScroll(settings.shouldHideBarsOnScroll);
        // Every navigation controller made from now on takes the same default.
        NavigationController::setShouldHideBarsOnScroll(settings.shouldHideBarsOnScroll);
        tabBar->setTabBarNavigationRule(settings.tabBarNavigationRule);
    }
    return std::make_shared<RegisteredLayout>(std::move(layout));
}

// Needs a presenter that came from createLayoutPresenter: null or another implementation of
// VKALayoutPresenter fails the cast and gives no layout, as does a missing registration for the
// orvane type.
std::shared_ptr<VKAApplicationLayout> VKAClientRootServices::makeOrvaneLayout(
    std::shared_ptr<VKALayoutPresenter> presenter, VKATabBarItemStyle itemStyle) {
    auto layout =
        std::dynamic_pointer_cast<OrvaneLayout>(ApplicationLayout::layout(VKALayoutType::orvane));
    auto engine = std::dynamic_pointer_cast<EnginePresenter>(presenter);
    if (!layout || !engine)
        return nullptr;
    if (auto tabBar = std::dynamic_pointer_cast<TabBarOrvaneLayout>(layout))
        tabBar->setItemStyle(itemStyle == VKATabBarItemStyle::iconsOnly
                                 ? TabBarOrvaneLayout::ItemStyle::iconsOnly
                                 : TabBarOrvaneLayout::ItemStyle::defaultStyle);
    // Each side learns of the other here. The layout already has its presenter when initialize
    // runs.
    layout->setLayoutPresenter(engine->presenter);
    engine->presenter->initialize(layout);
    return std::make_shared<RegisteredLayout>(std::move(layout));
}

// Passes a failure on unchanged and wraps a success in an EnginePresenter. makeEngine_ is not
// moved from, because the root may ask again when the user retries after a failure.
void VKAClientRootServices::createLayoutPresenter(
    std::function<void(Result<std::shared_ptr<VKALayoutPresenter>>)> completion) {
    OrvaneLayoutPresenter::createNewLayoutPresenter(
        makeEngine_, [completion = std::move(completion)](
                         Result<std::shared_ptr<OrvaneLayoutPresenter>> result) {
            if (!result) {
                completion(result.error());
                return;
            }
            completion(std::shared_ptr<VKALayoutPresenter>(
                std::make_shared<EnginePresenter>(std::move(result.value()))));
        });
}

std::optional<URL> VKAClientRootServices::offlineEntryPointURL() {
    return VKDClientStoreBasedWebAppProvider::shared()->entryPointURL().url();
}

void VKAClientRootServices::hasQueuedOfflineActions(std::function<void(bool)> completion) {
    // A count that cannot be read counts as queued actions: the user is warned rather than not.
    VKDClientStore::shared()->getQueuedActionsCount(
        {}, [completion = std::move(completion)](std::optional<std::uint64_t> count, ErrorPtr) {
            // The answer is posted to the main thread, where the root goes on to show an alert. A
            // count of 0 answers false and a count of 3 answers true.
            DispatchQueue::main()->async(
                [completion, queued = !count || *count > 0] { completion(queued); });
        });
}

// Stops the session first and closes it only from the stop's completion. The lambda holds the
// session itself and not the services, so the close still happens when the root and these services
// are destroyed in the meantime; the root's destructor calls this with no completion.
void VKAClientRootServices::stopOfflineSession(std::function<void()> completion) {
    // A close asked for after the stop reaches the store after it; the close completes on the
    // main thread.
    offlineSession_->stop(
        [session = offlineSession_, completion = std::move(completion)]() mutable {
            session->close([completion = std::move(completion)] {
                if (completion)
                    completion();
            });
        });
}

// Translates the error that ended a session into a name and detail the root can store and compare.
// Without an error there is nothing to show, as after a log-off the user chose.
std::optional<VKARootLoginError> VKAClientRootServices::loginError(const ErrorPtr& sessionError) {
    if (!sessionError)
        return std::nullopt;
    const auto login = LoginError::from(sessionError);
    return VKARootLoginError{nameOf(login), login.detail()};
}

void VKAClientRootServices::startPINTimeouts() {
    if (auto timeouts =
            VKTApplicationPluginManager::shared()->plugin<PINTimeoutsApplicationPlugin>())
        timeouts->startTimeouts();
}

std::optional<std::string> VKAClientRootServices::lastKnownUserToken() {
    // The leading :: picks the free function. Without it the name would find this member and call
    // itself without end.
    return ::lastKnownUserToken();
}

void VKAClientRootServices::saveLastKnownUserToken(std::optional<std::string> token) {
    setLastKnownUserToken(token);
}

double VKAClientRootServices::lastBackgroundInterval() {
    return BackgroundTime::shared().lastApplicationInBackgroundTimeInterval();
}

bool VKAClientRootServices::isPINDefined() {
    // A keychain that cannot be read may still hold the PIN: the lock screen keeps it locked.
    return PINStore::state() != PINStore::State::notSet;
}

void VKAClientRootServices::clearPIN() {
    PINStore::clear();
}

// Compares the stored session with the configuration in two steps, first the server and then the
// kind of sign-in. A session that fails either test is set aside rather than deleted, so it is
// still there if the new sign-in is never completed.
void VKAClientRootServices::setAsideSessionThatDoesNotFit(const VKAConfiguration& configuration) {
    const auto& session = VKTAuthenticationSession::defaultSession();
    const auto veltra = VKTVeltra::shared();
    const auto stored = session->configuration();
    const auto& authentication = configuration.authentication();
    // Leaves everything alone unless there is an authenticated stored session, an authentication
    // section and both Veltra URLs to compare with. In skyramp mode nothing is compared.
    if (veltra->skyrampMode() || !stored || !authentication || !veltra->serverURL() ||
        !veltra->serviceURL() ||
        session->authenticationStatus() != VKTAuthenticationStatus::authenticated)
        return;
    if (isOfAnotherServer(*stored, *authentication)) {
        // The origins serve the log text alone; either may be missing, and a general word then
        // takes its place.
        const auto storedOrigin = URLOrigin::of(stored->tokenEndpointURL());
        const auto configuredOrigin =
            URLOrigin::of(makeSDKConfiguration(*authentication)->tokenEndpointURL());
        VKTLogWarning("VKAClientRootServices", [&] {
            return "The stored session belongs to " +
                   (storedOrigin ? storedOrigin->text() : std::string("another server")) +
                   ", not to the configured " +
                   (configuredOrigin ? configuredOrigin->text() : std::string("server")) +
                   ": the user signs in afresh, and that server's session stays stored until "
                   "the sign-in succeeds.";
        });
        // The last known user is forgotten along with the session. With no last user, the root
        // accepts the next sign-in without asking about a change of user and without clearing
        // data.
        session->setStoredSessionAside();
        // Nor is its user one of this server's.
        setLastKnownUserToken(std::nullopt);
        return;
    }
    // Same server, so only the kind of sign-in is left to compare. An anonymous session with
    // anonymousAccess on fits and stays; an anonymous session with it off, or a user's session
    // with it on, goes aside.
    const bool anonymous = session->isAnonymousSession();
    if (anonymous == authentication->anonymousAccess)
        return;
    // The user the application's data belongs to stays: a sign-in as someone else is a change
    // of user. A configuration changed on purpose: what happens is expected, no warning.
    VKTLogInfo("VKAClientRootServices", [&] {
        return std::string(anonymous ? "The stored session was signed in anonymously, and the "
                                       "configuration signs in with a user's credentials"
                                     : "The stored session is a user's, and the configuration "
                                       "signs in anonymously") +
               ": the user signs in afresh, and the stored session stays until the sign-in "
               "succeeds.";
    });
    session->setStoredSessionAside();
}

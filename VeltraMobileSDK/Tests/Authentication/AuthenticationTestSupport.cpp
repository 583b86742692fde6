/*
 * Brings process-wide SDK state to a known start for each authentication test and turns the
 * session's callback-based calls into blocking ones. The constructor points the shared SDK object,
 * the web authentication browser and the default session at objects the fixture owns, and the
 * destructor undoes those links. In between, login, refresh and invalidate each start an
 * operation, then pump the main queue through settle until its completion has filled an Outcome.
 * Notifications gather in a mutex-guarded list as they arrive.
 */
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

#include "VeltraMobileSDK/Sources/Authentication/ProviderDocumentCache.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychainError.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

AuthenticationIntegrationTest::AuthenticationIntegrationTest() {
    // Another test's providers are no concern of this one.
    ProviderDocumentCache::shared().clear();
    server_.install(oauth_);
    oauth_->addUser("alice", password, R"({"sub":"alice","name":"Alice Example","qxUnit":null})");
    // The form values must match the user added above, or the scripted sign-in would be refused.
    browser_ = std::make_shared<ScriptedWebBrowser>(
        ScriptedWebBrowser::fillingForms({{"username", "alice"}, {"password", password}}));
    ASWebAuthenticationSession::setBrowser(browser_);
    VKTVeltra::shared()->setServerURL(URL::make(server_.url("/kxweb")));
    VKTVeltra::shared()->setChannelId("qx-channel-7");
    (void)VKTVeltra::shared()->userAgent();
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(session());
    // The delegate goes before the clear, so one left by an earlier test is no longer set while
    // the session is emptied.
    session()->setDelegate({});
    session()->clear(true);
    configuration_ = VKTAuthenticationConfiguration::make();
    configuration_->setClientID("veltra-mobile");
    configuration_->setRedirectEndpointURL(*URL::make("com.veltra.qxtest://redirect"));
    configuration_->setExchangeTokenClientID("veltra-exchange");
    configuration_->setExchangeTokenClientSecret("exchange-secret");
    session()->setConfiguration(configuration_);
    // Observing starts after the clear and the new configuration, so notifications posted during
    // those steps aren't recorded.
    for (const char* name : {VKTAuthenticationSession::willBeginAuthenticatingNotification,
                             VKTAuthenticationSession::didFinishAuthenticatingNotification,
                             VKTAuthenticationSession::willBeginRefreshingNotification,
                             VKTAuthenticationSession::didFinishRefreshingNotification,
                             VKTAuthenticationSession::willBecomeInvalidNotification,
                             VKTAuthenticationSession::didBecomeInvalidNotification}) {
        observers_.push_back(NotificationCenter::defaultCenter()->addObserver(
            name, session().get(), [this](const Notification& notification) {
                std::lock_guard lock(notificationsMutex_);
                notifications_.push_back(notification.name);
            }));
    }
}

AuthenticationIntegrationTest::~AuthenticationIntegrationTest() {
    // The observer callbacks hold a bare this, so their tokens are dropped before the steps below
    // can cause more notifications.
    observers_.clear();
    // Whatever is still queued (a log-off's requests) drains before the server goes.
    settle([this] {
        return session()->authenticationStatus() != VKTAuthenticationStatus::authenticating;
    });
    session()->clear(true);
    // These settings outlive the fixture, so they are reset to keep the next test from reaching
    // this one's browser or server.
    ASWebAuthenticationSession::setBrowser(nullptr);
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(nullptr);
    VKTVeltra::shared()->setServerURL(std::nullopt);
    VKTVeltra::shared()->setChannelId(std::nullopt);
}

bool AuthenticationIntegrationTest::settle(const std::function<bool()>& done) {
    return pumpMainQueueWithTheClockUntil(done, std::chrono::seconds(20));
}

Result<VKTAuthenticationClaimsPtr> AuthenticationIntegrationTest::login(
    VKTAuthenticationSession::Mode mode) {
    // The completion shares ownership of the outcome, so one that arrives after the wait has given
    // up still writes to live memory.
    auto outcome = std::make_shared<Outcome<Result<VKTAuthenticationClaimsPtr>>>();
    session()->authenticate(mode, [outcome](Result<VKTAuthenticationClaimsPtr> result) {
        outcome->value.emplace(std::move(result));
    });
    // A timeout comes back as an error with code 1 in domain "Test", so the dereference below only
    // runs once a value is there.
    if (!settle([&] { return outcome->called(); }))
        return ErrorPtr(makeError("Test", 1, "The login never completed."));
    return *outcome->value;
}

VKTAuthenticationErrorPtr AuthenticationIntegrationTest::refresh() {
    auto outcome = std::make_shared<Outcome<VKTAuthenticationErrorPtr>>();
    session()->refresh(
        [outcome](VKTAuthenticationErrorPtr error) { outcome->value.emplace(error); });
    // A success completes with a null error, which still counts as called because the optional
    // then holds a null pointer. A timeout also returns null, and only this failed expectation
    // tells the two apart.
    EXPECT_TRUE(settle([&] { return outcome->called(); }));
    return outcome->value.value_or(nullptr);
}

VKTAuthenticationErrorPtr AuthenticationIntegrationTest::invalidate(ErrorPtr reason) {
    auto outcome = std::make_shared<Outcome<VKTAuthenticationErrorPtr>>();
    session()->invalidate(std::move(reason), [outcome](VKTAuthenticationErrorPtr error) {
        outcome->value.emplace(error);
    });
    EXPECT_TRUE(settle([&] { return outcome->called(); }));
    return outcome->value.value_or(nullptr);
}

std::vector<std::string> AuthenticationIntegrationTest::storedAccounts() const {
    using Store = VKTAuthenticationSessionStore;
    std::vector<std::string> accounts;
    for (const char* account : {Store::configurationAccount, Store::tokensAccount,
                                Store::claimsAccount, Store::anonymousUserAccount}) {
        try {
            // Each item is read as claims whatever it holds, since only the kind of failure
            // matters. A VKTKeychainError leaves the account out, while another Error means an
            // item was found but didn't decode, so it is listed.
            VKTAuthenticationSessionStore::load<VKTAuthenticationClaims>(account);
            accounts.push_back(account);
        } catch (const VKTKeychainError&) {
        } catch (const Error&) {
            accounts.push_back(account);  // present, of another shape
        }
    }
    return accounts;
}

std::vector<std::string> AuthenticationIntegrationTest::notifications() const {
    // The copy is made under the lock the observers take, so a caller's list doesn't change as
    // more arrive.
    std::lock_guard lock(notificationsMutex_);
    return notifications_;
}

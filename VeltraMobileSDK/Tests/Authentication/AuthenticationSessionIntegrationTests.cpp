#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "TestSupport/TestProcess.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthenticationOperations.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthorizationOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/ProviderSignOutOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"
#include "VeltraMobileSDK/Tests/Core/DiagnosticsTestSupport.h"

namespace {

using Code = VKTAuthenticationError::Code;
using Key = VKTAuthenticationClaims::Key;
using Store = VKTAuthenticationSessionStore;

class AuthenticationSessionIntegrationTest : public AuthenticationIntegrationTest {};

// Sends `count` authenticated GETs of protected resources at once and waits for all of them.
std::vector<Result<std::shared_ptr<VKTHTTPResponse>>> fetchResources(
    AuthenticationIntegrationTest& test, OAuthServerModule& oauth, LocalServer& server, int count,
    const std::function<bool(const std::function<bool()>&)>& settle) {
    auto results =
        std::make_shared<std::vector<std::optional<Result<std::shared_ptr<VKTHTTPResponse>>>>>(
            count);
    auto remaining = std::make_shared<std::atomic<int>>(count);
    auto mutex = std::make_shared<std::mutex>();
    for (int n = 0; n < count; ++n) {
        auto request = std::make_shared<VKTHTTPRequest>(
            VKTHTTPRequest::Method::get, *URL::make(server.url(oauth.resourcePath(n))), 60);
        VKTHTTPSession::shared()
            ->send<VKTHTTPResponse>(request,
                                    [results, remaining, mutex, n](auto result) {
                                        std::lock_guard lock(*mutex);
                                        (*results)[n].emplace(std::move(result));
                                        --*remaining;
                                    })
            ->resume();
    }
    (void)test;
    EXPECT_TRUE(settle([&] { return remaining->load() == 0; }));
    std::vector<Result<std::shared_ptr<VKTHTTPResponse>>> done;
    std::lock_guard lock(*mutex);
    for (auto& result : *results) {
        if (result)
            done.push_back(std::move(*result));
    }
    return done;
}

// Waits, without running the main queue, until the worker pool holds no work.
bool waitUntilThePoolIsIdle() {
    const auto giveUp = std::chrono::steady_clock::now() + kTestWaitLimit;
    while (DispatchQueue::workInFlight() != 0) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string body(const std::shared_ptr<VKTHTTPResponse>& response) {
    const auto& bytes = response->body();
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

TEST_F(AuthenticationSessionIntegrationTest,
       LoginRunsTheCodeFlowWithPKCEAndStoresWhatASecondProcessRestores) {
    const auto result = login();
    ASSERT_TRUE(result) << result.error()->localizedDescription();
    ASSERT_TRUE(result.value());
    EXPECT_EQ(result.value()->value<std::string>(Key::sub), "alice");

    EXPECT_EQ(oauth_->events(), (std::vector<std::string>{
                                    "authorize", "login", "token:authorization_code", "userinfo",
                                    "token:urn:ietf:params:oauth:grant-type:jwt-bearer"}));
    EXPECT_EQ(oauth_->verifiedCodeExchanges(), 1);
    const auto authorize = oauth_->lastForm("authorize");
    EXPECT_EQ(authorize.at("state").size(), 43u);
    EXPECT_EQ(authorize.at("code_challenge").size(), 43u);
    EXPECT_EQ(oauth_->lastForm("token:authorization_code").at("code_verifier").size(), 86u);

    const auto tokens = session()->tokens();
    ASSERT_TRUE(tokens && tokens->exchanged());
    EXPECT_TRUE(tokens->accessToken().starts_with("xt-"));
    EXPECT_TRUE(tokens->refreshToken()->starts_with("rt-"));
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_TRUE(configuration_->isFrozen());
    EXPECT_EQ(storedAccounts(),
              (std::vector<std::string>{Store::configurationAccount, Store::tokensAccount,
                                        Store::claimsAccount}));
    EXPECT_EQ(notifications(), (std::vector<std::string>{
                                   VKTAuthenticationSession::willBeginAuthenticatingNotification,
                                   VKTAuthenticationSession::didFinishAuthenticatingNotification}));

    TestProcess restarted("AuthenticationRestartChild.DISABLED_StartsAuthenticated",
                          {{"VELTRA_TEST_SERVER_URL", server_.url("/kxweb")},
                           {"VELTRA_TEST_ACCESS_TOKEN", tokens->accessToken()}});
    EXPECT_EQ(restarted.wait(), 0);
}

TEST(AuthenticationRestartChild, DISABLED_StartsAuthenticated) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    VKTVeltra::shared()->setServerURL(URL::make(std::getenv("VELTRA_TEST_SERVER_URL")));
    const auto& session = VKTAuthenticationSession::defaultSession();
    EXPECT_EQ(session->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_EQ(session->accessToken(), std::string(std::getenv("VELTRA_TEST_ACCESS_TOKEN")));
    ASSERT_TRUE(session->claims());
    EXPECT_EQ(session->claims()->value<std::string>(Key::sub), "alice");
    ASSERT_TRUE(session->configuration());
    EXPECT_EQ(session->configuration()->clientID(), "veltra-mobile");
    EXPECT_TRUE(session->configuration()->isFrozen());
}

TEST_F(AuthenticationSessionIntegrationTest, FailedBrowserStepsEndWithTheirCodes) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Code expected;
    } cases[] = {
        {"state mismatch", [this] { oauth_->setReturnsWrongState(true); },
         Code::authorizationFailed},
        {"closed page",
         [this] {
             browser_->setScript([](const ScriptedWebPage&) { return ScriptedWebAction::close(); });
         },
         Code::cancelled},
        {"password reset",
         [this] {
             oauth_->setRequiresPasswordChange(true);
             browser_->setScript(ScriptedWebBrowser::fillingForms(
                 {{"username", "alice"}, {"password", password}, {"new_password", "n3w"}}));
         },
         Code::passwordHasBeenReset},
        {"access denied", [this] { oauth_->setAuthorizationError("access_denied", "no+way"); },
         Code::applicationMisconfigured},
    };
    for (const auto& [name, arrange, expected] : cases) {
        SCOPED_TRACE(name);
        oauth_->setReturnsWrongState(false);
        browser_->setScript(
            ScriptedWebBrowser::fillingForms({{"username", "alice"}, {"password", password}}));
        browser_->cookieJar()->removeAllCookies();
        arrange();
        const int tokenRequests = oauth_->count("token:authorization_code");
        const auto result = login();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error()->domain(), VKTAuthenticationError::errorDomain);
        EXPECT_EQ(codeOf(result.error()), expected);
        EXPECT_EQ(oauth_->count("token:authorization_code"), tokenRequests);
        EXPECT_FALSE(session()->tokens());
        // The status may settle just after the login's completion has been delivered.
        EXPECT_TRUE(pumpMainQueueUntil([this] {
            return session()->authenticationStatus() == VKTAuthenticationStatus::unauthenticated;
        }));
    }
    EXPECT_EQ(oauth_->count("password-change"), 1);
}

// ID tokens the client must not believe: each login fails before anything is stored.
TEST_F(AuthenticationSessionIntegrationTest, AForgedOrExpiredIDTokenFailsTheLogin) {
    const auto past = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(clock().date().time_since_epoch())
            .count() -
        3600);
    const auto future = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(clock().date().time_since_epoch())
            .count() +
        3600);
    // Of the loopback server's origin, as the ID token's issuer must be, but with no document.
    const std::string issuerWithoutDocument = server_.url("/qx-nowhere");
    struct Case {
        const char* name;
        std::map<std::string, std::string> claims;
        OAuthServerModule::Signing signing;
        bool verifiesSignatures;
        const char* message;
        // The issuer the authorization response names, when not the provider's own.
        std::optional<std::string> responseIssuer = std::nullopt;
    } cases[] = {
        {"another issuer",
         {{"iss", R"("https://provider.example")"}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token was issued by another provider."},
        {"another audience",
         {{"aud", R"("qx-other-client")"}, {"azp", R"("qx-other-client")"}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token was issued to another client."},
        {"another authorised party",
         {{"aud", R"(["veltra-mobile","qx-other"])"}, {"azp", R"("qx-other")"}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token was issued to another client."},
        {"expired",
         {{"exp", past}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token has expired."},
        {"issued in the future",
         {{"iat", future}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token was issued in the future."},
        {"forged all over",
         {{"iss", R"("https://provider.example")"}, {"aud", R"("qx-other")"}, {"exp", past}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token was issued by another provider."},
        {"signed with a key the provider does not publish",
         {},
         OAuthServerModule::Signing::foreign,
         true,
         "The ID token's signature is not valid."},
        // Without a configured key set, the keys the provider's discovery document names.
        {"signed with a foreign key, its provider's keys discovered",
         {},
         OAuthServerModule::Signing::foreign,
         false,
         "The ID token's signature is not valid."},
        {"of an issuer that publishes no discovery document",
         {{"iss", '"' + issuerWithoutDocument + '"'}},
         OAuthServerModule::Signing::own,
         false,
         "The provider's keys to verify its ID token cannot be had: the sign-in is refused.",
         issuerWithoutDocument},
        // Of the provider's origin, but not the issuer its authorization response named.
        {"another issuer than the authorization response's",
         {{"iss", '"' + issuerWithoutDocument + '"'}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token was issued by another provider."},
        // A token of another sign-in: it carries another nonce, or none.
        {"another sign-in's nonce",
         {{"nonce", R"("qx-replayed-nonce")"}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token does not answer this sign-in."},
        {"no nonce",
         {{"nonce", "null"}},
         OAuthServerModule::Signing::own,
         false,
         "The ID token does not answer this sign-in."},
        {"another user than the user info",
         {{"sub", R"("mallory")"}},
         OAuthServerModule::Signing::own,
         false,
         "The user info names another user than the ID token."},
    };
    const auto unauthenticated = [this] {
        // The status may settle just after a login's completion has been delivered.
        return settle([this] {
            return session()->authenticationStatus() == VKTAuthenticationStatus::unauthenticated;
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(unauthenticated());
        configuration_ = VKTAuthenticationConfiguration::make();
        configuration_->setClientID("veltra-mobile");
        configuration_->setRedirectEndpointURL(*URL::make("com.veltra.qxtest://redirect"));
        if (c.verifiesSignatures)
            configuration_->setJWKSURL(URL::make(server_.url(oauth_->keySetPath())));
        session()->setConfiguration(configuration_);
        oauth_->setIDTokenSigning(c.signing);
        oauth_->setNextIDTokenClaims(c.claims);
        oauth_->setResponseIssuer(c.responseIssuer);
        const int userInfos = oauth_->count("userinfo");
        const auto revoked = oauth_->revokedTokens().size();
        const auto result = login();
        ASSERT_FALSE(result);
        EXPECT_EQ(codeOf(result.error()), Code::authorizationFailed);
        EXPECT_EQ(result.error()->localizedDescription(), c.message);
        EXPECT_FALSE(session()->tokens());
        EXPECT_TRUE(storedAccounts().empty());
        // What the refused answer issued does not stay live: its tokens are revoked.
        EXPECT_TRUE(settle([&] { return oauth_->revokedTokens().size() >= revoked + 2; }));
        // Only the user-info check reaches the user info.
        EXPECT_EQ(oauth_->count("userinfo") - userInfos, c.claims.count("sub") ? 1 : 0);
    }
    // The provider's own tokens pass every check, their signature included.
    oauth_->setIDTokenSigning(OAuthServerModule::Signing::own);
    oauth_->setResponseIssuer(std::nullopt);
    ASSERT_TRUE(unauthenticated());
    configuration_ = VKTAuthenticationConfiguration::make();
    configuration_->setClientID("veltra-mobile");
    configuration_->setRedirectEndpointURL(*URL::make("com.veltra.qxtest://redirect"));
    configuration_->setIssuer(oauth_->issuer());
    configuration_->setJWKSURL(URL::make(server_.url(oauth_->keySetPath())));
    session()->setConfiguration(configuration_);
    const auto keySetRequests = server_.requests("GET", oauth_->keySetPath()).size();
    const auto signedIn = login();
    ASSERT_TRUE(signedIn) << signedIn.error()->localizedDescription();
    EXPECT_EQ(server_.requests("GET", oauth_->keySetPath()).size(), keySetRequests + 1);
}

// A user whom the client refuses (its delegate answers no to the claims) is not signed in, and the
// tokens that the provider issued for the refused login are revoked rather than left live.
TEST_F(AuthenticationSessionIntegrationTest, AUserTheClientRefusesLeavesNoTokenLive) {
    struct Refusing : VKTAuthenticationSessionDelegate {
        void shouldAllowAuthenticationWithClaims(Session&, const VKTAuthenticationClaimsPtr&,
                                                 Answer answer) override {
            answer(false);
        }
    };
    const auto refusing = std::make_shared<Refusing>();
    session()->setDelegate(refusing);
    const auto result = login();
    session()->setDelegate({});
    ASSERT_FALSE(result);
    EXPECT_EQ(codeOf(result.error()), Code::cancelled);
    EXPECT_FALSE(session()->tokens());
    EXPECT_TRUE(storedAccounts().empty());
    EXPECT_TRUE(settle([&] { return oauth_->revokedTokens().size() >= 2; }));
}

// Every redirect proves that it answers this login before its error or code is believed.
TEST_F(AuthenticationSessionIntegrationTest, AnErrorRedirectOfAnotherLoginIsRefusedByItsState) {
    oauth_->setAuthorizationError("access_denied", "no+way");
    oauth_->setReturnsWrongState(true);
    const auto result = login();
    ASSERT_FALSE(result);
    EXPECT_EQ(codeOf(result.error()), Code::authorizationFailed);
    EXPECT_EQ(result.error()->localizedDescription(),
              "The state parameter does not match the one of the request.");
}

// Refresh mends: the provider may be unreachable, grant less than the configured scope, or
// leave the refresh token out; none of these ends the session.
TEST_F(AuthenticationSessionIntegrationTest, ARefreshKeepsTheSessionUnlessTheGrantIsGone) {
    oauth_->setGrantedScope("openid");
    ASSERT_TRUE(login());
    // The refresh asks for no scope, so a provider that granted less accepts it.
    ASSERT_FALSE(refresh());
    EXPECT_EQ(oauth_->lastForm("token:refresh_token").count("scope"), 0u);

    // An answer without a refresh token keeps the one it did not replace.
    oauth_->setOmitsRefreshTokensOnRefresh(true);
    const auto kept = session()->tokens()->refreshToken();
    ASSERT_FALSE(refresh());
    EXPECT_EQ(session()->tokens()->refreshToken(), kept);
    EXPECT_EQ(Store::load<VKTAuthenticationTokens>(Store::tokensAccount)->refreshToken(), kept);
    ASSERT_FALSE(refresh());
    EXPECT_EQ(oauth_->lastForm("token:refresh_token").at("refresh_token"), *kept);
    EXPECT_EQ(oauth_->count("logoff"), 0);
}

// The provider's discovery document and key set are kept for as long as their answers allow:
// refreshes within that time fetch neither, after it both come again, a token signed with a key
// the kept set lacks (the provider turned to a new one) has the set fetched again at once, and
// answers that allow no keeping are fetched at every refresh.
TEST_F(AuthenticationSessionIntegrationTest,
       TheProvidersDocumentAndKeysAreKeptAsTheirAnswersAllow) {
    const auto fetched = [&] {
        return std::pair{server_.requests("GET", oauth_->discoveryPath()).size(),
                         server_.requests("GET", oauth_->keySetPath()).size()};
    };
    using Fetched = std::pair<std::size_t, std::size_t>;
    oauth_->setKeyCacheControl("public, max-age=600");
    ASSERT_TRUE(login());
    EXPECT_EQ(fetched(), (Fetched{1, 1}));
    ASSERT_FALSE(refresh());
    ASSERT_FALSE(refresh());
    EXPECT_EQ(fetched(), (Fetched{1, 1}));
    clock().advance(std::chrono::seconds(601));
    ASSERT_FALSE(refresh());
    EXPECT_EQ(fetched(), (Fetched{2, 2}));
    oauth_->setIDTokenSigning(OAuthServerModule::Signing::rotated);
    const auto rotated = refresh();
    EXPECT_FALSE(rotated) << rotated->localizedDescription();
    EXPECT_EQ(fetched(), (Fetched{2, 3}));
    oauth_->setKeyCacheControl("no-store");
    clock().advance(std::chrono::seconds(601));
    ASSERT_FALSE(refresh());
    ASSERT_FALSE(refresh());
    EXPECT_EQ(fetched(), (Fetched{4, 5}));
}

TEST_F(AuthenticationSessionIntegrationTest, AProviderThatIsDownDuringARefreshKeepsTheSession) {
    ASSERT_TRUE(login());
    const auto tokens = session()->tokens();
    // The stored session, restored as a new process would, against a token endpoint that
    // refuses connections (a port nobody listens on).
    auto json = configuration_->encode();
    json.as_object()["_tokenEndpointURL"] =
        "http://127.0.0.1:" + std::to_string(LocalServer::unusedPort()) + "/token";
    Store::save(VKTAuthenticationConfiguration::decode(json).get(), Store::configurationAccount);
    const auto restored = VKTAuthenticationSession::restored();
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(restored);
    oauth_->expireAccessTokens();
    const auto results =
        fetchResources(*this, *oauth_, server_, 3,
                       [this](const std::function<bool()>& done) { return settle(done); });
    ASSERT_EQ(results.size(), 3u);
    for (const auto& result : results) {
        ASSERT_FALSE(result);
        const auto underlying = result.error()->underlyingError();
        ASSERT_TRUE(underlying);
        EXPECT_EQ(codeOf(underlying), Code::network);
    }
    drainMainQueue();
    EXPECT_EQ(restored->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_EQ(restored->tokens()->refreshToken(), tokens->refreshToken());
    EXPECT_EQ(Store::load<VKTAuthenticationTokens>(Store::tokensAccount)->refreshToken(),
              tokens->refreshToken());
    EXPECT_TRUE(oauth_->revokedTokens().empty());
    EXPECT_EQ(oauth_->count("logoff"), 0);
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(session());
}

// The browser remembers the provider's sign-in for the logins of one user (a login refused on
// the device asks for no password again), but not past a log-off: the next person at the device
// meets the provider's login form, not the previous user's sign-in.
TEST_F(AuthenticationSessionIntegrationTest, BrowserSignInIsRememberedUntilLogOff) {
    ASSERT_TRUE(login());
    session()->clear(false);
    ASSERT_TRUE(login());
    // The second authorization found the browser's sign-in: no second form.
    EXPECT_EQ(oauth_->count("authorize"), 2);
    EXPECT_EQ(oauth_->count("login"), 1);

    ASSERT_FALSE(invalidate());
    ASSERT_TRUE(login());
    EXPECT_EQ(oauth_->count("authorize"), 3);
    EXPECT_EQ(oauth_->count("login"), 2);
}

// A provider whose discovery document names a sign-out page (RP-Initiated Logout) has the
// browser sent there at log-off, with the ID token as hint and the browser's own sign-in, and
// back to the redirect URI; the next login asks for the password.
TEST_F(AuthenticationSessionIntegrationTest, ALogOffEndsTheProvidersSessionInTheBrowser) {
    oauth_->setNamesEndSessionEndpoint(true);
    ASSERT_TRUE(login());
    const auto tokens = session()->tokens();
    ASSERT_TRUE(tokens->original().idToken);
    ASSERT_FALSE(invalidate());
    ASSERT_TRUE(settle([this] { return oauth_->count("end-session") == 1; }));
    const auto form = oauth_->lastForm("end-session");
    EXPECT_EQ(form.at("id_token_hint"), *tokens->original().idToken);
    EXPECT_EQ(form.at("client_id"), "veltra-mobile");
    EXPECT_EQ(form.at("post_logout_redirect_uri"), "com.veltra.qxtest://redirect");
    EXPECT_FALSE(form.at("state").empty());
    EXPECT_NE(form.at("cookie").find("KXLogin=alice"), std::string::npos) << form.at("cookie");
    ASSERT_TRUE(login());
    EXPECT_EQ(oauth_->count("login"), 2);
    // An anonymous operator never signed in at the provider: its log-off sends nobody there.
    ASSERT_FALSE(invalidate());
    ASSERT_TRUE(settle([this] { return oauth_->count("end-session") == 2; }));
    ASSERT_TRUE(login(VKTAuthenticationSession::Mode::anonymous()));
    ASSERT_FALSE(invalidate());
    // A login queues behind whatever the log-off left to do.
    ASSERT_TRUE(login());
    EXPECT_EQ(oauth_->count("end-session"), 2);
}

// A browser whose sign-out page the test holds: it loaded, rests to be judged, or is shown.
class HeldSignOutBrowser : public ASWebAuthenticationBrowser {
  public:
    struct Visit : ASWebAuthenticationVisit {
        void close() override {
            closed = true;
            if (completion)
                std::exchange(completion, nullptr)(std::nullopt, makeError("qx.test", 1, "closed"));
        }
        bool isShown() const override { return shown; }
        bool isResting() const override { return resting; }
        bool hasAnswered() const override { return answered; }
        Completion completion;
        bool shown = false;
        bool resting = false;
        bool answered = false;
        bool closed = false;
    };

    explicit HeldSignOutBrowser(std::shared_ptr<ASWebAuthenticationBrowser> inner)
        : inner_(std::move(inner)) {}
    // Logs the signed-in person off with the sign-out page held here, in place of `inner`: the
    // page's visit once it is open (the virtual clock stands still until then, so the limits
    // count from there), none when it never opens.
    static std::shared_ptr<Visit> logOff(std::shared_ptr<ASWebAuthenticationBrowser> inner) {
        auto browser = std::make_shared<HeldSignOutBrowser>(std::move(inner));
        ASWebAuthenticationSession::setBrowser(browser);
        VKTAuthenticationSession::defaultSession()->invalidate(nullptr, nullptr);
        if (!pumpMainQueueUntil([&] { return browser->visit != nullptr; }))
            return nullptr;
        return browser->visit;
    }
    std::shared_ptr<ASWebAuthenticationVisit> open(const URL& url,
                                                   const std::string& callbackScheme,
                                                   bool ephemeral, Completion completion) override {
        return inner_->open(url, callbackScheme, ephemeral, std::move(completion));
    }
    std::shared_ptr<ASWebAuthenticationVisit> openUnseen(const URL&, const std::string&, bool,
                                                         Completion completion) override {
        visit = std::make_shared<Visit>();
        visit->completion = std::move(completion);
        return visit;
    }
    std::vector<URL> visitedSites() const override { return inner_->visitedSites(); }
    void forgetSites(const std::vector<URL>& sites, UniqueFunction<void()> completion) override {
        inner_->forgetSites(sites, std::move(completion));
    }

    std::shared_ptr<Visit> visit;

  private:
    std::shared_ptr<ASWebAuthenticationBrowser> inner_;
};

// A provider whose sign-out page loaded just before the log-off's time limit, on a busy device:
// the page is judged first, and one that waits for the person is shown to them and not closed
// under their eyes; one still resting once its judgement should have come is closed (before,
// the limit closed either).
TEST_F(AuthenticationSessionIntegrationTest, ASignOutPageThatCameInTimeIsJudgedBeforeTheLimit) {
    oauth_->setNamesEndSessionEndpoint(true);
    struct Case {
        const char* name;
        bool shownAfterItsRest;
    };
    for (const auto& page : {Case{"shown to the person after its rest", true},
                             Case{"still resting after its rest", false}}) {
        SCOPED_TRACE(page.name);
        ASSERT_TRUE(login());
        const auto visit = HeldSignOutBrowser::logOff(browser_);
        ASSERT_TRUE(visit);
        ASSERT_TRUE(fastForwardBy(std::chrono::seconds(9)));
        ASSERT_FALSE(visit->closed);
        visit->resting = true;
        ASSERT_TRUE(fastForwardBy(std::chrono::milliseconds(1500)));
        EXPECT_FALSE(visit->closed) << "closed while it was being judged";
        visit->resting = !page.shownAfterItsRest;
        visit->shown = page.shownAfterItsRest;
        ASSERT_TRUE(fastForwardBy(std::chrono::seconds(3)));
        EXPECT_EQ(visit->closed, !page.shownAfterItsRest);
        // The person confirms on the shown page, which ends at the redirect URI.
        if (visit->completion)
            std::exchange(visit->completion, nullptr)(
                URL::make("com.veltra.qxtest://redirect?state=x"), nullptr);
        ASWebAuthenticationSession::setBrowser(browser_);
    }
    // The log-offs are over: a login queued behind them signs in.
    ASSERT_TRUE(login());
}

// A sign-out page whose provider never answers is left at the step's limit; one that came but
// never finishes loading what it needs is waited for until the page's own limit, and no longer.
TEST_F(AuthenticationSessionIntegrationTest, ASignOutPageThatNeverFinishesLoadingEndsByItsLimit) {
    oauth_->setNamesEndSessionEndpoint(true);
    using SignOut = ProviderSignOutOperation;
    struct Case {
        const char* name;
        bool answered;
        Clock::Duration closedAt;
    };
    for (const auto& page : {Case{"never answered", false, SignOut::stepLimit},
                             Case{"came, and never finished loading", true, SignOut::pageLimit}}) {
        SCOPED_TRACE(page.name);
        ASSERT_TRUE(login());
        const auto visit = HeldSignOutBrowser::logOff(browser_);
        ASSERT_TRUE(visit);
        visit->answered = page.answered;
        ASSERT_TRUE(fastForwardBy(page.closedAt - std::chrono::seconds(1)));
        EXPECT_FALSE(visit->closed) << "closed before its limit";
        ASSERT_TRUE(fastForwardBy(std::chrono::seconds(2)));
        EXPECT_TRUE(visit->closed) << "still open past its limit";
        ASWebAuthenticationSession::setBrowser(browser_);
    }
    // The log-offs are over: a login queued behind them signs in.
    ASSERT_TRUE(login());
}

// The provider's sign-out names the ID token as its hint, whether the person logged off or the
// session ended by itself (an expiry), unseen: only a refused sign-in's token is believed for
// nothing.
TEST_F(AuthenticationSessionIntegrationTest, AnEndedSessionsSignOutNamesItsIDTokenAsALogOffDoes) {
    oauth_->setNamesEndSessionEndpoint(true);
    struct Case {
        const char* name;
        std::function<ErrorPtr()> reason;  // none: the person logged off
    };
    const Case cases[] = {
        {"a log-off", [] { return ErrorPtr(); }},
        {"an expired session",
         [] {
             return std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unauthorized,
                                                         UserInfo{});
         }},
    };
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.name);
        ASSERT_TRUE(login());
        const auto idToken = session()->tokens()->original().idToken;
        ASSERT_TRUE(idToken);
        const int before = oauth_->count("end-session");
        invalidate(ending.reason());
        ASSERT_TRUE(settle([&] { return oauth_->count("end-session") == before + 1; }));
        const auto form = oauth_->lastForm("end-session");
        const auto hint = form.find("id_token_hint");
        EXPECT_EQ(hint == form.end() ? "none" : hint->second, *idToken);
    }
    ASSERT_TRUE(login());
}

// The provider's sign-out page is opened only over https, or over http on this device: one the
// discovery document names as a script, a file, data or a plain http page elsewhere is never
// opened (the log says so), and the browser forgets the provider all the same. One on another of
// the device's host names is opened, and what the browser keeps of that host goes too.
TEST_F(AuthenticationSessionIntegrationTest, OnlyASafeSignOutPageIsOpened) {
    oauth_->setNamesEndSessionEndpoint(true);
    for (const char* endpoint : {"javascript:alert(document.cookie)", "file:///etc/passwd",
                                 "data:text/html,qx", "http://qx.example/logout"}) {
        SCOPED_TRACE(endpoint);
        oauth_->setEndSessionEndpoint(endpoint);
        ASSERT_TRUE(login());
        auto sink = CapturingOSLogSink::install();
        ASSERT_FALSE(invalidate());
        // The sign-out runs on the main queue, which the wait pumps.
        EXPECT_TRUE(settle([&] {
            const auto entries = sink->entries();
            return std::any_of(entries.begin(), entries.end(), [](const OSLogEntry& entry) {
                return entry.message.find("names an end_session_endpoint that is not https") !=
                       std::string::npos;
            });
        }));
        sink->uninstall();
        EXPECT_TRUE(settle([&] { return browser_->cookieJar()->cookies().empty(); }));
        for (const auto& visited : browser_->history())
            EXPECT_TRUE(visited.host() == URL::make(server_.url("/"))->host() ||
                        visited.scheme() == "com.veltra.qxtest")
                << visited.absoluteString();
    }
    EXPECT_EQ(oauth_->count("end-session"), 0);

    const auto elsewhere =
        "http://localhost:" + std::to_string(*URL::make(server_.url("/"))->port());
    oauth_->setEndSessionEndpoint(elsewhere + oauth_->endSessionPath());
    ASSERT_TRUE(login());
    browser_->cookieJar()->setCookie(HTTPCookie::make({{HTTPCookiePropertyKey::name, "QxElsewhere"},
                                                       {HTTPCookiePropertyKey::value, "kept"},
                                                       {HTTPCookiePropertyKey::domain, "localhost"},
                                                       {HTTPCookiePropertyKey::path, "/"}}));
    ASSERT_FALSE(invalidate());
    ASSERT_TRUE(settle([this] { return oauth_->count("end-session") == 1; }));
    EXPECT_TRUE(settle([&] { return browser_->cookieJar()->cookies().empty(); }));
}

TEST_F(AuthenticationSessionIntegrationTest,
       AnonymousLoginFetchesAnOperatorOnceAndKeepsItsIdentity) {
    const auto first = login(VKTAuthenticationSession::Mode::anonymous());
    ASSERT_TRUE(first) << first.error()->localizedDescription();
    EXPECT_EQ(oauth_->events(),
              (std::vector<std::string>{"token:client_credentials", "operator", "token:password"}));
    EXPECT_EQ(oauth_->lastForm("operator").at("mobileChannelId"), "qx-channel-7");
    const auto stored = Store::anonymousUser();
    ASSERT_TRUE(stored);
    EXPECT_EQ(first.value()->value<std::string>(Key::sub), stored->username);

    ASSERT_FALSE(invalidate());
    EXPECT_EQ(storedAccounts(), std::vector<std::string>{Store::anonymousUserAccount});
    const auto second = login(VKTAuthenticationSession::Mode::anonymous());
    ASSERT_TRUE(second);
    EXPECT_EQ(oauth_->count("token:password"), 2);
    EXPECT_EQ(oauth_->count("operator"), 1);
    // The stored operator still names the session's user.
    ASSERT_TRUE(second.value());
    EXPECT_EQ(second.value()->value<std::string>(Key::sub), stored->username);

    // A stored operator the server forgot is replaced once.
    ASSERT_FALSE(invalidate());
    oauth_->forgetAnonymousOperators();
    const auto third = login(VKTAuthenticationSession::Mode::anonymous());
    ASSERT_TRUE(third) << third.error()->localizedDescription();
    EXPECT_EQ(oauth_->count("operator"), 2);
    ASSERT_TRUE(Store::anonymousUser());
    EXPECT_NE(Store::anonymousUser()->username, stored->username);
    EXPECT_EQ(third.value()->value<std::string>(Key::sub), Store::anonymousUser()->username);
}

TEST_F(AuthenticationSessionIntegrationTest, ConcurrentUnauthorizedRequestsShareOneRefresh) {
    ASSERT_TRUE(login());
    oauth_->expireAccessTokens();
    const auto results =
        fetchResources(*this, *oauth_, server_, 10,
                       [this](const std::function<bool()>& done) { return settle(done); });
    ASSERT_EQ(results.size(), 10u);
    for (const auto& result : results) {
        ASSERT_TRUE(result) << result.error()->localizedDescription();
        EXPECT_TRUE(body(result.value()).ends_with(" for alice")) << body(result.value());
    }
    EXPECT_EQ(oauth_->count("token:refresh_token"), 1);
    // The refresh rotated the refresh token and exchanged the new ID token again.
    EXPECT_EQ(oauth_->count("token:urn:ietf:params:oauth:grant-type:jwt-bearer"), 2);
    EXPECT_EQ(Store::load<VKTAuthenticationTokens>(Store::tokensAccount)->accessToken(),
              session()->accessToken());
}

// Under load some of the ten 401s arrive only after the refused refresh, some even after the
// invalidation: they must fail the same way and start no second refresh.
TEST_F(AuthenticationSessionIntegrationTest, ARefusedRefreshInvalidatesOnceAndFailsEveryRequest) {
    ASSERT_TRUE(login());
    // An anonymous operator stored earlier must not take over the named user's session.
    Store::save(std::make_shared<AnonymousUser>(AnonymousUser{"anonymous-9", "pw"}).get(),
                Store::anonymousUserAccount);
    oauth_->expireAccessTokens();
    oauth_->setRefusesRefresh(true, true);
    const auto results =
        fetchResources(*this, *oauth_, server_, 10,
                       [this](const std::function<bool()>& done) { return settle(done); });
    ASSERT_EQ(results.size(), 10u);
    for (const auto& result : results) {
        ASSERT_FALSE(result);
        const auto underlying = result.error()->underlyingError();
        ASSERT_TRUE(underlying);
        EXPECT_EQ(codeOf(underlying), Code::sessionExpired);
    }
    EXPECT_TRUE(settle([this] { return oauth_->count("logoff") >= 1; }));
    settle([this] { return oauth_->revokedTokens().size() >= 3; });
    EXPECT_EQ(oauth_->count("token:refresh_token"), 1);
    EXPECT_EQ(oauth_->count("token:password"), 0);
    EXPECT_EQ(oauth_->count("logoff"), 1);
    const auto names = notifications();
    EXPECT_EQ(std::count(names.begin(), names.end(),
                         VKTAuthenticationSession::didBecomeInvalidNotification),
              1);
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::unauthenticated);
}

TEST_F(AuthenticationSessionIntegrationTest, InvalidationLogsOffRevokesAndKeepsOnlyTheOperator) {
    ASSERT_TRUE(login());
    Store::save(std::make_shared<AnonymousUser>(AnonymousUser{"anonymous-9", "pw"}).get(),
                Store::anonymousUserAccount);
    const auto tokens = session()->tokens();
    const auto reason =
        std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unauthorized, UserInfo{});
    const auto error = invalidate(reason);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Code::authorizationFailed);
    EXPECT_EQ(storedAccounts(), std::vector<std::string>{Store::anonymousUserAccount});
    EXPECT_FALSE(session()->tokens());
    EXPECT_FALSE(session()->claims());

    // The revocations and the log-off go out together; they arrive in any order.
    ASSERT_TRUE(settle(
        [this] { return oauth_->revokedTokens().size() == 4 && oauth_->count("logoff") == 1; }));
    const auto& original = tokens->original();
    const auto& exchanged = *tokens->exchanged();
    std::vector<std::string> expected{*original.idToken, original.accessToken,
                                      *original.refreshToken, exchanged.accessToken};
    auto revoked = oauth_->revokedTokens();
    std::sort(revoked.begin(), revoked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(revoked, expected);
    EXPECT_EQ(oauth_->count("logoff"), 1);
    const auto logoff = oauth_->lastForm("logoff");
    EXPECT_EQ(logoff.at("qyActivity"), "Code-Security.LogOff");
    EXPECT_EQ(logoff.at("authorization"), "");

    // A second log-off finds nothing to end.
    EXPECT_FALSE(invalidate());
    EXPECT_EQ(oauth_->count("logoff"), 1);
}

TEST_F(AuthenticationSessionIntegrationTest, NoTokenCodeVerifierOrPasswordReachesTheLog) {
    const auto& diagnostics = VKTDiagnostics::shared();
    const auto previous = diagnostics->level();
    diagnostics->setLevel(VKTDiagnosticLevel::verbose);
    ASSERT_TRUE(login());
    oauth_->expireAccessTokens();
    ASSERT_FALSE(refresh());
    ASSERT_FALSE(invalidate());
    ASSERT_TRUE(login(VKTAuthenticationSession::Mode::anonymous()));
    ASSERT_FALSE(invalidate());
    diagnostics->setLevel(previous);

    std::vector<std::string> secrets = oauth_->issuedAccessTokens();
    secrets.push_back(password);
    secrets.push_back(oauth_->lastForm("token:authorization_code").at("code"));
    secrets.push_back(oauth_->lastForm("token:authorization_code").at("code_verifier"));
    secrets.push_back(oauth_->lastForm("token:refresh_token").at("refresh_token"));
    secrets.push_back(Store::anonymousUser()->password);
    secrets.push_back(oauth_->lastForm("authorize").at("state"));
    const auto lines = readLines(*diagnostics, everything(), VKTDiagnosticLevel::verbose,
                                 VKTDiagnosticFormat::iso8601);
    for (const auto& line : lines) {
        for (const auto& secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(AuthenticationSessionIntegrationTest, ALoginEndedByAnInvalidationIsCancelledNotSignedIn) {
    auto outcome = std::make_shared<Outcome<Result<VKTAuthenticationClaimsPtr>>>();
    session()->authenticate(VKTAuthenticationSession::Mode::normal(),
                            [outcome](Result<VKTAuthenticationClaimsPtr> result) {
                                outcome->value.emplace(std::move(result));
                            });
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticating);
    EXPECT_FALSE(invalidate());
    ASSERT_TRUE(settle([&] { return outcome->called(); }));
    ASSERT_FALSE(*outcome->value);
    EXPECT_EQ(codeOf(outcome->value->error()), Code::cancelled);
    // The status may settle just after the login's completion has been delivered.
    EXPECT_TRUE(pumpMainQueueUntil([this] {
        return session()->authenticationStatus() == VKTAuthenticationStatus::unauthenticated;
    }));
    EXPECT_FALSE(session()->tokens());
    EXPECT_TRUE(storedAccounts().empty());

    const auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Code::internal);
    EXPECT_EQ(error->localizedDescription(), "Not authenticated.");
}

// The sessions end after the login's first step has asked for its page, before the main queue
// opened it (a busy main thread): the cancelled login opens no page and signs in nowhere. A page
// opened behind the failed login would take the provider's answer meant for the next one.
TEST_F(AuthenticationSessionIntegrationTest, ALoginEndedBeforeItsPageOpenedOpensNone) {
    auto outcome = std::make_shared<Outcome<Result<VKTAuthenticationClaimsPtr>>>();
    session()->authenticate(VKTAuthenticationSession::Mode::normal(),
                            [outcome](Result<VKTAuthenticationClaimsPtr> result) {
                                outcome->value.emplace(std::move(result));
                            });
    // Everything but the main queue runs until idle: the page waits there to open.
    EXPECT_TRUE(waitUntilThePoolIsIdle());
    session()->invalidate(makeAuthenticationError(Code::internal), nullptr);
    ASSERT_TRUE(settle([&] { return outcome->called(); }));
    ASSERT_FALSE(*outcome->value);
    EXPECT_EQ(codeOf(outcome->value->error()), Code::cancelled);
    ASSERT_TRUE(fastForwardBy(std::chrono::seconds(5)));
    EXPECT_TRUE(browser_->history().empty());
    EXPECT_EQ(oauth_->count("authorize"), 0);
    EXPECT_TRUE(oauth_->issuedAccessTokens().empty());
}

// The sessions end as a step of the login fails (the provider refused the user info), the
// login having collected that failure but not yet ended: the login ends cancelled, not with its
// step's error, and revokes the tokens it had.
TEST_F(AuthenticationSessionIntegrationTest, ALoginEndedAsItsStepFailedIsCancelled) {
    oauth_->setEventListener([this](const std::string& event) {
        if (event == "userinfo")
            oauth_->expireAccessTokens();
    });
    auto failedSteps = std::make_shared<std::atomic<int>>(0);
    AuthenticationGroupOperation::setStepEndForTesting(
        [this, failedSteps](AuthenticationGroupOperation& login, const Operation& step,
                            const std::vector<ErrorPtr>& errors) {
            if (errors.empty() || !dynamic_cast<const UserInfoOperation*>(&step))
                return;
            ++*failedSteps;
            // A step of the test's keeps the login from ending until the sessions have ended.
            auto ended = std::make_shared<TestGate>();
            login.addOperation(std::make_shared<BlockOperation>([ended] { (void)ended->wait(); }));
            DispatchQueue::main()->async([this, ended] {
                session()->invalidate(makeAuthenticationError(Code::internal), nullptr);
                ended->open();
            });
        });
    struct Restore {
        ~Restore() { AuthenticationGroupOperation::setStepEndForTesting(nullptr); }
    } restore;
    auto outcome = std::make_shared<Outcome<Result<VKTAuthenticationClaimsPtr>>>();
    session()->authenticate(VKTAuthenticationSession::Mode::normal(),
                            [outcome](Result<VKTAuthenticationClaimsPtr> result) {
                                outcome->value.emplace(std::move(result));
                            });
    ASSERT_TRUE(settle([&] { return outcome->called(); }));
    EXPECT_EQ(*failedSteps, 1);
    ASSERT_FALSE(*outcome->value);
    EXPECT_EQ(codeOf(outcome->value->error()), Code::cancelled)
        << outcome->value->error()->localizedDescription();
    EXPECT_FALSE(session()->tokens());
    const auto issued = oauth_->issuedAccessTokens();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_TRUE(settle([&] { return !oauth_->isLiveAccessToken(issued.front()); }));
    oauth_->setEventListener(nullptr);
}

// The sessions end while the login waits for the user info, its tokens already issued: the
// cancelled login revokes them, as it does those of a user the client refused.
TEST_F(AuthenticationSessionIntegrationTest, ALoginEndedAfterItsTokensCameLeavesNoTokenLive) {
    auto asked = std::make_shared<TestGate>();
    auto answer = std::make_shared<TestGate>();
    oauth_->setEventListener([asked, answer](const std::string& event) {
        if (event != "userinfo")
            return;
        asked->open();
        (void)answer->wait();
    });
    auto outcome = std::make_shared<Outcome<Result<VKTAuthenticationClaimsPtr>>>();
    session()->authenticate(VKTAuthenticationSession::Mode::normal(),
                            [outcome](Result<VKTAuthenticationClaimsPtr> result) {
                                outcome->value.emplace(std::move(result));
                            });
    ASSERT_TRUE(settle([&] { return asked->isOpen(); }));
    const auto issued = oauth_->issuedAccessTokens();
    ASSERT_EQ(issued.size(), 1u);
    session()->invalidate(makeAuthenticationError(Code::internal), nullptr);
    answer->open();
    ASSERT_TRUE(settle([&] { return outcome->called(); }));
    ASSERT_FALSE(*outcome->value);
    EXPECT_EQ(codeOf(outcome->value->error()), Code::cancelled);
    EXPECT_FALSE(session()->tokens());
    EXPECT_TRUE(settle([&] { return !oauth_->isLiveAccessToken(issued.front()); }));
    oauth_->setEventListener(nullptr);
}

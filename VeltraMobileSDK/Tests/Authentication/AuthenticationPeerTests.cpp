// The authentication session against a certified OpenID Connect provider that we did not write
// (the npm package oidc-provider, on loopback): its own login and consent pages, PKCE, ID tokens
// signed with the keys its discovery document names, refresh tokens rotated with reuse detection,
// revocation; and a token endpoint that fails in the ways real ones do.

#include <gtest/gtest.h>

#include <httplib.h>
#include <boost/json.hpp>

#include <functional>
#include <vector>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/NodePeer.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTIDToken.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

using Code = VKTAuthenticationError::Code;

constexpr const char* clientID = "veltra-mobile";
constexpr const char* redirectURI = "com.veltra.qxtest://redirect";

// A person on the provider's pages: the login form filled in, the consent given, or (`deny`)
// the consent page's "[ Cancel ]" link followed.
ScriptedWebBrowser::Script person(bool deny) {
    auto signIn = ScriptedWebBrowser::signingIn("qx-alice", "qx-alice-password");
    return [signIn, deny](const ScriptedWebPage& page) {
        const auto cancel = page.body.find("[ Cancel ]");
        if (deny && page.body.find("name=\"password\"") == std::string::npos &&
            cancel != std::string::npos) {
            const auto href = page.body.rfind("href=\"", cancel);
            const auto start = href + 6;
            const auto link = page.body.substr(start, page.body.find('"', start) - start);
            return ScriptedWebAction::navigate(*URL::make(link, page.url));
        }
        return signIn(page);
    };
}

class AuthenticationPeerTest : public AuthenticationIntegrationTest {
  protected:
    AuthenticationPeerTest() {
        // The provider's tokens carry its real time.
        clock().advance(std::chrono::duration_cast<Clock::Duration>(
            std::chrono::system_clock::now() - clock().date()));
        if (!provider_->listening())
            return;
        browser_->setScript(person(false));
        configuration_ = VKTAuthenticationConfiguration::make();
        configuration_->setClientID(clientID);
        configuration_->setRedirectEndpointURL(*URL::make(redirectURI));
        configuration_->setAuthorizationEndpointURL(*URL::make(provider_->url("/auth")));
        configuration_->setTokenEndpointURL(*URL::make(provider_->url("/token")));
        configuration_->setTokenRevocationEndpointURL(
            URL::make(provider_->url("/token/revocation")));
        configuration_->setUserInfoEndpointURL(URL::make(provider_->url("/me")));
        session()->setConfiguration(configuration_);
    }

    int count(const std::string& event) const { return provider_->count(event); }
    bool eventually(const std::string& event, int times = 1) {
        return settle([&] { return count(event) >= times; });
    }
    void fault(const std::string& grantAndKind) const {
        provider_->post("/qx-control/token-fault", grantAndKind);
    }
    std::string refreshToken() const {
        const auto tokens = session()->tokens();
        return tokens && tokens->refreshToken() ? *tokens->refreshToken() : std::string();
    }

    // An attacker who kept `spent` tries it: the provider must have ended its grant.
    void expectTheGrantIsGone(const std::string& spent) const {
        httplib::Client attacker(provider_->origin());
        const auto replay =
            attacker.Post("/token",
                          "grant_type=refresh_token&client_id=" + std::string(clientID) +
                              "&refresh_token=" + spent,
                          "application/x-www-form-urlencoded");
        ASSERT_TRUE(replay);
        EXPECT_EQ(replay->status, 400);
        EXPECT_NE(replay->body.find("invalid_grant"), std::string::npos) << replay->body;
    }

    std::unique_ptr<NodePeer> provider_ = NodePeer::openIDProvider(clientID, redirectURI);
};

// The whole road with the provider's own pages: the authorization with PKCE, the code exchanged
// (a request with a body, which a standard server refuses with 417 when it carries an empty
// Expect), the user info, the ID token verified with the keys the discovery document names, a
// refresh that rotates the refresh token, and the log-off's revocations.
TEST_F(AuthenticationPeerTest, SignsInOnTheProvidersPagesRefreshesAndRevokesAtLogOff) {
    ASSERT_TRUE(provider_->listening());
    const auto signedIn = login();
    ASSERT_TRUE(signedIn) << signedIn.error()->localizedDescription() << "\n"
                          << provider_->output();
    ASSERT_TRUE(signedIn.value());
    EXPECT_EQ(signedIn.value()->value<std::string>(VKTAuthenticationClaims::Key::sub), "qx-alice");
    EXPECT_EQ(count("token:authorization_code"), 1);
    EXPECT_EQ(count("GET /me"), 1);
    EXPECT_EQ(count("GET /.well-known/openid-configuration"), 1);
    EXPECT_EQ(count("GET /jwks"), 1);
    ASSERT_TRUE(session()->tokens());
    const auto firstRefresh = refreshToken();
    const auto firstAccess = session()->tokens()->accessToken();
    ASSERT_FALSE(firstRefresh.empty());

    ASSERT_EQ(refresh(), nullptr);
    EXPECT_EQ(count("token:refresh_token"), 1);
    EXPECT_NE(refreshToken(), firstRefresh) << "the provider rotates refresh tokens";
    EXPECT_NE(session()->tokens()->accessToken(), firstAccess);
    // The refreshed ID token is verified as the first was.
    EXPECT_EQ(count("GET /jwks"), 2);

    EXPECT_EQ(invalidate(), nullptr);
    // The sign-out at the provider may end the grant first.
    EXPECT_TRUE(eventually("revocation:AccessToken"));
    EXPECT_TRUE(eventually("revocation:RefreshToken"));
    EXPECT_FALSE(session()->tokens());
}

// The provider requires a nonce and signs PS256: the authorization request carries a fresh
// nonce, the ID token brings it back, and its RSASSA-PSS signature verifies.
TEST_F(AuthenticationPeerTest, ANonceIsSentAndTheIDTokenSignedPS256Verifies) {
    ASSERT_TRUE(provider_->listening());
    const auto signedIn = login();
    ASSERT_TRUE(signedIn) << signedIn.error()->localizedDescription();
    EXPECT_EQ(count("refused:no-nonce"), 0);
    const auto tokens = session()->tokens();
    ASSERT_TRUE(tokens && tokens->original().idToken);
    const auto idToken = VKTIDToken::decode(*tokens->original().idToken);
    ASSERT_TRUE(idToken);
    EXPECT_EQ(idToken.value().algorithm(), "PS256");
    ASSERT_TRUE(idToken.value().nonce());
    EXPECT_EQ(idToken.value().nonce()->size(), 43u);
    // A second sign-in sends another nonce.
    ASSERT_EQ(invalidate(), nullptr);
    ASSERT_TRUE(login());
    const auto second = VKTIDToken::decode(*session()->tokens()->original().idToken);
    ASSERT_TRUE(second);
    EXPECT_NE(second.value().nonce(), idToken.value().nonce());
}

// An authorization response that names another issuer than the provider (RFC 9207's mix-up) is
// refused before its code is redeemed.
TEST_F(AuthenticationPeerTest, AnAuthorizationResponseOfAnotherIssuerIsRefused) {
    ASSERT_TRUE(provider_->listening());
    provider_->post("/qx-control/authorization-fault", "iss");
    const auto result = login();
    ASSERT_FALSE(result);
    EXPECT_EQ(count("fault:authorization:iss"), 1);
    EXPECT_EQ(codeOf(result.error()), Code::authorizationFailed);
    EXPECT_EQ(result.error()->localizedDescription(),
              "The sign-in was answered by another provider than this application's.");
    EXPECT_EQ(count("token:authorization_code"), 0);
    EXPECT_FALSE(session()->tokens());
}

// A token endpoint that refuses the refresh itself (a 400 with no body, invalid_request,
// unauthorized_client) will refuse it again: the session ends as expired, not as a network
// fault the person could retry for ever.
TEST_F(AuthenticationPeerTest, ARefreshRefusedWithA400EndsTheSession) {
    ASSERT_TRUE(provider_->listening());
    for (const char* kind : {"400", "invalid_request", "unauthorized_client"}) {
        SCOPED_TRACE(kind);
        if (session()->authenticationStatus() == VKTAuthenticationStatus::authenticated) {
            ASSERT_EQ(invalidate(), nullptr);
        }
        fault("none");
        ASSERT_TRUE(login());
        fault(std::string("refresh_token ") + kind);
        const auto error = refresh();
        ASSERT_TRUE(error);
        EXPECT_EQ(codeOf(error), Code::sessionExpired) << error->localizedDescription();
        EXPECT_EQ(count(std::string("fault:refresh_token:") + kind), 1);
    }
}

// A refresh answer that the client refuses after the provider gave it (its ID token altered)
// has spent the refresh token at a provider that rotates them: the next refresh sends the new
// one, which the provider takes, instead of the spent one, which would end the grant.
TEST_F(AuthenticationPeerTest, ARefusedRefreshAnswerDoesNotSpendTheSession) {
    ASSERT_TRUE(provider_->listening());
    ASSERT_TRUE(login());
    const auto before = refreshToken();
    fault("refresh_token tampered-id-token");
    const auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(codeOf(error), Code::authorizationFailed) << error->localizedDescription();
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_NE(refreshToken(), before);
    fault("none");
    EXPECT_EQ(refresh(), nullptr);
    EXPECT_EQ(count("grant-revoked:yes"), 0);
    EXPECT_EQ(count("token:refresh_token"), 2);
    EXPECT_EQ(count("revoked:RefreshToken"), 0);
}

// Log-off at a provider that revokes only for clients that authenticate: the revocations are
// refused (and said so in the log, with the status), the session ends on the device all the
// same, and the provider's own sign-out page ends its session and the grant, so that the next
// sign-in asks for the password and the old refresh token is dead.
TEST_F(AuthenticationPeerTest, LogOffEndsTheProvidersSessionWhenRevocationIsRefused) {
    ASSERT_TRUE(provider_->listening());
    provider_->post("/qx-control/revocation", "authenticated");
    ASSERT_TRUE(login());
    const int passwords = count("interaction-ended:login");
    const auto spent = refreshToken();
    auto sink = CapturingOSLogSink::install();
    ASSERT_EQ(invalidate(), nullptr);
    EXPECT_FALSE(session()->tokens());
    EXPECT_TRUE(storedAccounts().empty());
    ASSERT_TRUE(eventually("refused:revocation", 2));
    ASSERT_TRUE(eventually("end-session"));
    EXPECT_TRUE(sink->waitForEntry([this](const OSLogEntry& entry) {
        return entry.message.find("The provider " + provider_->origin() +
                                  " refused to revoke a token: status 401.") != std::string::npos;
    }));
    sink->uninstall();
    ASSERT_NO_FATAL_FAILURE(expectTheGrantIsGone(spent));

    ASSERT_TRUE(login());
    EXPECT_EQ(count("interaction-ended:login"), passwords + 1);
}

// A provider that answers refreshes without an ID token (as OpenID Connect allows): the sign-in's
// ID token stays, and the log-off's sign-out carries it as the hint, which lets the provider send
// the browser back to the client and end its session.
TEST_F(AuthenticationPeerTest, ARefreshWithoutAnIDTokenKeepsTheHintForTheLogOff) {
    ASSERT_TRUE(provider_->listening());
    ASSERT_TRUE(login());
    const auto signedIn = session()->tokens()->original().idToken;
    ASSERT_TRUE(signedIn);
    provider_->post("/qx-control/refresh-id-token", "omit");
    ASSERT_EQ(refresh(), nullptr);
    EXPECT_EQ(count("refresh:without-id-token"), 1);
    EXPECT_EQ(session()->tokens()->original().idToken, signedIn);
    EXPECT_EQ(VKTAuthenticationSession::restored()->tokens()->original().idToken, signedIn);

    ASSERT_EQ(invalidate(), nullptr);
    EXPECT_TRUE(eventually("end-session"));
    EXPECT_EQ(count("end-session-request:hint=yes"), 1);
    EXPECT_EQ(count("end-session-request:hint=no"), 0);
}

// A provider whose sign-out page asks the person to confirm (the package's own page, which asks
// whatever the request carries): at log-off the page is shown to the person, who confirms, and
// the provider ends its session and the grant; the next sign-in asks for the password. After a
// refused sign-in nobody is asked: the page is left, and the browser forgets the provider all the
// same.
TEST_F(AuthenticationPeerTest, ASignOutPageThatAsksIsShownToThePersonAtLogOff) {
    ASSERT_TRUE(provider_->listening());
    provider_->post("/qx-control/logout-page", "confirm");
    std::vector<std::string> asked;
    const auto signIn = person(false);
    browser_->setScript([&asked, signIn](const ScriptedWebPage& page) {
        const auto form = HTMLForm::first(page.body, page.url);
        if (form && page.body.find("Yes, sign me out") != std::string::npos) {
            asked.push_back(page.summary());
            return form->submitted({{"logout", "yes"}});
        }
        return signIn(page);
    });
    ASSERT_TRUE(login());
    const int passwords = count("interaction-ended:login");
    const auto spent = refreshToken();
    auto sink = CapturingOSLogSink::install();
    ASSERT_EQ(invalidate(), nullptr);
    ASSERT_TRUE(eventually("end-session"));
    EXPECT_EQ(asked, std::vector<std::string>{"Logout Request"});
    EXPECT_EQ(count("logout-page:confirm"), 1);
    EXPECT_EQ(count("end-session-request:hint=yes"), 1);
    EXPECT_TRUE(settle([&] { return browser_->cookieJar()->cookies().empty(); }));
    // Confirmed, not left at the bound.
    for (const auto& entry : sink->entries())
        EXPECT_EQ(entry.message.find("did not come back in time"), std::string::npos);
    sink->uninstall();
    ASSERT_NO_FATAL_FAILURE(expectTheGrantIsGone(spent));
    ASSERT_TRUE(login());
    EXPECT_EQ(count("interaction-ended:login"), passwords + 1);

    // A refused sign-in asks nobody to sign out.
    ASSERT_EQ(invalidate(), nullptr);
    ASSERT_TRUE(eventually("end-session", 2));
    asked.clear();
    fault("authorization_code 500");
    ASSERT_FALSE(login());
    fault("none");
    EXPECT_TRUE(eventually("logout-page:confirm", 3));
    EXPECT_TRUE(settle([&] { return browser_->cookieJar()->cookies().empty(); }));
    EXPECT_TRUE(asked.empty());
    ASSERT_TRUE(login());
    EXPECT_EQ(count("interaction-ended:login"), passwords + 3);
}

// The provider's pages reach the person only at a log-off they asked for. A session that ended
// without them asking (a refresh refused with a bare 400, a page load refused with 401) ends the
// provider's session unseen: its asking sign-out page is loaded but shown to nobody, and the
// browser forgets the provider all the same. At a log-off, an end-session answer that is an
// error page, or a page with nothing to act on, is closed and logged, not shown.
TEST_F(AuthenticationPeerTest, OnlyAPersonWhoLoggedOffIsShownTheProvidersPages) {
    ASSERT_TRUE(provider_->listening());
    std::vector<std::string> shown;
    const auto signIn = person(false);
    browser_->setScript([&shown, signIn](const ScriptedWebPage& page) {
        if (page.url.path().starts_with("/session/end")) {
            shown.push_back(page.summary());
            if (const auto form = HTMLForm::first(page.body, page.url))
                return form->submitted({{"logout", "yes"}});
            return ScriptedWebAction::close();
        }
        return signIn(page);
    });
    const auto refused = [this]() -> ErrorPtr {
        fault("refresh_token 400");
        auto error = refresh();
        fault("none");
        return error;
    };
    const auto unauthorized = []() -> ErrorPtr {
        return std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unauthorized,
                                                    UserInfo{});
    };
    struct Case {
        const char* name;
        const char* page;
        std::function<ErrorPtr()> reason;  // none: the person logged off
        const char* logged;
    };
    const std::vector<Case> cases{
        {"a refresh refused with a bare 400", "confirm", refused, nullptr},
        {"a page load refused with 401", "confirm", unauthorized, nullptr},
        {"an error page at log-off", "error", nullptr, "The provider's sign-out page ended"},
        {"an error page with a menu button at log-off", "error-menu", nullptr,
         "The provider's sign-out page ended"},
        {"a page with nothing to act on at log-off", "notice", nullptr,
         "The provider's sign-out page ended"},
    };
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.name);
        provider_->post("/qx-control/logout-page", ending.page);
        ASSERT_TRUE(login());
        const int pages = count(std::string("logout-page:") + ending.page);
        const auto reason = ending.reason ? ending.reason() : nullptr;
        auto sink = CapturingOSLogSink::install();
        shown.clear();
        invalidate(reason);
        EXPECT_TRUE(eventually(std::string("logout-page:") + ending.page, pages + 1));
        EXPECT_TRUE(settle([&] { return browser_->cookieJar()->cookies().empty(); }));
        if (ending.logged) {
            EXPECT_TRUE(sink->waitForEntry([&](const OSLogEntry& entry) {
                return entry.message.find(ending.logged) != std::string::npos;
            }));
        }
        sink->uninstall();
        EXPECT_TRUE(shown.empty()) << shown.front();
        // The next sign-in asks for the password.
        const int passwords = count("interaction-ended:login");
        ASSERT_TRUE(login());
        EXPECT_EQ(count("interaction-ended:login"), passwords + 1);
        ASSERT_EQ(invalidate(), nullptr);
        provider_->post("/qx-control/logout-page", "auto");
    }
}

// A provider without revocation (its endpoint answers 404, or the configuration names none): the
// log-off says so in the log, naming the provider, and the provider's sign-out page ends the
// grant, so that the refresh token the device held is dead all the same.
TEST_F(AuthenticationPeerTest, ALogOffAtAProviderWithoutRevocationSaysSoAndEndsTheGrant) {
    ASSERT_TRUE(provider_->listening());
    provider_->post("/qx-control/revocation", "none");
    struct Case {
        const char* name;
        bool configured;
        const char* said;
    };
    for (const auto& without : {Case{"an endpoint that answers 404", true,
                                     " cannot revoke tokens: its revocation endpoint answered 404"},
                                Case{"no endpoint", false, " has no revocation endpoint"}}) {
        SCOPED_TRACE(without.name);
        auto configuration = VKTAuthenticationConfiguration::decode(configuration_->encode());
        if (!without.configured)
            configuration->setTokenRevocationEndpointURL(std::nullopt);
        session()->setConfiguration(configuration);
        ASSERT_TRUE(login());
        const int endings = count("end-session");
        const auto spent = refreshToken();
        auto sink = CapturingOSLogSink::install();
        ASSERT_EQ(invalidate(), nullptr);
        EXPECT_TRUE(sink->waitForEntry([&](const OSLogEntry& entry) {
            return entry.message.find("The provider " + provider_->origin() + without.said) !=
                   std::string::npos;
        }));
        sink->uninstall();
        ASSERT_TRUE(eventually("end-session", endings + 1));
        EXPECT_EQ(count("revoked:RefreshToken"), 0);
        ASSERT_NO_FATAL_FAILURE(expectTheGrantIsGone(spent));
    }
}

// A configuration that names the provider's pages and token endpoint but no revocation endpoint
// (the application server's stays as the default): the provider's tokens never reach the
// application server. They go to the revocation endpoint the provider's discovery document
// names, or, when it names none, nowhere, which the log says.
TEST_F(AuthenticationPeerTest, TheProvidersTokensAreRevokedOnlyAtTheProvider) {
    ASSERT_TRUE(provider_->listening());
    struct Case {
        const char* name;
        const char* revocation;
        bool revoked;
    };
    for (const auto& provider : {Case{"revocation in its discovery document", "public", true},
                                 Case{"no revocation", "none", false}}) {
        SCOPED_TRACE(provider.name);
        provider_->post("/qx-control/revocation", provider.revocation);
        auto configuration = VKTAuthenticationConfiguration::make();
        configuration->setClientID(clientID);
        configuration->setRedirectEndpointURL(*URL::make(redirectURI));
        configuration->setAuthorizationEndpointURL(*URL::make(provider_->url("/auth")));
        configuration->setTokenEndpointURL(*URL::make(provider_->url("/token")));
        configuration->setUserInfoEndpointURL(URL::make(provider_->url("/me")));
        ASSERT_TRUE(configuration->tokenRevocationEndpointURL());
        session()->setConfiguration(configuration);
        ASSERT_TRUE(login());
        const int endings = count("end-session");
        const int revoked = count("revocation:RefreshToken");
        const auto spent = refreshToken();
        auto sink = CapturingOSLogSink::install();
        ASSERT_EQ(invalidate(), nullptr);
        if (provider.revoked) {
            // The sign-out at the provider may end the grant first.
            EXPECT_TRUE(eventually("revocation:RefreshToken", revoked + 1));
        } else {
            EXPECT_TRUE(sink->waitForEntry([&](const OSLogEntry& entry) {
                return entry.message.find("The provider " + provider_->origin() +
                                          " has no revocation endpoint") != std::string::npos;
            }));
        }
        sink->uninstall();
        ASSERT_TRUE(eventually("end-session", endings + 1));
        ASSERT_NO_FATAL_FAILURE(expectTheGrantIsGone(spent));
        EXPECT_TRUE(oauth_->revokedTokens().empty());
    }
}

// A refresh token used twice is a stolen one: the provider revokes the whole grant, and the
// session's next refresh hears that the grant is gone and ends the session.
TEST_F(AuthenticationPeerTest, AReusedRefreshTokenEndsTheSessionAtItsNextRefresh) {
    ASSERT_TRUE(provider_->listening());
    ASSERT_TRUE(login());
    const auto first = refreshToken();
    ASSERT_EQ(refresh(), nullptr);
    ASSERT_NO_FATAL_FAILURE(expectTheGrantIsGone(first));

    const auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(codeOf(error), Code::sessionExpired) << error->localizedDescription();
}

// A token endpoint that fails at a refresh without saying the grant is gone (a 500, a 200 whose
// JSON breaks off) leaves the session and its tokens as they were; the next refresh succeeds.
TEST_F(AuthenticationPeerTest, ATokenEndpointThatFailsAtARefreshKeepsTheSession) {
    ASSERT_TRUE(provider_->listening());
    ASSERT_TRUE(login());
    const auto tokens = session()->tokens();
    for (const char* kind : {"500", "malformed"}) {
        SCOPED_TRACE(kind);
        fault(std::string("refresh_token ") + kind);
        const auto error = refresh();
        ASSERT_TRUE(error);
        EXPECT_NE(codeOf(error), Code::sessionExpired) << error->localizedDescription();
        EXPECT_EQ(session()->tokens(), tokens);
        EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
        EXPECT_EQ(count(std::string("fault:refresh_token:") + kind), 1);
    }
    EXPECT_EQ(count("revoked:RefreshToken"), 0);
    fault("none");
    EXPECT_EQ(refresh(), nullptr);
    EXPECT_NE(session()->tokens(), tokens);
}

// Sign-ins that must not succeed: a 500 at the code exchange (it says so), an ID token whose
// payload was altered after the provider signed it (refused, and what that answer issued is
// revoked), and the person refusing consent on the provider's page (no token is asked for).
TEST_F(AuthenticationPeerTest, RefusedSignInsStoreNothingAndLeaveNoTokenLive) {
    ASSERT_TRUE(provider_->listening());
    fault("authorization_code 500");
    auto result = login();
    ASSERT_FALSE(result);
    EXPECT_EQ(codeOf(result.error()), Code::network);
    EXPECT_NE(result.error()->localizedDescription().find("nternal"), std::string::npos)
        << result.error()->localizedDescription();
    EXPECT_TRUE(storedAccounts().empty());

    fault("authorization_code tampered-id-token");
    result = login();
    ASSERT_FALSE(result);
    EXPECT_EQ(codeOf(result.error()), Code::authorizationFailed);
    EXPECT_EQ(result.error()->localizedDescription(), "The ID token's signature is not valid.");
    EXPECT_FALSE(session()->tokens());
    EXPECT_TRUE(storedAccounts().empty());
    EXPECT_TRUE(eventually("revoked:AccessToken"));
    EXPECT_TRUE(eventually("revoked:RefreshToken"));

    fault("none");
    browser_->setScript(person(true));
    const int exchanges = count("token:authorization_code");
    result = login();
    ASSERT_FALSE(result);
    EXPECT_EQ(count("authorization-error:access_denied"), 1);
    EXPECT_EQ(count("token:authorization_code"), exchanges);
    EXPECT_FALSE(session()->tokens());
}

// Every sign-in that ends without a session leaves nothing of the provider in the browser, and
// ends the session the provider made: the next sign-in asks for the password again, whether the
// client refused the answer (an ID token altered after signing, a response of another issuer or
// of another request), the code exchange failed, the person refused or left, or the provider
// showed an error page.
TEST_F(AuthenticationPeerTest, EveryRefusedSignInLeavesTheNextOneAtThePasswordPage) {
    ASSERT_TRUE(provider_->listening());
    const auto signIn = ScriptedWebBrowser::signingIn("qx-alice", "qx-alice-password");
    const auto leaving = [signIn](const ScriptedWebPage& page) {
        // The consent page: the person closes the sheet.
        if (page.body.find("name=\"password\"") == std::string::npos &&
            page.body.find("[ Cancel ]") != std::string::npos)
            return ScriptedWebAction::close();
        return signIn(page);
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        ScriptedWebBrowser::Script script;
    };
    const std::vector<Case> cases{
        {"an altered ID token", [&] { fault("authorization_code tampered-id-token"); }, {}},
        {"another issuer", [&] { provider_->post("/qx-control/authorization-fault", "iss"); }, {}},
        {"another state", [&] { provider_->post("/qx-control/authorization-fault", "state"); }, {}},
        {"a failed code exchange", [&] { fault("authorization_code 500"); }, {}},
        {"consent refused", [] {}, person(true)},
        {"the sheet closed", [] {}, leaving},
        {"an error page",
         [&] { provider_->post("/qx-control/authorization-fault", "error-page"); },
         {}},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        const int passwords = count("interaction-ended:login");
        const int endings = count("end-session");
        refused.arrange();
        browser_->setScript(refused.script ? refused.script : person(false));
        ASSERT_FALSE(login());
        EXPECT_EQ(count("interaction-ended:login"), passwords + 1);
        fault("none");
        provider_->post("/qx-control/authorization-fault", "none");
        browser_->setScript(person(false));
        // The provider's session ended, and the browser holds none of its cookies.
        EXPECT_TRUE(eventually("end-session", endings + 1));
        EXPECT_TRUE(settle([&] { return browser_->cookieJar()->cookies().empty(); }))
            << browser_->cookieJar()->cookies().front()->name();
        EXPECT_TRUE(browser_->visitedSites().empty());

        const auto signedIn = login();
        ASSERT_TRUE(signedIn) << signedIn.error()->localizedDescription();
        EXPECT_EQ(count("interaction-ended:login"), passwords + 2);
        ASSERT_EQ(invalidate(), nullptr);
        ASSERT_TRUE(eventually("end-session", endings + 2));
    }
}

}  // namespace

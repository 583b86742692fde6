/*
 * Checks the SDK's cloud login, refresh and logout in two layers: the helpers that parse cookies,
 * URLs and logout pages run on fixed inputs, then whole flows run against a loopback server. The
 * flow tests share a fixture that points the process-wide SDK object and the default session at
 * that server and puts both back afterwards. Its helpers start an asynchronous session call, then
 * pump the main queue until the callback fills an Outcome. The server module records its requests
 * as events, and the tests compare these with what the session reports. Cookies are looked at in
 * two separate places, the platform's shared storage and the web view's own store.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "LoopbackServer/CloudRuntimeModule.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthenticateInWebViewSkyrampOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/SkyrampLoginOperations.h"
#include "VeltraMobileSDK/Sources/Authentication/SkyrampSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"
#include "VeltraMobileSDK/Tests/Core/DiagnosticsTestSupport.h"

namespace {

using Code = VKTAuthenticationError::Code;
using Key = VKTAuthenticationClaims::Key;

// --- Values

TEST(CloudAuthenticationValuesTest, TheOperatorIsTheSubOfTheSessionCookiePayload) {
    // The value is split at the dots and the second non-empty piece is taken as base64 of a JSON
    // object. Anything that fails on the way, or a sub that is not a string, gives nullopt and not
    // an error. The third row has a piece of 19 characters, so it needs a single "=" of padding.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"h.eyJzdWIiOiJvcDEifQ.s", "op1"},          // 18 characters: padded with two "="
        {"h.eyJzdWIiOiJhYiJ9.s", "ab"},             // 16 characters: decoded as it is
        {"h.eyJzdWIiOiLDvz8-In0.s", "\xc3\xbf?>"},  // "-" of the URL-safe alphabet
        {"h.eyJzdWIiOiI_P34ifQ.s", "??~"},          // "_" of the URL-safe alphabet
        {"..h..eyJzdWIiOiJhYiJ9..", "ab"},          // empty pieces do not count
        {"h.eyJzdWIiOjd9.s", std::nullopt},         // a numeric sub
        {"h.WzFd.s", std::nullopt},                 // not an object
        {"no-dots-at-all", std::nullopt},
        {"h.not*base64.s", std::nullopt},
    };
    for (const auto& [value, sub] : cases)
        EXPECT_EQ(skyramp::subClaim(value), sub) << value;
}

// Scheme, host, port and whole path must agree, while the query plays no part. The second row
// matches because scheme and host ignore case and 443 is the default port of https. The last row
// shows why comparing text by prefix would not do for the host either.
TEST(CloudAuthenticationValuesTest, TheCallbackIsMatchedByEndpointNotByPrefix) {
    const URL callback = *URL::make("https://rt.example/oauth/callback");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://rt.example/oauth/callback?code=1&state=s", true},
        {"HTTPS://RT.example:443/oauth/callback", true},
        {"https://rt.example/oauth/callbackX?code=1", false},
        {"https://rt.example/oauth/callback/more?code=1", false},
        {"http://rt.example/oauth/callback?code=1", false},
        {"https://rt.example:8443/oauth/callback?code=1", false},
        {"https://rt.example.other/oauth/callback?code=1", false},
    };
    for (const auto& [text, matches] : cases)
        EXPECT_EQ(skyramp::isEndpoint(*URL::make(text), callback), matches) << text;
}

// Two decodings are kept apart here. HTML entities in the attribute are resolved first, so "&amp;"
// and "&#38;" both separate query items. The percent-encoding of the redirect stays in the logout
// URL and is undone only when postLogoutRedirectURI reads that one item.
TEST(CloudAuthenticationValuesTest, TheLogoutPageGivesTheProviderLogoutAndItsDecodedRedirect) {
    struct Case {
        std::string html;
        std::optional<std::string> logout;
        std::optional<std::string> redirect;
    };
    // White space around the delay, before "URL" and after the address is tolerated, as the second
    // row shows. A line break inside the address, as in the last row, makes the whole page count
    // as having no refresh.
    const std::vector<Case> cases = {
        {R"(<meta http-equiv="refresh" content="0; URL=https://idp.example/logout?post_logout_redirect_uri=https%3A%2F%2Frt.example%2Fbye&amp;state=x">)",
         "https://idp.example/"
         "logout?post_logout_redirect_uri=https%3A%2F%2Frt.example%2Fbye&state=x",
         "https://rt.example/bye"},
        // The redirect as the last item, and extra items before it.
        {R"(<meta content=" 5 ;URL=https://idp.example/logout?a=1&#38;b=2&amp;post_logout_redirect_uri=https%3A%2F%2Frt.example%2Fbye%3Fq%3D1  ">)",
         "https://idp.example/"
         "logout?a=1&b=2&post_logout_redirect_uri=https%3A%2F%2Frt.example%2Fbye%3Fq%3D1",
         "https://rt.example/bye?q=1"},
        // A first content attribute of another form is passed over.
        {R"(<meta name="x" content="text"><meta http-equiv="refresh" content="0;URL=https://idp.example/out">)",
         "https://idp.example/out", std::nullopt},
        {R"(<p>No refresh here.</p>)", std::nullopt, std::nullopt},
        {"<meta content=\"0; URL=https://idp.example/out\nmore\">", std::nullopt, std::nullopt},
    };
    for (const auto& [html, logout, redirect] : cases) {
        const auto url = skyramp::metaRefreshURL(html);
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, logout) << html;
        // Without a logout URL there is nothing to read the redirect from, so a page that gives no
        // refresh must expect nullopt in both columns.
        const auto uri = url ? skyramp::postLogoutRedirectURI(*url) : std::nullopt;
        EXPECT_EQ(uri ? std::optional(uri->absoluteString()) : std::nullopt, redirect) << html;
    }
}

TEST(CloudAuthenticationValuesTest, TheRefreshAddressNamesTheTargetInItsState) {
    const URL service = *URL::make("https://zt.example/api/v1");
    const URL target = RefreshOperationSkyramp::targetURL(service);
    EXPECT_EQ(target.absoluteString(),
              "https://zt.example/api/v1/api/application/v2/environmentInfo");
    // The refresh path starts at the root of the host: "/api/v1" of the service URL is dropped
    // from it, whereas the target keeps that prefix. The target travels in "state", and the later
    // redirect to it is what counts as a successful refresh.
    const URL refresh = RefreshOperationSkyramp::refreshURL(service);
    EXPECT_EQ(refresh.path(), "/api/oauth/refresh");
    EXPECT_EQ(skyramp::firstQueryValue(refresh, "state"), target.absoluteString());
}

TEST(CloudAuthenticationValuesTest, AnAuthorizationURLWithoutRedirectURIIsAMisconfiguration) {
    try {
        // The constructor itself throws, so the fault shows before any web view exists. FAIL() is
        // reached only when no exception comes.
        AuthenticateInWebViewSkyrampOperation operation(
            *URL::make("https://idp.example/authorize?client_id=qx"));
        FAIL() << "accepted";
    } catch (const VKTAuthenticationError& error) {
        EXPECT_EQ(error.code(), Code::applicationMisconfigured);
        EXPECT_EQ(error.localizedDescription(), "Could not get redirect URL from authorize URL.");
    }
    // With a repeated redirect_uri the first one wins. The second, "x", is ignored and does not
    // make the constructor throw.
    AuthenticateInWebViewSkyrampOperation twice(*URL::make(
        "https://idp.example/authorize?redirect_uri=https%3A%2F%2Fa.example%2Fcb&redirect_uri=x"));
    EXPECT_EQ(twice.redirectUrl().absoluteString(), "https://a.example/cb");
}

// --- Against the runtime

// The SDK in the cloud mode from the start (as an application sets it before anything else),
// its runtime and identity provider on a loopback server, and a window to present the login
// screen from. Nothing here moves the virtual clock.
class CloudAuthenticationTest : public VeltraTest {
  protected:
    // The default session outlives each test, so the constructor drops any delegate and clears it
    // to start without a login. The window must be visible with root_ in it before a test begins,
    // because the login screen is looked for as the controller that root_ presents.
    CloudAuthenticationTest() {
        server_.install(cloud_);
        auto& veltra = *VKTVeltra::shared();
        veltra.setSkyrampMode(true);
        veltra.setRuntimeURL(URL::make(cloud_->runtimeURL()));
        veltra.setServiceURL(URL::make(cloud_->serviceURL()));
        VKTHTTPSessionAuthenticating::setDefaultAuthenticator(session());
        session()->setDelegate({});
        session()->clear(true);
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
    }
    // A failed ASSERT can leave a test while its login is still running. The body waits for that
    // login to settle while the server and the window still exist, since members are destroyed
    // only after it. The result of the wait is ignored, so the clean-up runs even when the wait
    // gives up.
    ~CloudAuthenticationTest() override {
        waitFor([this] {
            return session()->authenticationStatus() != VKTAuthenticationStatus::authenticating;
        });
        session()->clear(true);
        auto& veltra = *VKTVeltra::shared();
        veltra.setServiceURL(std::nullopt);
        veltra.setSkyrampMode(false);
        veltra.setRuntimeURL(std::nullopt);
        VKTHTTPSessionAuthenticating::setDefaultAuthenticator(nullptr);
    }

    const std::shared_ptr<VKTAuthenticationSession>& session() const {
        return VKTAuthenticationSession::defaultSession();
    }
    // The cast means something only for errors that take their code from VKTAuthenticationError.
    // The "Test" error that cloudLogin() makes when nothing completes carries a plain 1, which
    // would come out as an unrelated Code.
    static Code codeOf(const ErrorPtr& error) { return static_cast<Code>(error->code()); }
    bool waitFor(const std::function<bool()>& done) {
        return pumpMainQueueUntil(done, std::chrono::seconds(30));
    }
    // Returns at once, with the login still under way. The callback holds its own reference to the
    // outcome, so it can still write there if it runs after the test has given up and returned.
    std::shared_ptr<Outcome<Result<VKTAuthenticationClaimsPtr>>> startLogin() {
        auto outcome = std::make_shared<Outcome<Result<VKTAuthenticationClaimsPtr>>>();
        session()->authenticate(VKTAuthenticationSession::Mode::skyramp(),
                                [outcome](Result<VKTAuthenticationClaimsPtr> result) {
                                    outcome->value.emplace(std::move(result));
                                });
        return outcome;
    }
    // The presented login screen once its page shows the provider's form.
    std::shared_ptr<WebViewViewController> loginScreen() {
        std::shared_ptr<WebViewViewController> screen;
        // The cast gives null both when nothing is presented and when another kind of controller
        // is, so the loop goes on in either case. The web view is waited for separately because
        // the controller can be presented before it has one.
        const bool shown = waitFor([&] {
            screen =
                std::dynamic_pointer_cast<WebViewViewController>(root_->presentedViewController());
            return screen && screen->webView();
        });
        EXPECT_TRUE(shown);
        if (!shown)
            return nullptr;
        // A page without the form is recorded as a failure but the screen is still returned. Null
        // therefore means only that no login screen appeared.
        EXPECT_TRUE(waitForScript(*screen->webView(), "!!document.getElementById('username')"));
        return screen;
    }
    // Only starts the form's submission; the caller has to wait for the login's outcome. Name and
    // password are placed in single-quoted script strings as they are, so neither may contain a
    // quote or a backslash.
    void signIn(WebViewViewController& screen) {
        runInPage(*screen.webView(),
                  "document.getElementById('username').value = '" + cloud_->operatorName() +
                      "'; document.getElementById('password').value = '" + cloud_->password() +
                      "'; document.getElementById('signIn').submit();");
    }
    Result<VKTAuthenticationClaimsPtr> cloudLogin() {
        auto outcome = startLogin();
        // When no screen appears the sign-in is skipped, yet the outcome is still awaited: a login
        // that failed early then returns its own error, which says more than the general one
        // below.
        if (auto screen = loginScreen())
            signIn(*screen);
        if (!waitFor([&] { return outcome->called(); }))
            return ErrorPtr(makeError("Test", 1, "The login never completed."));
        return *outcome->value;
    }
    // Null stands for success. It is also what comes back when the callback never ran, but then
    // the EXPECT above the return has already failed the test.
    VKTAuthenticationErrorPtr refresh() {
        auto outcome = std::make_shared<Outcome<VKTAuthenticationErrorPtr>>();
        session()->refresh(
            [outcome](VKTAuthenticationErrorPtr error) { outcome->value.emplace(error); });
        EXPECT_TRUE(waitFor([&] { return outcome->called(); }));
        return outcome->value.value_or(nullptr);
    }
    VKTAuthenticationErrorPtr cloudInvalidate() {
        auto outcome = std::make_shared<Outcome<VKTAuthenticationErrorPtr>>();
        session()->invalidate(
            nullptr, [outcome](VKTAuthenticationErrorPtr error) { outcome->value.emplace(error); });
        EXPECT_TRUE(waitFor([&] { return outcome->called(); }));
        return outcome->value.value_or(nullptr);
    }
    // Writes to the platform's shared storage, not to the web view's store. The domain is the
    // loopback host and the path "/" covers every endpoint, so the server gets the cookie
    // whichever of its addresses is requested.
    void setCookie(const std::string& name, const std::string& value) {
        HTTPCookieStorage::shared()->setCookie(
            HTTPCookie::make({{HTTPCookiePropertyKey::name, name},
                              {HTTPCookiePropertyKey::value, value},
                              {HTTPCookiePropertyKey::domain, std::string("127.0.0.1")},
                              {HTTPCookiePropertyKey::path, std::string("/")}}));
    }
    HTTPCookiePtr sessionCookie() const {
        return veltraCookie(*HTTPCookieStorage::shared(), CloudRuntimeModule::sessionCookie);
    }
    std::vector<HTTPCookiePtr> browserCookies() {
        // The optional tells "no answer yet" from "answered with no cookies". Waiting for a
        // non-empty vector instead would never end after a logout, when the store is expected to
        // be empty.
        auto cookies = std::make_shared<std::optional<std::vector<HTTPCookiePtr>>>();
        WKWebsiteDataStore::defaultDataStore()->httpCookieStore()->getAllCookies(
            [cookies](std::vector<HTTPCookiePtr> all) { *cookies = std::move(all); });
        EXPECT_TRUE(waitFor([&] { return cookies->has_value(); }));
        return cookies->value_or(std::vector<HTTPCookiePtr>{});
    }

    // Members are destroyed in reverse order, so the server goes last, after the window, the
    // controller and this reference to the module.
    LocalServer server_;
    std::shared_ptr<CloudRuntimeModule> cloud_ = std::make_shared<CloudRuntimeModule>();
    std::shared_ptr<UIWindow> window_ = UIWindow::make();
    std::shared_ptr<UIViewController> root_ = UIViewController::make();
};

class CloudAuthenticationIntegrationTest : public CloudAuthenticationTest {};

TEST_F(CloudAuthenticationIntegrationTest, RefreshSucceedsOnlyOnARedirectToTheTarget) {
    // No login runs here: a session cookie in the shared storage is enough for the session to
    // report itself as authenticated.
    setCookie(CloudRuntimeModule::sessionCookie, cloud_->openSession());
    ASSERT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_EQ(refresh(), nullptr);
    EXPECT_EQ(cloud_->count("refresh"), 1);
    EXPECT_FALSE(session()->tokens());

    // The runtime no longer knows the session: it sends the browser to its login page (200).
    cloud_->expireSessions();
    // The count rises to 2, so the request did reach the runtime. What makes it fail is where it
    // ended: a 200 from the login page is no redirect to the target, and is reported as an expired
    // session.
    const auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Code::sessionExpired);
    EXPECT_EQ(cloud_->count("refresh"), 2);
}

// Adds nothing to the fixture. The separate suite name lets a test filter choose the tests that go
// through the web view.
class CloudAuthenticationBrowserTest : public CloudAuthenticationTest {};

TEST_F(CloudAuthenticationBrowserTest, LoginInTheWebViewCapturesTheSessionCookieAndTheOperator) {
    const auto claims = cloudLogin();
    ASSERT_TRUE(claims) << claims.error()->localizedDescription() << " after "
                        << ::testing::PrintToString(cloud_->events());
    ASSERT_TRUE(claims.value());
    EXPECT_EQ(claims.value()->value<std::string>(Key::sub), cloud_->operatorName());
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_EQ(session()->claims()->value<std::string>(Key::sub), cloud_->operatorName());
    const auto cookie = sessionCookie();
    ASSERT_TRUE(cookie);
    // The operator is checked at its source too: the claim above and the sub in the cookie's
    // payload must give the same name.
    EXPECT_EQ(skyramp::subClaim(cookie->value()), cloud_->operatorName());
    // The browser never loaded the callback (its 404 sub-frame failed no login): the SDK did, once.
    EXPECT_EQ(cloud_->events(),
              (std::vector<std::string>{"runtime", "authorize", "login", "callback"}));
    // The outcome can arrive while the screen is still on its way out, so a controller that is
    // being dismissed is accepted as well as none.
    EXPECT_FALSE(root_->presentedViewController() &&
                 !root_->presentedViewController()->isBeingDismissed());
}

TEST_F(CloudAuthenticationBrowserTest, ARememberedProviderSignInIsInThePageBeforeItsFirstLoad) {
    // The provider's cookie from an earlier login, in the platform's storage: the first request
    // of the screen must carry it, so the provider answers with the callback and no form.
    setCookie(CloudRuntimeModule::providerCookie, cloud_->openProviderSession());
    // loginScreen() is not used, because it waits for the provider's form and this login is
    // expected to finish without one.
    auto outcome = startLogin();
    ASSERT_TRUE(waitFor([&] { return outcome->called(); }));
    ASSERT_TRUE(*outcome->value) << outcome->value->error()->localizedDescription();
    EXPECT_EQ(cloud_->count("login"), 0);
    EXPECT_EQ(cloud_->count("callback"), 1);
    EXPECT_TRUE(sessionCookie());
}

TEST_F(CloudAuthenticationBrowserTest, TheCloseControlAndAnInvalidationEndTheLoginCancelled) {
    auto closed = startLogin();
    auto screen = loginScreen();
    ASSERT_TRUE(screen);
    screen->closeButton()->sendActions(UIControlEvent::touchUpInside);
    ASSERT_TRUE(waitFor([&] { return closed->called(); }));
    ASSERT_FALSE(*closed->value);
    EXPECT_EQ(codeOf(closed->value->error()), Code::cancelled);
    // The screen must be gone before the next login starts. loginScreen() takes whatever web view
    // controller is presented, so a leftover one would be mistaken for the second login's.
    EXPECT_TRUE(waitFor([&] { return !root_->presentedViewController(); }));

    // A log-off while the screen is up ends the login and is not held up by it.
    auto invalidated = startLogin();
    ASSERT_TRUE(loginScreen());
    EXPECT_EQ(cloudInvalidate(), nullptr);
    // The log-off and the login have separate callbacks, so the end of the first does not show
    // that the second has ended.
    ASSERT_TRUE(waitFor([&] { return invalidated->called(); }));
    ASSERT_FALSE(*invalidated->value);
    EXPECT_EQ(codeOf(invalidated->value->error()), Code::cancelled);
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::unauthenticated);
    // Covers both logins above: neither got as far as exchanging a code.
    EXPECT_EQ(cloud_->count("callback"), 0);
}

TEST_F(CloudAuthenticationBrowserTest, LogoutEndsAtThePostLogoutRedirectAndClearsEverything) {
    const auto& diagnostics = VKTDiagnostics::shared();
    const auto previous = diagnostics->level();
    diagnostics->setLevel(VKTDiagnosticLevel::verbose);
    ASSERT_TRUE(cloudLogin());
    ASSERT_TRUE(sessionCookie());
    // Shows that the browser store has something to lose, without which the check for an empty
    // store after the logout would prove nothing.
    ASSERT_FALSE(browserCookies().empty());

    const auto started = clock().now();
    EXPECT_EQ(cloudInvalidate(), nullptr);
    EXPECT_LT(clock().now() - started, std::chrono::seconds(10));
    // Runtime first (with the session cookie), then the provider, whose redirect to the
    // post-logout page is intercepted before it goes out: the web view asks its delegate before
    // it follows a redirect.
    const auto events = cloud_->events();
    // The login accounts for events 0 to 3 (runtime, authorize, login, callback), so the logout's
    // own start at index 4. The size is asserted first because the iterators below reach up to
    // begin() + 6.
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(events.begin() + 4, events.begin() + 6),
              (std::vector<std::string>{"logout+cookie", "provider-logout"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "post-logout"), 0);
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::unauthenticated);
    EXPECT_TRUE(HTTPCookieStorage::shared()->cookies().empty());
    EXPECT_TRUE(browserCookies().empty());

    // The time-out of the finished step has no effect.
    clock().advance(std::chrono::seconds(11));
    EXPECT_TRUE(drainMainQueue());
    diagnostics->setLevel(previous);
    bool intercepted = false;
    const auto secrets = cloud_->secrets();
    // One line about the interception is enough, so the flag gathers over all lines and is checked
    // after the loop. The time-out message and the secrets must be missing from each line.
    for (const auto& line : readLines(*diagnostics, everything(), VKTDiagnosticLevel::verbose,
                                      VKTDiagnosticFormat::iso8601)) {
        intercepted |= line.find("Intercepted redirect to redirect_uri") != std::string::npos;
        EXPECT_EQ(line.find("No redirect to redirect_uri observed"), std::string::npos) << line;
        // No code, session cookie, provider sign-in or password reaches the log.
        for (const auto& secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    EXPECT_TRUE(intercepted);
}

}  // namespace

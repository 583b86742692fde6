#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "Platform/AuthenticationServices/ChromiumWebBrowser.h"
#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

using Key = VKTAuthenticationClaims::Key;

// The OpenID Connect login with its authorization page in the browser a person would see.
class ChromiumWebAuthenticationBrowserTest : public AuthenticationIntegrationTest {
  protected:
    ChromiumWebAuthenticationBrowserTest() { ASWebAuthenticationSession::setBrowser(chromium_); }

    // An unseen visit of `path` that may show its page, and how it ended: its error's domain.
    struct Unseen {
        std::shared_ptr<ASWebAuthenticationVisit> visit;
        std::shared_ptr<Outcome<std::string>> ended = std::make_shared<Outcome<std::string>>();
    };
    Unseen openUnseen(const char* path) {
        Unseen unseen;
        unseen.visit = chromium_->openUnseen(
            *URL::make(server_.url(path)), "com.veltra.qxtest", true,
            [ended = unseen.ended](std::optional<URL>, ErrorPtr error) {
                DispatchQueue::main()->async(
                    [ended, error] { ended->value.emplace(error ? error->domain() : "no error"); });
            });
        return unseen;
    }

    std::shared_ptr<ChromiumWebBrowser> chromium_ = std::make_shared<ChromiumWebBrowser>(false);
};

TEST_F(ChromiumWebAuthenticationBrowserTest, LogsInThroughTheServersLoginPage) {
    auto outcome = std::make_shared<Outcome<Result<VKTAuthenticationClaimsPtr>>>();
    session()->authenticate(VKTAuthenticationSession::Mode::normal(),
                            [outcome](Result<VKTAuthenticationClaimsPtr> result) {
                                outcome->value.emplace(std::move(result));
                            });
    std::shared_ptr<WKWebView> page;
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return (page = chromium_->currentWebView()) != nullptr; }));
    ASSERT_TRUE(waitForScript(*page, "!!document.querySelector('input[name=password]')"));
    // As a provider's page: each field named by its label, as wide as the sheet allows and in a
    // size a finger can hit.
    EXPECT_TRUE(waitForScript(*page, R"(['username', 'password'].every(name => {
        const input = document.querySelector('input[name=' + name + ']');
        const box = input.getBoundingClientRect();
        return input.labels.length === 1 && input.labels[0].textContent.length > 0 &&
            box.width > 0.8 * window.innerWidth && box.height >= 40 &&
            parseFloat(getComputedStyle(input).fontSize) >= 16;
    }) && !!document.querySelector('meta[name=viewport]'))"));
    runInPage(*page, std::string("document.querySelector('input[name=username]').value = 'alice';"
                                 "document.querySelector('input[name=password]').value = '") +
                         password + "'; document.forms[0].submit();");
    ASSERT_TRUE(settle([&] { return outcome->called(); }));
    ASSERT_TRUE(*outcome->value) << outcome->value->error()->localizedDescription();
    EXPECT_EQ(outcome->value->value()->value<std::string>(Key::sub), "alice");
    EXPECT_EQ(session()->authenticationStatus(), VKTAuthenticationStatus::authenticated);
    EXPECT_EQ(oauth_->verifiedCodeExchanges(), 1);
    const auto events = oauth_->events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(events.begin(), events.begin() + 4),
        (std::vector<std::string>{"authorize", "login", "token:authorization_code", "userinfo"}));
    EXPECT_FALSE(chromium_->currentWebView());
}

// What a sign-in's pages keep in the browser (a cookie, local storage) stays for the next visit
// until the sites the visits went to are forgotten; then the next visit there finds nothing.
TEST_F(ChromiumWebAuthenticationBrowserTest, ForgottenSitesKeepNeitherCookiesNorStorage) {
    const std::string callback = "com.veltra.qxtest://redirect";
    server_.on("GET", "/qx-keep",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><script>localStorage.setItem('qx', 'kept');"
                                  "document.cookie = 'qxSite=kept; max-age=3600; path=/';"
                                  "location.href = '" +
                                      callback + "?kept';</script>",
                                  "text/html"));
    server_.on("GET", "/qx-read",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><script>location.href = '" + callback +
                                      "?storage=' + localStorage.getItem('qx') + '&cookie=' + "
                                      "encodeURIComponent(document.cookie);</script>",
                                  "text/html"));
    const auto visit = [&](const std::string& path) -> std::string {
        auto landed = std::make_shared<Outcome<std::string>>();
        const auto open = chromium_->open(
            *URL::make(server_.url(path)), "com.veltra.qxtest", false,
            [landed](std::optional<URL> url, ErrorPtr error) {
                DispatchQueue::main()->async([landed, url, error] {
                    landed->value.emplace(url ? url->query().value_or("")
                                              : "error: " + error->localizedDescription());
                });
            });
        EXPECT_TRUE(pumpMainQueueUntil([&] { return landed->called(); }));
        return landed->value.value_or("");
    };
    ASSERT_EQ(visit("/qx-keep"), "kept");
    ASSERT_EQ(visit("/qx-read"), "storage=kept&cookie=qxSite%3Dkept");
    const auto sites = chromium_->visitedSites();
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(webSiteOf(sites.front()), webSiteOf(*URL::make(server_.url("/"))));

    bool forgotten = false;
    chromium_->forgetSites(sites, [&] { forgotten = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return forgotten; }));
    EXPECT_TRUE(chromium_->visitedSites().empty());
    EXPECT_EQ(visit("/qx-read"), "storage=null&cookie=");
}

// An unseen page that rests is judged before anybody is asked to answer it: an error page (a
// 400, or a 200 whose only button opens its navigation bar's menu), or a page with no form to
// send, asks nothing of a person and ends the visit as such, as does a page whose only form is
// its navigation bar's or hidden; a page with a button that sends a form (inside it, or naming it
// as the provider's own sign-out page does) waits for a person (whom this browser, without sheets,
// shows nothing).
TEST_F(ChromiumWebAuthenticationBrowserTest, AnUnseenPageWithNothingToAnswerIsNotAPersonsToAnswer) {
    server_.on("GET", "/qx-error",
               LocalServer::reply(400,
                                  "<!DOCTYPE html><title>Error</title><p>callback_url parameter "
                                  "is missing. Invalid login URL.</p>",
                                  "text/html"));
    server_.on("GET", "/qx-notice",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><title>Signed out</title><p>Your session has "
                                  "ended. <a href='/'>Home</a></p>",
                                  "text/html"));
    server_.on("GET", "/qx-confirm",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><title>Sign out?</title><form method=post>"
                                  "<button>Yes, sign me out</button></form>",
                                  "text/html"));
    const std::string menu =
        "<nav><a href='/'>Provider</a> <button aria-label=Menu>&#9776;</button></nav>";
    server_.on("GET", "/qx-error-menu",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><title>Error</title>" + menu +
                                      "<p>callback_url parameter is missing. Invalid login "
                                      "URL.</p>",
                                  "text/html"));
    // The whole page one form, as some sites' frameworks write every page.
    server_.on("GET", "/qx-error-in-a-form",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><title>Error</title><form method=post>" + menu +
                                      "<p>callback_url parameter is missing.</p></form>",
                                  "text/html"));
    server_.on("GET", "/qx-hidden-form",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><title>Error</title><form method=post "
                                  "style='display:none'><button>Retry</button></form><p>The "
                                  "request cannot be completed.</p>",
                                  "text/html"));
    server_.on("GET", "/qx-confirm-outside",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><title>Sign out?</title>" + menu +
                                      "<form method=post id=logout><input type=hidden "
                                      "name=xsrf value=qx></form><button form=logout "
                                      "name=logout value=yes>Yes, sign me out</button>",
                                  "text/html"));
    struct Case {
        const char* path;
        const char* domain;
    };
    for (const auto& page :
         {Case{"/qx-error", ASWebAuthenticationNothingToAnswerDomain},
          Case{"/qx-notice", ASWebAuthenticationNothingToAnswerDomain},
          Case{"/qx-error-menu", ASWebAuthenticationNothingToAnswerDomain},
          Case{"/qx-error-in-a-form", ASWebAuthenticationNothingToAnswerDomain},
          Case{"/qx-hidden-form", ASWebAuthenticationNothingToAnswerDomain},
          Case{"/qx-confirm", ASWebAuthenticationWaitsForPersonDomain},
          Case{"/qx-confirm-outside", ASWebAuthenticationWaitsForPersonDomain}}) {
        SCOPED_TRACE(page.path);
        const auto [visit, ended] = openUnseen(page.path);
        ASSERT_TRUE(settle([&] { return ended->called(); }));
        EXPECT_EQ(*ended->value, page.domain);
        EXPECT_FALSE(visit->isShown());
    }
}

// An unseen visit tells a server that has not answered from a page that came and still loads what
// it needs (its stylesheet held here): the sign-out waits longer only for the second.
TEST_F(ChromiumWebAuthenticationBrowserTest, AnUnseenPageHasAnsweredOnceItsDocumentCame) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto held = [released](const LocalServer::Request&, LocalServer::Response& response) {
        released.wait_for(std::chrono::seconds(30));
        response.set_content("body { color: #222; }", "text/css");
    };
    server_.on("GET", "/qx-held.css", held);
    server_.on("GET", "/qx-held-page", held);
    server_.on("GET", "/qx-styled",
               LocalServer::reply(200,
                                  "<!DOCTYPE html><title>Sign out?</title>"
                                  "<link rel=stylesheet href=/qx-held.css><form method=post>"
                                  "<button>Yes, sign me out</button></form>",
                                  "text/html"));
    const auto styled = openUnseen("/qx-styled");
    const auto unanswered = openUnseen("/qx-held-page");
    ASSERT_TRUE(settle([&] {
        return !server_.requests("GET", "/qx-held.css").empty() &&
               !server_.requests("GET", "/qx-held-page").empty() && styled.visit->hasAnswered();
    }));
    EXPECT_FALSE(styled.visit->isResting());
    EXPECT_FALSE(unanswered.visit->hasAnswered());
    release.set_value();
    ASSERT_TRUE(settle([&] { return styled.ended->called() && unanswered.ended->called(); }));
    EXPECT_EQ(*styled.ended->value, ASWebAuthenticationWaitsForPersonDomain);
}

}  // namespace

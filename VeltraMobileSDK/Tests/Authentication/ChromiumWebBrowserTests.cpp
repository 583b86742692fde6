#include <gtest/gtest.h>

#include "Platform/AuthenticationServices/ChromiumWebBrowser.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Tests/Authentication/AuthenticationTestSupport.h"

namespace {

using Key = VKTAuthenticationClaims::Key;

// The OpenID Connect login with its authorization page in the browser a person would see.
class ChromiumWebAuthenticationBrowserTest : public AuthenticationIntegrationTest {
  protected:
    ChromiumWebAuthenticationBrowserTest() { ASWebAuthenticationSession::setBrowser(chromium_); }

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

}  // namespace

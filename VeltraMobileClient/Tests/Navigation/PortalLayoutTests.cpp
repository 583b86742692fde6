/*
 * Checks the portal layout's decisions without a browser, on a web view that only records what it
 * is asked to load. The tests play the page's part by configuring the portal component, and the
 * web view's part by handing the layout a finished load with an error. From there they follow the
 * outcome: the navigation kept and published, the retry screen shown or replaced, the error judged
 * as a lost connection or an ended session. The client configuration is read through a source that
 * looks at a field of the fixture, so a test changes the layout's answers by setting that field.
 * Time passes only when a test advances the clock and drains the main queue.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/RecordingPortalWebView.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PortalLayout.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"

namespace {

using namespace std::chrono_literals;

// Stands where the web view would answer the page, and keeps the last outcome of each kind. A
// resolve leaves an earlier reject in place and the other way round, so a test reads the field it
// expects.
class RecordingPromises : public VKTJSPromiseHandling {
  public:
    void resolve(const VKTJSPromise&, const std::optional<VKTJSValue>& value) override {
        resolved = value;
    }
    void reject(const VKTJSPromise&, const VKTJSError& error) override { rejected = error.name(); }
    std::optional<VKTJSValue> resolved;
    std::optional<std::string> rejected;
};

// A load failure in two layers, a WebKit error around a URL-loading error. Both carry the same
// code, but only the inner one has the URL-loading domain that gives the code its meaning.
ErrorPtr loadError(std::int64_t code) {
    auto underlying = makeError(NSURLErrorDomain, code, "failed");
    return std::make_shared<Error>("WebKitErrorDomain", code,
                                   UserInfo{{NSUnderlyingErrorKey, underlying}});
}

// The web view and the layout are built by the member initializers, before the constructor's body
// runs; the body then gives the layout its request and a phone-sized view, which leads to the
// first recorded load.
class PortalLayoutTest : public VeltraTest {
  protected:
    PortalLayoutTest() {
        registerClientBundle();
        // The source reads the field anew at each call, so a test can change the configuration
        // between two checks on the same layout.
        setPortalClientConfigurationSource([this] { return configuration; });
        layout->setPortalRequest(std::make_shared<VKTHTTPRequest>(
            VKTHTTPRequest::Method::get, *URL::make("https://server.example/portal"), 60));
        layout->view()->setFrame(CGRect::make(0, 0, 390, 844));
    }
    // The source holds a pointer to this fixture and would outlive it, so it is taken away here.
    ~PortalLayoutTest() override { setPortalClientConfigurationSource(nullptr); }

    // Puts the portal's part under the same key that a page uses in its own configure call.
    void configure(const VKTJSValue::Dictionary& portal) {
        layout->portalComponent()->configure({{"portal", VKTJSValue(portal)}});
    }
    // The id and the title are taken as any script value rather than as text, so that a test can
    // also build items with a number in either place.
    static VKTJSValue::Dictionary item(VKTJSValue id, VKTJSValue title = "Title") {
        return {{"id", std::move(id)}, {"title", std::move(title)}};
    }

    // Empty until a test sets it, which stands for a client that has no configuration.
    std::optional<PortalClientConfiguration> configuration;
    // Has to stay above the layout: members are initialized in the order of their declaration, and
    // the layout's component is built around this web view.
    std::shared_ptr<RecordingPortalWebView> webView = RecordingPortalWebView::make();
    std::shared_ptr<LegacyLayout> layout = PortalLayout::make<LegacyLayout>(
        PortalWebViewComponent::makeAs<PortalWebViewComponent>("__portal", webView));
};

TEST_F(PortalLayoutTest, LoadsThePortalAndPublishesEveryAcceptedConfiguration) {
    EXPECT_EQ(webView->urls(), (std::vector<std::string>{"https://server.example/portal"}));
    EXPECT_FALSE(layout->portalComponent()->view()->isHidden());

    // The observer is added after the first load, and the count of posts starts at zero with it.
    std::vector<UserInfo> posted;
    auto observation = NotificationCenter::defaultCenter()->addObserver(
        PortalLayout::didUpdatePortalConfigurationNotification, layout.get(),
        [&posted](const Notification& note) { posted.push_back(note.userInfo); });
    // The skin entry means nothing to the navigation. It is there to show that the metadata
    // carries the page's other keys along.
    configure({{"navigation",
                VKTJSValue::Dictionary{{"items", VKTJSValue::Array{item("a"), item("b", 7)}}}},
               {"skin", "dark"}});
    ASSERT_EQ(layout->navigation().items.size(), 2u);
    EXPECT_EQ(layout->navigation().items[1].title, std::nullopt);  // a number is no title
    ASSERT_EQ(posted.size(), 1u);
    auto metadata =
        std::any_cast<VKTJSValue::Dictionary>(posted[0].at(PortalLayout::portalMetadataKey));
    EXPECT_EQ(metadata.at("skin").stringValue(), "dark");

    // The id gets no such leniency as the title: a number there rejects the whole configuration,
    // so neither the two items nor the count of posts changes.
    configure({{"navigation", VKTJSValue::Dictionary{{"items", VKTJSValue::Array{item(3)}}}}});
    EXPECT_EQ(layout->navigation().items.size(), 2u);  // rejected: the previous one stays
    EXPECT_EQ(posted.size(), 1u);

    configure({{"other", true}});  // no navigation: empty, still published
    EXPECT_TRUE(layout->navigation().items.empty());
    EXPECT_EQ(posted.size(), 2u);
    // Items with the same id are equal even though title and icon differ, so a page that only
    // renames an item still means the same one.
    EXPECT_EQ((PortalNavigationItem{"a", "x", std::nullopt, std::nullopt}),
              (PortalNavigationItem{"a", "y", "icon", std::nullopt}));
}

TEST_F(PortalLayoutTest, AConnectionFailureShowsTheRetryScreenWhichReloadsAndLeavesAfter250ms) {
    // The recording web view never finishes a load, so the test reports the end of the load
    // itself, as the component would.
    layout->portalWebViewComponentDidFinishLoading(*layout->portalComponent(),
                                                   loadError(URLError::notConnectedToInternet));
    auto errorView = layout->errorView();
    ASSERT_NE(errorView, nullptr);
    EXPECT_EQ(errorView->superview(), layout->view());
    // loadError puts no failing URL into the error, so the message names no server.
    EXPECT_EQ(errorView->message(), "No available connection");
    EXPECT_EQ(errorView->icon(), VKTErrorIcon::connectionNotAvailable);

    errorView->invokeAction();  // "Try again"
    // The first load came from the fixture's constructor, the second from the retry.
    EXPECT_EQ(webView->loads.size(), 2u);
    // The delay runs from the retry: 249 ms leave the screen up, and the next millisecond
    // completes the 250 after which it goes.
    clock().advance(249ms);
    drainMainQueue();
    EXPECT_NE(layout->errorView(), nullptr);
    clock().advance(1ms);
    drainMainQueue();
    EXPECT_EQ(layout->errorView(), nullptr);
    EXPECT_EQ(errorView->superview(), nullptr);
}

// The component covers a failed first load with its own error view before the layout hears of
// it; the layout's screen replaces that view rather than lying over it, for a lost connection
// and for a server that answered an error alike.
TEST_F(PortalLayoutTest, TheRetryScreenTakesThePlaceOfTheComponentsOwnErrorView) {
    // The two errors differ in shape as well: the lost connection lies inside a WebKit error,
    // while the 503 is handed over bare.
    const ErrorPtr failures[] = {loadError(URLError::notConnectedToInternet),
                                 makeError(VKTHTTPError::errorDomain, 503, "service unavailable")};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure->code());
        const auto component = layout->portalComponent();
        // Puts up the component's own view first, the state in which the layout finds a first load
        // that failed.
        component->presentErrorView(failure);
        ASSERT_NE(component->errorView(), nullptr);
        // Held here because the component drops its pointer; without it the test could not see
        // that the old view has also left the view tree.
        const auto covered = component->errorView();
        layout->portalWebViewComponentDidFinishLoading(*component, failure);
        ASSERT_NE(layout->errorView(), nullptr);
        EXPECT_EQ(layout->errorView()->superview(), layout->view());
        EXPECT_EQ(component->errorView(), nullptr);
        EXPECT_EQ(covered->superview(), nullptr);
        // The retry reloads into a page that nothing covers once the screen has gone.
        layout->errorView()->invokeAction();
        // Both failures run on the same layout, so the screen has to be gone before the second one
        // begins.
        clock().advance(250ms);
        drainMainQueue();
        EXPECT_EQ(layout->errorView(), nullptr);
        EXPECT_EQ(component->errorView(), nullptr);
    }
}

TEST_F(PortalLayoutTest, ASecondFailureKeepsTheScreenAndCancelsItsRemoval) {
    layout->portalWebViewComponentDidFinishLoading(*layout->portalComponent(),
                                                   loadError(URLError::cannotFindHost));
    auto errorView = layout->errorView();
    // Starts the 250 ms after which the screen would go. The failure that follows arrives before
    // any of that time has passed.
    errorView->invokeAction();
    layout->portalWebViewComponentDidFinishLoading(*layout->portalComponent(),
                                                   loadError(URLError::cannotConnectToHost));
    // Well past the 250 ms, so a removal that was still pending would have run by now. The same
    // view must still be there, not a new one.
    clock().advance(1s);
    drainMainQueue();
    EXPECT_EQ(layout->errorView(), errorView);
}

TEST_F(PortalLayoutTest, TransientNetworkFailuresShowTheRetryScreenInsteadOfEndingTheSession) {
    // Each code must fall on exactly one side: a connection error, which can be tried again, and
    // not an authentication error, which would end the session.
    for (auto code :
         {URLError::timedOut, URLError::networkConnectionLost, URLError::dataNotAllowed}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(PortalLayout::isConnectionError(*loadError(code)));
        EXPECT_FALSE(PortalLayout::isAuthenticationError(*loadError(code)));
    }
    layout->portalWebViewComponentDidFinishLoading(*layout->portalComponent(),
                                                   loadError(URLError::timedOut));
    EXPECT_NE(layout->errorView(), nullptr);

    // The counterpart: a URL-loading error of the same shape that does count as an authentication
    // error, so the code decides and not the wrapping.
    EXPECT_TRUE(
        PortalLayout::isAuthenticationError(*loadError(URLError::userAuthenticationRequired)));
}

// A page whose request met a failed refresh: only a provider that says the grant is gone ends the
// session; a token answer that did not parse (internal), a provider's 500 (network) or an answer
// the client refused (authorizationFailed) keep it, and the retry screen offers "Try again".
TEST_F(PortalLayoutTest, OnlyAGoneGrantAtTheRefreshEndsTheSession) {
    using Code = VKTAuthenticationError::Code;
    // The flag tells whether the error ends the session. Of these four codes only sessionExpired
    // does.
    const std::pair<Code, bool> cases[] = {{Code::sessionExpired, true},
                                           {Code::internal, false},
                                           {Code::network, false},
                                           {Code::authorizationFailed, false}};
    for (const auto& [code, ends] : cases) {
        SCOPED_TRACE(static_cast<int>(code));
        // The page's request as the HTTP session fails it: status unknown, the refresh's error
        // underneath, inside the web view's own error.
        const auto refresh = makeAuthenticationError(code);
        // With this layer the refresh's error lies two levels below the failure handed to the
        // layout, so a look at the first underlying error alone would find only a status that is
        // unknown.
        const ErrorPtr request =
            std::make_shared<VKTHTTPError>(VKTHTTPError::StatusCode::unknown, refresh);
        const auto failure = std::make_shared<Error>("WebKitErrorDomain", 0,
                                                     UserInfo{{NSUnderlyingErrorKey, request}});
        EXPECT_EQ(PortalLayout::isAuthenticationError(*failure), ends);
        // A failure that ends the session has no retry screen to check, so its case stops at the
        // classification.
        if (ends)
            continue;
        layout->portalWebViewComponentDidFinishLoading(*layout->portalComponent(), failure);
        ASSERT_NE(layout->errorView(), nullptr);
        ASSERT_TRUE(layout->errorView()->action());
        EXPECT_EQ(layout->errorView()->action()->name(), "Try again");
    }
}

// The retry screen says what failed: a failed renewal of the sign-in in its own words (the
// provider's status) beside a warning, a server out of reach by its name beside the picture of
// no connection.
TEST_F(PortalLayoutTest, TheRetryScreenSaysWhatFailed) {
    // Reports a failed load around the given error and returns the text of the screen that
    // follows. No screen and a screen without a message both give empty text, which the checks
    // below would refuse.
    const auto shown = [&](const ErrorPtr& underlying) {
        const auto failure = std::make_shared<Error>("WebKitErrorDomain", 0,
                                                     UserInfo{{NSUnderlyingErrorKey, underlying}});
        layout->portalWebViewComponentDidFinishLoading(*layout->portalComponent(), failure);
        return layout->errorView() ? layout->errorView()->message().value_or("") : "";
    };
    // The page's request as the HTTP session fails it after a refresh the provider answered 502.
    const auto refresh = VKTAuthenticationError::converting(
        std::make_shared<VKTHTTPError>(VKTHTTPError::StatusCode{502}, "Bad Gateway"));
    // The status the page's own request carries is unknown, so the 502 in the text can only come
    // from the refresh's error beneath it.
    const auto words =
        shown(std::make_shared<VKTHTTPError>(VKTHTTPError::StatusCode::unknown, ErrorPtr(refresh)));
    // Only the start and the end are compared; what stands between them is left open.
    EXPECT_TRUE(words.starts_with("The sign-in server")) << words;
    EXPECT_TRUE(words.ends_with(" answered 502 (bad gateway): Bad Gateway")) << words;
    EXPECT_EQ(layout->errorView()->icon(), VKTErrorIcon::warning);
    const auto unreachable = std::make_shared<URLError>(
        URLError::cannotConnectToHost,
        UserInfo{{NSURLErrorFailingURLErrorKey, *URL::make("https://server.example:8443/portal")}});
    // The first screen is still up when this failure arrives, so text and picture must follow the
    // newer one. The host comes from the failing URL and keeps its port, 8443.
    EXPECT_EQ(shown(unreachable), "No available connection to server.example:8443.");
    EXPECT_EQ(layout->errorView()->icon(), VKTErrorIcon::connectionNotAvailable);
}

TEST_F(PortalLayoutTest, TheResourceAlertComparesServerVersionsAsVersions) {
    struct Case {
        std::optional<std::string> version;
        bool alert;
    };
    // The alert begins between 8.3.9 and 8.4.0. Compared as text, 10.0.0 and 8.10 would both sort
    // below 8.4.0, since 1 comes before 8 and before 4; as versions they lie above it. A server
    // without a version gets no alert.
    const Case cases[] = {{"8.4.0", true},       {"9.0", true},    {"8.3.9", false},
                          {std::nullopt, false}, {"10.0.0", true}, {"8.10", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.value_or("none"));
        configuration = PortalClientConfiguration{false, true, c.version, std::nullopt};
        EXPECT_EQ(layout->checkIfResourceAlertEnabled(), c.alert);
    }
    // The loop ended on 8.10, a version that does alert, so the flag alone turns the answer here.
    configuration->missingResourceAlert = false;
    EXPECT_EQ(layout->checkIfResourceAlertEnabled(), false);
    // With no configuration at all, both questions are answered with no instead of failing.
    configuration = std::nullopt;
    EXPECT_EQ(layout->checkIfResourceAlertEnabled(), false);
    EXPECT_EQ(layout->checkIfZUVIModeEnabled(), false);
}

TEST_F(PortalLayoutTest, TheStackSizeIsAnsweredByTheLayoutOrRejectedWithoutOne) {
    auto promises = std::make_shared<RecordingPromises>();
    auto plugin = layout->layoutPlugin();
    // The recorder is filled by the time the call returns, so the answer needs no pumping of the
    // queue.
    plugin->getCurrentNavigationItemStackSize(std::make_shared<VKTJSPromise>(1, promises));
    ASSERT_TRUE(promises->resolved);
    EXPECT_EQ(promises->resolved->numberValue(), VKTJSNumber(0));

    // Without a delegate nobody can tell the size. The page's promise is then rejected, so that
    // the page does not wait for an answer that never comes.
    plugin->setDelegate({});
    plugin->getCurrentNavigationItemStackSize(std::make_shared<VKTJSPromise>(2, promises));
    EXPECT_EQ(promises->rejected, "Error");
}

TEST_F(PortalLayoutTest, OfflineModeDropsTheQueryItems) {
    // The plain layout with one query item of its own, so that there is something for offline mode
    // to drop.
    class WithRule : public LegacyLayout {
      public:
        using LegacyLayout::LegacyLayout;
        std::vector<URLQueryItem> portalRequestQueryItems() override {
            return {{"mainNav", "abc"}};
        }
    };
    // Gets a web view of its own, since the fixture's already belongs to the fixture's layout.
    auto ruled =
        PortalLayout::make<WithRule>(PortalWebViewComponent::makeAs<PortalWebViewComponent>(
            "__portal", RecordingPortalWebView::make()));
    ruled->setPortalRequest(std::make_shared<VKTHTTPRequest>(
        VKTHTTPRequest::Method::get, *URL::make("https://server.example/portal"), 60));
    // No configuration is set yet, and that counts as online: the item is added to the address.
    EXPECT_EQ(ruled->portalURLRequest()->url()->absoluteString(),
              "https://server.example/portal?mainNav=abc");
    // The first field turns offline mode on. The next portalURLRequest call already follows it,
    // though the layout and its request are the same as before.
    configuration = PortalClientConfiguration{true, false, std::nullopt, std::nullopt};
    EXPECT_EQ(ruled->portalURLRequest()->url()->absoluteString(), "https://server.example/portal");
}

}  // namespace

// The web-view component without a browser: navigation decisions, window actions through the
// bridge's "window" handler, error views by failure, and the page's dialogs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/WKError.h"
#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"

namespace {

// Plays the application around the component: it records which windows it is asked to present or
// dismiss, and answers the component's questions with values that a test sets. An unset optional
// means that the owner gives no answer.
class RecordingOwner : public VKTWebViewComponentDelegate {
  public:
    bool webViewComponentPresent(VKTWebViewComponent&, const std::shared_ptr<VKTViewComponent>&,
                                 bool modally) override {
        presented.push_back(modally ? "modal" : "pushed");
        // With false the component goes on to push or present the window itself, which the window
        // test relies on.
        return presents;
    }
    void webViewComponentDismiss(VKTWebViewComponent&,
                                 const std::shared_ptr<VKTViewComponent>& dismissed) override {
        this->dismissed.push_back(dismissed->identifier());
    }
    std::optional<bool> checkIfZUVIModeEnabled() override { return offline; }
    std::optional<bool> checkIfResourceAlertEnabled() override { return resourceAlert; }
    // False keeps a URL inside the application, and no value leaves the decision to the component.
    // So a page at internal.example is allowed, while one at other.example is opened outside.
    std::optional<bool> webViewComponentIsExternal(VKTWebViewComponent&, const URL& url) override {
        if (url.host() == "internal.example")
            return false;
        return std::nullopt;
    }

    bool presents = false;
    // While this is unset or false, a resource missing offline brings up no error view. When it is
    // true, the error view's button reads "Log off" instead of "Try again".
    std::optional<bool> offline;
    std::optional<bool> resourceAlert;
    std::vector<std::string> presented;
    std::vector<std::string> dismissed;
};

// Stands in for the page's "__ui" plug-in: records what the component asks of it.
class RecordingUIPlugin : public VKTWebViewPlugin, public VKTWebViewComponentUIPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;
    void dispatchRefreshEvent(UIControl&) override { calls.push_back("refresh"); }
    void dispatchDidShow() override { calls.push_back("show"); }
    void dispatchHeightRequested() override { calls.push_back("onheightrequested"); }
    void dispatchDidSelectItemEvent(UIBarButtonItem&) override { calls.push_back("item"); }

    // Kept in call order, since the order itself is tested: the height request comes before
    // "show".
    std::vector<std::string> calls;
};

// Puts a component on a web view that only records, so loads and scripts can be compared as text
// without a browser. The web view and the owner come from member initialisers and are ready when
// the constructor body hands them to the component.
class WebViewComponentTest : public WebViewTest {
  protected:
    // First among the members, so the SDK's bundle outlasts the component and the error views it
    // makes.
    SDKResources sdkResources_;
    WebViewComponentTest() : WebViewTest(VKTDiagnosticLevel::debug) {
        VKTViewComponent::registerClass<VKTWebViewComponent>("webView");
        component = VKTWebViewComponent::make("main", webView);
        component->setDelegate(owner);
    }
    // The name registry outlives the fixture, so the entry must not stay for the next test.
    ~WebViewComponentTest() override { VKTViewComponent::registerClass(std::nullopt, "webView"); }

    // Shows the component as the root of a navigation stack in a key window.
    std::shared_ptr<UINavigationController> show() {
        auto navigation = UINavigationController::make(component);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        return navigation;
    }

    // Builds a link activation and returns the component's policy for it. For mainFrame, true
    // targets the page, false a frame inside it, and no value leaves the action without a target
    // frame, as for a new window. The save flag marks a link the page wants downloaded.
    WKNavigationActionPolicy decide(const std::string& url, std::optional<bool> mainFrame,
                                    bool save = false) {
        std::optional<WKFrameInfo> target;
        if (mainFrame)
            target = frameOf(trustedServer, *mainFrame);
        WKNavigationAction action(URLRequest(URL::make(url)), WKNavigationType::linkActivated,
                                  frameOf(), target, save);
        std::optional<WKNavigationActionPolicy> policy;
        // The answer is read straight after the call, so the component must decide before it
        // returns.
        component->decidePolicyForNavigationAction(
            webView, action, [&](WKNavigationActionPolicy decided) { policy = decided; });
        EXPECT_TRUE(policy);
        // Without an answer the expectation above has already failed; the value here only lets the
        // caller go on.
        return policy.value_or(WKNavigationActionPolicy::download);
    }

    std::shared_ptr<RecordingPageWebView> webView = RecordingPageWebView::make();
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
    std::shared_ptr<VKTWebViewComponent> component;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
};

TEST_F(WebViewComponentTest, NavigationDecisionsFollowTheTable) {
    using Policy = WKNavigationActionPolicy;
    const std::string server = trustedServer;
    struct Case {
        std::string url;
        std::optional<bool> mainFrame;  // nothing: a new window
        Policy policy;
        // The address the web view must be told to load in place of the cancelled one, or nothing
        // when no load may start.
        std::optional<std::string> reload;
        // Whether the URL must be handed to the application to be opened outside.
        bool external;
        bool save = false;  // a link the page asks to save
    };
    // In the first case the query item that begins with the marker is cut out and the rest is
    // loaded: "/p?a=1&__vlxa-action__open=x" is cancelled and "/p?a=1" is requested. The marker
    // inside a value or in the path changes nothing.
    const Case cases[] = {
        {server + "/p?a=1&__vlxa-action__open=x", true, Policy::cancel, server + "/p?a=1", false},
        // Only a query item that begins with the marker counts: this one would reload forever.
        {server + "/p?q=has__vlxa-action__inside", true, Policy::allow, std::nullopt, false},
        {server + "/__vlxa-action__/p", true, Policy::allow, std::nullopt, false},
        {"https://other.example/doc", true, Policy::cancel, std::nullopt, true},
        {"https://internal.example/doc", true, Policy::allow, std::nullopt, false},
        {"https://other.example/frame", false, Policy::allow, std::nullopt, false},
        {"https://other.example/window", std::nullopt, Policy::allow, std::nullopt, false},
        {server + "/page", true, Policy::allow, std::nullopt, false},
        // Saved where it is, never opened outside nor reloaded.
        {"blob:" + server + "/0d8e", true, Policy::download, std::nullopt, false, true},
        {"data:text/csv,qx", true, Policy::download, std::nullopt, false, true},
        {server + "/p?__vlxa-action__open=x", true, Policy::download, std::nullopt, false, true},
    };
    bool first = true;
    for (const auto& c : cases) {
        webView->loads.clear();
        // The list of opened URLs keeps growing, so each case compares with its length beforehand.
        const auto opened = UIApplication::shared()->openedURLs().size();
        EXPECT_EQ(decide(c.url, c.mainFrame, c.save), c.policy) << c.url;
        ASSERT_EQ(webView->loads.size(), c.reload ? 1u : 0u) << c.url;
        if (c.reload) {
            EXPECT_EQ(webView->loads[0].url()->absoluteString(), *c.reload);
        }
        if (c.external) {
            // The URL is opened by way of the main queue, not within the decision, so the test has
            // to wait for it.
            EXPECT_TRUE(pumpMainQueueUntil([&] {
                return UIApplication::shared()->openedURLs().size() == opened + 1;
            })) << c.url;
        }
        // The spinner turns on with the first decision only.
        EXPECT_EQ(component->activityIndicator()->isAnimating(), first) << c.url;
        // The first decision uses this flag up. After the commit the later cases must find the
        // spinner still.
        EXPECT_FALSE(component->shouldShowActivityIndicator());
        component->didCommitNavigation(webView, nullptr);
        first = false;
    }
    // Lets late work run before the last checks. The newest opened URL must still be the one
    // external case, so none of the cases after it opened anything.
    drainMainQueue();
    EXPECT_FALSE(component->activityIndicator()->isAnimating());
    ASSERT_FALSE(UIApplication::shared()->openedURLs().empty());
    EXPECT_EQ(UIApplication::shared()->openedURLs().back().absoluteString(),
              "https://other.example/doc");
}

// Whatever the component's page downloads (a saved link, an answer to be saved) goes to the
// taker the application set, the tab's page as the portal's; without one nothing takes it.
TEST_F(WebViewComponentTest, ThePagesDownloadsGoToTheApplicationsTaker) {
    std::vector<std::shared_ptr<WKDownload>> taken;
    // The taker is set for the class, not for one component, and this one refers to a local
    // vector. It has to be taken away before the test ends.
    VKTWebViewComponent::setDownloadTaker(
        [&](const std::shared_ptr<WKDownload>& download) { taken.push_back(download); });
    const auto saved = WKDownload::make(std::nullopt, {}, nullptr, {});
    const auto answered = WKDownload::make(std::nullopt, {}, nullptr, {});
    WKNavigationAction action(URLRequest(URL::make(std::string(trustedServer) + "/qx.csv")),
                              WKNavigationType::linkActivated, frameOf(),
                              frameOf(trustedServer, true), true);
    // A download can begin from a link or from a server's answer, and the component hears of them
    // through two different calls. Both must reach the taker, in this order.
    component->navigationActionDidBecomeDownload(webView, action, saved);
    component->navigationResponseDidBecomeDownload(webView, WKNavigationResponse(nullptr, true),
                                                   answered);
    EXPECT_EQ(taken, (std::vector<std::shared_ptr<WKDownload>>{saved, answered}));

    VKTWebViewComponent::setDownloadTaker(nullptr);
    component->navigationActionDidBecomeDownload(webView, action, saved);
    // The download that came after the taker was removed is not recorded, so the count stays 2.
    EXPECT_EQ(taken.size(), 2u);
}

TEST_F(WebViewComponentTest, APageOpensWindowsAndHearsTheirEventsAsJSON) {
    auto navigation = show();
    // Sends what the page's script would: an array with the action's name and one object of
    // arguments. The modal flag inside the metadata decides between pushing and presenting.
    auto open = [&](const std::string& window, bool modal) {
        post(*webView, "window",
             PropertyList(PropertyList::Array{
                 "window-open",
                 PropertyList(PropertyList::Dictionary{
                     {"windowName", window},
                     {"component", "webView"},
                     {"metadata", PropertyList(PropertyList::Dictionary{{"modal", modal}})}})}));
    };
    // A quote and a newline in the name put the escaping to the test when the name is later
    // written into a script.
    open("qx\"child\n", false);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto child = std::dynamic_pointer_cast<VKTWebViewComponent>(navigation->topViewController());
    ASSERT_TRUE(child);
    EXPECT_EQ(child->identifier(), "qx\"child\n");
    // The child takes over its opener's owner, so windows it opens in turn are reported to the
    // same place.
    EXPECT_EQ(child->delegate(), owner);
    // The owner was asked first and answered false, and only then did the component push the child
    // itself.
    EXPECT_EQ(owner->presented, std::vector<std::string>{"pushed"});

    open("qxModal", true);
    // A modal window comes inside a navigation controller of its own, so the presented controller
    // is that one and not the component.
    auto modal =
        std::dynamic_pointer_cast<UINavigationController>(component->presentedViewController());
    ASSERT_TRUE(modal);
    EXPECT_TRUE(modal->isNavigationBarHidden());
    EXPECT_EQ(modal->modalPresentationStyle(), UIModalPresentationStyle::fullScreen);
    // The pushed and the modal window both count as children.
    EXPECT_EQ(component->childComponents().size(), 2u);

    // Sends the action that adds or removes the page's listener for one event of the child. The id
    // is what a later removal goes by.
    auto listen = [&](const char* action, const std::string& id) {
        post(*webView, "window",
             PropertyList(PropertyList::Array{
                 action, PropertyList(PropertyList::Dictionary{{"windowName", "qx\"child\n"},
                                                               {"eventName", "qx'saved\""},
                                                               {"listener", id}})}));
    };
    listen("add-event-listener", "l1");
    // Three kinds of data are sent: a text, none at all and a dictionary. In the scripts they must
    // appear as an escaped JSON string, as undefined and as the object {"qxId":4}.
    child->dispatch(VKTViewComponentEvent("qx'saved\"", VKTJSValue(std::string("a\"b\nc"))));
    child->dispatch(VKTViewComponentEvent("qx'saved\"", std::nullopt));
    child->dispatch(VKTViewComponentEvent(
        "qx'saved\"", VKTJSValue(VKTJSValue::Dictionary{{"qxId", VKTJSValue(4)}})));
    ASSERT_EQ(webView->scripts.size(), 3u);
    EXPECT_EQ(webView->scripts[0],
              R"(window.vkt.__dispatchComponentEvent("qx\"child\n", "qx'saved\"", "a\"b\nc");)");
    EXPECT_EQ(webView->scripts[1],
              R"(window.vkt.__dispatchComponentEvent("qx\"child\n", "qx'saved\"", undefined);)");
    EXPECT_EQ(webView->scripts[2],
              R"(window.vkt.__dispatchComponentEvent("qx\"child\n", "qx'saved\"", {"qxId":4});)");

    // With the listener gone, the next event must add no fourth script.
    listen("remove-event-listener", "l1");
    child->dispatch(VKTViewComponentEvent("qx'saved\"", std::nullopt));
    EXPECT_EQ(webView->scripts.size(), 3u);

    // Focusing a window that is already in the stack pushes nothing.
    component->handleFocusAction(webView, VKTWebViewFocusAction{"qx\"child\n"});
    // The child is already on top of the stack of two, so the count stays 2. An unknown name
    // changes nothing and leaves a log line.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    component->handleFocusAction(webView, VKTWebViewFocusAction{"qxNobody"});
    EXPECT_TRUE(logged("Could not find component to focus for identifier: qxNobody."));

    // Closing the child asks the owner only while the child is the top of its stack.
    component->handleCloseChildAction(webView, VKTWebViewCloseChildAction{"qx\"child\n"});
    EXPECT_EQ(owner->dismissed, std::vector<std::string>{"qx\"child\n"});

    // Children are kept weakly.
    navigation->popViewController(false);
    // The pop drops the stack's reference and the reset drops the local one. The weak pointer can
    // expire only if the component holds no strong reference to its child.
    std::weak_ptr<VKTWebViewComponent> weakChild = child;
    child.reset();
    EXPECT_TRUE(weakChild.expired());
    // The modal window is still presented and therefore alive: of two children one is left.
    EXPECT_EQ(component->childComponents().size(), 1u);
}

TEST_F(WebViewComponentTest, AnActionURLOpensTheWindowItsLastArgumentDescribes) {
    show();
    // Base64 of [{"windowName":"qxA"},{"windowName":"qxB","component":"webView","metadata":{}}].
    const std::string url =
        std::string(trustedServer) +
        "/p?__vlxa-action__=W3sid2luZG93TmFtZSI6InF4QSJ9LHsid2luZG93TmFtZSI6InF4QiIsImNvbXBvbmVud"
        "CI6IndlYlZpZXciLCJtZXRhZGF0YSI6e319XQ%3D%3D";
    // The two equals signs that pad the Base64 text stand in the address as %3D%3D, so the query
    // value has to be percent-decoded before the Base64 is.
    auto action = VKTWebViewOpenAction::from(*URL::make(url));
    ASSERT_TRUE(action);
    // Of the two objects in the list the last one counts, so the name is "qxB" and not "qxA".
    EXPECT_EQ(action.value().windowName, "qxB");
    auto opened = component->handleOpenAction(webView, action.value());
    // The result must carry the web view beside the component, for a caller that needs the page
    // itself.
    ASSERT_TRUE(opened && opened->component && opened->webView);
    EXPECT_EQ(opened->component->identifier(), "qxB");

    // A single object is no argument list; text that is no Base64 is no JSON.
    EXPECT_FALSE(VKTWebViewOpenAction::from(
        *URL::make(std::string(trustedServer) + "/p?__vlxa-action__=eyJ3aW5kb3dOYW1lIjoieCJ9")));
    // The value decodes to two percent signs, which lie outside the Base64 alphabet.
    EXPECT_FALSE(VKTWebViewOpenAction::from(
        *URL::make(std::string(trustedServer) + "/p?__vlxa-action__=%25%25")));

    // The name is registered nowhere, so no window is made and the log line names both the wanted
    // component and the identifier.
    VKTWebViewOpenAction unknown{"qxC", "qxNoSuchComponent", {}, nullptr};
    EXPECT_FALSE(component->handleOpenAction(webView, unknown));
    EXPECT_TRUE(
        logged("Could not find component to create with name: qxNoSuchComponent, for "
               "identifier: qxC."));
}

TEST_F(WebViewComponentTest, ErrorViewsShowTheSpecifiedIconMessageAndButton) {
    show();
    struct Case {
        // HTTP statuses and URL loading errors arrive in the same error domain here and are told
        // apart by the number alone.
        std::int64_t code;
        // The two 404 cases differ in this flag only: icon and message stay the same, and the
        // button changes from "Try again" to "Log off".
        bool offline;
        VKTErrorIcon icon;
        const char* message;
        const char* button;
    };
    const Case cases[] = {
        {503, false, VKTErrorIcon::connectionNotAvailable, "Network error", "Try again"},
        {404, false, VKTErrorIcon::missingResource, "Resource missing. See client logs.",
         "Try again"},
        {404, true, VKTErrorIcon::missingResource, "Resource missing. See client logs.", "Log off"},
        {401, false, VKTErrorIcon::accessDisabled, "Unexpected server response (error code: 401)",
         "Try again"},
        {500, false, VKTErrorIcon::connectionNotAvailable, "No available connection", "Try again"},
        {URLError::notConnectedToInternet, false, VKTErrorIcon::connectionNotAvailable,
         "No available connection", "Try again"},
    };
    for (const auto& c : cases) {
        // Set before the failure is reported, because the button's title depends on what the owner
        // answers then.
        owner->offline = c.offline;
        component->didFailNavigation(webView, nullptr,
                                     std::make_shared<Error>(NSURLErrorDomain, c.code));
        const auto& errorView = component->errorView();
        ASSERT_TRUE(errorView) << c.code;
        EXPECT_EQ(errorView->icon(), c.icon) << c.code;
        EXPECT_EQ(errorView->message(), c.message) << c.code;
        EXPECT_EQ(errorView->actionButton()->title(), c.button) << c.code;
    }
    // One view, pinned again at each presentation, and no top constraint of it after dismissal.
    EXPECT_EQ(component->navigationBarVisibleConstraints().size(), 1u + std::size(cases));
    // The six cases have brought the list to 7 constraints, one of the page and six of the error
    // view. Copying the pointer keeps the view alive past its dismissal, so its address can be
    // compared below.
    auto errorView = component->errorView();
    component->scheduleErrorViewDismiss();
    clock().advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !component->errorView(); }));
    // Only the page's own constraint remains in each list once the view is gone.
    EXPECT_EQ(component->navigationBarVisibleConstraints().size(), 1u);
    EXPECT_EQ(component->navigationBarHiddenConstraints().size(), 1u);
    // Leaving the lists is not enough: a constraint that stayed active would still tie the layout
    // to the removed view.
    for (const auto& constraint : NSLayoutConstraint::activeConstraints())
        EXPECT_NE(constraint->firstItem(), errorView.get());

    // A cancellation shows nothing, nor does a session the server says has expired: the
    // session's end takes the screen, not a retry that meets the same refusal.
    component->didFailProvisionalNavigation(
        webView, nullptr, std::make_shared<Error>(NSURLErrorDomain, URLError::cancelled));
    EXPECT_FALSE(component->errorView());
    // Status 403 together with the reason "invalid_request" is what marks the expired session
    // here.
    const auto expired = std::make_shared<Error>(
        NSURLErrorDomain, 403,
        UserInfo{{NSLocalizedFailureReasonErrorKey, std::string("invalid_request")}});
    // The same failure can arrive before or after the page has committed, through two different
    // calls, and neither may show the error view.
    component->didFailProvisionalNavigation(webView, nullptr, expired);
    component->didFailNavigation(webView, nullptr, expired);
    EXPECT_FALSE(component->errorView());
}

// A load that failed because the page's browser ended is tried again a second later, a few times
// between two documents; then the error view says the browser stopped, not that the server could
// not be reached.
TEST_F(WebViewComponentTest, ALoadThatFailedWithItsBrowserIsTriedAgainThenSaysSo) {
    show();
    // Carries the failing address and the WebKit code for an ended page process, which sets this
    // failure apart from a server that cannot be reached.
    const auto ended = makeWKError(WKErrorCode::webContentProcessTerminated,
                                   {{NSURLErrorFailingURLErrorKey, *URL::make(trustedServer)}});
    for (int failure = 1; failure <= VKTWebViewComponent::recoveriesBetweenDocuments; ++failure) {
        SCOPED_TRACE(failure);
        // Odd failures arrive before the commit and even ones after it. Both kinds must draw on
        // the same number of attempts.
        if (failure % 2)
            component->didFailProvisionalNavigation(webView, nullptr, ended);
        else
            component->didFailNavigation(webView, nullptr, ended);
        drainMainQueue();
        // While an attempt is still waiting for its second, the screen must not show an error.
        EXPECT_FALSE(component->errorView());
        clock().advance(std::chrono::seconds(1));
        // The log gains one line for each reload, so after failure number 2 there must be exactly
        // two.
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            return std::ranges::count_if(messages(), [](const std::string& message) {
                       return message.ends_with(
                           ") Reloading webview after Web content process termination.");
                   }) == failure;
        }));
    }
    // One failure more than the attempts allowed, with no new document in between to start the
    // count again. This time the view appears at once, without the clock moving.
    component->didFailProvisionalNavigation(webView, nullptr, ended);
    const auto& errorView = component->errorView();
    ASSERT_TRUE(errorView);
    EXPECT_EQ(errorView->icon(), VKTErrorIcon::warning);
    EXPECT_EQ(errorView->message(), "The browser that showed this page stopped.");
    EXPECT_EQ(errorView->actionButton()->title(), "Try again");
}

TEST_F(WebViewComponentTest, AJAXFailuresAreFilteredAsSpecified) {
    // Builds an error whose domain says nothing, so the filter can go only by the code, the
    // failing URL and the underlying error. The last two are added only when given.
    auto failure = [](std::int64_t code, std::optional<std::string> url,
                      std::optional<std::int64_t> underlying = std::nullopt) {
        UserInfo info;
        if (url)
            info[NSURLErrorFailingURLErrorKey] = *URL::make(*url);
        if (underlying)
            info[NSUnderlyingErrorKey] =
                ErrorPtr(std::make_shared<Error>(NSURLErrorDomain, *underlying));
        return Error("qx", code, info);
    };
    // Without a URL a 404 is still shown, while a 500 is dropped.
    EXPECT_TRUE(VKTWebViewComponent::shouldPresentAJAXError(failure(404, std::nullopt)));
    EXPECT_FALSE(VKTWebViewComponent::shouldPresentAJAXError(failure(500, std::nullopt)));
    // The same 500 is shown for a plain address further down, so it is the query item in this one
    // that silences it.
    EXPECT_FALSE(VKTWebViewComponent::shouldPresentAJAXError(
        failure(500, "https://s.example/x?RADOVEROdozid=1")));
    EXPECT_TRUE(VKTWebViewComponent::shouldPresentAJAXError(failure(500, "https://s.example/x")));
    EXPECT_TRUE(VKTWebViewComponent::shouldPresentAJAXError(
        failure(500, "https://s.example/x", URLError::networkConnectionLost)));
    // A lost connection is ignored only for this path. The line before shows it for another
    // address, and the next one shows a timeout for this same path, so both conditions have to
    // hold.
    EXPECT_FALSE(VKTWebViewComponent::shouldPresentAJAXError(
        failure(500, "https://s.example/KXPushServlet", URLError::networkConnectionLost)));
    EXPECT_TRUE(VKTWebViewComponent::shouldPresentAJAXError(
        failure(500, "https://s.example/KXPushServlet", URLError::timedOut)));

    // Only the component whose web view failed shows it.
    auto other = VKTWebViewComponent::make("other", RecordingPageWebView::make());
    // The notification goes out with no sender, and both components are there to hear it. The web
    // view in its user info is what each has to compare with its own.
    NotificationCenter::defaultCenter()->post(
        VKTWebViewProxy::unableToLoadAJAXRequestNotification, nullptr,
        UserInfo{{"webView", std::shared_ptr<VKTWebView>(webView)},
                 {"error", ErrorPtr(std::make_shared<Error>(failure(404, std::nullopt)))}});
    EXPECT_TRUE(component->errorView());
    EXPECT_FALSE(other->errorView());
}

TEST_F(WebViewComponentTest, MissingOfflineResourcesShowTheViewOnlyWhenAskedTo) {
    // Announces a 404 for one script that was missing offline. The flag says whether the call was
    // one that can be asked of the server instead.
    auto post = [](bool nonZuvi) {
        NotificationCenter::defaultCenter()->post(
            VKTWebViewProxy::unableToFetchResourceOfflineNotification, nullptr,
            UserInfo{{NSUnderlyingErrorKey, ErrorPtr(std::make_shared<VKTHTTPError>(
                                                VKTHTTPError::StatusCode::notFound, UserInfo{}))},
                     {VKTWebViewProxy::NSURLErrorKey, *URL::make("https://s.example/r.js")},
                     {VKTWebViewProxy::nonZuviThreadLinkCalledKey, nonZuvi}});
    };
    post(false);
    EXPECT_FALSE(component->errorView());  // the owner does not say it is offline
    // Both answers are set now. The next post still shows no view, because its flag is true.
    owner->offline = true;
    owner->resourceAlert = true;
    post(true);
    EXPECT_TRUE(logged("Unable to fetch resource from offline storage: https://s.example/r.js"));
    EXPECT_FALSE(component->errorView());
    // Asked of the server instead, as designed: information; an error only with the error view.
    const auto levels = [&] {
        std::string found;
        for (const auto& message : messages())
            if (message.find("Unable to fetch resource from offline storage") != std::string::npos)
                found += message.substr(0, 1);
        return found;
    };
    // A single letter after two posts: the first one, made before the owner said it was offline,
    // logged nothing of this kind.
    EXPECT_EQ(levels(), "I");
    post(false);
    // The post with the flag false adds an error to the earlier information, and this is the one
    // that brings up the view.
    EXPECT_EQ(levels(), "IE");
    ASSERT_TRUE(component->errorView());
    EXPECT_EQ(component->errorView()->actionButton()->title(), "Log off");
}

TEST_F(WebViewComponentTest, DialogsOfThePageBecomeNativeAlerts) {
    show();
    std::optional<bool> confirmed;
    component->runJavaScriptConfirmPanel(webView, "Sure?", frameOf(),
                                         [&](bool answer) { confirmed = answer; });
    // Looks for the alert on the component first and then on its navigation controller, as either
    // may be the one presenting. The result is null while nothing is shown or when it is no alert.
    auto alert = [&] {
        auto shown = component->presentedViewController();
        if (!shown)
            shown = component->navigationController()->presentedViewController();
        return std::dynamic_pointer_cast<UIAlertController>(shown);
    };
    ASSERT_TRUE(pumpMainQueueUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->message(), "Sure?");
    ASSERT_TRUE(alert()->tapAction("Cancel"));
    // The page's answer may come after the tap has returned, so the test waits until the handler
    // has set a value. The optional keeps "not called yet" apart from the answer false.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return confirmed.has_value(); }));
    EXPECT_FALSE(*confirmed);

    // The outer optional tells whether the handler was called, the inner one is the answer, which
    // may itself be absent.
    std::optional<std::optional<std::string>> answer;
    component->runJavaScriptTextInputPanel(webView, "Name?", "qxDefault", frameOf(),
                                           [&](std::optional<std::string> text) { answer = text; });
    // The first alert may still be on its way out, so a pointer that is not null is not enough.
    // The wait ends with an alert that is not being dismissed.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return alert() != nullptr && !alert()->isBeingDismissed(); }));
    ASSERT_EQ(alert()->textFields().size(), 1u);
    // The page's default is shown as a placeholder and not as text. Accepting without typing
    // therefore answers an empty string, not "qxDefault".
    EXPECT_EQ(alert()->textFields()[0]->placeholder(), "qxDefault");
    EXPECT_EQ(alert()->textFields()[0]->text(), "");
    ASSERT_TRUE(alert()->tapAction("OK"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<std::string>(""));
}

TEST_F(WebViewComponentTest, TheHeaderFollowsThePageWhileOnScreen) {
    auto navigation = show();
    // Three left items are given but two buttons come out: {"icon": 7} has no title and no usable
    // icon, and it is skipped without stopping the item after it.
    component->configure(pageObject(R"({"header": {"hidden": true,
        "title": {"type": "text", "value": "qxTitle"},
        "leftItems": [{"title": "A", "userInfo": {"qxId": 1}}, {"icon": 7}, {"title": "B"}],
        "rightItems": [{"title": "C"}]}})"));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(component->isHeaderHidden());
    EXPECT_EQ(component->navigationItem()->title(), "qxTitle");
    ASSERT_EQ(component->navigationItem()->leftBarButtonItems().size(), 2u);
    // The action is kept as a selector's name, to be sent to the page's plug-in once an item is
    // tapped.
    EXPECT_EQ(component->navigationItem()->leftBarButtonItems()[0]->action(),
              "dispatchDidSelectItemEvent:");
    EXPECT_TRUE(component->navigationItem()->leftItemsSupplementBackButton());
    // The item's data stays with its button, so a tap can be told apart by more than the title.
    const auto userInfo =
        barButtonItemUserInfo(*component->navigationItem()->leftBarButtonItems()[0]);
    EXPECT_EQ(std::any_cast<VKTJSValue>(userInfo.at("qxId")), VKTJSValue(1));
    // The page's top has two sets of constraints, and exactly one may be active. With the bar
    // hidden it is this set, and the visible one must be off.
    for (const auto& constraint : component->navigationBarHiddenConstraints())
        EXPECT_TRUE(constraint->isActive());
    for (const auto& constraint : component->navigationBarVisibleConstraints())
        EXPECT_FALSE(constraint->isActive());

    // Each configuration counts as a whole: without "hidden" the bar comes back, and a title of a
    // type other than "text" clears the one set before.
    component->configure(pageObject(R"({"header": {"title": {"type": "html", "value": "x"}}})"));
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(component->navigationItem()->title());
    EXPECT_EQ(component->view()->backgroundColor(), UIColor::blackColor());
    component->configure(pageObject(R"({"header": {}})"));
    EXPECT_FALSE(component->navigationItem()->title());
}

// A stack filled while its container never told it that it appears (a tab's page before the tab
// shows) still places the page's top: below the status bar under a hidden bar, at the view's top
// under a shown one.
TEST_F(WebViewComponentTest, APageInAStackThatNeverAppearedHasItsTopPlaced) {
    // The root is an unrelated controller, so nothing tells the stacks built below that they
    // appear.
    window->setRootViewController(UIViewController::make());
    window->makeKeyAndVisible();
    const CGFloat statusBar = window->safeAreaInsets().top;
    // With a status bar of height 0 both cases would place the page at the same point and the test
    // would prove nothing.
    ASSERT_GT(statusBar, 0);
    for (const bool barHidden : {true, false}) {
        auto navigation = UINavigationController::make(UIViewController::make());
        navigation->setNavigationBarHidden(barHidden, false);
        navigation->view()->setFrame(window->bounds());
        // Only the view goes into the window. The controller is not presented or made a child, so
        // it gets no appearance calls, as the check below confirms.
        window->addSubview(navigation->view());
        navigation->setViewControllers({component}, false);
        ASSERT_FALSE(navigation->isAppeared());
        for (const auto& constraint : component->navigationBarHiddenConstraints())
            EXPECT_EQ(constraint->isActive(), barHidden) << barHidden;
        for (const auto& constraint : component->navigationBarVisibleConstraints())
            EXPECT_EQ(constraint->isActive(), !barHidden) << barHidden;
        window->layoutIfNeeded();
        // Under a hidden bar the page starts at the status bar's height; under a shown one it
        // starts at 0 of its own view.
        EXPECT_EQ(webView->frame().origin.y, barHidden ? statusBar : 0) << barHidden;
        // Takes the component out again, so the next round can place the same one in a new stack.
        navigation->setViewControllers({UIViewController::make()}, false);
        navigation->view()->removeFromSuperview();
    }
}

TEST_F(WebViewComponentTest, ThePageDimsAndHidesTheBarsAroundIt) {
    using Component = ComponentsAppearance::Component;
    using Appearance = ComponentsAppearance::Appearance;
    // One reference serves the whole test, since the state must live on while the component enters
    // and leaves the screen.
    auto& appearance = *component->componentsAppearance();
    component->configure(pageObject(R"({"appearance": {"portalNavigation": "dimmed"}})"));
    // Off screen the wish is only recorded. The overlay needs a bar to cover, and there is none
    // before the component sits in a tab bar controller.
    EXPECT_EQ(appearance.currentState().at(Component::portalNavigation), Appearance::dimmed);
    EXPECT_TRUE(appearance.dimView().empty());  // not on screen yet

    auto navigation = UINavigationController::make(component);
    auto tabs = UITabBarController::make();
    tabs->setViewControllers({navigation});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // Coming on screen applies the recorded state: one overlay, half transparent, on the tab bar.
    ASSERT_EQ(appearance.dimView().size(), 1u);
    // Held on its own, to show first that the same overlay is used again and later that it has
    // left the bar.
    auto overlay = appearance.dimView().at(Component::portalNavigation);
    EXPECT_EQ(overlay->superview(), tabs->tabBar());
    EXPECT_EQ(overlay->alpha(), 0.5);

    // Asking for "dimmed" again must not stack a second overlay. The unknown appearance and the
    // unknown component are logged, and neither stops the entry that is valid.
    component->configure(pageObject(R"({"appearance": {"portalNavigation": "dimmed",
        "header": "sideways", "qxBar": "hidden"}})"));
    EXPECT_EQ(appearance.dimView().at(Component::portalNavigation), overlay);
    EXPECT_TRUE(logged("Configure appearance: unsupported sideways appearance"));
    EXPECT_TRUE(logged("Configure appearance: unsupported qxBar component"));
    // "hidden" is a known appearance, but not one for the portal's navigation, so it gets a
    // message of its own.
    component->configure(pageObject(R"({"appearance": {"portalNavigation": "hidden"}})"));
    EXPECT_TRUE(logged("Configure appearance: hidden for portalNavigation is unsupported"));
    component->configure(pageObject(R"({"appearance": {"portalNavigation": "visible"}})"));
    EXPECT_TRUE(appearance.dimView().empty());
    EXPECT_FALSE(overlay->superview());

    // Hiding the header slides the bar out over 0.3 seconds, then hides it.
    UIView::setDefersAnimationCompletions(true);
    component->configure(pageObject(R"({"appearance": {"header": "hidden"}})"));
    // The completion is held back, so the test can look at the moment between: the slide has begun
    // and the bar does not count as hidden yet.
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    UIView::completePendingAnimations();
    // The setting belongs to the view class as a whole, so it is put back at once; later
    // animations would otherwise wait for someone to complete them.
    UIView::setDefersAnimationCompletions(false);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_EQ(UIView::recordedAnimations().back().duration, 0.3);

    // A header the appearance hid stays hidden whatever the header object says.
    component->configure(pageObject(R"({"header": {"hidden": false}})"));
    EXPECT_TRUE(navigation->isNavigationBarHidden());

    // Leaving the screen shows the bar and keeps the state; a new page resets it.
    navigation->pushViewController(UIViewController::make(), false);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    // Only the bar's display was undone for the screen that follows. The page's wish is still on
    // record for its return.
    EXPECT_EQ(appearance.currentState().at(Component::header), Appearance::hidden);
    // The start of a navigation stands for a new page, which must not inherit what the old one
    // asked for.
    component->didStartProvisionalNavigation(webView, nullptr);
    EXPECT_EQ(appearance.currentState().at(Component::header), Appearance::visible);
}

TEST_F(WebViewComponentTest, ThePagesUIPluginHearsRefreshesAppearancesAndHeaderItems) {
    // The fixture's web view was made with an empty list of plug-in classes, so there is nothing
    // to find.
    EXPECT_FALSE(component->uiPlugin());
    // Plug-ins belong to the web view and are handed over when it is made, which is why this test
    // needs a second one.
    auto pluginWebView = RecordingPageWebView::makeAs<RecordingPageWebView>(
        CGRectZero, WKWebViewConfiguration::make(),
        VKTWebView::PluginClasses{VKTWebViewPluginClass::of<RecordingUIPlugin>()});
    auto withPlugin = VKTWebViewComponent::make("qxUI", pluginWebView);
    auto ui = withPlugin->uiPlugin();
    // The component knows the plug-in through an interface. The cast back to the recording class
    // gives access to its list of calls.
    auto plugin = std::dynamic_pointer_cast<RecordingUIPlugin>(ui);
    ASSERT_TRUE(plugin);

    // Pulled before the component is on screen, so "refresh" must come first in the list, ahead of
    // what the appearance causes.
    withPlugin->refreshControl()->pullToRefresh();
    window->setRootViewController(UINavigationController::make(withPlugin));
    window->makeKeyAndVisible();
    EXPECT_EQ(withPlugin->webView()->scrollView()->refreshControl(), withPlugin->refreshControl());
    EXPECT_EQ(plugin->calls, (std::vector<std::string>{"refresh", "onheightrequested", "show"}));

    withPlugin->configure(pageObject(R"({"header": {"rightItems": [{"title": "A"}]}})"));
    ASSERT_EQ(withPlugin->navigationItem()->rightBarButtonItems().size(), 1u);
    // The button must point at the plug-in itself and not at the component. Both sides are
    // compared as untyped pointers because the target has no type of its own.
    EXPECT_EQ(withPlugin->navigationItem()->rightBarButtonItems()[0]->target(),
              std::shared_ptr<void>(ui));
    // A tap on the button, as the navigation bar sends it, reaches the plug-in.
    EXPECT_TRUE(withPlugin->navigationItem()->rightBarButtonItems()[0]->sendAction());
    EXPECT_EQ(plugin->calls.back(), "item");
}

TEST_F(WebViewComponentTest, ComponentsRoundTripThroughAKeyedArchive) {
    PropertyList::Dictionary plain;
    // The plain component stores its identifier. An archive without one, or with a number in its
    // place, must still decode, with an empty identifier.
    VKTViewComponent::make("qxPanel")->encode(plain);
    EXPECT_EQ(VKTViewComponent::decode(plain)->identifier(), "qxPanel");
    EXPECT_EQ(VKTViewComponent::decode({})->identifier(), "");
    PropertyList::Dictionary numbered;
    numbered.set("identifier", 7);
    EXPECT_EQ(VKTViewComponent::decode(numbered)->identifier(), "");

    // Switched away from the default, which is on. If the archive lost the flag, the restored
    // component would show it.
    component->setRefreshControlEnabled(false);
    PropertyList::Dictionary archive;
    component->encode(archive);
    EXPECT_EQ(*archive.find("identifier")->stringValue(), "main");
    EXPECT_EQ(*archive.find("isRefreshControlEnabled")->boolValue(), false);
    ASSERT_TRUE(archive.find("webView") && archive.find("webView")->dictionaryValue());
    // A web view that never loaded a page archives no URL, and the restored one loads nothing.
    EXPECT_TRUE(archive.find("webView")->dictionaryValue()->empty());

    auto restored = VKTWebViewComponent::decode(archive);
    EXPECT_EQ(restored->identifier(), "main");
    // The flag is read from the archive here; the check at the end removes it and gets the
    // default.
    EXPECT_FALSE(restored->isRefreshControlEnabled());
    EXPECT_FALSE(restored->webView()->url());
    // The restored component must make itself the delegate of the web view it decoded, or it would
    // hear nothing of that view's navigations.
    EXPECT_EQ(restored->webView()->delegate(), restored);
    EXPECT_TRUE(restored->componentsAppearance());
    // Asking for the view loads it. The check that follows means something only then, because an
    // unloaded view would have no refresh control in either case.
    restored->view();
    EXPECT_FALSE(restored->webView()->scrollView()->refreshControl());
    // Without the flag the control is on, as for a new component.
    archive.erase("isRefreshControlEnabled");
    EXPECT_TRUE(VKTWebViewComponent::decode(archive)->isRefreshControlEnabled());
}

}  // namespace

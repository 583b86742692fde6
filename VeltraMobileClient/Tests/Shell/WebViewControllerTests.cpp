/*
 * Drives the web screen's controller through its public calls and delegate callbacks, with a web
 * view that records requests, an owner that records reports and routers with fixed answers. Tests
 * raise navigation decisions, failures and script panels directly, then compare what was recorded.
 * Answers that arrive later are awaited by pumping the main queue. The fixture sets the shared
 * server URL for each test and clears it afterwards, and a test that needs an alert on screen must
 * first put its controller in a window.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

// Records the requests it is asked to load instead of starting a page.
class RecordingWebView : public VKTWebView {
  public:
    using VKTWebView::VKTWebView;
    // The null result stands for no navigation having started. Tests that need a failure call the
    // controller's failure callbacks themselves, also with a null navigation.
    std::shared_ptr<WKNavigation> load(const URLRequest& request) override {
        loaded.push_back(request);
        return nullptr;
    }
    std::vector<URLRequest> loaded;
};

class RecordingOwner : public WebViewControllerDelegate, public CaseChildControllerDelegate {
  public:
    // Keeps the retry instead of running it, so the test chooses when to retry. Each new failure
    // replaces the retry of the one before, while the errors themselves pile up in order.
    void webViewControllerDidFailNavigation(WebViewController&, const ErrorPtr& error,
                                            std::function<void()> retry) override {
        failures.push_back(error);
        retryAction = std::move(retry);
    }
    std::shared_ptr<WebViewURLRouter> layoutPresenterRouter() override { return router; }
    // Reads the height back from the child during the call, so the recorded value is right only if
    // the child updates contentHeight before it notifies.
    void caseChildControllerDidChangeContentHeight(CaseChildController& child) override {
        heights.push_back(child.contentHeight());
    }

    std::vector<ErrorPtr> failures;
    std::function<void()> retryAction;
    std::shared_ptr<WebViewURLRouter> router;
    std::vector<CGFloat> heights;
};

// Gives one fixed answer to whatever it is asked and keeps the URLs in order, so a test can tell a
// link that was declined from one that never reached the router.
class ScriptedRouter : public WebViewURLRouter {
  public:
    explicit ScriptedRouter(bool routes) : routes(routes) {}
    bool tryOpenUrl(const std::string& absoluteURL) override {
        asked.push_back(absoluteURL);
        return routes;
    }
    bool routes;
    std::vector<std::string> asked;
};

// The text must be a URL that URL::make accepts, because the result is dereferenced without a
// check.
URL url(const char* text) {
    return *URL::make(text);
}

WKFrameInfo frame() {
    return WKFrameInfo(true, URLRequest(), WKSecurityOrigin{"https", "qx.example"}, {});
}

class WebViewControllerTest : public VeltraTest {
  protected:
    WebViewControllerTest() { VKTVeltra::shared()->setServerURL(url("https://qx.example/prweb")); }
    ~WebViewControllerTest() override { VKTVeltra::shared()->setServerURL(std::nullopt); }

    // The factory passed here makes the controller build its web view as a RecordingWebView, which
    // is what web() depends on. Lazy loading and dynamic height are off unless a test asks for
    // them.
    std::shared_ptr<WebViewController> make(bool dynamicHeight = false, bool lazyLoad = false) {
        auto controller = WebViewController::make(
            WKWebViewConfiguration::make(), false, dynamicHeight, lazyLoad,
            [](std::shared_ptr<WKWebViewConfiguration> configuration) {
                return VKTWebView::makeAs<RecordingWebView>(CGRectZero, std::move(configuration),
                                                            VKTWebView::PluginClasses{});
            });
        controller->setDelegate(owner);
        return controller;
    }
    // The cast is unchecked and holds only for controllers that came from make(), whose factory
    // creates this type.
    static RecordingWebView& web(const std::shared_ptr<WebViewController>& controller) {
        return static_cast<RecordingWebView&>(*controller->webView());
    }
    // Shows the controller in a key window, so its alerts can present.
    void show(const std::shared_ptr<WebViewController>& controller) {
        // Stored in the fixture so that the window outlives this call; a local one would be
        // released on return, before any alert could be presented.
        window = UIWindow::make(CGRect::make(0, 0, 320, 480));
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
    }
    // Pumps the main queue until the controller presents an alert. If the wait ends without one
    // the result is null, so callers assert on it before touching the alert.
    std::shared_ptr<UIAlertController> presentedAlert(const std::shared_ptr<WebViewController>& c) {
        std::shared_ptr<UIAlertController> alert;
        pumpMainQueueUntil([&] {
            alert = std::dynamic_pointer_cast<UIAlertController>(c->presentedViewController());
            return alert != nullptr;
        });
        return alert;
    }
    // Returns the policy chosen by the time the callback returns; an empty result means that no
    // decision was made. The handler writes to a local by reference, so the decision has to arrive
    // during the call.
    std::optional<WKNavigationActionPolicy> decide(const std::shared_ptr<WebViewController>& c,
                                                   std::optional<URL> target, bool save = false) {
        std::optional<WKNavigationActionPolicy> decision;
        c->decidePolicyForNavigationAction(
            c->webView(),
            WKNavigationAction(URLRequest(std::move(target)), WKNavigationType::linkActivated,
                               frame(), frame(), save),
            [&](WKNavigationActionPolicy policy) { decision = policy; });
        return decision;
    }

    // Keeps the owner alive for the whole test, since a delegate handed over as a weak pointer
    // isn't held by the controller.
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
    std::shared_ptr<UIWindow> window;
};

TEST_F(WebViewControllerTest, ADeferredScreenLoadsOnlyTheLastURLOnceWhenFirstShown) {
    auto controller = make(false, /*lazyLoad=*/true);
    // Nothing shown yet: a refresh has no page to reload.
    controller->refresh();
    // Before the first appearance a load only sets the waiting URL. The next load replaces it, so
    // the first address is never requested.
    controller->load(url("https://qx.example/prweb/first"));
    // The request leaves in normalized form: the default port 443 is dropped and "a/.." cancels
    // out, so /prweb/a/../second becomes /prweb/second in the check below.
    controller->load(url("https://qx.example:443/prweb/a/../second"));
    EXPECT_TRUE(web(controller).loaded.empty());

    controller->viewDidAppear(false);
    ASSERT_EQ(web(controller).loaded.size(), 1u);
    const auto& request = web(controller).loaded[0];
    EXPECT_EQ(request.url()->absoluteString(), "https://qx.example/prweb/second");
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60);
    EXPECT_FALSE(controller->pendingUrl());

    // The waiting URL was cleared when it was sent, so appearing again must not repeat the request
    // and the count stays at 1.
    controller->viewDidAppear(false);
    EXPECT_EQ(web(controller).loaded.size(), 1u);
    // Once shown, loads go out at once.
    controller->load(url("https://qx.example/prweb/third"));
    EXPECT_EQ(web(controller).loaded.size(), 2u);
}

// Each row sets up a link and an owner, then names the expected policy. All rows run on the same
// controller and most share the routing router, so the checks after the loop see the effects of
// the whole table.
TEST_F(WebViewControllerTest, NavigationDecisions) {
    auto controller = make();
    auto routing = std::make_shared<ScriptedRouter>(true);
    auto declining = std::make_shared<ScriptedRouter>(false);
    struct Case {
        const char* name;
        std::optional<URL> target;
        bool withDelegate;
        std::shared_ptr<WebViewURLRouter> router;
        WKNavigationActionPolicy expected;
        bool save = false;  // a link the page asks to save
    };
    // For an ordinary link inside the application the router decides: if it takes the link the
    // page's navigation is cancelled, and if it declines, or there is no router, the page goes on
    // loading it. A missing URL or delegate also ends in allow.
    const Case cases[] = {
        {"no URL", std::nullopt, true, routing, WKNavigationActionPolicy::allow},
        {"no delegate", url("https://qx.example/prweb/x"), false, routing,
         WKNavigationActionPolicy::allow},
        {"outside the application", url("https://elsewhere.example/page"), true, routing,
         WKNavigationActionPolicy::cancel},
        {"no presenter", url("https://qx.example/prweb/x"), true, nullptr,
         WKNavigationActionPolicy::allow},
        {"engine routes it", url("https://qx.example/prweb/case/1"), true, routing,
         WKNavigationActionPolicy::cancel},
        {"engine declines", url("https://qx.example/prweb/case/2"), true, declining,
         WKNavigationActionPolicy::allow},
        // Saved, never routed nor opened outside.
        {"a saved link the engine would route", url("https://qx.example/prweb/case/1"), true,
         routing, WKNavigationActionPolicy::download, true},
        {"a saved file the page made", url("blob:https://qx.example/0d8e"), true, routing,
         WKNavigationActionPolicy::download, true},
    };
    // The process's record of opened addresses may hold earlier tests' already.
    const auto openedBefore = UIApplication::shared()->openedURLs().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both arms are written as weak pointers because the conditional needs one type. The empty
        // one gives a row without a delegate; the routing router is still set on the owner there,
        // but the controller has no way to reach it.
        controller->setDelegate(c.withDelegate ? std::weak_ptr<WebViewControllerDelegate>(owner)
                                               : std::weak_ptr<WebViewControllerDelegate>());
        owner->router = c.router;
        EXPECT_EQ(decide(controller, c.target, c.save), c.expected);
    }
    // Two rows use this address, yet it is recorded once: the saved link is answered with download
    // before the router is asked. The outside link and the rows without a URL or delegate don't
    // reach the router either.
    EXPECT_EQ(routing->asked, std::vector<std::string>{"https://qx.example/prweb/case/1"});
    // The first decision started the spinner.
    EXPECT_TRUE(controller->activityIndicator()->isAnimating());
    // The external link is opened outside the app.
    pumpMainQueueUntil([&] { return UIApplication::shared()->openedURLs().size() > openedBefore; });
    // The wait above is for the list to grow past its earlier size, so that the last entry is the
    // address opened here and not one from another test.
    EXPECT_EQ(UIApplication::shared()->openedURLs().back().absoluteString(),
              "https://elsewhere.example/page");
}

TEST_F(WebViewControllerTest, FailuresReachTheOwnerExceptCancelledCommittedOnes) {
    auto controller = make();
    const auto cancelled = makeError(NSURLErrorDomain, -999, "cancelled");
    const auto failing = std::make_shared<Error>(
        NSURLErrorDomain, -1004,
        UserInfo{{NSURLErrorFailingURLErrorKey, url("https://qx.example/prweb/down")}});
    // The outer error carries no failing URL of its own; it sits one level down, under
    // NSUnderlyingErrorKey.
    const auto wrapped =
        std::make_shared<Error>("qx", 1, UserInfo{{NSUnderlyingErrorKey, ErrorPtr(failing)}});

    // The same cancellation is handled in two ways: dropped when it ends a committed navigation,
    // reported when it ends a provisional one. The failure count therefore stays at 0 after this
    // call and becomes 1 after the next.
    controller->didFailNavigation(controller->webView(), nullptr, cancelled);
    EXPECT_TRUE(owner->failures.empty());
    controller->didFailProvisionalNavigation(controller->webView(), nullptr, cancelled);
    ASSERT_EQ(owner->failures.size(), 1u);
    // This report also replaces the retry stored for the cancelled navigation, so the retry run
    // below belongs to the wrapped error.
    controller->didFailNavigation(controller->webView(), nullptr, wrapped);
    ASSERT_EQ(owner->failures.size(), 2u);

    // The retry loads the failing URL found under the underlying error.
    owner->retryAction();
    // A count of exactly 1 also shows that the failures sent no request by themselves; only
    // running the retry did.
    ASSERT_EQ(web(controller).loaded.size(), 1u);
    EXPECT_EQ(web(controller).loaded[0].url()->absoluteString(), "https://qx.example/prweb/down");
    EXPECT_TRUE(controller->activityIndicator()->isAnimating());
}

TEST_F(WebViewControllerTest, PanelsAnswerThePageThroughNativeAlerts) {
    auto controller = make();
    show(controller);

    // Left empty until the panel answers, because false is itself a possible answer and couldn't
    // be told from no answer yet.
    std::optional<bool> confirmed;
    controller->runJavaScriptConfirmPanel(controller->webView(), "Discard?", frame(),
                                          [&](bool answer) { confirmed = answer; });
    auto alert = presentedAlert(controller);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Discard?");
    EXPECT_EQ(alert->title(), std::nullopt);
    ASSERT_TRUE(alert->tapAction("Cancel"));
    pumpMainQueueUntil([&] { return confirmed.has_value(); });
    EXPECT_EQ(confirmed, false);
    // The alert must be gone before the next panel opens: presentedAlert returns whichever alert
    // is presented, and could otherwise hand back this one.
    pumpMainQueueUntil([&] { return controller->presentedViewController() == nullptr; });

    struct Case {
        const char* tap;
        const char* typed;
        std::optional<std::string> answer;
    };
    // No answer is reached in two ways: Cancel discards the text even when something was typed,
    // and OK with an empty field counts as no answer, not as an empty string.
    const Case cases[] = {{"Cancel", "typed", std::nullopt},
                          {"OK", "", std::nullopt},
                          {"OK", "qx answer", std::string("qx answer")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tap) + " '" + c.typed + "'");
        // Tracked apart from the text, since an empty optional is a valid answer here and waiting
        // on the text alone would never end for the first two rows.
        bool answered = false;
        std::optional<std::string> text;
        controller->runJavaScriptTextInputPanel(controller->webView(), "Name?",
                                                std::string("qx default"), frame(),
                                                [&](std::optional<std::string> value) {
                                                    answered = true;
                                                    text = std::move(value);
                                                });
        auto prompt = presentedAlert(controller);
        ASSERT_NE(prompt, nullptr);
        ASSERT_EQ(prompt->textFields().size(), 1u);
        // The page's default is shown only as a placeholder and the field starts empty. Tapping OK
        // without typing therefore doesn't send "qx default" back to the page.
        EXPECT_EQ(prompt->textFields()[0]->placeholder(), "qx default");
        EXPECT_EQ(prompt->textFields()[0]->text(), "");
        prompt->textFields()[0]->setText(c.typed);
        ASSERT_TRUE(prompt->tapAction(c.tap));
        pumpMainQueueUntil([&] { return answered; });
        EXPECT_EQ(text, c.answer);
        pumpMainQueueUntil([&] { return controller->presentedViewController() == nullptr; });
    }
}

// The page's script waits for the panel's reply, so the handler must be called even when the alert
// is cancelled before it shows. The reply is then false, the same as a tap on Cancel.
TEST_F(WebViewControllerTest, APanelDroppedWithoutATapStillAnswersThePage) {
    auto controller = make();
    std::optional<bool> confirmed;
    // Suspended, so the alert never shows; cancelling drops it.
    controller->operationQueue()->setSuspended(true);
    controller->runJavaScriptConfirmPanel(controller->webView(), "Leave?", frame(),
                                          [&](bool answer) { confirmed = answer; });
    controller->operationQueue()->cancelAllOperations();
    controller->operationQueue()->setSuspended(false);
    pumpMainQueueUntil([&] { return confirmed.has_value(); });
    EXPECT_EQ(confirmed, false);
}

TEST_F(WebViewControllerTest, ADynamicHeightScreenGrowsWithThePage) {
    auto controller = make(/*dynamicHeight=*/true);
    controller->setCaseChildDelegate(owner);
    controller->loadViewIfNeeded();
    // With dynamic height the web view neither scrolls nor offers pull to refresh; an active
    // height constraint sizes it instead.
    EXPECT_FALSE(controller->isRefreshControlEnabled());
    EXPECT_EQ(controller->webView()->scrollView()->refreshControl(), nullptr);
    EXPECT_FALSE(controller->webView()->scrollView()->isScrollEnabled());
    ASSERT_NE(controller->webViewHeight(), nullptr);
    EXPECT_TRUE(controller->webViewHeight()->isActive());

    // One change of the content size runs the whole chain: contentHeight, the constraint's
    // constant and the height reported to the owner all become 734, and the owner is told exactly
    // once.
    controller->webView()->scrollView()->setContentSize({320, 734});
    EXPECT_EQ(controller->contentHeight(), 734);
    EXPECT_EQ(controller->webViewHeight()->constant(), 734);
    EXPECT_EQ(owner->heights, std::vector<CGFloat>{734});

    // The default screen is the opposite case: the scroll view carries the refresh control and no
    // height constraint is created.
    auto fixed = make();
    fixed->loadViewIfNeeded();
    EXPECT_EQ(fixed->webView()->scrollView()->refreshControl(), fixed->refreshControl());
    EXPECT_EQ(fixed->webViewHeight(), nullptr);
}

// An engine screen: on top of a tab's navigation stack its primary action is the floating
// button, and its additional actions are navigation-bar buttons.
TEST_F(WebViewControllerTest, TheWebScreenOffersTheEngineScreensButtonAndActions) {
    registerClientBundle();
    FABItem::shared().setEnabled(true);
    const auto layout = makeNativeLayout<TabBarOrvaneLayout>(std::make_shared<RecordingEngine>());
    layout->view()->setFrame(CGRect::make(0, 0, 390, 844));
    // The tab's identifier 0 is the one passed to add() below, which is how the controller lands
    // on this tab's stack.
    layout->initialize({OrvaneNavigationItemView{{0}, "Home", ""}});
    auto controller = make();
    layout->add(controller, {0});
    controller->loadViewIfNeeded();
    ASSERT_NE(std::dynamic_pointer_cast<OrvaneViewController>(controller), nullptr);
    EXPECT_EQ(controller->navigationItem()->largeTitleDisplayMode(),
              UINavigationItem::LargeTitleDisplayMode::never);

    std::vector<std::string> ran;
    // Each action logs its own title when run. The title is copied into the handler, while ran is
    // held by reference and must outlive the actions.
    const auto action = [&](std::string title, std::optional<std::string> icon) {
        return std::make_shared<OrvaneViewController::Action>(OrvaneViewController::Action{
            title, std::move(icon), [&ran, title] { ran.push_back(title); }});
    };
    controller->updatePrimaryAction(action("Add", "pi pi-plus"));
    controller->viewDidAppear(false);
    ASSERT_TRUE(FABItem::shared().configuration());
    // Acts as a tap on the floating button: it runs the primary action, which puts "Add" first in
    // ran.
    controller->fabItemDidSelect(std::nullopt);
    controller->updateAdditionalActions(
        {action("Notes", std::nullopt), action("Star", "pi pi-star")});
    const auto buttons = controller->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(buttons.size(), 2u);
    // Two actions give two buttons, but not one each: the first is the menu button, and the second
    // runs Star, the action with an icon. Notes has no icon and gets no button of its own.
    EXPECT_EQ(buttons[0], controller->menuButton());
    controller->handleAction(buttons[1]);
    EXPECT_EQ(ran, (std::vector<std::string>{"Add", "Star"}));

    controller->hideFloatingActionButton();
    EXPECT_FALSE(FABItem::shared().configuration());
    // FABItem is shared by the whole process, so its content and view are removed here, or later
    // tests would find them. The queue is drained last, while the layout and controller still
    // exist, so that pending main-queue work can finish.
    FABItem::shared().update(std::nullopt);
    FABItem::shared().setConfiguration(std::nullopt);
    FABItem::shared().view()->detach();
    drainMainQueue();
}

}  // namespace

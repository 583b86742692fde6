/*
 * Shows errors through a presenter and checks what reaches the user: an error view on the screen,
 * or a toast for conflicts over following a case. The tests pass in engine exceptions or platform
 * errors, then read back the view's message, icon and button, the toast's text, or the callbacks
 * that the screen recorded. Invoking the view's button runs its action at once and removes the
 * view 250 ms later, so a test has to move the clock and drain the main queue before it can expect
 * the view to be gone. The view lives through its superview, not through the presenter.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastContainer.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ErrorViewPresenter.h"

namespace {

using namespace std::chrono_literals;
using orvane::OrvaneException;

class Screen final : public UIViewController, public OrvaneErrorPresenting {
  public:
    // The presenter attaches the error view to this view, and shown() looks for it there.
    std::shared_ptr<UIView> errorPresentingView() override { return view(); }
    void willPresent(VKTErrorView&) override { events.push_back("willPresent"); }
    void didPresent(VKTErrorView&) override { events.push_back("didPresent"); }
    void willDismiss(VKTErrorView&) override { events.push_back("willDismiss"); }
    void didDismiss(VKTErrorView&) override { events.push_back("didDismiss"); }
    // Callbacks in the order they arrived, so that a test can compare a whole sequence or just its
    // last step.
    std::vector<std::string> events;
};

class CountingClick final : public orvane::Clickable {
  public:
    void click() override { ++clicks; }
    int clicks = 0;
};

// Returns a pointer to the base exception type, which lets exceptions of different classes share
// one table column or one argument.
template <class T, class... Args>
orvane::OrvaneExceptionPtr cause(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

class ErrorViewPresenterTest : public VeltraTest {
  protected:
    ErrorViewPresenterTest() {
        registerClientBundle();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    // Toasts sit in a coordinator shared by the whole process. They are removed here, and the
    // queued work is run, so that the next test does not find them.
    ~ErrorViewPresenterTest() override {
        VKTToastCoordinator::shared()->removeAllToasts();
        drainMainQueue();
    }

    // Work that falls due within the step has run when this returns, because the queue is drained
    // after the clock has moved.
    void advance(std::chrono::milliseconds by) {
        clock().advance(by);
        drainMainQueue();
    }
    // Null means either that no error view exists or that it is not attached to the screen's own
    // view. Tests that must tell these apart also ask the presenter.
    std::shared_ptr<VKTErrorView> shown() const {
        auto view = presenter->errorView();
        return view && view->superview() == screen->view() ? view : nullptr;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    // Declared after the screen because members are initialised in declaration order and the
    // presenter is made from the screen.
    std::shared_ptr<ErrorViewPresenter> presenter = ErrorViewPresenter::make(screen);
    std::shared_ptr<CountingClick> retry = std::make_shared<CountingClick>();
};

// One presenter goes through all the rows with no dismissal between them, so a row also proves
// that the previous content was cleared. "unexpected" must drop the warning icon left by "illegal
// argument", and "misconfigured without URL" must drop the "Continue in browser" button of the row
// before it.
TEST_F(ErrorViewPresenterTest, EachEngineErrorHasItsMessageIconAndButton) {
    struct Row {
        const char* name;
        orvane::OrvaneExceptionPtr cause;
        const char* message;
        std::optional<VKTErrorIcon> icon;
        std::optional<std::string> button;
    };
    using Communication = OrvaneException::Communication;
    const auto connection = VKTErrorIcon::connectionNotAvailable;
    // The two Internal rows both carry a text and differ in the second argument. With a null error
    // the text is shown to the user; with an underlying error it is withheld and the message about
    // the connection appears.
    const Row rows[] = {
        {"network", cause<Communication::Network>(500, std::nullopt), "Network error", connection,
         "Try again"},
        {"connection", cause<Communication::Connection>(std::nullopt, nullptr),
         "No available connection", connection, "Try again"},
        {"incorrect response", cause<Communication::IncorrectResponse>(nullptr),
         "Incorrect server response", connection, "Try again"},
        {"cancelled", cause<Communication::Cancelled>(), "No available connection", connection,
         "Try again"},
        // A server that answered with its error details was reached: its text shows.
        {"the server's explanation",
         cause<Communication::Internal>(std::string("Qx: the order is closed"), nullptr),
         "Qx: the order is closed", connection, "Try again"},
        {"an internal failure",
         cause<Communication::Internal>(std::string("qx detail"),
                                        makeError("qx", 1, "qx internal")),
         "No available connection", connection, "Try again"},
        {"illegal argument", cause<OrvaneException::IllegalArgument>(std::nullopt, nullptr),
         "Internal error", VKTErrorIcon::warning, "Try again"},
        {"unexpected", cause<OrvaneException::Unexpected>(std::nullopt, nullptr), "Internal error",
         std::nullopt, "Try again"},
        {"misconfigured", cause<OrvaneException::CaseMisconfiguration>("https://qx.example/case/7"),
         "This case can't be opened on mobile", VKTErrorIcon::warning, "Continue in browser"},
        {"misconfigured without URL", cause<OrvaneException::CaseMisconfiguration>(std::nullopt),
         "This case can't be opened on mobile", VKTErrorIcon::warning, std::nullopt},
        {"validation", OrvaneException::Validation::shared(), "Unknown error occurred.",
         std::nullopt, std::nullopt},
        {"illegal state", cause<OrvaneException::IllegalState>(std::nullopt, nullptr),
         "Unknown error occurred.", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        presenter->present(row.cause, retry);
        const auto view = shown();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->message(), row.message);
        EXPECT_EQ(view->icon(), row.icon);
        // A view without an action becomes nullopt, so rows that expect no button can be compared
        // without dereferencing a null action.
        EXPECT_EQ(view->action() ? std::optional(view->action()->name()) : std::nullopt,
                  row.button);
    }
    // One error view, reused by every presentation while it is shown.
    EXPECT_EQ(screen->view()->subviews().size(), 1u);
}

TEST_F(ErrorViewPresenterTest, ARetryRunsOnceAndTheErrorViewGoesAwayAQuarterSecondLater) {
    // This overload takes the cause and its retry bundled in one engine error, while the other
    // tests pass the two separately.
    presenter->present(orvane::OrvaneError{orvane::OrvaneError::Unexpected{
        cause<OrvaneException::Communication::Network>(503, std::nullopt), retry}});
    ASSERT_TRUE(shown());
    EXPECT_EQ(screen->events, (std::vector<std::string>{"willPresent", "didPresent"}));
    shown()->invokeAction();
    EXPECT_EQ(retry->clicks, 1);
    // The removal is due 250 ms after the tap: at 249 ms the view is still attached, and one more
    // millisecond takes it away.
    advance(249ms);
    EXPECT_TRUE(shown());
    advance(1ms);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(presenter->errorView());  // released with its superview
    EXPECT_EQ(screen->events.back(), "didDismiss");
    EXPECT_FALSE(presenter->hasPendingDismissal());
}

// Both taps at 0 ms schedule a removal for 250 ms, and the new error arrives at 100 ms. The clock
// then runs to 1100 ms, well past both, so the same view survives only if presenting cancels every
// pending removal and not just the latest.
TEST_F(ErrorViewPresenterTest, ANewErrorWithinTheQuarterSecondKeepsTheViewWithItsNewContent) {
    presenter->present(cause<OrvaneException::Unexpected>(std::nullopt, nullptr), retry);
    const auto first = shown();
    first->invokeAction();
    first->invokeAction();  // two taps: two scheduled removals
    advance(100ms);
    presenter->present(cause<OrvaneException::IllegalArgument>(std::nullopt, nullptr), retry);
    advance(1s);
    ASSERT_EQ(shown(), first);
    EXPECT_EQ(first->message(), "Internal error");
    // Both exceptions read "Internal error", so the icon is what proves the new content arrived:
    // the first error has none and the second has a warning.
    EXPECT_EQ(first->icon(), VKTErrorIcon::warning);
}

TEST_F(ErrorViewPresenterTest, MisconfiguredCaseOpensItsAddressOutsideTheApplication) {
    presenter->present(cause<OrvaneException::CaseMisconfiguration>("https://qx.example/case/7"),
                       retry);
    // The list belongs to the shared application and may already hold addresses, so the test waits
    // for it to grow past this count.
    const auto opened = UIApplication::shared()->openedURLs().size();
    shown()->invokeAction();
    EXPECT_TRUE(pumpMainQueueUntil(
        [opened] { return UIApplication::shared()->openedURLs().size() > opened; }));
    EXPECT_EQ(UIApplication::shared()->openedURLs().back().absoluteString(),
              "https://qx.example/case/7");
    advance(250ms);
    EXPECT_FALSE(shown());
    // The retry was passed in, but for this error the button opens the address instead of running
    // it.
    EXPECT_EQ(retry->clicks, 0);
}

TEST_F(ErrorViewPresenterTest, AFollowConflictIsAToastAndNoErrorView) {
    // The flag carried by the conflict picks the text: true means the case was already followed,
    // false that it was not.
    const std::pair<bool, const char*> cases[] = {
        {true, "Operation failed. Case already followed."},
        {false, "Operation failed. Case not followed."},
    };
    for (const auto& [actual, text] : cases) {
        presenter->present(cause<OrvaneException::Follow::Conflict>(actual), retry);
        const auto toast = VKTToastCoordinator::shared()->toast(screen);
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->toastContainer.lock()->toastView()->textLabel()->text(), text);
    }
    presenter->present(cause<OrvaneException::Follow::Unexpected>(nullptr), retry);
    EXPECT_EQ(VKTToastCoordinator::shared()
                  ->toast(screen)
                  ->toastContainer.lock()
                  ->toastView()
                  ->textLabel()
                  ->text(),
              "Operation failed.");
    EXPECT_FALSE(presenter->errorView());
}

TEST_F(ErrorViewPresenterTest, ConnectionErrorsKeepAnEarlierButtonWithoutARetry) {
    presenter->present(cause<OrvaneException::Unexpected>(std::nullopt, nullptr), retry);
    // A null retry leaves the existing button and its action alone; just the message changes.
    presenter->showErrorView(std::make_shared<Error>("NSURLErrorDomain", 503), nullptr);
    EXPECT_EQ(shown()->message(), "Network error");
    EXPECT_EQ(shown()->icon(), std::nullopt);  // unchanged
    ASSERT_TRUE(shown()->action());
    EXPECT_EQ(shown()->action()->name(), "Try again");
    // The clock does not move after this tap, so the view is still attached when the next error is
    // shown.
    shown()->invokeAction();
    EXPECT_EQ(retry->clicks, 1);  // still the engine's retry

    int retries = 0;
    // A retry that is given replaces the engine's, so the next tap counts here.
    presenter->showErrorView(std::make_shared<Error>("NSURLErrorDomain", -1009),
                             [&retries] { ++retries; });
    EXPECT_EQ(shown()->message(), "No available connection");
    shown()->invokeAction();
    EXPECT_EQ(retries, 1);

    presenter->showErrorView("View contains unsupported widget");
    EXPECT_EQ(shown()->message(), "View contains unsupported widget");
    EXPECT_EQ(shown()->icon(), VKTErrorIcon::warning);
}

TEST_F(ErrorViewPresenterTest, WithoutItsScreenTheViewIsConfiguredButNotShown) {
    // An empty weak pointer leaves the presenter without a screen, so it has nowhere to put a
    // toast or a view.
    auto orphan = ErrorViewPresenter::make(std::weak_ptr<OrvaneErrorPresenting>());
    orphan->present(cause<OrvaneException::Follow::Conflict>(true), retry);
    EXPECT_FALSE(VKTToastCoordinator::shared()->toast(screen));
    orphan->present(cause<OrvaneException::Unexpected>(std::nullopt, nullptr), retry);
    EXPECT_FALSE(orphan->errorView());  // configured, attached nowhere, released
}

}  // namespace

// A view binder between a screen's engine and the host's native view: the order of the lifecycle
// calls, states and effects delivered on the main thread, tasks from the view to the handler.

#include <gtest/gtest.h>

#include "Orvane/Engine/ViewBinder.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

// The page number is the thread through these tests: Open{1} leads to the state Page(1) and the
// effect "opened 1", so each log entry can be traced to its task.
struct Open {
    int page = 0;
    bool operator==(const Open&) const = default;
};
std::string toString(const Open& task) {
    return "Open(" + std::to_string(task.page) + ")";
}

class PageState final : public ScreenState {
  public:
    explicit PageState(int page) : page(page) {}
    std::string toString() const override { return "Page(" + std::to_string(page) + ")"; }
    // Constant because the state is shared by pointer between engine, view and test, so none of
    // them can change it under the others.
    const int page;
};
using State = std::shared_ptr<PageState>;
using Effect = std::string;

// Each Open(n) publishes Page(n) and the effect "opened n".
class PageHandler final : public Handler<State, Effect, Open> {
  public:
    void handle(const std::shared_ptr<StateViewModelHost<State, Effect, Open>>& host,
                const HandlerRequest<Open>& request) override {
        const int page = request.designated()->page;
        host->publishState(std::make_shared<PageState>(page));
        host->publishEffect("opened " + std::to_string(page));
        // Counted last, so a test that sees handled == 1 knows that both the state and the effect
        // have already been published.
        ++handled;
    }
    // Atomic so that the test can poll it whichever thread runs handle().
    std::atomic<int> handled{0};
};

class IgnoringErrors final : public ErrorHandler<State> {
  public:
    void handle(const State&, const ErrorPtr&, const std::shared_ptr<Clickable>&) override {}
};

class RecordingView final : public View<State, Effect, Open> {
  public:
    explicit RecordingView(std::shared_ptr<testing::EventLog> log)
        : View(ViewId::root(7, NavigationItemId{1})), log_(std::move(log)) {}
    void render(const State& state) override { log_->add("render " + state->toString()); }
    void apply(const Effect& effect) override { log_->add("apply " + effect); }
    void show() override { log_->add("show"); }
    void hide() override { log_->add("hide"); }
    void destroy() override { log_->add("destroy"); }

  private:
    std::shared_ptr<testing::EventLog> log_;
};

class ViewBinderTest : public VeltraTest {
  protected:
    std::shared_ptr<PageHandler> handler = std::make_shared<PageHandler>();
    std::shared_ptr<testing::EventLog> log = std::make_shared<testing::EventLog>();
    // Null until the binder calls the function that makes the view, so a test may use it only
    // after onStart().
    std::shared_ptr<RecordingView> view;
    // Declared after `handler` and `log` because its initialisers use them. Binder, engine and
    // view all carry the same view id, and Open{0} is the task the binder starts with.
    ViewBinderImpl<State, Effect, Open> binder{
        ViewId::root(7, NavigationItemId{1}), Open{0},
        EngineImpl<State, Effect, Open>::make(ViewId::root(7, NavigationItemId{1}), handler,
                                              std::make_shared<IgnoringErrors>(),
                                              [](StateViewModelHost<State, Effect, Open>&) {
                                                  // The initial page is -1, which no task here
                                                  // publishes, so a render of the initial state would
                                                  // stand out in the log as Page(-1).
                                                  return std::make_shared<PageState>(-1);
                                              }),
        [this] {
            log->add("view made");
            view = std::make_shared<RecordingView>(log);
            return view;
        }};
    testing::InstalledLogger logger;
};

TEST_F(ViewBinderTest, DrivesTheViewThroughItsLifecycle) {
    binder.onCreate();
    // onCreate() alone gets Open{0} handled. The drain that follows runs any delivery still
    // queued, so the empty log shows that nothing reached a view.
    pumpMainQueueUntil([&] { return handler->handled == 1; });
    drainMainQueue();
    EXPECT_TRUE(log->entries().empty());  // created, not yet started: no view

    binder.onStart();
    binder.onShow();
    // The three entries are "view made", "show" and "render Page(0)". The state published before
    // the view existed is still rendered, but the effect "opened 0" from the same moment is not
    // applied later.
    pumpMainQueueUntil([&] { return log->size() >= 3; });
    EXPECT_EQ(binder.engine()->state()->page, 0);
    EXPECT_EQ(view->state()->page, 0);

    view->dispatch(Open{1});
    // Open{1} adds two entries, the render of Page(1) and then its effect, which brings the log
    // from three to five.
    pumpMainQueueUntil([&] { return log->size() >= 5; });

    binder.onHide();
    binder.onStop();
    // Published after onStop(), so Page(9) must not be rendered. The drain gives a wrong delivery
    // the chance to show up, and the expected list has no entry for it.
    binder.engine()->publishState(std::make_shared<PageState>(9));
    drainMainQueue();
    binder.onDestroy();

    EXPECT_EQ(log->entries(),
              (std::vector<std::string>{"view made", "show", "render Page(0)", "render Page(1)",
                                        "apply opened 1", "hide", "destroy"}));
    EXPECT_TRUE(binder.engine()->isDisposed());
}

TEST_F(ViewBinderTest, AViewThatIsNeverStartedIsNeverMade) {
    binder.onCreate();
    pumpMainQueueUntil([&] { return handler->handled == 1; });
    // With no view made, onDestroy() has none to destroy, yet it must still dispose the engine.
    binder.onDestroy();
    EXPECT_TRUE(log->entries().empty());
    EXPECT_TRUE(binder.engine()->isDisposed());
}

}  // namespace
}  // namespace orvane

// The binders of the three screen kinds as the factory makes them: views made on first start
// only, the shell's first task loading the navigation, the form's activity, and common tasks
// reaching the common entry.

#include "Orvane/Engine/Handlers/ViewBinders.h"
#include "Orvane/Tests/Engine/HandlerTestSupport.h"

namespace orvane::testing {
namespace {

// Writes into the log it is given, so the making of the view and its renders land in one ordered
// list. Effects are dropped and leave no entry.
class RecordingShellView final : public ApplicationShellView {
  public:
    explicit RecordingShellView(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
    void render(const ApplicationShellState& state) override {
        log_->add("render " + state->toString());
    }
    void apply(const ApplicationShellEffect&) override {}

  private:
    std::shared_ptr<EventLog> log_;
};
// Also logs destroy(), so an empty log rules out a composed view being torn down as well as one
// being made or rendered.
class RecordingComposedView final : public ComposedView {
  public:
    RecordingComposedView(ViewId id, std::shared_ptr<EventLog> log)
        : ComposedView(std::move(id)), log_(std::move(log)) {}
    void render(const ComposedState& state) override { log_->add("render " + state->toString()); }
    void apply(const ComposedEffect&) override {}
    void destroy() override { log_->add("destroy"); }

  private:
    std::shared_ptr<EventLog> log_;
};
class RecordingFormView final : public FormView {
  public:
    void render(const FormState&) override {}
    void apply(const FormEffect&) override {}
};

// Each method logs before it makes its view, so the entry for the making comes ahead of anything
// the view logs. The form view gets no log and leaves only the "formView" entry.
class RecordingViewFactory final : public ViewFactory {
  public:
    std::shared_ptr<ApplicationShellView> applicationShellView() override {
        log->add("applicationShellView");
        return std::make_shared<RecordingShellView>(log);
    }
    std::shared_ptr<ComposedView> composedView(const ViewId& id) override {
        log->add("composedView " + id.toString());
        return std::make_shared<RecordingComposedView>(id, log);
    }
    std::shared_ptr<FormView> formView() override {
        log->add("formView");
        return std::make_shared<RecordingFormView>();
    }
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
};

// The order of the members matters: `factory` is built from `views`, which must be declared first.
class ViewBinderFactoryTest : public HandlerTest {
  protected:
    std::shared_ptr<RecordingViewFactory> views = std::make_shared<RecordingViewFactory>();
    ViewBinderFactoryImpl factory{views, context, sink};
};

TEST_F(ViewBinderFactoryTest, AComposedScreenNeverStartedNeverMakesItsView) {
    const ViewId id = ViewId::simple(3, NavigationItemId{1});
    auto binder =
        factory.composed(ComposedTaskInitialize{id, "T", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(binder->viewId(), id);
    binder->onCreate();
    binder->onDestroy();
    // Runs what the two calls may have queued before the log is read. Without it, a view made late
    // would go unseen.
    drain();
    EXPECT_TRUE(views->log->entries().empty());
}

TEST_F(ViewBinderFactoryTest, TheShellLoadsItsNavigationAndRendersItOnceStarted) {
    // Set before the binder is made, so the shell's first load already finds this one-item
    // configuration.
    context->navigation = [] {
        return ApplicationShellConfiguration{{NavigationView{NavigationItemId{1}, "Home", "i"}},
                                             {}};
    };
    auto binder = factory.applicationShell();
    EXPECT_EQ(binder->viewId(), APPLICATION_SHELL_VIEW_ID);
    binder->onCreate();
    binder->onStart();
    // Three entries are awaited: the view made, the Empty render and the Ready render. The last
    // depends on the loaded navigation, so the test pumps until it arrives instead of checking at
    // once.
    pumpMainQueueUntil([&] { return views->log->size() == 3; });
    EXPECT_EQ(
        views->log->entries(),
        (std::vector<std::string>{"applicationShellView", "render ApplicationShellModel.Empty",
                                  "render ApplicationShellModel.Ready"}));
    binder->onStop();
    binder->onDestroy();
}

TEST_F(ViewBinderFactoryTest, TheFormIsActiveWhenReadyOrLoadingAndTakesCommonTasks) {
    auto binder = factory.form();
    EXPECT_FALSE(binder->active());
    // The cast is unchecked and relies on form() making a FormBinderImpl. It gives access to the
    // engine, through which the test sets states directly, without starting the binder.
    auto* impl = static_cast<FormBinderImpl*>(binder.get());
    impl->engine()->state()->setLoading(true);
    EXPECT_TRUE(binder->active());
    // Loading is switched off before the ready state is published, so the next active() can be
    // true only because of the content.
    impl->engine()->state()->setLoading(false);
    FormModelReady::Content content;
    content.caseId = "qx-C-1";
    // The widget function returns a null pointer, which is enough here because no form is
    // rendered.
    impl->engine()->publishState(
        makeFormModel(content, impl->engine()->taskSink(), [](ViewModel&) { return WidgetPtr{}; }));
    EXPECT_TRUE(binder->active());

    binder->proceed(CommonTask{CommonTaskOpenCase{"qx-C-4", std::nullopt, true}});
    // The request must have arrived before sentTasks() is read, because tasks[0] is taken without
    // a size check.
    waitForRequests(1);
    const auto tasks = sentTasks();
    const auto* seed = tasks[0].as<SeedTaskComposed>();
    ASSERT_TRUE(seed);
    // The open-case task for "qx-C-4" arrives as a composed seed task with the same case id, under
    // the stackless navigation id and not that of a tab.
    EXPECT_EQ(seed->requestParams, SeedRequestParams(SeedRequestCase{"qx-C-4"}));
    EXPECT_EQ(seed->viewId.navigationId(), STACKLESS_NAV_ID);
}

}  // namespace
}  // namespace orvane::testing

// Observable properties and the screen models over them: deliveries on a later turn of the main
// thread, only while the model is active, once per change; the models' back actions and queries;
// and the native screen base with the three screen kinds.

#include <gtest/gtest.h>

#include <thread>

#include "Orvane/Engine/Contract/ScreenKinds.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

// Stands where a model expects the receiver of its tasks and keeps them in order without passing
// them on. There is no lock, so it suits tasks sent and read on one thread.
template <class T>
class RecordingSink final : public Sink<T> {
  public:
    void onNext(T value) override { values.push_back(std::move(value)); }
    std::vector<T> values;
};

// Gives each property test a lifecycle flag that starts active, a scope that owns the properties,
// and one list of delivered values. The values are kept as text, so properties of different types
// can share the list.
class PropertyTest : public VeltraTest {
  protected:
    std::shared_ptr<BehaviorSubject<bool>> active = std::make_shared<BehaviorSubject<bool>>(true);
    Scope scope;
    std::vector<std::string> seen;
    // Stays false after a single delivery off the main thread, because each callback combines it
    // with its previous value.
    bool onMainOnly = true;

    template <class T>
    std::function<void(const T&)> record() {
        // The callback holds a plain pointer to the fixture, so no delivery may come after the
        // fixture is gone. In these tests the subscriber is a local of the test body and goes
        // first.
        return [this](const T& value) {
            onMainOnly = onMainOnly && Thread::isMainThread();
            seen.push_back(textOf(value));
        };
    }
};

// Subscribing schedules the current value rather than calling back at once, hence the empty list
// before the first drain. The second set(true) changes nothing and adds no delivery, so the result
// is one "false" and one "true".
TEST_F(PropertyTest, AValuePropertyDeliversItsCurrentValueLaterOnTheMainThreadOncePerChange) {
    auto loading =
        ValueProperty<bool>::build(scope, std::make_shared<BehaviorSubject<bool>>(false), active);
    auto subscriber = loading->subscribe(record<bool>());
    EXPECT_TRUE(seen.empty());  // not from within subscribe
    drainMainQueue();
    loading->set(true);
    loading->set(true);
    drainMainQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"false", "true"}));
    EXPECT_TRUE(onMainOnly);
}

// The change to true made while inactive is held back and arrives after the resume. A subscriber
// therefore sees the latest state, without any sign of when it changed.
TEST_F(PropertyTest, NothingArrivesWhileInactiveAndTheLatestValueArrivesOnResume) {
    auto loading =
        ValueProperty<bool>::build(scope, std::make_shared<BehaviorSubject<bool>>(false), active);
    auto subscriber = loading->subscribe(record<bool>());
    drainMainQueue();
    active->onNext(false);
    loading->set(true);
    drainMainQueue();
    EXPECT_EQ(seen, std::vector<std::string>{"false"});
    active->onNext(true);
    drainMainQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"false", "true"}));
    // Unchanged while inactive: the value is delivered again all the same.
    active->onNext(false);
    // Switching off and on before a drain is enough for a repeat, giving a second "true".
    // Subscribers have to cope with receiving the same value twice.
    active->onNext(true);
    drainMainQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"false", "true", "true"}));
}

TEST_F(PropertyTest, AValueReplacedBeforeItsDeliveryIsDropped) {
    auto selected = ValueProperty<NavigationItemId>::build(
        scope, std::make_shared<BehaviorSubject<NavigationItemId>>(NavigationItemId{0}), active);
    auto subscriber = selected->subscribe(record<NavigationItemId>());
    drainMainQueue();
    // join() keeps the main thread from draining until both values are set, so 1 is replaced by 2
    // before its delivery could run. The list goes from 0 straight to 2, and the delivery still
    // happens on the main thread although another thread did the setting.
    std::thread([&] {
        selected->set(NavigationItemId{1});
        selected->set(NavigationItemId{2});
    }).join();
    drainMainQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"Id(id=0)", "Id(id=2)"}));
    EXPECT_TRUE(onMainOnly);
}

// Unlike a value property, this kind keeps no current value: "early" is lost for the later
// subscriber. It also does not merge, so "late" and the empty value both arrive although they were
// sent before one drain. The empty optional is a real delivery, printed as "null".
TEST_F(PropertyTest, APublishPropertyDeliversOnlyWhatComesAfterTheSubscription) {
    auto errors = Property<std::optional<std::string>>::build(scope, active);
    errors->onNext(std::string("early"));
    auto subscriber = errors->subscribe(record<std::optional<std::string>>());
    errors->onNext(std::string("late"));
    errors->onNext(std::nullopt);
    drainMainQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"late", "null"}));
    EXPECT_EQ(errors->toString(), "Property");
}

TEST_F(PropertyTest, DisposingEndsSubscriptionsOnceAndTheOuterScopeDisposesTheProperty) {
    auto loading =
        ValueProperty<bool>::build(scope, std::make_shared<BehaviorSubject<bool>>(false), active);
    auto first = loading->subscribe(record<bool>());
    auto second = loading->subscribe(record<bool>());
    drainMainQueue();
    // Disposing the same subscriber again has no effect on the other one. Both received the first
    // "false", and the following "true" arrives once, for the second subscriber.
    first->dispose();
    first->dispose();
    loading->set(true);
    drainMainQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"false", "false", "true"}));

    int completions = 0;
    // The cast selects the base class's subscribe, which takes an observer with a completion
    // callback; the property's own subscribe is used with a plain value callback elsewhere in
    // these tests.
    Subscription ends = static_cast<const Observable<bool>&>(*loading).subscribe(
        Observer<bool>{nullptr, nullptr, [&] { ++completions; }});
    // The property was built with this scope, so disposing the scope disposes the property and
    // completes its observers. The dispose and set that follow add neither a second completion nor
    // a delivery, so the count stays at 1 and the list at 3.
    scope.dispose();
    EXPECT_TRUE(loading->isDisposed());
    loading->dispose();
    loading->set(false);
    drainMainQueue();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PropertyTest, AFailingCallbackIsReportedAndKeepsItsSubscription) {
    std::vector<std::exception_ptr> reported;
    // The handler is global and refers to the local list, so it has to be removed before this test
    // ends. The reset comes before the checks for that reason.
    setUncaughtErrorHandler([&](std::exception_ptr error) { reported.push_back(error); });
    auto loading =
        ValueProperty<bool>::build(scope, std::make_shared<BehaviorSubject<bool>>(false), active);
    int calls = 0;
    auto subscriber = loading->subscribe([&](const bool&) {
        ++calls;
        throw std::runtime_error("view failed");
    });
    drainMainQueue();
    loading->set(true);
    drainMainQueue();
    setUncaughtErrorHandler(nullptr);
    // Two calls for two values show that the first exception did not end the subscription, and
    // each exception reached the handler once.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(reported.size(), 2u);
}

TEST(SkipWhile, SkipsUntilThePredicateFirstFailsForEachSubscriber) {
    auto source = std::make_shared<Subject<int>>();
    // The predicate matters until it first returns false: 1 and 2 are skipped, 3 opens the gate,
    // and the later 1 passes although the predicate would be true for it again.
    auto skipped = skipWhile<int>(source, [](const int& value) { return value != 3; });
    std::vector<int> values;
    bool completed = false;
    Subscription subscription = skipped->subscribe(Observer<int>{
        [&](const int& value) { values.push_back(value); }, nullptr, [&] { completed = true; }});
    for (int value : {1, 2, 3, 1, 4})
        source->onNext(value);
    source->onComplete();
    EXPECT_EQ(values, (std::vector<int>{3, 1, 4}));
    EXPECT_TRUE(completed);

    // Completion gets through even when every value was skipped; otherwise an observer would wait
    // forever on a source that has ended.
    auto never = std::make_shared<Subject<int>>();
    bool neverCompleted = false;
    Subscription none = skipWhile<int>(never, [](const int&) { return true; })
                            ->subscribe(Observer<int>{[&](const int&) { ADD_FAILURE(); }, nullptr,
                                                      [&] { neverCompleted = true; }});
    never->onNext(1);
    never->onComplete();
    EXPECT_TRUE(neverCompleted);
}

// Holds one recording sink for each task family, so a test can check which family a model's action
// used and in what order the tasks came.
class ScreenModelTest : public VeltraTest {
  protected:
    std::shared_ptr<RecordingSink<ApplicationShellTask>> shellSink =
        std::make_shared<RecordingSink<ApplicationShellTask>>();
    std::shared_ptr<RecordingSink<FormTask>> formSink = std::make_shared<RecordingSink<FormTask>>();
    std::shared_ptr<RecordingSink<CommonTask>> commonSink =
        std::make_shared<RecordingSink<CommonTask>>();
};

TEST_F(ScreenModelTest, TheShellModelNeedsItemsAndSelectsTheFirst) {
    try {
        makeApplicationShellModel({}, {}, shellSink);
        // Reached when no exception was thrown. Without it an empty item list that was accepted
        // would pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const IllegalArgumentException& error) {
        EXPECT_EQ(error.message(), std::optional<std::string>("Empty navigation options"));
    }
    // The initial selection is the first item in the list, here the id 4, and not the lowest
    // number or a fixed default.
    auto shell = makeApplicationShellModel({NavigationView{NavigationItemId{4}, "Home", "home"},
                                            NavigationLogOff{NavigationItemId{5}}},
                                           {}, shellSink);
    EXPECT_EQ(shell->selectedItemId(), NavigationItemId{4});
    std::vector<NavigationItemId> selected;
    auto subscriber =
        shell->subscribeSelectedItemId([&](const NavigationItemId& id) { selected.push_back(id); });
    // Set before the first drain, so the pending delivery of the initial 4 is replaced and the
    // subscriber sees 5 alone.
    shell->setSelectedItemId(NavigationItemId{5});
    drainMainQueue();
    EXPECT_EQ(selected, std::vector<NavigationItemId>{NavigationItemId{5}});

    // A click sends its task to the sink at once, with no drain needed. The size is asserted first
    // because reading element 0 of an empty vector is undefined.
    shell->backAction()->click();
    ASSERT_EQ(shellSink->values.size(), 1u);
    EXPECT_EQ(shellSink->values[0], ApplicationShellTask(ApplicationShellTaskApplicationBack{}));
}

TEST_F(ScreenModelTest, BackActionsCloseTheFormOrGoBackFromAPushedScreen) {
    // A ready form sends an unconfirmed close, which leaves room for a confirmation step, while
    // the empty form below sends one that is already confirmed. Neither attaches a follow-up task.
    makeFormModel({}, formSink, nullptr)->backAction()->click();
    makeEmptyFormModel(formSink)->backAction()->click();
    EXPECT_EQ(formSink->values,
              (std::vector<FormTask>{FormTaskClose{false, nullptr}, FormTaskClose{true, nullptr}}));

    // A root screen and a missing id give no back action, since there is nothing to go back to; a
    // simple id stands for a pushed screen and gets one.
    EXPECT_FALSE(composedBackAction(ViewId::root(3, NavigationItemId{0}), commonSink));
    EXPECT_FALSE(composedBackAction(std::nullopt, commonSink));
    const ViewId pushed = ViewId::simple(4, NavigationItemId{0});
    auto back = composedBackAction(pushed, commonSink);
    back->click();
    EXPECT_EQ(commonSink->values, std::vector<CommonTask>{CommonTaskBack{pushed}});
    // Back actions are equal when both the task and the receiving sink match. Two actions built
    // separately for the same screen and sink are equal, and the same screen with another sink is
    // not.
    EXPECT_TRUE(back->equals(*composedBackAction(pushed, commonSink)));
    EXPECT_FALSE(
        back->equals(*composedBackAction(pushed, std::make_shared<RecordingSink<CommonTask>>())));
    EXPECT_EQ(
        back->toString(),
        "Back(deferredTask=Deferred(value=Back(viewId=Simple(id=4, navigationId=Id(id=0)))))");

    // The init task names a pushed screen, and still this model, built with nullptr as its third
    // argument, has no back action. Callers have to allow for an empty one.
    auto composed =
        makeComposedModel("https://qx.example/page", ComposedTaskInitialize{pushed, "T"}, nullptr,
                          [](ViewModel&) { return WidgetPtr(); });
    EXPECT_FALSE(composed->backAction());
}

TEST_F(ScreenModelTest, ModelsDeliverOnlyWhileActiveAndErrorsOnlyToPresentSubscribers) {
    auto model = std::make_shared<ComposedModelEmpty>(nullptr);
    EXPECT_TRUE(model->isActive());
    EXPECT_FALSE(model->loading());
    std::vector<bool> loading;
    std::vector<std::string> errors;
    auto loadingSubscriber =
        model->subscribeLoading([&](const bool& value) { loading.push_back(value); });
    // Reported before anyone subscribes to errors, so it is gone: the later subscriber receives
    // the "null" report and not this one. Loading, by contrast, has a current value and delivers
    // it to a new subscriber.
    model->reportError(orvaneError(std::make_exception_ptr(IllegalStateException("lost"))));
    drainMainQueue();
    auto errorSubscriber = model->subscribeError(
        [&](const std::optional<OrvaneError>& error) { errors.push_back(textOf(error)); });
    // While stopped, the model accepts the new loading value but delivers nothing, so the list
    // still holds one false. The resume then brings the true, together with the error report made
    // after it.
    model->stop();
    model->setLoading(true);
    drainMainQueue();
    EXPECT_EQ(loading, std::vector<bool>{false});
    model->resume();
    model->reportError(std::nullopt);
    drainMainQueue();
    EXPECT_EQ(loading, (std::vector<bool>{false, true}));
    EXPECT_EQ(errors, std::vector<std::string>{"null"});

    model->dispose();
    EXPECT_TRUE(model->isDisposed());
    // The last value set was true, so a disposed model reports false and not its last state.
    EXPECT_FALSE(model->loading());
}

TEST_F(ScreenModelTest, DisposingAReadyFormDropsItsRefreshWithoutCancellingIt) {
    auto form = makeFormModel({}, formSink, nullptr);
    auto refresh = std::make_shared<Job>();
    // The slot changes when its present content matches the expected first argument. The first
    // call finds it empty and fills it; the second expects it empty again, fails and leaves the
    // stored job in place. This keeps two refreshes from both taking the slot.
    EXPECT_TRUE(form->compareAndSetRefreshDisposable(nullptr, refresh));
    EXPECT_FALSE(form->compareAndSetRefreshDisposable(nullptr, refresh));
    form->setAdvanceTask(std::make_shared<const FormTaskAdvance>());
    // Disposal empties the slots for the refresh and the advance task but leaves the job running.
    // Whoever wants the refresh stopped has to cancel the job through a reference of their own,
    // taken before this call.
    form->dispose();
    EXPECT_FALSE(form->refreshDisposable());
    EXPECT_FALSE(form->advanceTask());
    EXPECT_FALSE(refresh->isCancelled());
}

TEST_F(ScreenModelTest, TheHumanFacingIdIsTheBusinessIdOrTheCaseIdsSecondPiece) {
    struct Row {
        std::string caseId;
        std::optional<std::string> businessId;
        std::optional<std::string> expected;
    };
    // A business id wins whenever it is present, even when empty, so "" is returned as it is.
    // Otherwise the case id is split at each space and the second piece taken: "Q-WORK C-12 X"
    // gives "C-12", "C-12" has no second piece and gives nothing, and two spaces in a row give the
    // empty piece between them.
    const std::vector<Row> rows = {
        {"Q-WORK C-12", std::nullopt, "C-12"}, {"Q-WORK C-12 X", std::nullopt, "C-12"},
        {"C-12", std::nullopt, std::nullopt},  {"Q-WORK C-12", "", ""},
        {"Q-WORK C-12", "B-7", "B-7"},         {"Q-WORK  C-12", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        FormModelReady::Content content;
        content.caseId = row.caseId;
        content.businessId = row.businessId;
        EXPECT_EQ(humanFacingId(*makeFormModel(content, formSink, nullptr)), row.expected)
            << row.caseId;
    }
}

// Needs widgets whose state is a named one, because the cast result is used without a check.
std::vector<std::string> names(const std::vector<WidgetPtr>& widgets) {
    std::vector<std::string> out;
    for (const auto& each : widgets) {
        // Keeps the state alive while the raw pointer from get() is in use; a temporary could end
        // before the name is copied.
        view::WidgetStatePtr state = each->state();
        out.push_back(view::stateAs<view::NamedWidgetState>(state.get())->name);
    }
    return out;
}

// Builds one tree in which each field differs from a plain editable one in a single respect, then
// compares which fields three different walks keep. A new rule for fields should get its own entry
// in this tree, so that a failure points to one cause.
TEST_F(ScreenModelTest, FormFieldsFollowTheTreeVisibilityAndEditability) {
    testing::WidgetHarness harness;
    // Builds a text field and stores the state that with() returns after the change is applied;
    // `same` leaves the state as it was built.
    auto field = [&](std::string name, auto change) {
        auto tree = harness.field<view::TextState>(std::move(name));
        tree->state = view::stateAs<view::TextState>(tree->state)->with(change);
        return tree;
    };
    const auto same = [](view::TextState&) {};
    // The field inside is itself visible, so its absence from both results below comes from the
    // hidden parent.
    auto hidden =
        harness.container<view::DataReferenceState>({field("qxHidden", same)}, {}, "hiddenGroup");
    hidden->state = view::stateAs<view::DataReferenceState>(hidden->state)
                        ->with([](view::DataReferenceState& s) { s.visible = false; });
    // Differs from the other containers by its template name "Details". Its field counts as
    // changeable but is not submitted.
    auto details =
        harness.container<view::ViewWidgetState>({field("qxDetail", same)}, {}, "details");
    details->state =
        view::stateAs<view::ViewWidgetState>(details->state)->with([](view::ViewWidgetState& s) {
            s.templateName = "Details";
        });
    auto rows = harness.field<view::MultiRecordListState>("qxRows");
    // The cell shows whether a walk enters a record list: the form's field queries stop at the
    // list itself, while flatten goes in when asked to.
    rows->children = std::vector<widgets::WidgetTreeRef>{field("qxCell", same)};
    auto fixedRows = harness.field<view::MultiRecordListState>("qxFixedRows");
    fixedRows->state = view::stateAs<view::MultiRecordListState>(fixedRows->state)
                           ->with([](view::MultiRecordListState& s) {
                               s.renderMode = view::RecordListState::RenderMode::READ_ONLY;
                           });
    const WidgetPtr root = harness.open(harness.container<view::ViewWidgetState>(
        {field("qxName", same), hidden, details, rows, fixedRows,
         harness.field<view::CaseOperatorState>("qxOperator"),
         field("qxReadOnly", [](view::TextState& s) { s.readOnly = true; }),
         field("qxDisabled", [](view::TextState& s) { s.disabled = true; }), field("", same),
         harness.container<view::RegionState>({field("qxLast", same)}, {}, "group")},
        {}, "root"));
    auto form = makeFormModel({}, formSink, [&](ViewModel&) { return root; });

    // Visible fields are listed in tree order, whether or not they can be edited and even with an
    // empty name. The containers themselves are left out, as are the field under the hidden group
    // and the cell inside the record list.
    EXPECT_EQ(names(changeableFields(*form)),
              (std::vector<std::string>{"qxName", "qxDetail", "qxRows", "qxFixedRows", "qxOperator",
                                        "qxReadOnly", "qxDisabled", "", "qxLast"}));
    // What remains can be sent: the details field, the read-only list, the operator, the read-only
    // and disabled fields and the one without a name all drop out. A record list that can be
    // edited stays, as one entry.
    EXPECT_EQ(names(submittableFields(*form)),
              (std::vector<std::string>{"qxName", "qxRows", "qxLast"}));
    // Record lists are entered on request; a refused widget takes its subtree with it.
    const auto noCaseOperatorsOrGroups = [](const view::Widget& w) {
        return w.kind() != view::WidgetKind::CaseOperator && w.kind() != view::WidgetKind::Region &&
               w.kind() != view::WidgetKind::DataReference;
    };
    // A parent comes before its children. The second argument opens record lists, so "qxCell"
    // appears here; refusing the two group kinds also removes "qxHidden" and "qxLast" beneath
    // them.
    EXPECT_EQ(names(view::flatten(root, true, noCaseOperatorsOrGroups)),
              (std::vector<std::string>{"root", "qxName", "details", "qxDetail", "qxRows", "qxCell",
                                        "qxFixedRows", "qxReadOnly", "qxDisabled", ""}));
}

// Records both the state passed to each render and what state() returned at that moment, so a test
// can check that the two agree while rendering.
class RecordingShell final : public ApplicationShellView {
  public:
    void render(const ApplicationShellState& state) override {
        renders.push_back(state);
        // `this->` is needed because the parameter hides the member function of the same name.
        statesInRender.push_back(this->state());
    }
    void apply(const ApplicationShellEffect&) override {}
    std::vector<ApplicationShellState> renders;
    std::vector<ApplicationShellState> statesInRender;
};

class RecordingComposed final : public ComposedView {
  public:
    using ComposedView::ComposedView;
    void render(const ComposedState&) override {}
    void apply(const ComposedEffect&) override {}
};

TEST(NativeScreens, RenderEachStateObjectOnceAndForgetItOnDestroy) {
    RecordingShell shell;
    EXPECT_EQ(shell.id(), APPLICATION_SHELL_VIEW_ID);
    EXPECT_FALSE(shell.state());
    ApplicationShellState current = std::make_shared<ApplicationShellModelEmpty>();
    // The getter captures the variable by reference, so `current` has to outlive its use by the
    // shell.
    shell.setStateGetter([&] { return current; });
    EXPECT_EQ(shell.state(), current);

    // Another object of the same kind with the same default content. It is rendered, while the
    // repeated `current` is skipped, so what counts is the object and not its content.
    const ApplicationShellState equal = std::make_shared<ApplicationShellModelEmpty>();
    shell.internalRender(current);
    shell.internalRender(current);
    shell.internalRender(equal);
    EXPECT_EQ(shell.renders, (std::vector<ApplicationShellState>{current, equal}));
    // During the second render the getter would still return `current`, yet state() gave `equal`.
    // The state being rendered therefore takes precedence over the getter.
    EXPECT_EQ(shell.statesInRender, shell.renders);

    // Destruction drops the getter as well as the rendered state: state() becomes empty although
    // `current` still exists, and requireState() throws instead of returning a null state.
    shell.internalDestroy();
    EXPECT_FALSE(shell.state());
    try {
        shell.requireState();
        ADD_FAILURE() << "no error";
    } catch (const IllegalStateException& error) {
        EXPECT_EQ(error.message(), std::optional<std::string>("View is already destroyed"));
    }
}

TEST(NativeScreens, OperationsDispatchTheirTasksToPresentSubscribersOnly) {
    RecordingShell shell;
    std::vector<ApplicationShellTask> shellTasks;
    shell.select(NavigationItemId{1});  // nobody listens yet: lost
    {
        // The subscription ends with this block, which is why the select of item 3 after it is not
        // recorded.
        Subscription subscription = shell.tasks().subscribe(
            [&](const ApplicationShellTask& task) { shellTasks.push_back(task); });
        shell.select(NavigationItemId{2});
        shell.createCase("Q-Claim", "qyStartCase");
        shell.openCase("Q-WORK C-1", "OPEN CASE", std::nullopt);
        shell.cancelDownloadAttachment("D-1");
    }
    shell.select(NavigationItemId{3});
    EXPECT_EQ(shellTasks, (std::vector<ApplicationShellTask>{
                              ApplicationShellTaskSelect{NavigationItemId{2}},
                              ApplicationShellTaskCreateCase{"Q-Claim", "qyStartCase"},
                              ApplicationShellTaskOpenCase{"Q-WORK C-1", "OPEN CASE", std::nullopt},
                              ApplicationShellTaskCancelDownloadAttachment{"D-1"}}));

    const ViewId id = ViewId::simple(8, NavigationItemId{1});
    RecordingComposed composed(id);
    std::vector<ComposedTask> composedTasks;
    Subscription subscription = composed.tasks().subscribe(
        [&](const ComposedTask& task) { composedTasks.push_back(task); });
    // The reload carries the screen's own id, so the receiver knows which screen asked without any
    // argument to refresh().
    composed.refresh();
    EXPECT_EQ(composedTasks, std::vector<ComposedTask>{ComposedTaskReload{id}});
}

}  // namespace
}  // namespace orvane

// The application shell's handler: loading the navigation and sowing the first screens,
// selecting items, back at the bottom of a stack, opening and creating cases, errors with a
// retry, and attachment downloads.

#include "Orvane/Engine/Handlers/ApplicationShellHandler.h"
#include "Orvane/Tests/Engine/HandlerTestSupport.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane::testing {
namespace {

using Effect = ApplicationShellEffect;

// These tests drive the shell's engine with tasks and check three outputs: the application
// requests its handler sends, the effects it publishes and the state it shows. The fixture hands
// over a fixed navigation of four items with one seeded landing page, and records effects from the
// moment the engine exists. Most tests call initialize() first, because selecting, going back and
// the retry of an error need a ready state. Requests pile up in one recorder for the whole test,
// so the sow request stays at index 0 and later ones follow it.
const NavigationItemId kHome{1}, kLogOff{2}, kCreate{3}, kWork{4};

// Made once: a seed's view id is new on every build.
const ApplicationShellConfiguration& shellConfiguration() {
    // The tests compare the sown seeds with shellConfiguration().seeds, which holds only while
    // both sides read this one object; building it per call would give each seed another view id
    // and the lists would differ.
    static const ApplicationShellConfiguration configuration{
        {NavigationView{kHome, "Home", "pi pi-home"}, NavigationLogOff{kLogOff, "Log off"},
         NavigationCreateCase{kCreate,
                              "Create",
                              "pi pi-plus",
                              {{"Claim", "qx-Claim", "qyStart"},
                               {"Order", "qx-Order", "qyStart"},
                               {"Note", "qx-Note", "qyQuick"}}},
         NavigationView{kWork, "Work", "pi pi-list"}},
        {SeedTaskComposed::buildLandingPage(SeedTaskComposed::Mode::Root(kHome), "/home", "Home",
                                            "qxHome", "qx-Page")}};
    return configuration;
}

// Fixture for the shell's engine. The members below are initialized before the constructor's body
// runs, so the engine is already built when the navigation is put into the context; that is early
// enough, since the navigation is not needed until an Initialize task is handled.
class ApplicationShellHandlerTest : public HandlerTest {
  protected:
    ApplicationShellHandlerTest() {
        context->navigation = shellConfiguration;
        effectSubscription = engine->subscribeEffects([this](const Effect& e) { effects.add(e); });
    }

    // Sends Initialize and pumps the main queue until the state is ready and the sow request has
    // arrived. Waiting for both matters: tests that go on from here count or index requests and
    // expect the sow to be among them.
    std::shared_ptr<ApplicationShellModelReady> initialize() {
        engine->sendTask(ApplicationShellTaskInitialize{});
        std::shared_ptr<ApplicationShellModelReady> ready;
        pumpMainQueueUntil([&] {
            ready = std::dynamic_pointer_cast<ApplicationShellModelReady>(engine->state());
            return ready && requests.size() >= 1;
        });
        // An ASSERT macro cannot be used in a function that returns a value, so a failure is noted
        // here and the pointer goes back to the caller, null if the state never became ready.
        EXPECT_TRUE(ready);
        return ready;
    }
    // Moves the clock on by one duplicate window before sending, so that two equal tasks in a row,
    // such as the double select of kWork, both reach the handler.
    void send(ApplicationShellTask task) {
        clock().advance(kDuplicateWindow);
        engine->sendTask(std::move(task));
    }

    std::shared_ptr<ApplicationShellEngine> engine = builder.application();
    Recorder<Effect> effects;
    // Declared after effects and so destroyed before it: the callback writes into that recorder.
    Subscription effectSubscription;
};

TEST_F(ApplicationShellHandlerTest, InitializeShowsTheNavigationAndSowsItsSeeds) {
    // Whether the navigation was out when the seeds were sent, from the sending thread.
    Recorder<bool> shownAtSow;
    // Subscribed before initialize() so that the sow request is seen at the moment it is sent;
    // reading the state after the wait would show it ready in any case.
    auto watch = sink->subscribe([&](const ApplicationRequest& request) {
        if (request.task.as<SowTask>())
            shownAtSow.add(std::dynamic_pointer_cast<ApplicationShellModelReady>(engine->state()) !=
                           nullptr);
    });
    EXPECT_TRUE(std::dynamic_pointer_cast<ApplicationShellModelEmpty>(engine->state()));
    const auto ready = initialize();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->items(), shellConfiguration().items);
    EXPECT_EQ(ready->selectedItemId(), kHome);
    EXPECT_FALSE(ready->loading());
    EXPECT_EQ(sentTasks(),
              (std::vector<ApplicationTask>{{SowTask{shellConfiguration().seeds, nullptr}}}));
    // A host that acts on the navigation it sees (a URL, a tab) comes after the stacks it needs.
    EXPECT_EQ(shownAtSow.values(), std::vector<bool>{false});
}

// A view item changes the selection and sends a visibility change from the old stack to the new
// one. Log off and create publish an effect instead and leave the selection alone, which is why
// kWork is still selected after all four tasks.
TEST_F(ApplicationShellHandlerTest, SelectSwitchesStacksOrAsksTheNativeShell) {
    const auto ready = initialize();
    send(ApplicationShellTaskSelect{kWork});
    send(ApplicationShellTaskSelect{kWork});  // again: from and to are equal
    send(ApplicationShellTaskSelect{kLogOff});
    send(ApplicationShellTaskSelect{kCreate});
    drain();

    EXPECT_EQ(ready->selectedItemId(), kWork);
    EXPECT_EQ(sentTasks(),
              (std::vector<ApplicationTask>{{SowTask{shellConfiguration().seeds, nullptr}},
                                            {StackVisibilityChangeTask{kHome, kWork}},
                                            {StackVisibilityChangeTask{kWork, kWork}}}));
    EXPECT_EQ(effects.values(), (std::vector<Effect>{ApplicationShellEffectLogoutAlertDialog{},
                                                     ApplicationShellEffectCreateCaseActionSheet{
                                                         {{"Claim", "qx-Claim", "qyStart"},
                                                          {"Order", "qx-Order", "qyStart"},
                                                          {"Note", "qx-Note", "qyQuick"}}}}));
}

// On kHome, the first item, an unconfirmed back publishes ConfirmBack carrying the task to send if
// the user agrees, Back{true}, and that one publishes the Back effect. From kWork the same
// Back{false} selects kHome and adds no effect, so two effects are expected from three backs.
TEST_F(ApplicationShellHandlerTest, BackAtTheFirstItemAsksToLeaveAndElsewhereGoesToIt) {
    const auto ready = initialize();
    send(ApplicationShellTaskBack{false});
    send(ApplicationShellTaskBack{true});
    send(ApplicationShellTaskSelect{kWork});
    send(ApplicationShellTaskBack{false});
    drain();

    const std::vector<Effect> expected = {
        ApplicationShellEffectConfirmBack{ApplicationShellTaskBack{true}},
        ApplicationShellEffectBack{}};
    EXPECT_EQ(effects.values(), expected);
    EXPECT_EQ(ready->selectedItemId(), kHome);
    EXPECT_EQ(sentTasks().back(), (ApplicationTask{StackVisibilityChangeTask{kWork, kHome}}));
}

// No initialize() here: the select meets the empty state. The error goes to that state's
// subscribers with its cause and a retry, and the first value recorded has to be the error itself,
// not an empty optional.
TEST_F(ApplicationShellHandlerTest, SelectBeforeTheNavigationIsLoadedIsShownAsAnError) {
    Recorder<std::optional<OrvaneError>> errors;
    auto subscriber = engine->state()->subscribeError(
        [&](const std::optional<OrvaneError>& error) { errors.add(error); });
    send(ApplicationShellTaskSelect{kHome});
    pumpMainQueueUntil([&] { return errors.size() == 1; });

    const auto shown = errors.values()[0];
    ASSERT_TRUE(shown && shown->cause());
    EXPECT_EQ(shown->cause()->message(), "Missing id to select");
    EXPECT_TRUE(shown->retry());
}

// The action name picks the kind of task, and the comparison is case-sensitive. For an assignment,
// a given case id wins over the one in the handle: with "qx-C-9" given, the qx-C-12 inside the
// handle is ignored, and without it qx-C-12 is used. A handle whose bang comes before its space
// yields no case id, so the assignment's form is opened directly.
TEST_F(ApplicationShellHandlerTest, OpenCaseOpensTheCaseOrTheAssignmentByItsActionName) {
    struct Case {
        ApplicationShellTaskOpenCase task;
        std::optional<ApplicationTask> expected;
    };
    const std::string handle = "ASSIGN-WORKLIST qx-C-12!qyFlow";
    const std::vector<Case> cases = {
        {{"qx-C-7", "OPEN CASE", std::nullopt},
         ApplicationTask{OpenCaseTask{
             CommonTaskOpenCase{"qx-C-7", CaseActionOpenWorkByHandle{"qx-C-7"}, true}}}},
        {{handle, "OPEN ASSIGNMENT", "qx-C-9"},
         ApplicationTask{OpenCaseTask{
             CommonTaskOpenCase{"qx-C-9", CaseActionOpenAssignment{"qx-C-9", handle}, true}}}},
        {{handle, "OPEN ASSIGNMENT", std::nullopt},
         ApplicationTask{OpenCaseTask{
             CommonTaskOpenCase{"qx-C-12", CaseActionOpenAssignment{"qx-C-12", handle}, true}}}},
        {{"ASSIGN-WORKLIST!qy flow", "OPEN ASSIGNMENT", std::nullopt},
         ApplicationTask{OpenFormTask{
             FormOpenAssignment{"assignments/ASSIGN-WORKLIST!qy flow", nullptr}, true}}},
        {{"qx-C-7", "open case", std::nullopt}, std::nullopt},
    };
    // All cases share one engine and one request recorder, so each compares with the count taken
    // before its own send. An unsupported name must add no request, leave loading off and log one
    // warning.
    for (const Case& c : cases) {
        const std::size_t before = requests.size();
        send(c.task);
        drain();
        const auto sent = requests.values();
        if (!c.expected) {
            EXPECT_EQ(sent.size(), before);
            EXPECT_FALSE(engine->state()->loading());
            EXPECT_EQ(logger->count("WARN ApplicationShellHandler: Unsupported actionName when "
                                    "handling ApplicationShellTask: open case"),
                      1u);
            continue;
        }
        ASSERT_EQ(sent.size(), before + 1) << c.task.actionName;
        EXPECT_EQ(sent.back().task, *c.expected);
        EXPECT_TRUE(engine->state()->loading());
        // Completing the request turns loading off, which also gives the next case a clean start.
        sent.back().onComplete();
        EXPECT_FALSE(engine->state()->loading());
    }
}

// Creating a case works without a loaded navigation, so the form request is the first and only one
// expected. The reload goes along as the follow-up task and names no view id.
TEST_F(ApplicationShellHandlerTest, CreateCaseOpensTheFormAndReloadsTheVisibleScreenAfter) {
    send(ApplicationShellTaskCreateCase{"qx-Claim", "qyStart"});
    waitForRequests(1);
    const auto reload = ApplicationTaskRef::make(ApplicationTask{ReloadViewTask{}});
    EXPECT_EQ(sentTasks(), (std::vector<ApplicationTask>{{OpenFormTask{
                               FormOpenCreateCase{"qx-Claim", "qyStart", reload}, true}}}));
    EXPECT_TRUE(engine->state()->loading());
}

// The retry exists only if the report names a failed task: the first report gives
// ApplicationBackTask, the second a null reference. Clicking it sends that same task as request 1,
// after the sow at 0, and keeps the state loading until the request completes.
TEST_F(ApplicationShellHandlerTest, AReportedErrorOffersARetryOfTheFailedTask) {
    const auto ready = initialize();
    Recorder<std::optional<OrvaneError>> errors;
    auto subscriber =
        ready->subscribeError([&](const std::optional<OrvaneError>& error) { errors.add(error); });
    const ErrorPtr failure = capture(std::make_exception_ptr(IllegalStateException("no stack")));
    const auto failed = ApplicationTaskRef::make(ApplicationTask{ApplicationBackTask{}});
    send(ApplicationShellTaskReportError{failure, failed});
    send(ApplicationShellTaskReportError{failure, nullptr});
    pumpMainQueueUntil([&] { return errors.size() == 2; });

    ASSERT_TRUE(errors.values()[0] && errors.values()[0]->retry());
    EXPECT_FALSE(errors.values()[1]->retry());
    errors.values()[0]->retry()->click();
    EXPECT_TRUE(ready->loading());
    // Checked straight after the click with no pumping, so the retry has to send before click()
    // returns.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests.values()[1].task, (ApplicationTask{ApplicationBackTask{}}));
    requests.values()[1].onComplete();
    EXPECT_FALSE(ready->loading());
}

// Two downloads of "att-1" run side by side with separate callbacks. The cancel names just the
// attachment and must hit the second, so the first still reaches its file while the second stops
// at its progress report.
TEST_F(ApplicationShellHandlerTest, ACancelStopsOnlyTheLatestDownloadOfAnAttachment) {
    context->downloadGate = std::make_shared<detail::Event>();
    Recorder<std::string> first, second;
    // Each call makes a new callback object that keeps a reference to its recorder. Progress is
    // written by std::to_string with six decimals, so 0.5 becomes "downloading 0.500000".
    const auto record = [](Recorder<std::string>& into) {
        return std::make_shared<const std::function<void(const view::AttachmentState::Status&)>>(
            [&into](const view::AttachmentState::Status& status) {
                into.add(std::visit(Overloaded{[](const view::AttachmentState::Downloading& s) {
                                                   return "downloading " +
                                                          std::to_string(s.progress);
                                               },
                                               [](const view::AttachmentState::Ready& s) {
                                                   return "ready " + s.filePath;
                                               },
                                               [](const auto&) { return std::string("other"); }},
                                    status));
            });
    };
    send(ApplicationShellTaskDownloadAttachment{"att-1", record(first)});
    send(ApplicationShellTaskDownloadAttachment{"att-1", record(second)});
    // Both downloads must be under way and held at the gate before the cancel is sent; otherwise
    // it could be handled before the second one had started.
    pumpMainQueueUntil([&] { return first.size() == 1 && second.size() == 1; });
    send(ApplicationShellTaskCancelDownloadAttachment{"att-1"});
    // The cancel has to be handled before the gate opens, or the second download could finish
    // first.
    drain();
    context->downloadGate->set();
    pumpMainQueueUntil([&] { return first.size() == 2; });
    // Gives a wrongly surviving second download the chance to report before its list is checked.
    drain();

    EXPECT_EQ(first.values(),
              (std::vector<std::string>{"downloading 0.500000", "ready /tmp/att-1"}));
    EXPECT_EQ(second.values(), (std::vector<std::string>{"downloading 0.500000"}));
}

}  // namespace
}  // namespace orvane::testing

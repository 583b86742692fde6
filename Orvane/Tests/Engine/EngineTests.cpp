// The screen engine: the 50 ms duplicate window on the process clock, requests handled on the
// handler thread, errors reported with a retry, an error handler that fails without stopping its
// screen, and the state stream.

#include <gtest/gtest.h>

#include "Orvane/Engine/CommonHandler.h"
#include "Orvane/Engine/Engine.h"
#include "Orvane/Host/ResponseException.h"
#include "Orvane/Http/HttpErrors.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/RuntimeTestSupport.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// A real engine runs here with a small task type and with handlers that record what reaches them.
// A task passes the duplicate window, is handled on the handler thread, and a throw from there
// goes on to the error handler with a retry. The tests set the process clock by hand and use
// drain() to know that earlier tasks are done. States and effects are published straight from the
// test's own thread, so those checks need no waiting.
struct Select {
    int item = 0;
    bool operator==(const Select&) const = default;
};
// Supplies the text inside "Designated(task=Select(1))", by which the tests recognize handled
// requests.
std::string toString(const Select& task) {
    return "Select(" + std::to_string(task.item) + ")";
}

// The name is the state's whole content; two states of one name are still different objects to the
// engine.
class TestState final : public ScreenState {
  public:
    explicit TestState(std::string name) : name_(std::move(name)) {}
    std::string toString() const override { return name_; }

  private:
    std::string name_;
};
using State = std::shared_ptr<TestState>;
struct Effect {
    std::string text;
};
using TestEngine = EngineImpl<State, Effect, Select>;
using Request = HandlerRequest<Select>;

// Records each request; item 99 throws, item 422 fails as input the server refused, item 0 as
// a server out of reach.
class RecordingHandler final : public Handler<State, Effect, Select> {
  public:
    void handle(const std::shared_ptr<StateViewModelHost<State, Effect, Select>>&,
                const Request& request) override {
        // Logged before any throw, so a failing request still counts as handled.
        log.add(request.text());
        // designated() gives null for a common task, hence the pointer test before the item is
        // read.
        if (const Select* task = request.designated(); task && task->item == 99)
            throw IllegalStateException("cannot select 99");
        if (const Select* task = request.designated(); task && task->item == 422)
            throw ClientErrorException(HttpFailure(422));
        if (const Select* task = request.designated(); task && task->item == 0)
            throw InternalFailureResponseException(InternalFailure(
                "offline",
                std::make_shared<const HttpRequestFailure>(makeError(
                    NSURLErrorDomain, -1009, "The Internet connection appears to be offline."))));
    }
    testing::EventLog log;
};

class RecordingErrorHandler final : public ErrorHandler<State> {
  public:
    void handle(const State& state, const ErrorPtr& error,
                const std::shared_ptr<Clickable>& retry) override {
        // Before the call is logged: a test that sees the call reads the retry.
        lastRetry = retry;
        // The state's name comes first in the entry, so a test can tell which state was current
        // when the error arrived.
        calls.add(state->toString() + ": " + error->localizedDescription());
        // Thrown after the call is recorded: the test of a failing error handler still gets its
        // entry.
        if (throws)
            throw std::runtime_error("error handler failed");
    }
    testing::EventLog calls;
    std::shared_ptr<Clickable> lastRetry;
    // Atomic because the test sets it while the handler thread may read it.
    std::atomic<bool> throws{false};
};

class EngineTest : public VeltraTest {
  protected:
    // The request text of Select{-1}, which drain() keeps for itself; a test that sent this item
    // on its own would have it removed by handled().
    static constexpr const char* kMarker = "Designated(task=Select(-1))";

    // Sends a marker task and waits until it is handled: every task sent before has been
    // handled or dropped by then.
    void drain() {
        const auto markers = [&] {
            const auto entries = handler->log.entries();
            return std::count(entries.begin(), entries.end(), kMarker);
        };
        // Markers of earlier drains stay in the log, so the wait is for one more than there were
        // and not for the first.
        const auto before = markers();
        // Without this step a second drain soon after the first would have its marker dropped as a
        // repeat, and the wait would not be met.
        clock().advance(kDuplicateWindow);
        engine->sendTask(Select{-1});
        pumpMainQueueUntil([&] { return markers() > before; });
        EXPECT_EQ(handler->log.entries().back(), kMarker);
    }
    // The handled requests in order, with the markers of drain() taken out.
    std::vector<std::string> handled() {
        auto entries = handler->log.entries();
        std::erase(entries, kMarker);
        return entries;
    }

    // Both handlers come before the engine because its initializer passes them on, and members are
    // initialized in the order of their declaration.
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<RecordingErrorHandler> errorHandler = std::make_shared<RecordingErrorHandler>();
    std::shared_ptr<TestEngine> engine =
        TestEngine::make(ViewId::root(1, NavigationItemId{1}), handler, errorHandler,
                         [](StateViewModelHost<State, Effect, Select>&) {
                             return std::make_shared<TestState>("initial");
                         });
    testing::InstalledLogger logger;
};

// Seven sends, five handled. Select(1) passes at 0 ms, its repeat at 49 ms is dropped, and the one
// at 50 ms passes, so a dropped repeat does not make the window longer. Select(2) in between lets
// Select(1) through again at the same instant, since a task is held only against the one before
// it. Common tasks are filtered too: the second back is dropped.
TEST_F(EngineTest, ARepeatWithinOneWindowIsHandledOnce) {
    engine->sendTask(Select{1});
    clock().advance(49ms);
    engine->sendTask(Select{1});  // same window: dropped
    clock().advance(1ms);
    engine->sendTask(Select{1});  // next window
    engine->sendTask(Select{2});
    engine->sendTask(Select{1});  // A, B, A all pass
    engine->sendCommonTask(CommonTaskBack{ViewId::root(1, NavigationItemId{1})});
    engine->sendCommonTask(CommonTaskBack{ViewId::root(1, NavigationItemId{1})});
    drain();

    EXPECT_EQ(handled(), (std::vector<std::string>{
                             "Designated(task=Select(1))", "Designated(task=Select(1))",
                             "Designated(task=Select(2))", "Designated(task=Select(1))",
                             "Common(task=Back(viewId=Root(id=1, navigationId=Id(id=1))))"}));
}

// Input the server's checks refused, and a server out of reach, are no fault of the engine's:
// said at the info level, and the error handler (the form, the screen) still hears of them.
TEST_F(EngineTest, RefusedInputAndAServerOutOfReachAreReportedButLoggedAsNoError) {
    struct Case {
        int item;
        const char* message;
    };
    std::size_t calls = 0;
    for (const auto& [item, message] :
         {Case{422, "http failure: 422, null"}, Case{0, "internal failure: offline"}}) {
        SCOPED_TRACE(item);
        engine->sendTask(Select{item});
        // The call count grows by one per row, so each row waits for its own report before its log
        // line is looked up.
        pumpMainQueueUntil([&] { return errorHandler->calls.size() == calls + 1; });
        ++calls;
        const std::string line = std::string(
                                     "Engine: Error during handling task for view with "
                                     "id: Root(id=1, navigationId=Id(id=1)).\nMessage: ") +
                                 message;
        EXPECT_EQ(logger->count("INFO " + line), 1u);
        // The same text must not appear as an error as well; the level is all that sets these two
        // failures apart from the one for item 99.
        EXPECT_EQ(logger->count("ERROR " + line), 0u);
    }
}

// The clock stands still between the failure and the click, so an ordinary send of the same task
// would be dropped as a repeat. That the handler sees Select(99) twice shows that the retry goes
// round the window.
TEST_F(EngineTest, AFailedRequestIsReportedWithARetryThatSkipsTheWindow) {
    engine->sendTask(Select{99});
    pumpMainQueueUntil([&] { return errorHandler->calls.size() == 1; });
    EXPECT_EQ(errorHandler->calls.entries()[0], "initial: cannot select 99");
    EXPECT_EQ(logger->count("ERROR Engine: Error during handling task for view with id: "
                            "Root(id=1, navigationId=Id(id=1)).\nMessage: "
                            "cannot select 99"),
              1u);

    // Safe to read after the wait above, because the error handler stores the retry before it logs
    // the call.
    errorHandler->lastRetry->click();
    pumpMainQueueUntil([&] { return errorHandler->calls.size() == 2; });
    EXPECT_EQ(handled(), (std::vector<std::string>{"Designated(task=Select(99))",
                                                   "Designated(task=Select(99))"}));
}

// Item 99 makes the handler throw, and then the error handler throws as well. That second failure
// goes to the uncaught error handler once and is logged, and Select(3), sent after it, is still
// handled.
TEST_F(EngineTest, AFailingErrorHandlerLeavesTheScreenWorking) {
    std::atomic<int> uncaught{0};
    setUncaughtErrorHandler([&](std::exception_ptr) { ++uncaught; });
    errorHandler->throws = true;

    engine->sendTask(Select{99});
    engine->sendTask(Select{3});
    // Must come before the uncaught handler is removed, since the failure arises on the handler
    // thread.
    drain();
    // The handler refers to a local counter and is set process-wide, so it has to be taken out
    // before this test returns.
    setUncaughtErrorHandler(nullptr);

    EXPECT_EQ(handled(), (std::vector<std::string>{"Designated(task=Select(99))",
                                                   "Designated(task=Select(3))"}));
    EXPECT_EQ(uncaught, 1);
    EXPECT_EQ(logger->count("ERROR Engine: Error handler failed for view with id: "
                            "Root(id=1, navigationId=Id(id=1))"),
              1u);
}

// An error that arrives once the engine is disposed is dropped without trace: no call to the error
// handler, nothing uncaught and no log line. The error is passed in directly, so no timing is
// involved.
TEST_F(EngineTest, WorkFailingAfterDisposalIsNeitherShownNorReported) {
    std::atomic<int> uncaught{0};
    setUncaughtErrorHandler([&](std::exception_ptr) { ++uncaught; });
    engine->dispose();
    // What a handler's load sees when it ends after its screen went away.
    engine->onError(capture(std::make_exception_ptr(
                        IllegalStateException("Cannot read value from closed subject"))),
                    std::shared_ptr<Clickable>{});
    setUncaughtErrorHandler(nullptr);

    EXPECT_EQ(errorHandler->calls.size(), 0u);
    EXPECT_EQ(uncaught, 0);
    EXPECT_TRUE(logger->lines().empty());
}

// A new subscriber gets the current state at once, hence "initial". Publishing second twice
// renders it once, as the pointer is the same. A subscriber that throws is reported to the error
// handler and still receives the next state.
TEST_F(EngineTest, TheStateStreamSkipsTheSameObjectAndDisposesReplacedStates) {
    std::vector<std::string> rendered;
    Subscription subscription = engine->subscribeStates([&](const State& state) {
        rendered.push_back(state->toString());
        if (state->toString() == "throws")
            throw std::runtime_error("render failed");
    });
    // The test keeps its own pointers to initial and second so that it can ask them, after they
    // were replaced, whether they were disposed.
    const State initial = engine->state();
    const auto second = std::make_shared<TestState>("second");
    engine->publishState(second);
    engine->publishState(second);
    engine->publishState(std::make_shared<TestState>("throws"));
    engine->publishState(std::make_shared<TestState>("after"));

    EXPECT_EQ(rendered, (std::vector<std::string>{"initial", "second", "throws", "after"}));
    EXPECT_TRUE(initial->isDisposed());
    EXPECT_TRUE(second->isDisposed());
    EXPECT_EQ(errorHandler->calls.size(), 1u);  // the failed rendering, reported
}

// Effects follow the same rule as states: the throwing reaction is reported once, against the
// current state "initial", and the next effect is delivered.
TEST_F(EngineTest, AnEffectReactionThatThrowsIsReportedAndTheStreamGoesOn) {
    std::vector<std::string> applied;
    Subscription subscription = engine->subscribeEffects([&](const Effect& effect) {
        applied.push_back(effect.text);
        if (effect.text == "throws")
            throw std::runtime_error("apply failed");
    });
    engine->publishEffect(Effect{"throws"});
    engine->publishEffect(Effect{"after"});

    EXPECT_EQ(applied, (std::vector<std::string>{"throws", "after"}));
    EXPECT_EQ(errorHandler->calls.entries(), (std::vector<std::string>{"initial: apply failed"}));
}

TEST_F(EngineTest, ADisposedEngineIgnoresTasksAndHasNoState) {
    const State initial = engine->state();
    engine->dispose();
    engine->sendTask(Select{5});
    // The fixture's drain() cannot be used here: its marker would be ignored by the disposed
    // engine and its wait would not be met.
    drainMainQueue();

    EXPECT_TRUE(initial->isDisposed());
    EXPECT_TRUE(handler->log.entries().empty());
    // state() has to throw instead of returning the last state; the test's own pointer to that
    // state stays valid but is disposed.
    try {
        engine->state();
        ADD_FAILURE() << "a disposed engine has a state";
    } catch (const IllegalStateException& error) {
        EXPECT_STREQ(error.what(), "Cannot read value from closed subject");
    }
}

// Common tasks become application tasks for the controller.
class CommonTaskHandler final : public Handler<State, Effect, Select> {
  public:
    void handle(const std::shared_ptr<StateViewModelHost<State, Effect, Select>>& host,
                const Request& request) override {
        // common() gives null for a designated task, which this handler lets pass without doing
        // anything.
        if (const CommonTask* task = request.common())
            handleCommonTask(*host, *task);
    }
};

// Opening a case becomes a seed for a new pushed screen in the stack of the sender, so navigation
// id 3 carries over from the view id. The case id turns into the request parameters, while the
// post-open action and the false flag for closing the form are passed on. Back becomes a harvest
// of the sending screen, which stays loading until that request completes.
TEST_F(EngineTest, CommonTasksOpenACaseOnTheStackAndGoBack) {
    auto sink = std::make_shared<ApplicationTaskSubject>();
    // Requests arrive from the handler thread while the test reads the list from its own.
    std::mutex mutex;
    std::vector<ApplicationRequest> requests;
    Subscription subscription = sink->subscribe([&](const ApplicationRequest& request) {
        std::lock_guard lock(mutex);
        requests.push_back(request);
    });
    const ViewId pushed = ViewId::simple(5, NavigationItemId{3});
    auto common = TestEngine::make(
        pushed, std::make_shared<CommonTaskHandler>(), errorHandler,
        [](StateViewModelHost<State, Effect, Select>&) { return std::make_shared<TestState>("s"); },
        sink);

    common->sendCommonTask(CommonTaskOpenCase{"C-1", CaseActionNamed{"C-1", "Edit"}, false});
    common->sendCommonTask(CommonTaskBack{pushed});
    pumpMainQueueUntil([&] {
        std::lock_guard lock(mutex);
        return requests.size() == 2;
    });

    // Held to the end of the test, including the call of onComplete(); a request sent to the sink
    // from this thread meanwhile would block on the same mutex.
    std::lock_guard lock(mutex);
    const auto* seed = requests[0].task.as<SeedTaskComposed>();
    ASSERT_TRUE(seed);
    EXPECT_FALSE(seed->viewId.isRoot());
    EXPECT_EQ(seed->viewId.navigationId(), NavigationItemId{3});
    EXPECT_EQ(seed->requestParams, SeedRequestParams(SeedRequestCase{"C-1"}));
    EXPECT_EQ(seed->postInitAction, CaseAction(CaseActionNamed{"C-1", "Edit"}));
    EXPECT_FALSE(seed->ensureFormIsClosed);
    const ApplicationTask harvest{HarvestTask{pushed, nullptr}};
    EXPECT_EQ(requests[1].task, harvest);
    EXPECT_TRUE(common->state()->loading());
    requests[1].onComplete();
    EXPECT_FALSE(common->state()->loading());
}

}  // namespace
}  // namespace orvane

// The facade the host builds and drives: the builder's checks and what it installs, both
// lifecycles, bootstrap delivered on the main queue, URLs routed into the controller, and the
// application view model over the controller.

#include <gtest/gtest.h>

#include "Orvane/Application/Facade/ApplicationWrapper.h"
#include "Orvane/Application/Facade/OrvaneApplicationBuilder.h"
#include "Orvane/Application/Facade/OrvaneApplicationImpl.h"
#include "Orvane/Application/Injection/ApplicationShellService.h"
#include "Orvane/Application/Injection/Context.h"
#include "Orvane/Engine/Contract/ShellConfiguration.h"
#include "Orvane/Host/NotificationHelper.h"
#include "Orvane/Host/ViewFactory.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Orvane/Tests/Application/StackBinderDoubles.h"
#include "Orvane/Tests/Host/HostDoubles.h"

namespace orvane {
namespace {

using testing::BinderFactoryDouble;
using testing::EventLog;
using testing::InstalledLogger;
using testing::ManualExecutors;

// Most tests build a facade whose shell service is scripted and whose executors stand still until
// drained, so each can check what happens at once and what happens after the queues run. Options
// passed to the builder swap in the doubles through the injector; effects are then read from the
// binder event log, the recorded log lines and the lifecycle values. The logger and the uncaught
// error handler are process-wide, which is why tests reset them. The last test leaves the facade
// out and drives a ViewWrapper directly over a recording engine.
class NoViews final : public ViewFactory {
  public:
    std::shared_ptr<ApplicationShellView> applicationShellView() override { return nullptr; }
    std::shared_ptr<ComposedView> composedView(const ViewId&) override { return nullptr; }
    std::shared_ptr<FormView> formView() override { return nullptr; }
};

class RecordingNotificationHelper final : public NotificationHelper {
  public:
    // Keeps just the number of categories, enough to show that the builder reached this step
    // before it failed.
    void configure(const Configuration& configuration) override {
        categories = configuration.getCategories().size();
    }
    std::size_t categories = 0;
};

// The one configuration the scripted shell service answers.
std::shared_ptr<const BootstrapConfiguration> configurationToken() {
    // One shared object for the whole process, so comparing pointers tells this answer from null
    // or from any other configuration.
    static const auto configuration = std::make_shared<const BootstrapConfiguration>();
    return configuration;
}

// The application shell service, scripted by the test.
class ShellServiceDouble final : public ApplicationShellService {
  public:
    // The attempt is counted before the failure check, so failed fetches count too. The co_return
    // makes this a coroutine, so the exception passes through the Task's promise. A failure leaves
    // bootstrapped as it was: once a fetch has succeeded, a later failing one does not undo it.
    Task<std::shared_ptr<const BootstrapConfiguration>> fetchBootstrapConfig() override {
        ++fetches;
        if (failWith)
            throw IllegalStateException(*failWith);
        bootstrapped = true;
        co_return configurationToken();
    }
    std::shared_ptr<const BootstrapConfiguration> bootstrapConfig() const override {
        // Asking too early is an error here, not a null answer.
        if (!bootstrapped)
            throw IllegalStateException(kRequiredValueWasNull);
        return configurationToken();
    }
    Task<ApplicationShellConfiguration> initNavigation() override {
        co_return ApplicationShellConfiguration{};
    }
    std::shared_ptr<const RoutingInfo> routingInfo() const override {
        return std::make_shared<RoutingInfo>();
    }
    // Has three outcomes: it throws before a successful fetch, gives a task for the one known URL,
    // and gives nullopt for other URLs. The tests expect tryOpen to answer false both before
    // bootstrap and for an unknown URL.
    std::optional<ApplicationTask> openTask(const std::string& url) override {
        if (!bootstrapped)
            throw IllegalStateException(kRequiredValueWasNull);
        // The whole string must match, so even a trailing slash would make the URL unknown.
        if (url == "https://server.example/app/case/C-12")
            return ApplicationTask{OpenCaseTask{CommonTaskOpenCase{"C-12", std::nullopt, true}}};
        return std::nullopt;
    }

    int fetches = 0;
    bool bootstrapped = false;
    // While set, each fetch throws with this message; reset it to let fetches succeed again.
    std::optional<std::string> failWith;
};

class Facade : public ::testing::Test {
  protected:
    // Every build installs the facade's handler for the whole process.
    ~Facade() override { setUncaughtErrorHandler(nullptr); }
    // Work a test left queued holds the streams that queued it: run it, so that a facade the
    // test dropped is released.
    void TearDown() override { executors.drain(); }

    // A complete set of platform settings that builds as it stands, so a test can spoil a single
    // setting and attribute the failure to it.
    OrvaneApplicationBuilder platformBuilder() {
        OrvaneApplicationBuilder builder;
        builder.url("https://server.example/app")
            .appName("OrderApp")
            .channelId("MobileChannel")
            .logger(loggerHandle)
            .views(std::make_shared<NoViews>())
            .authorizationHelper(std::make_shared<testing::FakeAuthorizationHelper>())
            .engineOptions(options());
        return builder;
    }
    // Cloud mode without any platform setting.
    OrvaneApplicationBuilder cloudBuilder() {
        OrvaneApplicationBuilder builder;
        builder.skyramp(true)
            .runtimeUrl("https://rt.example/")
            .ztApiUrl("https://api.example/")
            .logger(loggerHandle)
            .views(std::make_shared<NoViews>())
            .authorizationHelper(std::make_shared<testing::FakeAuthorizationHelper>())
            .engineOptions(options());
        return builder;
    }
    // Routes both executor roles to the same ManualExecutors, so one drain call serves controller
    // and main queue work.
    FacadeOptions options() {
        FacadeOptions options;
        options.executors = executors.controller();
        options.main = executors.main;
        options.configureInjector = [this](Injector& injector) {
            injector.registerFactory<StackBinderFactory>([this] { return binders; });
            // Starts from a copy of the default factories and replaces the shell service alone;
            // the other context services stay the defaults.
            auto factories =
                std::make_shared<ContextServiceFactories>(ContextServiceFactories::defaults());
            // Ignores its arguments and hands out the fixture's own double, so a test can change
            // the script after the facade has been built.
            factories->applicationShell = [this](auto, auto, auto, bool, auto) { return shell; };
            injector.contextServiceFactories = factories;
        };
        return options;
    }
    std::shared_ptr<OrvaneApplicationImpl> build() {
        return std::static_pointer_cast<OrvaneApplicationImpl>(platformBuilder().build());
    }

    InstalledLogger logger;
    // Reads the process logger once the member above has been constructed; swapping the two
    // declarations would capture whatever was current before.
    std::shared_ptr<Logger> loggerHandle = Logger::current();
    ManualExecutors executors;
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<BinderFactoryDouble> binders = std::make_shared<BinderFactoryDouble>(log);
    std::shared_ptr<ShellServiceDouble> shell = std::make_shared<ShellServiceDouble>();
};

// Turns a build into comparable text: the exception's message, or "built" on success, in which
// case the application is dropped at once. Exceptions of other types are not caught and fail the
// test.
std::string buildFailure(const OrvaneApplicationBuilder& builder) {
    try {
        builder.build();
    } catch (const IllegalArgumentException& error) {
        return error.message().value_or("");
    }
    return "built";
}

TEST_F(Facade, TheBuilderChecksTheSettingsOfItsModeInOrder) {
    EXPECT_EQ(buildFailure(OrvaneApplicationBuilder()), "Required value was null.");
    EXPECT_EQ(Logger::current(), loggerHandle);  // nothing installed

    struct Case {
        const char* name;
        std::function<void(OrvaneApplicationBuilder&)> change;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"blank application name", [](auto& b) { b.appName("  "); }, "Failed requirement."},
        {"blank name before a missing channel",
         [this](auto& b) {
             // Starts again from an empty builder, so both the name and the channel are wrong. The
             // blank name gives "Failed requirement." while a missing channel gives "Required
             // value was null.", so the message shows which check ran first.
             b = OrvaneApplicationBuilder();
             b.logger(loggerHandle).appName(" ");
         },
         "Failed requirement."},
        {"cloud mode with offline use",
         [](auto& b) {
             // Both cloud URLs are supplied, which leaves offline use as the reason for the
             // refusal.
             b.skyramp(true).runtimeUrl("https://rt.example/").ztApiUrl("https://api.example/");
             b.offlineEnabled(true);
         },
         "Failed requirement."},
        {"cloud mode without its case API URL",
         [](auto& b) { b.skyramp(true).runtimeUrl("https://rt.example/"); },
         "Required value was null."},
        {"cloud mode without any platform setting", [this](auto& b) { b = cloudBuilder(); },
         "built"},
        {"no view factory", [](auto& b) { b.views(nullptr); }, "Required value was null."},
        {"no authorisation helper", [](auto& b) { b.authorizationHelper(nullptr); },
         "Required value was null."},
        {"offline platform mode without a store bridge", [](auto& b) { b.offlineEnabled(true); },
         "built"},
    };
    for (const Case& test : cases) {
        // A new builder for each case keeps one case's change from leaking into the next.
        OrvaneApplicationBuilder builder = platformBuilder();
        test.change(builder);
        EXPECT_EQ(buildFailure(builder), test.expected) << test.name;
    }

    // Platform mode without a channel id.
    OrvaneApplicationBuilder noChannel;
    noChannel.url("https://server.example/app").appName("OrderApp").logger(loggerHandle);
    EXPECT_EQ(buildFailure(noChannel), "Required value was null.");
}

TEST_F(Facade, AFailedBuildKeepsTheLoggerAndCategoriesItInstalled) {
    // Clears the logger the fixture installed; otherwise the comparison after the build would hold
    // even if the builder had installed nothing.
    Logger::init(nullptr);
    auto notifications = std::make_shared<RecordingNotificationHelper>();
    OrvaneApplicationBuilder builder = platformBuilder();
    // The view factory is checked after the logger and the notification categories are in place,
    // so this failure leaves both behind. A caller that catches the exception cannot assume that
    // nothing changed.
    builder.notificationHelper(notifications).views(nullptr);
    EXPECT_EQ(buildFailure(builder), "Required value was null.");
    EXPECT_EQ(Logger::current(), loggerHandle);
    EXPECT_EQ(notifications->categories, 5u);
}

TEST_F(Facade, LifecycleEventsMoveBothGenerations) {
    auto facade = build();
    // Collects the older lifecycle stream. It starts with PREINIT, received before any host event,
    // because the stream gives a new subscriber its current value.
    std::vector<LifecycleState> legacy;
    auto subscription = facade->controller()->lifecycleState()->subscribe(
        [&](const LifecycleState& state) { legacy.push_back(state); });

    facade->onCreate();
    facade->onStart();
    EXPECT_EQ(facade->lifecycle()->currentState(), Lifecycle2::State::STARTED);
    facade->onStop();
    // The repeated stop separates the two generations: the older stream emits STOPPED again, while
    // the newer lifecycle simply remains CREATED, its state after a stop.
    facade->onStop();
    EXPECT_EQ(facade->lifecycle()->currentState(), Lifecycle2::State::CREATED);
    facade->onDestroy();
    executors.drain();
    EXPECT_EQ(facade->lifecycle()->currentState(), Lifecycle2::State::DESTROYED);
    using L = LifecycleState;
    EXPECT_EQ(legacy, (std::vector<L>{L::PREINIT, L::CREATED, L::STARTED, L::STOPPED, L::STOPPED,
                                      L::DESTROYED}));
}

TEST_F(Facade, BootstrapDeliversOnTheMainQueueAndReportsAFailureAsNothing) {
    auto facade = build();
    std::vector<bool> delivered;
    // Stores whether the shared configuration arrived, so a callback that carries null is recorded
    // as false and still counts as a delivery.
    auto record = [&](std::shared_ptr<const BootstrapConfiguration> configuration) {
        EXPECT_TRUE(executors.main->isCurrent());
        delivered.push_back(configuration == configurationToken());
    };
    facade->bootstrap(record);
    // The second request is made while the first is still queued. Two fetches are expected, so
    // requests are neither merged nor answered from an earlier result.
    facade->bootstrap(record);
    EXPECT_TRUE(delivered.empty());
    executors.drain();
    EXPECT_EQ(delivered, (std::vector<bool>{true, true}));
    EXPECT_EQ(shell->fetches, 2);

    // A failing fetch must still call back exactly once, adding false to the list, and must leave
    // one error line with the exception's type and message.
    shell->failWith = "no bootstrap page";
    facade->bootstrap(record);
    executors.drain();
    EXPECT_EQ(delivered, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(logger->count(
                  "ERROR OrvaneImpl: Failed to fetch bootstrapConfig: IllegalStateException: no "
                  "bootstrap page"),
              1u);

    // After destroy a bootstrap is dropped with its callback.
    shell->failWith.reset();
    // From here the callback must not run at all: the list stays at three entries, where even a
    // failed fetch would have added a fourth.
    facade->onDestroy();
    facade->bootstrap(record);
    executors.drain();
    EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(Facade, TryOpenQueuesTheTaskOfARecognisedUrlOnly) {
    auto facade = build();
    facade->onCreate();
    executors.drain();
    EXPECT_FALSE(facade->tryOpen("https://server.example/app/case/C-12"));  // before bootstrap

    // The callback does nothing because the fetch itself matters here: it marks the shell service
    // as bootstrapped, and URLs can be resolved from then on.
    facade->bootstrap([](auto) {});
    executors.drain();
    EXPECT_FALSE(facade->tryOpen("https://server.example/app/unknown"));
    executors.drain();
    EXPECT_EQ(log->size(), 2u);  // shell and form onCreate, nothing else

    // True means that the URL was recognised and its task queued; the form opens the case when the
    // queue is drained.
    EXPECT_TRUE(facade->tryOpen("https://server.example/app/case/C-12"));
    executors.drain();
    EXPECT_EQ(log->entries().back(), "form openCase C-12");
}

TEST_F(Facade, ReleasingTheFacadeReleasesTheApplicationAndItsServices) {
    // Weak pointers observe both objects without keeping them alive, so they expire only if
    // nothing else still owns them.
    std::weak_ptr<view::Application> application;
    std::weak_ptr<Context> context;
    {
        // The inner scope drops the test's own reference to the facade before the checks.
        auto facade = build();
        application = facade->injector()->inject<view::Application>().get();
        context = facade->injector()->inject<Context>().get();
        facade->onDestroy();
        executors.drain();
    }
    // Work still queued when the facade went away can hold its streams, so it has to run before
    // expiry is checked.
    executors.drain();
    EXPECT_TRUE(application.expired());
    EXPECT_TRUE(context.expired());
}

TEST_F(Facade, UncaughtStreamErrorsAreLoggedThroughTheHostLogger) {
    auto facade = build();
    // Goes through the process-wide handler that the build installed, not through a call on the
    // facade.
    reportUncaughtError(std::make_exception_ptr(IllegalStateException("lost")));
    EXPECT_EQ(logger->count("ERROR OrvaneImpl: Uncaught error"), 1u);
    setUncaughtErrorHandler(nullptr);
}

TEST_F(Facade, TheApplicationViewModelTurnsApplicationIntentsIntoControllerWork) {
    auto facade = build();
    facade->onCreate();
    executors.drain();
    auto application = facade->injector()->inject<view::Application>().get();
    // Injecting twice must give the same object, so that intents sent to this view model reach the
    // application the facade uses.
    EXPECT_EQ(application, facade->injector()->inject<view::Application>().get());
    auto viewModel = application->viewModel();

    // No drain follows this intent or the close below, so both must reach the binders within
    // onIntent itself. The log entry also shows the order: the shell opens the case first, with
    // the assignment as the follow-up.
    viewModel->onIntent(std::make_shared<view::application::OpenAssignment>("C-1", "A-1"));
    EXPECT_EQ(log->entries().back(),
              "shell openCase C-1 then OpenAssignment(caseId=C-1, assignmentId=A-1)");
    viewModel->onIntent(std::make_shared<view::application::CloseForm>(true));
    EXPECT_EQ(log->entries().back(), "form close then nothing");

    // Unlike the two intents above, this one is checked after a drain.
    viewModel->onIntent(std::make_shared<view::application::CreateWork>(
        "Q-Order", view::IdRef::make<view::WidgetId>(view::AdapterViewId(FORM_VIEW_ID), 3)));
    executors.drain();
    EXPECT_EQ(log->entries().back(), "form open Q-Order");

    const std::size_t before = log->size();
    // A click is not application-level work: it must leave the binder log at its old size and
    // produce a warning.
    viewModel->onIntent(view::Click::instance());
    executors.drain();
    EXPECT_EQ(log->size(), before);
    // Searching backwards from position 0 makes this a prefix test, so the view description that
    // ends the line is left open.
    EXPECT_EQ(logger->lines().back().rfind("WARN App: Misdirect intent: Click (view: ", 0), 0u);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// A screen's engine as its wrapper sees it; records what it is asked to do.
class WidgetHostEngineDouble final : public WidgetHostEngine {
  public:
    // The "host " prefix separates intents passed on to the widget host from calls to the engine's
    // own methods, which are recorded by bare name.
    void sendToWidgetHost(const view::IntentPtr& intent) override {
        calls.push_back("host " + intent->toString());
    }
    void refresh() override { calls.push_back("refresh"); }
    void refreshFinished() override { calls.push_back("refreshFinished"); }
    void onError(const ErrorPtr& error) override {
        calls.push_back("error " + error->localizedDescription());
    }
    // Returns a reference into the shared subject, so it is valid while the double keeps sink. The
    // test subscribes to the same subject to see what the wrapper publishes.
    ApplicationTaskSink& applicationTaskSink() override { return *sink; }
    std::shared_ptr<view::DataPageCache> dataPageCache() const override { return nullptr; }
    void clearDataPageCache() override { calls.push_back("clearDataPageCache"); }
    view::WidgetPtr rootWidget() const override { return nullptr; }
    view::ViewStatePtr widgetHostState() const override { return view::WidgetHostState::closed(); }

    std::vector<std::string> calls;
    std::shared_ptr<ApplicationTaskSubject> sink = std::make_shared<ApplicationTaskSubject>();
};

TEST(ViewWrapper, SendsFormLevelWorkToTheEngineAndTreeWorkToItsWidgetHost) {
    InstalledLogger logger;
    // This injector gets a task subject of its own, separate from the engine's sink. Tasks seen on
    // the sink therefore show that the wrapper publishes through its engine.
    auto injector = std::make_shared<Injector>(
        "https://s.example/", "App", "Channel", false, false, std::nullopt, std::nullopt,
        std::nullopt, nullptr, std::make_shared<testing::FakeAuthorizationHelper>(), nullptr,
        std::make_shared<ApplicationTaskSubject>(), std::make_shared<LifecycleImpl>());
    auto engine = std::make_shared<WidgetHostEngineDouble>();
    auto wrapper = std::make_shared<ViewWrapper>(*injector, engine);
    std::vector<ApplicationTask> published;
    auto subscription = engine->sink->subscribe(
        [&](const ApplicationRequest& request) { published.push_back(request.task); });

    using namespace view::widgethost;
    // Reload is forwarded to the widget host as an intent, whereas the refresh pair and the error
    // below become direct engine calls.
    wrapper->onIntent(Reload::instance());
    wrapper->onIntent(Refresh::instance());
    wrapper->onIntent(RefreshFinished::instance());
    wrapper->onIntent(
        std::make_shared<ReportError>(std::make_shared<IllegalStateException>("broken")));
    // Becomes a published task instead of an engine call, so it leaves no entry in calls.
    wrapper->onIntent(std::make_shared<OpenAssignment>("assignments/A-1"));
    wrapper->onIntent(view::Click::instance());
    wrapper->clearDataPageCache();

    // An exact list in call order: five entries for seven steps, since the assignment goes to the
    // sink and the click is merely logged.
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"host Reload", "refresh", "refreshFinished",
                                                       "error broken", "clearDataPageCache"}));
    ASSERT_EQ(published.size(), 1u);
    // The form task carries a second task inside it, a view reload without a target view, next to
    // the assignment's identifier.
    EXPECT_EQ(
        published[0],
        (ApplicationTask{OpenFormTask{
            FormOpenAssignment{"assignments/A-1", ApplicationTask{ReloadViewTask{std::nullopt}}},
            true}}));
    EXPECT_EQ(logger->lines().back().rfind("WARN View: Misdirect intent: Click (view: ", 0), 0u);
    // The wrapper reports the state its engine supplies; equals compares by value, so the two need
    // not be the same object.
    EXPECT_TRUE(wrapper->currentState()->equals(*view::WidgetHostState::closed()));
}

}  // namespace
}  // namespace orvane

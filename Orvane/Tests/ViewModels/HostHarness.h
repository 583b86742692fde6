#pragma once
// A widget-host screen for the view-model tests: the real widget host behind the real screen
// wrapper, over an engine double that records the form-level work (refresh, its end, errors), the
// real use cases against a case API at a given URL (a local server's), and manual main and
// background queues that the test runs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "Orvane/Application/Facade/ApplicationWrapper.h"
#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Model/Response/RoutingInfo.h"
#include "Orvane/Tests/Engine/ManualDispatchers.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/ViewModels/WidgetHostViewModel.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::testing {

// The screen's engine as its wrapper sees it: tree work goes to the widget host, the rest is
// recorded.
class ScreenEngineDouble final : public WidgetHostEngine {
  public:
    void sendToWidgetHost(const view::IntentPtr& intent) override {
        sent.push_back(intent->toString());
        if (auto held = host.lock())
            held->onIntent(intent);
    }
    void refresh() override { calls.push_back("refresh"); }
    void refreshFinished() override { calls.push_back("refreshFinished"); }
    void onError(const ErrorPtr& error) override { calls.push_back("error " + errorText(error)); }
    ApplicationTaskSink& applicationTaskSink() override { return *sink; }
    std::shared_ptr<view::DataPageCache> dataPageCache() const override {
        return host.lock()->dataPageCache();
    }
    void clearDataPageCache() override { host.lock()->clearDataPageCache(); }
    view::WidgetPtr rootWidget() const override { return host.lock()->rootWidget(); }
    view::ViewStatePtr widgetHostState() const override { return host.lock()->currentState(); }

    std::weak_ptr<view::WidgetHostViewModel> host;
    // The widget-host intents the wrapper forwarded, and the form-level work, as text.
    std::vector<std::string> sent;
    std::vector<std::string> calls;
    std::shared_ptr<ApplicationTaskSubject> sink = std::make_shared<ApplicationTaskSubject>();
};

// The application of one screen: every id names it; application intents are recorded.
class OneScreenApplication final : public view::ViewModelImpl<view::ApplicationState>,
                                   public view::ApplicationViewModel {
  public:
    explicit OneScreenApplication(Injector& injector)
        : ViewModelImpl(injector, view::IdRef(), std::make_shared<view::ApplicationState>()) {}

    std::shared_ptr<view::View> screen(const view::IdRef&) override {
        return std::make_shared<view::WidgetHostView>(wrapper);
    }
    void onIntent(const view::IntentPtr& intent) override { intents.push_back(intent->toString()); }
    void onError(const ErrorPtr&) override {}
    std::shared_ptr<view::DataPageCache> dataPageCache() const override { return nullptr; }
    void clearDataPageCache() override {}

    std::shared_ptr<ViewWrapper> wrapper;
    std::vector<std::string> intents;
};

struct HostHarness {
    explicit HostHarness(std::string serverUrl = "https://s.example/",
                         std::string appName = "App") {
        injector = std::make_shared<Injector>(
            std::move(serverUrl), std::move(appName), "Channel", false, false, std::nullopt,
            std::nullopt, std::nullopt, nullptr, std::make_shared<FakeAuthorizationHelper>(),
            nullptr, std::make_shared<ApplicationTaskSubject>(), lifecycle);
        injector->registerFactory<DispatcherProvider>([d = dispatchers] { return d; });
        injector->routingInfoSource = [] { return std::make_shared<const RoutingInfo>(); };
        application = std::make_shared<OneScreenApplication>(*injector);
        injector->registerFactory<view::Application>(
            [app = application] { return std::make_shared<view::Application>(app); });
        host = std::make_shared<view::WidgetHostViewModel>(
            *injector, view::IdRef::make<view::AdapterViewId>(screen));
        engine->host = host;
        application->wrapper = std::make_shared<ViewWrapper>(*injector, engine);
        subscription =
            host->states().subscribe([this](const view::HeldState<view::WidgetHostState>& held) {
                states.push_back(describe(held.state));
                const auto* opened =
                    dynamic_cast<const view::WidgetHostState::Opened*>(held.state.get());
                if (opened && !opened->loading)
                    openedRoots.push_back(opened->rootWidget);
            });
        lifecycle->create();
        lifecycle->start();
        dispatchers->drain();
    }
    ~HostHarness() {
        host->onDestroy();
        lifecycle->destroy();
        dispatchers->drain();
    }

    // "Closed", "Loading", "Opened(loading, caseId)".
    static std::string describe(const std::shared_ptr<const view::WidgetHostState>& state) {
        if (const auto* opened = dynamic_cast<const view::WidgetHostState::Opened*>(state.get()))
            return std::string("Opened(") + (opened->loading ? "true" : "false") + ", " +
                   opened->caseId.value_or("null") + ")";
        return state->toString();
    }

    std::shared_ptr<UseCases> useCases() { return injector->inject<UseCases>().get(); }

    // Runs both queues until `done` (bounded in real time: a server answers on its own threads);
    // a wait that runs out fails the test at the caller's line.
    [[nodiscard]] bool drainUntil(const std::function<bool()>& done,
                                  std::source_location where = std::source_location::current()) {
        const bool reached = dispatchers->drainUntil(done, kTestWaitLimit, where);
        dispatchers->drain();
        return reached;
    }
    // Lives through `delta` of the virtual clock (none: only until idle) with every queue
    // drained: the check that something did not happen follows it.
    [[nodiscard]] bool fastForwardBy(Clock::Duration delta = {},
                                     std::source_location where = std::source_location::current()) {
        return dispatchers->fastForwardBy(delta, where);
    }

    void send(view::IntentPtr intent) { application->wrapper->onIntent(std::move(intent)); }
    // Sends BuildView and runs the queues until the host has opened the new tree; none when it
    // did not in time (the test then failed at the caller's line).
    view::WidgetPtr build(const ZTCaseResponse& response,
                          std::source_location where = std::source_location::current()) {
        const view::WidgetPtr before = host->rootWidget();
        send(std::make_shared<view::widgethost::BuildView>(
            view::IdRef::make<view::AdapterViewId>(screen), response));
        const bool opened = drainUntil(
            [&] {
                auto state = std::dynamic_pointer_cast<const view::WidgetHostState::Opened>(
                    host->currentState());
                return state && !state->loading && state->rootWidget != before;
            },
            where);
        return opened ? host->rootWidget() : nullptr;
    }
    // The first widget whose state is named `name`.
    view::WidgetPtr named(const std::string& name, std::size_t occurrence = 0) const {
        std::vector<view::WidgetPtr> found =
            view::findAll(host->rootWidget(), [&](const view::Widget& widget) {
                view::WidgetStatePtr state = widget.state();
                const auto* named = view::stateAs<view::NamedWidgetState>(state.get());
                return named && named->name == name;
            });
        return occurrence < found.size() ? found[occurrence] : nullptr;
    }
    std::shared_ptr<view::FieldWidget> field(const std::string& name,
                                             std::size_t occurrence = 0) const {
        return std::dynamic_pointer_cast<view::FieldWidget>(named(name, occurrence));
    }
    // What a user does to a field: focus, type, leave.
    void type(const std::string& name, const std::string& value, std::size_t occurrence = 0) {
        auto target = field(name, occurrence);
        ASSERT_TRUE(target) << name;
        target->focus();
        target->setValue(value);
        target->unfocus();
        dispatchers->drain();
    }

    ViewId screen = ViewId::root(3, NavigationItemId{1});
    std::shared_ptr<LifecycleImpl> lifecycle = std::make_shared<LifecycleImpl>();
    std::shared_ptr<ManualDispatchers> dispatchers = std::make_shared<ManualDispatchers>();
    std::shared_ptr<Injector> injector;
    std::shared_ptr<OneScreenApplication> application;
    std::shared_ptr<ScreenEngineDouble> engine = std::make_shared<ScreenEngineDouble>();
    std::shared_ptr<view::WidgetHostViewModel> host;
    std::vector<std::string> states;
    // The root of every Opened state that was not loading.
    std::vector<view::WidgetPtr> openedRoots;
    Subscription subscription;
};

}  // namespace orvane::testing

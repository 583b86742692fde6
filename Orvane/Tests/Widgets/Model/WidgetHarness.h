#pragma once
// An engine for widget tests: an Injector with manual executors and a lifecycle, an application
// whose one screen is a recording widget host, and builders of small widget trees. The host
// records the intents widgets send it and, as the screen's widget host does, hands a field's
// error to the named parent container.

#include <memory>
#include <string>
#include <vector>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Tests/Engine/ManualDispatchers.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/ViewModels/DelegateSpecs.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/Tree/WidgetTree.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Orvane/Widgets/View/ViewModelImpl.h"

namespace orvane::testing {

class RecordingHost final : public view::ViewModelImpl<view::WidgetHostState>,
                            public view::WidgetHostReader {
  public:
    explicit RecordingHost(Injector& injector)
        : ViewModelImpl(injector, view::IdRef(), view::WidgetHostState::closed()) {}

    void onIntent(const view::IntentPtr& intent) override {
        intents.push_back(intent->toString());
        const auto* propagate = intent->as<view::widgethost::PropagateErrorToParent>();
        if (propagate && root) {
            view::find(root, propagate->parentId)
                ->viewModel()
                ->onIntent(std::make_shared<view::widget::container::ReportFieldError>(
                    propagate->fieldId, propagate->fieldError));
        }
    }
    void onError(const ErrorPtr& error) override { errors.push_back(errorText(error)); }
    std::shared_ptr<view::DataPageCache> dataPageCache() const override { return nullptr; }
    void clearDataPageCache() override {}
    view::WidgetPtr hostRootWidget() const override { return root; }
    view::ViewStatePtr widgetHostState() const override { return hostState; }

    // The intents received, in their text forms.
    std::vector<std::string> intents;
    std::vector<std::string> errors;
    view::WidgetPtr root;
    view::ViewStatePtr hostState = view::WidgetHostState::loading();
};

class RecordingApplication final : public view::ViewModelImpl<view::ApplicationState>,
                                   public view::ApplicationViewModel {
  public:
    RecordingApplication(Injector& injector, std::shared_ptr<RecordingHost> host)
        : ViewModelImpl(injector, view::IdRef(), std::make_shared<view::ApplicationState>()),
          host_(std::move(host)) {}

    std::shared_ptr<view::View> screen(const view::IdRef&) override {
        return std::make_shared<view::WidgetHostView>(host_);
    }
    void onIntent(const view::IntentPtr& intent) override { intents.push_back(intent->toString()); }
    void onError(const ErrorPtr&) override {}
    std::shared_ptr<view::DataPageCache> dataPageCache() const override { return nullptr; }
    void clearDataPageCache() override {}

    std::vector<std::string> intents;

  private:
    std::shared_ptr<RecordingHost> host_;
};

// Records every intent that reaches a widget, in its text form ("SetValue(value=...)"), as it
// is offered; it handles none, leaving them to the widget's own delegates.
class IntentSpy final : public view::WidgetViewModelDelegate {
  public:
    explicit IntentSpy(std::shared_ptr<std::vector<std::string>> seen) : seen_(std::move(seen)) {}
    bool canHandle(const view::Intent& intent) const override {
        seen_->push_back(intent.toString());
        return false;
    }
    Task<void> handle(std::shared_ptr<view::WidgetViewModel>, view::IntentPtr,
                      view::StateUpdate) override {
        co_return;
    }

  private:
    std::shared_ptr<std::vector<std::string>> seen_;
};

struct WidgetHarness {
    // `serverUrl` and `appName` name the case API the use cases reach.
    explicit WidgetHarness(std::string serverUrl = "https://s.example/",
                           std::string appName = "App") {
        injector = std::make_shared<Injector>(
            std::move(serverUrl), std::move(appName), "Channel", false, false, std::nullopt,
            std::nullopt, std::nullopt, nullptr, authorization, nullptr,
            std::make_shared<ApplicationTaskSubject>(), lifecycle);
        injector->registerFactory<DispatcherProvider>([d = dispatchers] { return d; });
        host = std::make_shared<RecordingHost>(*injector);
        application = std::make_shared<RecordingApplication>(*injector, host);
        injector->registerFactory<view::Application>(
            [app = application] { return std::make_shared<view::Application>(app); });
        lifecycle->create();
        lifecycle->start();
        dispatchers->drain();
    }
    ~WidgetHarness() {
        if (host->root)
            host->root->viewModel()->onDestroy();
        lifecycle->destroy();
        dispatchers->drain();
    }

    view::IdRef nextId() {
        return view::IdRef::make<view::WidgetId>(view::AdapterViewId(screen),
                                                 injector->idValueFactory()->next());
    }

    // A leaf of a field state (`S` with the name and value), with a Field sub-state and the field
    // delegates.
    template <class S>
    std::shared_ptr<widgets::WidgetTree> field(std::string name, std::string value = "") {
        auto state = std::make_shared<S>();
        state->name = name;
        state->label = name;
        state->value = value;
        auto tree = std::make_shared<widgets::WidgetTree>();
        tree->id = nextId();
        tree->state = std::move(state);
        tree->internalState.field = view::FieldSubState{value};
        tree->delegates = {view::delegates::fieldSetProperties(), view::delegates::field()};
        return tree;
    }
    // A node of a container state `S` over `children`, with `delegates`.
    template <class S>
    std::shared_ptr<widgets::WidgetTree> container(std::vector<widgets::WidgetTreeRef> children,
                                                   std::vector<view::DelegateSpec> delegates,
                                                   std::string name = "") {
        auto state = std::make_shared<S>();
        if constexpr (std::is_base_of_v<view::NamedWidgetState, S>)
            state->name = std::move(name);
        state->children = widgets::ids(children);
        auto tree = std::make_shared<widgets::WidgetTree>();
        tree->id = nextId();
        tree->state = std::move(state);
        tree->delegates = std::move(delegates);
        tree->children = std::move(children);
        return tree;
    }
    // Builds the widgets of `tree` and makes them the screen's tree, opened and loaded.
    view::WidgetPtr open(const widgets::WidgetTreeRef& tree) {
        host->root = view::buildWidgetTree(*injector, *tree);
        host->hostState =
            std::make_shared<view::WidgetHostState::Opened>(false, std::nullopt, host->root);
        return host->root;
    }

    ViewId screen = ViewId::root(3, NavigationItemId{1});
    std::shared_ptr<FakeAuthorizationHelper> authorization =
        std::make_shared<FakeAuthorizationHelper>();
    std::shared_ptr<LifecycleImpl> lifecycle = std::make_shared<LifecycleImpl>();
    std::shared_ptr<ManualDispatchers> dispatchers = std::make_shared<ManualDispatchers>();
    std::shared_ptr<Injector> injector;
    std::shared_ptr<RecordingHost> host;
    std::shared_ptr<RecordingApplication> application;
};

}  // namespace orvane::testing

#pragma once
// The widget layer's view contract: everything a native view looks at is a View with an id, a
// current immutable state and a change subscription, all three from the view model behind it.
// The application, each widget-host screen and each widget are Views; the engine makes them all.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Widgets/View/ViewIds.h"
#include "Platform/Foundation/Error.h"

namespace orvane {
class DispatcherProvider;
class Lifecycle2;
class Scope;
class UseCases;
}  // namespace orvane

namespace orvane::view {

// Marks the immutable state records a View shows.
class ViewState {
  public:
    virtual ~ViewState() = default;
    // Identity, unless a record says otherwise.
    virtual bool equals(const ViewState& other) const { return this == &other; }
    virtual std::string toString() const = 0;
};
using ViewStatePtr = std::shared_ptr<const ViewState>;

class Intent;
using IntentPtr = std::shared_ptr<const Intent>;

// The handle of one change subscription.
class Subscriber {
  public:
    virtual ~Subscriber() = default;
    // The callback is not called again; a second call changes nothing.
    virtual void cancel() = 0;
};

// The data-page results a screen's widgets share (kept by the screen's widget host).
class DataPageCache;
class Application;

// What every view model offers: its identity and state, the engine services it works with, and
// the intents it takes. View models run their work in their own scope, on the main thread unless a
// job moves a step elsewhere.
class ViewModel {
  public:
    virtual ~ViewModel() = default;
    virtual IdRef id() const = 0;
    // Whether the view model's id is `other`, without a copy of it (a copy of an id writes its
    // shared count: a walk over many children would touch every child's id).
    virtual bool hasId(const IdRef& other) const { return id() == other; }
    // The current value of the state stream.
    virtual ViewStatePtr currentState() const = 0;
    // Calls `callback` with each state, the current one first, while the application is started.
    virtual std::shared_ptr<Subscriber> onChanged(
        std::function<void(const ViewStatePtr&)> callback) = 0;
    virtual void onIntent(const IntentPtr& intent) = 0;
    // None where the view model keeps no cache.
    virtual std::shared_ptr<DataPageCache> dataPageCache() const = 0;
    virtual void clearDataPageCache() = 0;
    // Ends the view model: every job of its scope is cancelled.
    virtual void onDestroy() = 0;
    // Receives every failure that escapes a job of the view model's scope.
    virtual void onError(const ErrorPtr& error) = 0;

    virtual std::shared_ptr<Application> application() const = 0;
    virtual std::shared_ptr<DispatcherProvider> dispatchers() const = 0;
    virtual std::shared_ptr<Lifecycle2> lifecycle() const = 0;
    virtual std::shared_ptr<UseCases> useCases() const = 0;
    virtual Scope& scope() = 0;
};

class View;

// The application's view model: the Views of its screens and the application intents.
class ApplicationViewModel : public virtual ViewModel {
  public:
    virtual std::shared_ptr<View> screen(const IdRef& id) = 0;
};

class View {
  public:
    explicit View(std::shared_ptr<ViewModel> viewModel) : viewModel_(std::move(viewModel)) {}
    virtual ~View() = default;

    IdRef id() const { return viewModel_->id(); }
    ViewStatePtr state() const { return viewModel_->currentState(); }
    const std::shared_ptr<ViewModel>& viewModel() const { return viewModel_; }
    std::shared_ptr<Subscriber> onViewChanged(std::function<void(const ViewStatePtr&)> callback) {
        return viewModel_->onChanged(std::move(callback));
    }

  private:
    std::shared_ptr<ViewModel> viewModel_;
};

class Application final : public View {
  public:
    explicit Application(std::shared_ptr<ApplicationViewModel> viewModel)
        : View(viewModel), applicationViewModel_(std::move(viewModel)) {}

    const std::shared_ptr<ApplicationViewModel>& viewModel() const { return applicationViewModel_; }
    std::shared_ptr<View> screen(const IdRef& id) const {
        return applicationViewModel_->screen(id);
    }

  private:
    std::shared_ptr<ApplicationViewModel> applicationViewModel_;
};

// The View of one widget-host screen.
class WidgetHostView final : public View {
  public:
    using View::View;
};

// The View of one widget (Orvane/Widgets/Model/Widget.h).
class Widget;

struct ApplicationState final : ViewState {
    explicit ApplicationState(std::string name = "App") : name(std::move(name)) {}
    std::string name;

    bool equals(const ViewState& other) const override;
    std::int32_t hashCode() const;
    // "ApplicationState(name=App)"
    std::string toString() const override;
    ApplicationState copy(std::string newName) const {
        return ApplicationState(std::move(newName));
    }
};

// The state of a widget-host screen: Closed, Loading, or Opened with its tree.
class WidgetHostState : public ViewState {
  public:
    class Closed;
    class Loading;
    class Opened;

    static const std::shared_ptr<const Closed>& closed();
    static const std::shared_ptr<const Loading>& loading();
};

class WidgetHostState::Closed final : public WidgetHostState {
  public:
    std::string toString() const override { return "Closed"; }
};

class WidgetHostState::Loading final : public WidgetHostState {
  public:
    std::string toString() const override { return "Loading"; }
};

class WidgetHostState::Opened final : public WidgetHostState {
  public:
    Opened(bool loading, std::optional<std::string> caseId, std::shared_ptr<Widget> rootWidget)
        : loading(loading), caseId(std::move(caseId)), rootWidget(std::move(rootWidget)) {}

    const bool loading;
    // Absent for screens that show no case.
    const std::optional<std::string> caseId;
    // Compared by identity.
    const std::shared_ptr<Widget> rootWidget;

    bool equals(const ViewState& other) const override;
    std::int32_t hashCode() const;
    // "Opened(loading=false, caseId=C-1, rootWidget=...)"
    std::string toString() const override;
    Opened copyWithLoading(bool newLoading) const { return Opened(newLoading, caseId, rootWidget); }
};

}  // namespace orvane::view

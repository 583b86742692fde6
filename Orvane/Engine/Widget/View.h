#pragma once
// The widget layer's view contract: everything a native view looks at is a View with an id, a
// current immutable state and a change subscription, all three from the view model behind it.
// The application, each widget-host screen and each widget are Views; the engine makes them all.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/Engine/Widget/ViewIds.h"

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

// What every view model offers its View.
class ViewModel {
  public:
    virtual ~ViewModel() = default;
    virtual IdRef id() const = 0;
    // The current value of the state stream.
    virtual ViewStatePtr currentState() const = 0;
    // Calls `callback` with each state, the current one first, while the application is started.
    virtual std::shared_ptr<Subscriber> onChanged(
        std::function<void(const ViewStatePtr&)> callback) = 0;
    virtual void onIntent(const IntentPtr& intent) = 0;
    virtual void clearDataPageCache() = 0;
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

// The View of one widget; the widget kinds derive from it.
class Widget : public View {
  public:
    using View::View;
};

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

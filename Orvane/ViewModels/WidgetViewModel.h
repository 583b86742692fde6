#pragma once
// The view model of one widget: its displayed state (one record of the widget's kind), the
// internal state it never shows, its child widgets, the id of its parent widget and the ordered
// delegates that turn intents into new states and use-case calls. Widgets reach everything
// through it; it reaches its screen through `hostViewModel` and the application through
// `application`.
//
// Children, parent id and internal state belong to the main thread: they are changed there only
// (a change elsewhere stops the process). Background work reads the children as snapshots and
// the rest on main first, and posts its results back.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Runtime/Job.h"
#include "Orvane/Runtime/Task.h"
#include "Orvane/ViewModels/WidgetInternalState.h"
#include "Orvane/Widgets/Model/WidgetState.h"
#include "Orvane/Widgets/View/View.h"

namespace orvane::view {

class Widget;
using WidgetPtr = std::shared_ptr<Widget>;
class WidgetViewModel;

// Publishes a complete new state of the widget's kind; an equal record is not delivered.
using StateUpdate = std::function<void(WidgetStatePtr)>;

// An intent handler of one view model.
class WidgetViewModelDelegate {
  public:
    virtual ~WidgetViewModelDelegate() = default;
    // Decided on the intent alone.
    virtual bool canHandle(const Intent& intent) const = 0;
    // A coroutine: called where the intent arrives, its body runs once the view model starts it
    // on the main thread.
    virtual Task<void> handle(std::shared_ptr<WidgetViewModel> viewModel, IntentPtr intent,
                              StateUpdate update) = 0;
    // A delegate whose handling of `intent` never suspends may also offer it as a plain call,
    // which the view model makes instead of starting a task where the task would run at once;
    // `update` serves only during the call.
    virtual bool handlesAtOnce(const Intent&) const { return false; }
    virtual void handleAtOnce(WidgetViewModel&, const Intent&, const StateUpdate&) {}
    // Called once by fromTree right after the view model is built (its children exist, the
    // widget and its ancestors not yet).
    virtual void initialize(const std::shared_ptr<WidgetViewModel>&) {}
};
using DelegatePtr = std::shared_ptr<WidgetViewModelDelegate>;

// How the tree builder names one delegate of a widget: the name (with its arguments) for dumps
// and the factory that makes a new delegate for each view model. Delegates not built yet have no
// factory and are left out of the view model.
struct DelegateSpec {
    std::string name;
    std::function<DelegatePtr()> make;
};

class WidgetViewModel : public virtual ViewModel {
  public:
    using State = WidgetInternalState;
    using Delegate = WidgetViewModelDelegate;

    // The widget's current state record.
    virtual WidgetStatePtr state() const = 0;
    // Reading ahead of state() and children() over many widgets, one link of their chain a step:
    // step 0 the state stream (this view model must be in the cache), step 1 the current record
    // and the children's list (the stream must be in). Only prefetches, through hints that may
    // be stale.
    virtual void readAhead(int /*step*/) const {}
    // Publishes `state` (the update callback of the delegates).
    virtual void update(WidgetStatePtr state) = 0;

    // The children now: a list that stays as it is when the children change later, so that
    // readers on any thread walk a consistent snapshot.
    virtual std::shared_ptr<const std::vector<WidgetPtr>> children() const = 0;
    virtual void setChildren(std::vector<WidgetPtr> children) = 0;
    // The first child with `id`; IllegalArgumentException "Cannot find child with given id: <id>.
    // Use id that can be found within widget model." without one.
    virtual WidgetPtr child(const IdRef& id) const = 0;
    // child() of each id, in their order, all from one snapshot of the children.
    virtual std::vector<WidgetPtr> children(const std::vector<IdRef>& ids) const = 0;
    virtual const std::optional<IdRef>& parentId() const = 0;
    virtual void setParentId(std::optional<IdRef> parentId) = 0;
    virtual State& internalState() = 0;
    virtual const State& internalState() const = 0;

    // The view model of the screen that hosts the widget.
    virtual std::shared_ptr<ViewModel> hostViewModel() const = 0;
    // The root of the hosting screen's tree; IllegalArgumentException "Required value was null."
    // before one is built.
    virtual WidgetPtr rootWidget() const = 0;

    // Starts `task` in the view model's scope on the main thread; its failure (not a
    // cancellation) reaches onError.
    virtual std::shared_ptr<Job> launch(Task<void> task) = 0;
};

// A number that changes whenever the children of any widget view model change: who keeps an index
// of a tree knows from it when to rebuild the index.
std::uint64_t widgetTreeGeneration();

// What a widget reads of the view model that hosts its screen: the screen's root widget and the
// state of its widget host. The screen wrapper and the widget host implement it.
class WidgetHostReader {
  public:
    virtual ~WidgetHostReader() = default;
    // Null before a tree is built.
    virtual WidgetPtr hostRootWidget() const = 0;
    virtual ViewStatePtr widgetHostState() const = 0;
};

}  // namespace orvane::view

// What a field's new value sets off on its screen, and the expressions of multi-record rows kept
// pointing at their rows.

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/RecordListDelegates.h"
#include "Orvane/ViewModels/WidgetHostViewModel.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

// Runs the change as a job of its own and finishes when that job does. Jobs are kept per widget,
// so a second change of one field overtakes the first, while changes of different fields do not
// cancel each other.
Task<void> WidgetHostViewModel::valueChanged(Self self, IdRef widgetId, bool requireRefresh) {
    self->checkOnMain();
    WidgetPtr root = self->rootWidget();
    std::shared_ptr<const ValueDependencies> graph = self->dependencies_;
    if (!root || !graph)
        co_return;
    // Cancelling must precede the new launch, because the map holds just one job per widget and
    // the older one would no longer be reachable once its entry is replaced.
    if (auto running = self->changeJobs_.find(widgetId); running != self->changeJobs_.end())
        running->second->cancel();
    std::shared_ptr<Job> job =
        self->launch(processValueChange(self, root, std::move(graph), widgetId, requireRefresh));
    self->changeJobs_.insert_or_assign(widgetId, job);
    co_await job->join();
}

// The tree and graph are those of the change's start, even when a build or refresh replaces them
// meanwhile.
Task<void> WidgetHostViewModel::processValueChange(Self self, WidgetPtr root,
                                                   std::shared_ptr<const ValueDependencies> graph,
                                                   IdRef widgetId, bool requireRefresh) {
    // This is the token of the job launched by valueChanged, so it is stopped when a newer change
    // of the same field cancels that job.
    const std::stop_token stop = (co_await currentContext()).stopToken;
    self->copyToDuplicates(widgetId, *graph);
    self->evaluateExpressions(widgetId, root, graph, stop);
    // The evaluation may have ended early. Parameter changes and the refresh are then left to the
    // newer change, which goes through the same steps with the newer value.
    if (stop.stop_requested())
        co_return;
    self->changeParameters(widgetId, *graph);
    self->refreshIfNeeded(widgetId, *graph, requireRefresh);
}

// Replays the changed field's value on its duplicates as if it were entered there: focus, set,
// unfocus. Nothing is sent when the widget has left the tree or its state is neither a location
// nor a field.
void WidgetHostViewModel::copyToDuplicates(const IdRef& widgetId, const ValueDependencies& graph) {
    const IdSet* duplicates = graph.duplicated.get(widgetId);
    if (!duplicates)
        return;
    WidgetPtr changed = findWidget(widgetId);
    if (!changed)
        return;
    WidgetStatePtr state = changed->state();
    std::vector<IntentPtr> intents;
    // Locations are tested first because they need their coordinates sent along with the value;
    // the general field branch would pass on the value alone.
    if (const auto* location = dynamic_cast<const LocationState*>(state.get())) {
        intents = {widget::field::Focus::instance(),
                   std::make_shared<widget::field::SetValue>(location->value),
                   std::make_shared<widget::location::SetCoordinates>(location->coordinates, false),
                   std::make_shared<widget::field::Unfocus>(false)};
    } else if (const auto* field = stateAs<FieldState>(state.get())) {
        intents = {widget::field::Focus::instance(),
                   std::make_shared<widget::field::SetValue>(field->value),
                   std::make_shared<widget::field::Unfocus>(false)};
    } else {
        return;
    }
    // Unfocus without propagation: a duplicate reports no change of its own.
    for (const IdRef& duplicate : *duplicates) {
        // The duplicate is looked up again for each intent, so one that leaves the tree partway
        // through the sequence gets no further intents.
        for (const IntentPtr& intent : intents) {
            if (WidgetPtr target = findWidget(duplicate))
                target->viewModel()->onIntent(intent);
        }
    }
}

// Groups the expressions that depend on a widget by the widget they act on, in order of first
// appearance: dependencies on A, B, A give the groups A with two entries and B with one. The
// entries are raw pointers into the graph, so a result may be used only while that graph is alive.
std::shared_ptr<const WidgetHostViewModel::TargetGroups> WidgetHostViewModel::targetsOf(
    const IdRef& widgetId, const std::shared_ptr<const ValueDependencies>& graph) {
    // Graphs are compared by identity. Holding the grouped graph keeps the cached pointers valid
    // and prevents a new graph from appearing at the same address and being taken for the old one.
    if (graph != groupedGraph_) {
        targetGroups_.clear();
        groupedGraph_ = graph;
    }
    if (auto known = targetGroups_.find(widgetId); known != targetGroups_.end())
        return known->second;
    auto targets = std::make_shared<TargetGroups>();
    if (const OrderedSet<ExpressionDependency>* dependencies = graph->expressions.get(widgetId)) {
        std::unordered_map<IdRef, std::size_t> positions;
        for (const ExpressionDependency& dependency : *dependencies) {
            // A new target gets the current size as its position, which is where push_back then
            // puts it; a known target keeps its position. For A, B, A the positions are 0, 1 and
            // again 0.
            auto [at, added] = positions.try_emplace(dependency.widgetId, targets->size());
            if (added)
                targets->push_back({dependency.widgetId, {}});
            (*targets)[at->second].second.push_back(&dependency);
        }
    }
    // An empty result is stored too, so a field without dependent expressions is looked up in the
    // graph once per graph.
    targetGroups_.emplace(widgetId, targets);
    return targets;
}

// Sends each target a single SetProperties with all its results, rather than one per expression.
// Expressions are evaluated against the root taken at the start of the change, while the targets
// are looked up in the present tree.
void WidgetHostViewModel::evaluateExpressions(const IdRef& widgetId, const WidgetPtr& root,
                                              const std::shared_ptr<const ValueDependencies>& graph,
                                              const std::stop_token& stop) {
    const std::shared_ptr<const TargetGroups> targets = targetsOf(widgetId, graph);
    if (targets->empty())
        return;
    std::shared_ptr<ProcessExpression> process = useCases()->widgetHost().processExpression();
    // The changed field's value, read once: setting properties changes no field's value.
    widgets::ExpressionArguments arguments;
    // The value is passed under the field's name. If the widget is gone or is no field, the
    // arguments stay empty and the expressions are still evaluated.
    if (WidgetPtr changed = findWidget(widgetId)) {
        WidgetStatePtr state = changed->state();
        if (const auto* field = stateAs<FieldState>(state.get()))
            arguments.emplace(field->name, field->value);
    }
    for (const auto& [targetId, group] : *targets) {
        WidgetPtr target = findWidget(targetId);
        if (!target)
            continue;
        // Results are keyed by property, so when two expressions set the same property of one
        // target, the later one wins: true followed by false sends false.
        OrderedMap<PropertyName, bool> values;
        for (const ExpressionDependency* dependency : group) {
            const bool result = process->evaluate(root, *dependency->expression, arguments);
            // A newer change of the field takes over; what this one found is not sent.
            if (stop.stop_requested())
                return;
            values.insertOrAssign(dependency->propertyName, result);
        }
        target->viewModel()->onIntent(std::make_shared<widget::SetProperties>(std::move(values)));
    }
}

// Tells the widgets whose parameters depend on this field that a parameter changed; what they
// reload is up to their own view models.
void WidgetHostViewModel::changeParameters(const IdRef& widgetId, const ValueDependencies& graph) {
    const IdSet* affected = graph.widgetAffectingWidgets.get(widgetId);
    if (!affected)
        return;
    for (const IdRef& id : *affected) {
        // A widget that left the tree since (a removed row, a reloaded list) has nothing to
        // reload.
        if (WidgetPtr widget = findWidget(id))
            widget->viewModel()->onIntent(widget::refreshable::ParamChange::instance());
    }
}

// Asks for at most one refresh. The whole screen is refreshed if the graph has anything
// declarative, any when-condition, or the caller requires it; otherwise only a changed address
// line can cause one, on the screen that hosts its address.
void WidgetHostViewModel::refreshIfNeeded(const IdRef& widgetId, const ValueDependencies& graph,
                                          bool requireRefresh) {
    const bool declarativeDangling =
        std::any_of(graph.dangling.begin(), graph.dangling.end(),
                    [](const DanglingDependency& dangling) { return dangling.isDeclarative; });
    if (!graph.declarativeWidgets.empty() || !graph.whenConditions.empty() || declarativeDangling ||
        requireRefresh) {
        // Returning here keeps a field that is also an address line from asking for a second
        // refresh.
        sendToScreen(id(), widgethost::Refresh::instance());
        return;
    }
    const IdRef* address = graph.addresses.get(widgetId);
    if (!address || !findWidget(*address))
        return;
    // The host is read from the address widget's id, not from this screen, so the two may differ.
    // An id of another kind names no host, and nothing is sent.
    const auto* addressId = address->as<WidgetId>();
    if (addressId)
        sendToScreen(IdRef::make<AdapterViewId>(addressId->hostId()),
                     widgethost::Refresh::instance());
}

// Takes the rows in their present order and writes each row's position into the context paths of
// the expressions that act on it. With the rows r5, r7 left, expressions on r5 get index 0 and
// those on r7 get index 1.
void WidgetHostViewModel::updateRecordListExpressions(const std::vector<IdRef>& records) {
    if (!dependencies_ || records.empty())
        return;
    // The rows' list names the bracket group that is the row's index.
    std::string listName;
    // The list is found through the first row's parent alone, so all the rows passed must belong
    // to the same list.
    if (WidgetPtr row = findWidget(records.front())) {
        if (const std::optional<IdRef>& parentId = row->viewModel()->parentId()) {
            if (WidgetPtr list = findWidget(*parentId)) {
                WidgetStatePtr state = list->state();
                if (const auto* named = stateAs<NamedWidgetState>(state.get()))
                    listName = named->name;
            }
        }
    }
    std::unordered_map<IdRef, std::int32_t> positions;
    // If an id occurs twice, its first position counts.
    for (std::size_t i = 0; i < records.size(); ++i)
        positions.try_emplace(records[i], static_cast<std::int32_t>(i));
    for (const auto& [field, dependencies] : dependencies_->expressions) {
        for (const ExpressionDependency& dependency : dependencies) {
            // Only expressions whose target is one of the rows themselves are updated; those
            // acting on other widgets keep their paths.
            auto position = positions.find(dependency.widgetId);
            if (position == positions.end())
                continue;
            // The dependency is const but the expression behind its pointer is not: the path
            // changes in place, for whoever shares that expression.
            widgets::Expression& expression = *dependency.expression;
            expression.updateContextPath(
                withUpdatedRecordIndex(expression.contextPath(), listName, position->second));
        }
    }
    // The removed row's widgets leave the graph.
    setDependencies(*dependencies_);
}

}  // namespace orvane::view

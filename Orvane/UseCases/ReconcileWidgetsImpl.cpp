/*
 * Brings a live widget tree up to date with a case response in two stages. First applyUpdates
 * pushes condition values, field values and data-source parameters into the existing widgets, and
 * this happens even when no merge follows. If the response then carries a root UI resource, a new
 * tree is built and reconcile matches it, by child names, with the live views that share its name
 * and class. Each reconcile call reports id mappings and lists of taken and removed widgets, and
 * reconcileLive uses them at the end to rewrite the dependency graph and strike the widgets that
 * were dropped.
 */
#include "Orvane/UseCases/ReconcileWidgetsImpl.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Orvane/CaseClient/VeltraJsonPath.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Utils/PageAccessors.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/Tree/VisitorData.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane {
namespace {

constexpr const char* kReconcileTag = "ReconcileWidgetsImpl";

using view::IdRef;
using view::WidgetKind;

// Null when the state carries no name. The pointer borrows from the state object, so it may be
// used only while something still holds that state.
const std::string* nameOf(const view::WidgetStatePtr& state) {
    const auto* named = view::stateAs<view::NamedWidgetState>(state.get());
    return named ? &named->name : nullptr;
}

bool isContainer(const view::Widget& widget) {
    return dynamic_cast<const view::ContainerWidget*>(&widget) != nullptr;
}

// Either flag is enough: it holds back the page value in applyUpdates and, through
// anyDanglingOrNonDirty, the reload of widgets that depend on the field. A widget without a field
// sub-state gives false.
bool isFocusedOrDirty(const view::WidgetInternalState& internal) {
    return internal.field && (internal.field->focused || internal.field->dirty);
}

// Empty both when the path leads to nothing in the page and when the element there yields no
// string; the caller treats the two alike.
std::optional<std::string> valueFor(const SerializablePage& page,
                                    const widgets::ReferencedParameter& parameter) {
    std::optional<SerializablePageElement> element = get(page, asVeltraJsonPath(parameter.path));
    return element ? asStringValue(*element) : std::nullopt;
}

// The referenced parameters whose value in `page` differs from their default; the defaults take
// the new values in place.
std::vector<std::string> updateAndGetChangedParams(
    std::vector<widgets::DataSourceParameter>& parameters, const SerializablePage& page) {
    std::vector<std::string> changed;
    for (widgets::DataSourceParameter& parameter : parameters) {
        // Only a referenced parameter points into the page; the other alternatives of the variant
        // stay as they are.
        auto* referenced = std::get_if<widgets::ReferencedParameter>(&parameter);
        if (!referenced)
            continue;
        std::optional<std::string> value = valueFor(page, *referenced);
        // A path without a value in the page keeps its old default and is not reported. With a
        // default of 5 and a page value of 8, the default becomes 8 and the path is reported; a
        // second call with the same page reports nothing.
        if (value && *value != referenced->defaultValue) {
            referenced->defaultValue = std::move(*value);
            changed.push_back(referenced->path);
        }
    }
    return changed;
}

// True when some changed path names no field of the tree (dangling), a widget that is no field
// widget, or a field nobody is editing.
bool anyDanglingOrNonDirty(const std::vector<std::string>& paths, const WidgetPtr& root) {
    // The first path that qualifies settles the answer, so false means that the changed paths all
    // lead to fields being edited. An empty list gives false as well.
    for (const std::string& path : paths) {
        WidgetPtr found = view::firstStateOrNull(root, [&path](const view::WidgetState& state) {
            const auto* field = view::stateAs<view::FieldState>(&state);
            return field && field->name == path;
        });
        if (!found || !dynamic_cast<const view::FieldWidget*>(found.get()))
            return true;
        const view::WidgetInternalState& internal =
            std::as_const(*found->viewModel()).internalState();
        if (!internal.field)
            throw IllegalArgumentException(kRequiredValueWasNull);
        if (!isFocusedOrDirty(internal))
            return true;
    }
    return false;
}

// Adds to the set instead of replacing it, so one set can gather several subtrees.
void collectIds(const WidgetPtr& widget, std::unordered_set<IdRef>& into) {
    for (const WidgetPtr& inside : view::flatten(widget, true))
        into.insert(inside->id());
}

// Every widget the graph names.
std::unordered_set<IdRef> idsIn(const view::ValueDependencies& graph) {
    // Keys are gathered along with the members of their sets, because reconcileLive looks here for
    // any mention of a widget that did not make it into the live tree.
    std::unordered_set<IdRef> ids;
    for (const auto& [key, set] : graph.widgetAffectingWidgets) {
        ids.insert(key);
        ids.insert(set.begin(), set.end());
    }
    for (const auto& [key, set] : graph.expressions) {
        ids.insert(key);
        for (const view::ExpressionDependency& entry : set)
            ids.insert(entry.widgetId);
    }
    // The key here is a condition and not a widget, so only the entries contribute ids.
    for (const auto& [name, set] : graph.whenConditions) {
        for (const view::WhenDependency& entry : set)
            ids.insert(entry.widgetId);
    }
    ids.insert(graph.declarativeWidgets.begin(), graph.declarativeWidgets.end());
    for (const auto& [key, set] : graph.duplicated) {
        ids.insert(key);
        ids.insert(set.begin(), set.end());
    }
    for (const auto& [line, address] : graph.addresses) {
        ids.insert(line);
        ids.insert(address);
    }
    for (const view::DanglingDependency& entry : graph.dangling)
        ids.insert(entry.widgetId);
    return ids;
}

// On equal keys the entry of `from` wins, and its lists go after those already present. Since
// reconcile merges nested results before it appends its own removals, the nested containers'
// removals come first.
void merge(ReconcileWidgetsImpl::TreeReconciliationData& into,
           ReconcileWidgetsImpl::TreeReconciliationData&& from) {
    for (auto& [key, value] : from.newToRemainedId)
        into.newToRemainedId.insertOrAssign(key, value);
    for (auto& [key, value] : from.removedToNewId)
        into.removedToNewId.insertOrAssign(key, value);
    into.createdChildren.insert(into.createdChildren.end(), from.createdChildren.begin(),
                                from.createdChildren.end());
    into.removedChildren.insert(into.removedChildren.end(), from.removedChildren.begin(),
                                from.removedChildren.end());
}

// A new tree nobody takes: its jobs end and its widgets take no intents.
void discard(const WidgetPtr& root) {
    if (root)
        root->viewModel()->onDestroy();
}

// The parameters are taken by value so that the coroutine frame owns them across its suspensions;
// references to the caller's objects could be gone by the time it resumes.
Task<std::optional<ReconcileWidgets::Result>> reconcileLive(
    std::shared_ptr<DispatcherProvider> dispatchers, std::shared_ptr<UseCases> useCases,
    ViewId viewId, ZTCaseResponse response, WidgetPtr root, view::ValueDependencies dependencies) {
    // The live tree belongs to the main thread.
    ExecutorPtr main = dispatchers->mainImmediate();
    co_await on(main);
    // Done before the check for UI resources, so a response without a view still refreshes the
    // values on screen.
    applyUpdates(root, dependencies, response);
    if (!response.uiResources || !response.uiResources->root)
        co_return std::nullopt;

    std::shared_ptr<BuildRootWidget> build = useCases->widgetHost().buildRootWidget();
    Task<BuildWidget::Result> building = build->invoke(viewId, response);
    BuildWidget::Result first = co_await std::move(building);
    // The build may finish on another executor, and from here on live widgets are read and
    // changed.
    co_await on(main);
    // correspondingNodes considers live widgets of kind View only, so a root of another kind has
    // no counterpart and its tree is given up.
    if (first.rootWidget->kind() != WidgetKind::View) {
        discard(first.rootWidget);
        co_return std::nullopt;
    }
    std::vector<WidgetPtr> views = correspondingNodes(first.rootWidget, root);
    if (views.empty()) {
        discard(first.rootWidget);
        co_return std::nullopt;
    }

    ReconcileWidgetsImpl::TreeReconciliationData all;
    view::ValueDependencies fromNewTrees;
    view::IdSet refreshable;
    // Widgets the merged graph must not name: new ones that were not taken, live ones removed.
    std::unordered_set<IdRef> gone;
    // The tree already built serves the first view, and the reset at the end of each round makes
    // the next one build its own. With two matching views there is one build before the loop and
    // one inside it.
    std::optional<BuildWidget::Result> fresh = std::move(first);
    for (const WidgetPtr& live : views) {
        if (!fresh) {
            // A view of its own for every corresponding view: the first merge empties its tree.
            Task<BuildWidget::Result> another = build->invoke(viewId, response);
            fresh = co_await std::move(another);
            co_await on(main);
        }
        // This empties and destroys the new root, but its dependencies and refreshable ids sit
        // beside it in the build result and can still be read below.
        ReconcileWidgetsImpl::TreeReconciliationData data =
            ReconcileWidgetsImpl::reconcile(live, fresh->rootWidget);
        // Kept widgets live on under their old ids, so the new graph is translated from new ids to
        // live ones before it is added.
        fromNewTrees = fromNewTrees.plus(fresh->dependencies.replaceAll(data.newToRemainedId));
        std::unordered_set<IdRef> taken;
        for (const WidgetPtr& created : data.createdChildren)
            collectIds(created, taken);
        // A new id counts only if its widget entered the live tree. The twin of a kept live widget
        // is passed over, since its id names nothing on screen.
        for (const IdRef& id : fresh->refreshableWidgets) {
            if (taken.contains(id))
                refreshable.insert(id);
        }
        std::unordered_set<IdRef> kept;
        for (const auto& [from, to] : data.newToRemainedId)
            kept.insert(from);
        // Say the new graph names n1, n2 and n3, n1 was taken and n2 was mapped to a live widget:
        // only n3 goes into `gone`.
        for (const IdRef& id : idsIn(fresh->dependencies)) {
            if (!taken.contains(id) && !kept.contains(id))
                gone.insert(id);
        }
        merge(all, std::move(data));
        fresh.reset();
    }

    for (const WidgetPtr& removed : all.removedChildren)
        collectIds(removed, gone);
    ReconcileWidgets::Result result;
    // The order matters. Keys of substituted live widgets first move to their successors, then the
    // new graphs are added, and the strike comes last. Striking first would lose the entries keyed
    // by a substituted widget, because that widget is also among the removed ones.
    result.dependencies =
        dependencies.replaceKeyOnly(all.removedToNewId).plus(fromNewTrees).minusAll(gone);
    result.refreshableWidgets = std::move(refreshable);
    co_return result;
}

}  // namespace

std::string ReconcileWidgets::Result::toString() const {
    return "Result(dependencies=" + dependencies.toString() +
           ", refreshableWidgets=" + textOf(refreshableWidgets) + ")";
}

// The dispatchers and use cases are resolved here and handed over, so the running coroutine does
// not refer back to this object.
Task<std::optional<ReconcileWidgets::Result>> ReconcileWidgetsImpl::invoke(
    ViewId viewId, ZTCaseResponse response, WidgetPtr rootWidget,
    view::ValueDependencies dependencies) const {
    return reconcileLive(dispatchers_.get(), useCases_.get(), std::move(viewId),
                         std::move(response), std::move(rootWidget), std::move(dependencies));
}

// Works in one direction only: true when the live side is MISSING and the new side is not, false
// when both are MISSING or the live side already has a source. Both widgets need a selectable
// sub-state, or it throws.
bool ReconcileWidgetsImpl::dataSourceAcquired(const view::Widget& live, const view::Widget& fresh) {
    using Type = view::SelectableSubState::DatasourceType;
    const auto& liveState = std::as_const(*live.viewModel()).internalState();
    const auto& freshState = std::as_const(*fresh.viewModel()).internalState();
    if (!liveState.selectable || !freshState.selectable)
        throw IllegalArgumentException(kRequiredValueWasNull);
    return liveState.selectable->datasourceType == Type::MISSING &&
           freshState.selectable->datasourceType != Type::MISSING;
}

bool ReconcileWidgetsImpl::shouldSubstituteWith(const view::Widget& live,
                                                const view::Widget& fresh) {
    if (live.state()->kind() != fresh.state()->kind())
        return true;
    // The data sources are compared only when both widgets are selectable, so a pair of
    // containers, for example, does not reach the check that throws.
    return dynamic_cast<const view::SelectableWidget*>(&live) &&
           dynamic_cast<const view::SelectableWidget*>(&fresh) && dataSourceAcquired(live, fresh);
}

// The resulting order follows the new children. With live a, b, c and new c, d, a, all named and
// of equal kinds, the live container ends with live c, new d and live a, and b is removed. A kept
// live widget stays the same object, so what it holds survives the merge.
ReconcileWidgetsImpl::TreeReconciliationData ReconcileWidgetsImpl::reconcile(
    const WidgetPtr& live, const WidgetPtr& fresh) {
    TreeReconciliationData data;
    // A copy, since UpdateChildren later replaces the container's children. Matching uses up
    // `remaining`, while this full list is needed again to find the removals.
    const std::vector<WidgetPtr> liveChildren = *live->viewModel()->children();
    std::vector<WidgetPtr> remaining = liveChildren;
    std::vector<WidgetPtr> result;
    std::vector<WidgetPtr> discarded;
    // A taken widget hangs under the live container from now on.
    const auto take = [&](const WidgetPtr& widget) {
        widget->viewModel()->setParentId(live->id());
        data.createdChildren.push_back(widget);
        result.push_back(widget);
    };
    const std::vector<WidgetPtr> freshChildren = *fresh->viewModel()->children();
    for (const WidgetPtr& candidate : freshChildren) {
        // A new child without a name matches nothing and is taken as new. A live child without a
        // name is likewise never matched, and so ends up removed.
        const std::string* name = nameOf(candidate->state());
        auto match = name ? std::find_if(remaining.begin(), remaining.end(),
                                         [name](const WidgetPtr& widget) {
                                             const std::string* other = nameOf(widget->state());
                                             return other && *other == *name;
                                         })
                          : remaining.end();
        if (match == remaining.end()) {
            take(candidate);
            continue;
        }
        // Copied out first, because the erase below invalidates the iterator.
        WidgetPtr kept = *match;
        // A second new child of the name can only match a later live one.
        remaining.erase(match);
        // The live widget is not put into `result`, so the removal pass below picks it up. The
        // mapping lets reconcileLive carry its graph keys over to the successor.
        if (shouldSubstituteWith(*kept, *candidate)) {
            data.removedToNewId.insertOrAssign(kept->id(), candidate->id());
            take(candidate);
            continue;
        }
        // The live section is kept whole, so content it has already loaded is not replaced by an
        // empty one. No id mapping is recorded for the pair, so reconcileLive strikes the new
        // section's ids from the graph. Checking both kinds first is what permits the unchecked
        // cast.
        if (kept->kind() == WidgetKind::DeferLoad && candidate->kind() == WidgetKind::DeferLoad &&
            !static_cast<const view::DeferLoadState&>(*candidate->state()).contentLoaded) {
            Logger::companion().warn(
                kReconcileTag,
                "Will not use DeferLoadWidget with content not loaded for reconciliation");
            result.push_back(kept);
            discarded.push_back(candidate);
            continue;
        }
        // The nested call changes the children of the live container in place, so the container
        // itself is kept. If only one of the two is a container, the live widget is kept without
        // going deeper.
        if (isContainer(*kept) && isContainer(*candidate)) {
            merge(data, reconcile(kept, candidate));
        }
        data.newToRemainedId.insertOrAssign(candidate->id(), kept->id());
        discarded.push_back(candidate);
        result.push_back(kept);
    }
    // The taken widgets no longer hang under the new container.
    fresh->viewModel()->setChildren({});
    // Catches live children that found no match as well as those that were substituted. The
    // comparison is by pointer, so a new widget of the same name does not count as the old one.
    for (const WidgetPtr& child : liveChildren) {
        if (std::find(result.begin(), result.end(), child) == result.end())
            data.removedChildren.push_back(child);
    }
    // The ids name this level only, in their final order, whereas createdChildren also holds the
    // widgets taken in nested containers.
    live->viewModel()->onIntent(std::make_shared<view::widget::container::UpdateChildren>(
        view::idsOf(result), data.createdChildren));
    for (const WidgetPtr& widget : discarded)
        discard(widget);
    // The container was emptied above, so destroying it does not reach the children that were
    // taken.
    discard(fresh);
    return data;
}

void applyUpdates(const WidgetPtr& root, const view::ValueDependencies& dependencies,
                  const ZTCaseResponse& response) {
    widgets::VisitorData data(std::make_shared<const ZTCaseResponse>(response));
    const PageRef& page = data.caseInfo().content;
    // Without page content nothing is applied, the when-conditions included.
    if (!page)
        return;
    for (const auto& [condition, value] : data.whenConditions()) {
        const auto* entries = dependencies.whenConditions.get(condition);
        if (!entries)
            continue;
        // Grouped so that a widget gets one intent per condition. If a condition drives two
        // properties of the same widget, that widget receives a single SetProperties with both.
        OrderedMap<IdRef, OrderedMap<widgets::PropertyName, bool>> byWidget;
        for (const view::WhenDependency& entry : *entries)
            byWidget[entry.widgetId].insertOrAssign(entry.propertyName, value);
        for (auto& [widgetId, values] : byWidget) {
            if (WidgetPtr widget = view::findOrNull(root, widgetId))
                widget->viewModel()->onIntent(
                    std::make_shared<view::widget::SetProperties>(std::move(values)));
        }
    }
    // Filled during the walk and used after it, so the reload intents go out only once the walk
    // has refreshed the fields and parameters.
    std::vector<WidgetPtr> reload;
    auto refreshed = std::make_shared<view::widget::field::RefreshFromPage>(page);
    view::forEach(
        root,
        [](const view::Widget& widget) { return widget.kind() != WidgetKind::SimpleTableSelect; },
        [&](const WidgetPtr& widget) {
            view::WidgetInternalState& internal = widget->viewModel()->internalState();
            // A focused or dirty field keeps its current value instead of taking the one from the
            // page.
            if (internal.field && !isFocusedOrDirty(internal))
                widget->viewModel()->onIntent(refreshed);
            if (!internal.dataSourceDefinition)
                return;
            // The parameters take the page's values in any case; whether the widget also reloads
            // is decided separately below.
            std::vector<std::string> changed =
                updateAndGetChangedParams(internal.dataSourceDefinition->parameters, *page);
            const bool reloads = dynamic_cast<const view::SelectableWidget*>(widget.get()) ||
                                 dynamic_cast<const view::RecordListWidget*>(widget.get());
            // A reload is withheld while the changed parameters all come from fields being edited.
            // If City and Zip changed and only City has the focus, Zip alone is enough to reload.
            if (reloads && !changed.empty() && anyDanglingOrNonDirty(changed, root))
                reload.push_back(widget);
        });
    for (const WidgetPtr& widget : reload)
        widget->viewModel()->onIntent(view::widget::refreshable::ParamChange::instance());
}

// Returns a list because the same view can occur more than once in the live tree. A root without a
// name matches nothing. Two absent class ids count as equal, an absent and a present one do not.
std::vector<WidgetPtr> correspondingNodes(const WidgetPtr& newRoot, const WidgetPtr& liveRoot) {
    const std::string* name = nameOf(newRoot->state());
    const std::optional<std::string>& classId =
        std::as_const(*newRoot->viewModel()).internalState().classId;
    std::vector<WidgetPtr> views;
    for (WidgetPtr& candidate : view::flatten(liveRoot)) {
        if (candidate->kind() != WidgetKind::View)
            continue;
        const std::string* candidateName = nameOf(candidate->state());
        if (!name || !candidateName || *name != *candidateName)
            continue;
        if (std::as_const(*candidate->viewModel()).internalState().classId != classId)
            continue;
        views.push_back(std::move(candidate));
    }
    return views;
}

}  // namespace orvane

#pragma once
// Merging a refreshed case response into the live tree of a screen. The live tree belongs to the
// main thread: its values and parameters are brought up to date there first, the new tree is
// built on the background dispatcher, and the two are matched and merged on the main thread
// again, level by level by the names of the children. Every view of the live tree that
// corresponds to the new root gets a new tree of its own. New widgets that are not taken are
// destroyed with their subtrees.

#include <memory>
#include <vector>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class ReconcileWidgetsImpl final : public ReconcileWidgets {
  public:
    // What reconciling one live container with one new container did, its subtree included.
    struct TreeReconciliationData {
        // New widget -> the live widget kept in its place.
        view::IdMapping newToRemainedId;
        // Live widget substituted -> the new widget that replaced it.
        view::IdMapping removedToNewId;
        // New widgets taken into the live tree, at every level, in the order taken.
        std::vector<WidgetPtr> createdChildren;
        // Live widgets that left the tree: the nested containers' first, then this one's.
        std::vector<WidgetPtr> removedChildren;
    };

    explicit ReconcileWidgetsImpl(Injector& injector)
        : dispatchers_(injector.inject<DispatcherProvider>()),
          useCases_(injector.inject<UseCases>()) {}

    Task<std::optional<Result>> invoke(ViewId viewId, ZTCaseResponse response, WidgetPtr rootWidget,
                                       view::ValueDependencies dependencies) const override;

    // On the main thread: merges the children of `fresh` into `live`, whose container view model
    // takes them with UpdateChildren; `fresh` ends empty and destroyed.
    static TreeReconciliationData reconcile(const WidgetPtr& live, const WidgetPtr& fresh);
    // True when the two states are of different kinds, or a selectable gains a data source.
    static bool shouldSubstituteWith(const view::Widget& live, const view::Widget& fresh);
    static bool dataSourceAcquired(const view::Widget& live, const view::Widget& fresh);

  private:
    Injected<DispatcherProvider> dispatchers_;
    Injected<UseCases> useCases_;
};

// On the main thread: the response's when-conditions and case content pushed into the live tree
// (properties, the values of fields nobody edits, data-source parameters; widgets whose changed
// parameters nobody edits reload).
void applyUpdates(const WidgetPtr& root, const view::ValueDependencies& dependencies,
                  const ZTCaseResponse& response);
// The views of the live tree with the new root's name and class.
std::vector<WidgetPtr> correspondingNodes(const WidgetPtr& newRoot, const WidgetPtr& liveRoot);

}  // namespace orvane

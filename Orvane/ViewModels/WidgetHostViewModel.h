#pragma once
// The view model of one widget-host screen (a form or a composed screen): it builds the screen's
// widget tree from a case response, merges a refreshed response into the live tree, reloads a
// list screen, takes in the widgets that delegates add later, asks the data-fed widgets to load
// once they are visible, hands field errors to their containers and keeps the screen's data-page
// cache. A field's value change is processed here as well: the value goes to the fields that show
// the same property, the expressions that read it set their targets' properties, the widgets
// whose data sources read it reload, and the server is asked to refresh the form when needed.
//
// The tree and the value graph belong to the main thread: every intent is handled there.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <unordered_map>
#include <vector>

#include "Orvane/UseCases/DataPageCache.h"
#include "Orvane/ViewModels/WidgetViewModel.h"
#include "Orvane/Widgets/View/ValueDependencies.h"
#include "Orvane/Widgets/View/ViewModelImpl.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane::view {

namespace widgethost {
class BuildView;
}

class WidgetHostViewModel final : public ViewModelImpl<WidgetHostState>, public WidgetHostReader {
  public:
    static constexpr const char* kTag = "WidgetHostViewModel";

    // `id` is the screen's AdapterViewId.
    WidgetHostViewModel(Injector& injector, IdRef id,
                        std::shared_ptr<const WidgetHostState> initial = WidgetHostState::closed());

    // The live tree's root; null before the first build and while a build runs. Any thread.
    WidgetPtr rootWidget() const { return root_.load(); }
    // The live tree's value graph; null before the first build and while a build runs. Main
    // thread.
    std::shared_ptr<const ValueDependencies> dependencies() const;
    // The first widget with `id` in a walk of the live tree that visits a widget before its
    // children; null when there is none. Main thread; an index of the tree answers, rebuilt when
    // any tree changed.
    WidgetPtr findWidget(const IdRef& id);

    // Calls `done` once when the build that `request` starts has ended: with
    // the root it opened, or with its failure. A build that a later one overtakes ends with the
    // later one; a screen destroyed first ends it with a CancellationException. Call it before
    // `request` is sent, from any thread.
    using BuildDone = std::function<void(WidgetPtr root, ErrorPtr failure)>;
    void whenBuilt(const widgethost::BuildView& request, BuildDone done);

    // The cache stays the same object for the view model's life.
    std::shared_ptr<DataPageCache> dataPageCache() const override { return cache_; }
    void clearDataPageCache() override { cache_->clear(); }
    void onIntent(const IntentPtr& intent) override;
    // Logs "Unexpected error: <message>" and reports the error to the screen.
    void onError(const ErrorPtr& error) override;
    // Ends the jobs, then destroys the live tree's view models.
    void onDestroy() override;

    WidgetPtr hostRootWidget() const override { return rootWidget(); }
    ViewStatePtr widgetHostState() const override { return currentState(); }

    // "WidgetHostViewModel(id=...)"
    std::string toString() const;

  private:
    struct PendingBuild {
        std::uint64_t generation = 0;
        BuildDone done;
    };
    using Self = std::shared_ptr<WidgetHostViewModel>;

    Self self();
    // The screen's view model, which the screen's wrapper serves.
    std::shared_ptr<ViewModel> screen(const IdRef& id) const;
    void sendToScreen(const IdRef& id, IntentPtr intent) const;
    // The intent's job.
    static Task<void> handle(Self self, IntentPtr intent);
    static Task<void> build(Self self, IdRef id, Ref<ZTCaseResponse> response,
                            const widgethost::BuildView* request);
    static Task<void> applyRefresh(Self self, IdRef id, Ref<ZTCaseResponse> response);
    static Task<void> valueChanged(Self self, IdRef widgetId, bool requireRefresh);
    static Task<void> processValueChange(Self self, WidgetPtr root,
                                         std::shared_ptr<const ValueDependencies> graph,
                                         IdRef widgetId, bool requireRefresh);
    void reload();
    void structureChanged(const ValueDependencies& dependencies, const IdSet& refreshableWidgets);
    void propagateErrorToParent(const IdRef& parentId, const IdRef& fieldId,
                                const FieldStateError& error);
    void updateRecordListExpressions(const std::vector<IdRef>& records);

    // Sends Show to each widget of `ids` that is in the tree and not hidden.
    void loadIfVisible(const IdSet& ids);
    // Step A to D of a value change.
    void copyToDuplicates(const IdRef& widgetId, const ValueDependencies& graph);
    void evaluateExpressions(const IdRef& widgetId, const WidgetPtr& root,
                             const std::shared_ptr<const ValueDependencies>& graph,
                             const std::stop_token& stop);
    // The expressions that read a field, by target in the order the targets first occur.
    using TargetGroups = std::vector<std::pair<IdRef, std::vector<const ExpressionDependency*>>>;
    std::shared_ptr<const TargetGroups> targetsOf(
        const IdRef& widgetId, const std::shared_ptr<const ValueDependencies>& graph);
    void forgetTargetGroups();
    void changeParameters(const IdRef& widgetId, const ValueDependencies& graph);
    void refreshIfNeeded(const IdRef& widgetId, const ValueDependencies& graph,
                         bool requireRefresh);

    void setTree(WidgetPtr root, std::shared_ptr<const ValueDependencies> dependencies);
    void setDependencies(ValueDependencies dependencies);
    // The graph without the widgets that are no longer in the tree.
    ValueDependencies pruned(ValueDependencies dependencies);
    void publishLoading();
    // The waiters of builds started up to `generation` get `root` or `failure`.
    void endBuilds(std::uint64_t generation, const WidgetPtr& root, const ErrorPtr& failure);
    void checkOnMain(std::source_location where = std::source_location::current()) const;

    const std::shared_ptr<DataPageCache> cache_ = std::make_shared<DataPageCache>();
    std::atomic<std::shared_ptr<Widget>> root_;
    // Main thread only (checkOnMain), as the members below: not guarded.
    std::shared_ptr<const ValueDependencies> dependencies_;
    // Counts the builds begun; a refresh or build that sees another number was overtaken.
    std::uint64_t generation_ = 0;
    std::unordered_map<IdRef, std::shared_ptr<Job>> changeJobs_;

    // findWidget's index of the tree it was made for. Like the members above, touched only on
    // the main thread (checkOnMain), where the tree changes: not guarded; buildsMutex_ guards
    // only the builds that other threads wait on.
    std::unordered_map<IdRef, std::weak_ptr<Widget>> index_;
    // targetsOf's answers for the graph they point into, which they keep.
    std::shared_ptr<const ValueDependencies> groupedGraph_;
    std::unordered_map<IdRef, std::shared_ptr<const TargetGroups>> targetGroups_;
    WidgetPtr indexedRoot_;
    std::uint64_t indexedGeneration_ = 0;

    veltra::Mutex buildsMutex_;
    std::unordered_map<const widgethost::BuildView*, BuildDone> expectedBuilds_
        GUARDED_BY(buildsMutex_);
    std::vector<PendingBuild> pendingBuilds_ GUARDED_BY(buildsMutex_);
};

}  // namespace orvane::view

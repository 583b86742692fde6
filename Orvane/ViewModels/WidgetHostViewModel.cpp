/*
 * Owns a screen's widget tree and runs each widget host intent as a coroutine that builds the
 * tree, merges a refresh into it or passes changes on to its widgets. The tree, its dependency
 * graph and the groups derived from the graph are changed on the main thread, and findWidget
 * answers from an index that follows the tree. Each build takes a new generation number before it
 * suspends, so that a build or refresh that resumes later can tell it has been overtaken. Whoever
 * waits for a tree registers with whenBuilt before the build intent is handled, and is answered by
 * endBuilds or, at the latest, onDestroy.
 */
#include "Orvane/ViewModels/WidgetHostViewModel.h"

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Precondition.h"

namespace orvane::view {

namespace {

// Both a missing error and a Throwable without a message give the text "null", so the result can
// be put into a log line without a check.
std::string hostErrorMessage(const ErrorPtr& error) {
    if (const auto* throwable = dynamic_cast<const Throwable*>(error.get()))
        return throwable->message().value_or("null");
    return error ? error->localizedDescription() : "null";
}

// The result refers into the given id, so that id must outlive it. The coroutines below hold the
// id as a parameter by value, which keeps it alive across their suspensions.
const ViewId& legacyScreen(const IdRef& id) {
    const auto* adapter = id.as<AdapterViewId>();
    if (!adapter)
        throw IllegalArgumentException("A screen is named by an AdapterViewId");
    return adapter->id();
}

}  // namespace

WidgetHostViewModel::WidgetHostViewModel(Injector& injector, IdRef id,
                                         std::shared_ptr<const WidgetHostState> initial)
    : ViewModelImpl(injector, std::move(id), std::move(initial)) {}

// Needs the object to be owned by a shared_ptr already, so it cannot be used from the constructor.
// Coroutines take the result by value and thereby keep the view model alive while suspended.
WidgetHostViewModel::Self WidgetHostViewModel::self() {
    return std::static_pointer_cast<WidgetHostViewModel>(shared_from_this());
}

void WidgetHostViewModel::checkOnMain(std::source_location where) const {
    veltra::precondition(dispatchers()->main()->isCurrent(),
                         "A screen's widget tree changes on the main thread only", where);
}

std::shared_ptr<const ValueDependencies> WidgetHostViewModel::dependencies() const {
    checkOnMain();
    return dependencies_;
}

std::string WidgetHostViewModel::toString() const {
    return "WidgetHostViewModel(id=" + id().toString() + ")";
}

// Looks the id up in an index of the present tree, rebuilt on the first lookup after the tree
// changed. The index holds weak references, so a widget that has been released is reported as null
// like an unknown one. If two widgets share an id, the first one visited is found.
WidgetPtr WidgetHostViewModel::findWidget(const IdRef& id) {
    checkOnMain();
    WidgetPtr root = rootWidget();
    if (!root)
        return nullptr;
    const std::uint64_t generation = widgetTreeGeneration();
    // The root alone is not enough, since widgets below it can change while it stays the same. The
    // generation compared here is that of the tree's structure, not generation_, which counts
    // builds.
    if (root != indexedRoot_ || generation != indexedGeneration_) {
        index_.clear();
        forEach(
            root, [](const Widget&) { return true; },
            [this](const WidgetPtr& widget) { index_.try_emplace(widget->id(), widget); });
        indexedRoot_ = root;
        indexedGeneration_ = generation;
    }
    auto found = index_.find(id);
    return found == index_.end() ? nullptr : found->second.lock();
}

// The request's address is the key, so the very object registered here must be the one sent as the
// intent, and registration must come before build looks for it. Registering the same request again
// replaces the earlier callback.
void WidgetHostViewModel::whenBuilt(const widgethost::BuildView& request, BuildDone done) {
    veltra::MutexLock lock(buildsMutex_);
    expectedBuilds_[&request] = std::move(done);
}

// Answers every waiter up to the given generation, so waiters of overtaken builds get the outcome
// of the one that took over. With waiters at 2, 3 and 4, ending 3 answers 2 and 3 and leaves 4
// pending.
void WidgetHostViewModel::endBuilds(std::uint64_t generation, const WidgetPtr& root,
                                    const ErrorPtr& failure) {
    std::vector<BuildDone> ended;
    {
        veltra::MutexLock lock(buildsMutex_);
        std::erase_if(pendingBuilds_, [&](PendingBuild& pending) {
            if (pending.generation > generation)
                return false;
            ended.push_back(std::move(pending.done));
            return true;
        });
    }
    // The callbacks run after the lock is released, so one that calls whenBuilt does not block on
    // the mutex.
    for (BuildDone& done : ended)
        done(root, failure);
}

std::shared_ptr<ViewModel> WidgetHostViewModel::screen(const IdRef& id) const {
    return application()->screen(id)->viewModel();
}

// Exceptions end here, so callers can send from a cleanup path, such as the catch block of
// applyRefresh, without losing the error they are handling.
void WidgetHostViewModel::sendToScreen(const IdRef& id, IntentPtr intent) const {
    try {
        screen(id)->onIntent(intent);
    } catch (...) {
        // A screen that is gone takes nothing; the line keeps what it missed.
        Logger::companion().warn(kTag, intent->toString() + " reached no screen",
                                 capture(std::current_exception()));
    }
}

// Returns without waiting for the intent's work. An intent of another group is logged and dropped,
// not thrown on, since the sender could do nothing about it.
void WidgetHostViewModel::onIntent(const IntentPtr& intent) {
    if (intent->group() != Intent::Group::WidgetHost) {
        Logger::companion().warn(
            "WidgetParentViewModelImpl",
            "Misdirect intent: " + intent->toString() + " (view model: " + toString() + ")");
        return;
    }
    launch(handle(self(), intent));
}

Task<void> WidgetHostViewModel::handle(Self self, IntentPtr intent) {
    using namespace widgethost;
    // The raw pointer passed as the request is only a key for the waiting callback; the intent
    // held by this coroutine keeps the object alive until the build ends.
    if (const auto* build = intent->as<BuildView>()) {
        Task<void> building = WidgetHostViewModel::build(self, build->id, build->response, build);
        co_await std::move(building);
    } else if (const auto* refresh = intent->as<ApplyRefresh>()) {
        Task<void> refreshing = applyRefresh(self, refresh->id, refresh->response);
        co_await std::move(refreshing);
    } else if (intent->as<Reload>()) {
        self->reload();
    } else if (const auto* structure = intent->as<StructureChanged>()) {
        self->structureChanged(structure->dependencies, structure->refreshableWidgets);
    } else if (const auto* change = intent->as<ValueChanged>()) {
        Task<void> changing = valueChanged(self, change->widgetId, change->requireRefresh);
        co_await std::move(changing);
    } else if (const auto* error = intent->as<PropagateErrorToParent>()) {
        self->propagateErrorToParent(error->parentId, error->fieldId, error->fieldError);
    } else if (const auto* records = intent->as<UpdateRecordListExpressions>()) {
        self->updateRecordListExpressions(records->records);
    } else {
        // OpenAssignment, Refresh, RefreshFinished and ReportError are the screen wrapper's.
        throw NotImplementedError("An operation is not implemented.");
    }
}

// An opened screen stays opened with its loading flag set; from any other state it goes to the
// plain loading state.
void WidgetHostViewModel::publishLoading() {
    ViewStatePtr current = currentState();
    if (const auto* opened = dynamic_cast<const WidgetHostState::Opened*>(current.get()))
        setState(std::make_shared<WidgetHostState::Opened>(opened->copyWithLoading(true)));
    else
        setState(WidgetHostState::loading());
}

// Installs the graph as given, without pruning. The cached groups must go with the old graph,
// whereas the widget index needs no reset because findWidget notices the new root.
void WidgetHostViewModel::setTree(WidgetPtr root,
                                  std::shared_ptr<const ValueDependencies> dependencies) {
    checkOnMain();
    root_.store(std::move(root));
    dependencies_ = std::move(dependencies);
    forgetTargetGroups();
}

// Pruning checks against the tree as it is now, so new widgets must already be in the tree when
// their dependencies are set, or those dependencies are dropped.
void WidgetHostViewModel::setDependencies(ValueDependencies dependencies) {
    checkOnMain();
    dependencies_ = std::make_shared<const ValueDependencies>(pruned(std::move(dependencies)));
    forgetTargetGroups();
}

// The groups point into the grouped graph, so they are cleared before the reference that keeps it
// alive is released.
void WidgetHostViewModel::forgetTargetGroups() {
    targetGroups_.clear();
    groupedGraph_.reset();
}

// Replaces the whole tree: the old one is destroyed and removed first, then the new one is built
// and published, unless a later build has begun in the meantime.
Task<void> WidgetHostViewModel::build(Self self, IdRef id, Ref<ZTCaseResponse> response,
                                      const widgethost::BuildView* request) {
    self->checkOnMain();
    // Raised before the first suspension, so that anything already waiting on a build or merge
    // sees a different number when it resumes.
    const std::uint64_t generation = ++self->generation_;
    {
        veltra::MutexLock lock(self->buildsMutex_);
        // The waiter moves from the request to this build's generation under one lock, so it is in
        // exactly one of the two collections and is answered once.
        if (auto expected = self->expectedBuilds_.find(request);
            expected != self->expectedBuilds_.end()) {
            self->pendingBuilds_.push_back({generation, std::move(expected->second)});
            self->expectedBuilds_.erase(expected);
        }
    }
    self->publishLoading();
    self->cache_->clear();
    // The old widgets are told to stop while the root still leads to them. Once the tree is null,
    // value changes and refreshes that arrive during the build find nothing to work on and return.
    if (WidgetPtr old = self->rootWidget())
        old->viewModel()->onDestroy();
    self->setTree(nullptr, nullptr);

    std::optional<BuildWidget::Result> built;
    std::exception_ptr failure;
    // The failure is kept instead of thrown at once because the generation must be checked first:
    // an overtaken build's error is dropped and does not reach the waiters.
    try {
        const ViewId& viewId = legacyScreen(id);
        std::shared_ptr<BuildRootWidget> useCase = self->useCases()->widgetHost().buildRootWidget();
        Task<BuildWidget::Result> building = useCase->invoke(viewId, *response);
        built = co_await std::move(building);
    } catch (...) {
        failure = std::current_exception();
    }
    // The waiters are not answered here. If build 1 is overtaken by build 2, those of 1 stay
    // pending until 2 ends and then receive its tree or its failure.
    if (generation != self->generation_) {
        // A later build began meanwhile: its tree is the screen's, this one is nobody's.
        if (built)
            built->rootWidget->viewModel()->onDestroy();
        co_return;
    }
    if (failure) {
        // Who waits for the tree learns at once that none comes.
        self->endBuilds(generation, nullptr, capture(failure));
        std::rethrow_exception(failure);
    }
    WidgetPtr root = built->rootWidget;
    // The tree is installed before the state is published and the waiters are called, so both find
    // it in place. Loading comes last because it looks the widgets up in the new tree.
    self->setTree(root, std::make_shared<const ValueDependencies>(std::move(built->dependencies)));
    self->setState(
        std::make_shared<WidgetHostState::Opened>(false, response->data.caseInfo.id, root));
    self->endBuilds(generation, root, nullptr);
    self->loadIfVisible(built->refreshableWidgets);
}

// Merges a response into the existing tree and then replaces the graph. Each way out calls finish,
// including the one with no tree to merge into and the one where an exception is passed on.
Task<void> WidgetHostViewModel::applyRefresh(Self self, IdRef id, Ref<ZTCaseResponse> response) {
    self->checkOnMain();
    // The form leaves its refresh state whatever happens here.
    auto finish = [self, id] { self->sendToScreen(id, widgethost::RefreshFinished::instance()); };
    WidgetPtr root = self->rootWidget();
    std::shared_ptr<const ValueDependencies> graph = self->dependencies_;
    if (!root || !graph) {
        finish();
        co_return;
    }
    // The number is read and not raised: a refresh can be overtaken by a build but overtakes none
    // itself.
    const std::uint64_t generation = self->generation_;
    std::optional<ReconcileWidgets::Result> merged;
    try {
        const ViewId& viewId = legacyScreen(id);
        std::shared_ptr<ReconcileWidgets> reconcile =
            self->useCases()->widgetHost().reconcileWidgets();
        Task<std::optional<ReconcileWidgets::Result>> merging =
            reconcile->invoke(viewId, *response, root, *graph);
        merged = co_await std::move(merging);
    } catch (...) {
        finish();
        throw;
    }
    // A build that began meanwhile destroyed the tree this refresh merged into.
    ViewStatePtr current = self->currentState();
    // The pointer looks into the state held by current, which keeps it valid while the new state
    // is made from it below.
    const auto* opened = dynamic_cast<const WidgetHostState::Opened*>(current.get());
    if (generation != self->generation_ || !merged || !opened) {
        finish();
        co_return;
    }
    // Set after the merge so that pruning sees the merged tree, and before loading so that widgets
    // start with the new graph in place.
    self->setDependencies(std::move(merged->dependencies));
    self->setState(std::make_shared<WidgetHostState::Opened>(opened->copyWithLoading(false)));
    self->loadIfVisible(merged->refreshableWidgets);
    finish();
}

// Only a screen whose root is itself a list view reloads; for any other root the intent does
// nothing.
void WidgetHostViewModel::reload() {
    WidgetPtr root = rootWidget();
    if (root && root->kind() == WidgetKind::ListView)
        root->viewModel()->onIntent(std::make_shared<widget::refreshable::Show>(false));
}

// Adds to the present graph rather than replacing it, so only the dependencies of the new part are
// needed. Without a tree or graph the change is ignored.
void WidgetHostViewModel::structureChanged(const ValueDependencies& dependencies,
                                           const IdSet& refreshableWidgets) {
    checkOnMain();
    if (!rootWidget() || !dependencies_)
        return;
    setDependencies(dependencies_->plus(dependencies));
    loadIfVisible(refreshableWidgets);
}

// Without a tree the error is dropped silently, but a parent missing from an existing tree throws.
void WidgetHostViewModel::propagateErrorToParent(const IdRef& parentId, const IdRef& fieldId,
                                                 const FieldStateError& error) {
    if (!rootWidget())
        return;
    WidgetPtr parent = findWidget(parentId);
    if (!parent)
        throw NoSuchElementException("Sequence is empty.");
    parent->viewModel()->onIntent(
        std::make_shared<widget::container::ReportFieldError>(fieldId, error));
}

// A widget that cannot be hidden counts as visible. Hidden ones are skipped here, and ids no
// longer in the tree are logged and passed over.
void WidgetHostViewModel::loadIfVisible(const IdSet& ids) {
    for (const IdRef& id : ids) {
        WidgetPtr widget = findWidget(id);
        if (!widget) {
            Logger::companion().debug(
                kTag, "Trying to load a missing view with id: " + id.toString() + ", skipping");
            continue;
        }
        WidgetStatePtr state = widget->state();
        const auto* hideable = stateAs<HideableWidgetState>(state.get());
        if (hideable && !hideable->visible)
            continue;
        widget->viewModel()->onIntent(std::make_shared<widget::refreshable::Show>(false));
    }
}

// Collects every widget id the graph names that is not in the present tree and removes them all in
// one step. A graph with no such ids is returned as it came.
ValueDependencies WidgetHostViewModel::pruned(ValueDependencies dependencies) {
    std::unordered_set<IdRef> gone;
    const auto check = [&](const IdRef& id) {
        // Testing the set first spares a second lookup for ids already known to be missing.
        if (!gone.contains(id) && !findWidget(id))
            gone.insert(id);
    };
    for (const auto& [id, affected] : dependencies.widgetAffectingWidgets) {
        check(id);
        for (const IdRef& other : affected)
            check(other);
    }
    for (const auto& [id, expressions] : dependencies.expressions) {
        check(id);
        for (const ExpressionDependency& expression : expressions)
            check(expression.widgetId);
    }
    // Only the targets are checked here, since the key is a condition and not a widget id.
    for (const auto& [condition, targets] : dependencies.whenConditions) {
        for (const WhenDependency& target : targets)
            check(target.widgetId);
    }
    for (const IdRef& id : dependencies.declarativeWidgets)
        check(id);
    for (const auto& [id, duplicates] : dependencies.duplicated) {
        check(id);
        for (const IdRef& other : duplicates)
            check(other);
    }
    for (const auto& [line, address] : dependencies.addresses) {
        check(line);
        check(address);
    }
    for (const DanglingDependency& dangling : dependencies.dangling)
        check(dangling.widgetId);
    if (gone.empty())
        return dependencies;
    return dependencies.minusAll(gone);
}

void WidgetHostViewModel::onError(const ErrorPtr& error) {
    Logger::companion().error(kTag, "Unexpected error: " + hostErrorMessage(error), error);
    sendToScreen(id(), std::make_shared<widgethost::ReportError>(error));
}

// Waiters whose build has not ended get a null tree and a cancellation, also those whose request
// was never handled. They are gathered under the lock and called after it, as in endBuilds, and
// the tree's own view models are destroyed last.
void WidgetHostViewModel::onDestroy() {
    ViewModelImpl::onDestroy();
    std::vector<BuildDone> waiting;
    {
        veltra::MutexLock lock(buildsMutex_);
        for (auto& [request, done] : expectedBuilds_)
            waiting.push_back(std::move(done));
        for (PendingBuild& pending : pendingBuilds_)
            waiting.push_back(std::move(pending.done));
        expectedBuilds_.clear();
        pendingBuilds_.clear();
    }
    const ErrorPtr cancelled = capture(std::make_exception_ptr(CancellationException()));
    for (BuildDone& done : waiting)
        done(nullptr, cancelled);
    if (WidgetPtr root = rootWidget())
        root->viewModel()->onDestroy();
}

}  // namespace orvane::view

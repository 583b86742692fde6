#include "Orvane/ViewModels/WidgetViewModelImpl.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Tree/WidgetTree.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/Precondition.h"

namespace orvane::view {

namespace {

constexpr const char* kTag = "WidgetViewModel";
constexpr std::size_t kRecordBytes = 192;

std::atomic<std::uint64_t> childrenChanges{0};

std::string messageOf(const ErrorPtr& error) {
    if (const auto* throwable = dynamic_cast<const Throwable*>(error.get()))
        return throwable->message().value_or("null");
    return error ? error->localizedDescription() : "null";
}

}  // namespace

std::uint64_t widgetTreeGeneration() {
    return childrenChanges.load(std::memory_order_relaxed);
}

WidgetViewModelImpl::WidgetViewModelImpl(Injector& injector, IdRef id,
                                         std::optional<IdRef> parentId, State internalState,
                                         WidgetStatePtr initial, std::vector<DelegatePtr> delegates,
                                         std::vector<WidgetPtr> children)
    : ViewModelImpl(injector, std::move(id), std::move(initial)),
      parentId_(std::move(parentId)),
      internalState_(std::move(internalState)),
      delegates_(std::move(delegates)),
      children_(std::make_shared<const std::vector<WidgetPtr>>(std::move(children))),
      kind_(ViewModelImpl::state()->kind()) {
    noteChildren(*children_.load());
}

void WidgetViewModelImpl::readAhead(int step) const {
    if (step == 0) {
        states().readAheadCore();
        orvane::detail::readAhead(&children_);
        orvane::detail::readAhead(&childrenDataHint_);
        return;
    }
    // A field's record is read up to its value, a container's up to its children's ids.
    states().readAheadCurrent(kRecordBytes);
    orvane::detail::readAheadShared(childrenHint_.load(std::memory_order_relaxed));
    orvane::detail::readAhead(childrenDataHint_.load(std::memory_order_relaxed));
}

void WidgetViewModelImpl::noteChildren(const std::vector<WidgetPtr>& children) {
    childrenHint_.store(&children, std::memory_order_relaxed);
    childrenDataHint_.store(children.data(), std::memory_order_relaxed);
}

std::shared_ptr<WidgetViewModelImpl> WidgetViewModelImpl::fromTree(
    Injector& injector, const widgets::WidgetTree& tree, std::optional<IdRef> parentId,
    std::vector<WidgetPtr> children) {
    std::vector<DelegatePtr> delegates;
    for (const DelegateSpec& spec : tree.delegates) {
        if (spec.make)
            delegates.push_back(spec.make());
    }
    auto viewModel = std::make_shared<WidgetViewModelImpl>(
        injector, tree.id, std::move(parentId), tree.internalState, tree.state,
        std::move(delegates), std::move(children));
    for (const DelegatePtr& delegate : viewModel->delegates_)
        delegate->initialize(viewModel);
    return viewModel;
}

void WidgetViewModelImpl::checkOnMain(std::source_location where) const {
    veltra::precondition(resolvedDispatchers()->main()->isCurrent(),
                         "A widget tree changes on the main thread only", where);
}

void WidgetViewModelImpl::update(WidgetStatePtr state) {
    veltra::precondition(state && state->kind() == kind_,
                         "A widget publishes states of its own kind");
    setState(std::move(state));
}

void WidgetViewModelImpl::setChildren(std::vector<WidgetPtr> children) {
    checkOnMain();
    auto list = std::make_shared<const std::vector<WidgetPtr>>(std::move(children));
    noteChildren(*list);
    children_.store(std::move(list));
    childrenChanges.fetch_add(1, std::memory_order_relaxed);
}

const WidgetPtr& WidgetViewModelImpl::childIn(const std::vector<WidgetPtr>& children,
                                              const IdRef& id, std::size_t& next) {
    // Callers mostly ask for every child in order (a container's cells, its values), so the
    // search starts after the last one found: in order, each lookup takes one comparison.
    const std::size_t count = children.size();
    const std::size_t start = count ? next % count : 0;
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = start + step < count ? start + step : start + step - count;
        const WidgetPtr& candidate = children[index];
        if (candidate->hasId(id)) {
            next = index + 1;
            return candidate;
        }
    }
    throw IllegalArgumentException("Cannot find child with given id: " + id.toString() +
                                   ". Use id that can be found within widget model.");
}

WidgetPtr WidgetViewModelImpl::child(const IdRef& id) const {
    const std::shared_ptr<const std::vector<WidgetPtr>> children = children_.load();
    std::size_t next = childHint_.load(std::memory_order_relaxed);
    WidgetPtr found = childIn(*children, id, next);
    childHint_.store(next, std::memory_order_relaxed);
    return found;
}

std::vector<WidgetPtr> WidgetViewModelImpl::children(const std::vector<IdRef>& ids) const {
    const std::shared_ptr<const std::vector<WidgetPtr>> children = children_.load();
    std::vector<WidgetPtr> found;
    found.reserve(ids.size());
    std::size_t next = childHint_.load(std::memory_order_relaxed);
    for (const IdRef& id : ids)
        found.push_back(childIn(*children, id, next));
    childHint_.store(next, std::memory_order_relaxed);
    return found;
}

void WidgetViewModelImpl::setParentId(std::optional<IdRef> parentId) {
    checkOnMain();
    parentId_ = std::move(parentId);
}

WidgetInternalState& WidgetViewModelImpl::internalState() {
    checkOnMain();
    return internalState_;
}

std::shared_ptr<ViewModel> WidgetViewModelImpl::hostViewModel() const {
    const auto* widgetId = id().as<WidgetId>();
    veltra::precondition(widgetId != nullptr, "A widget is named by a WidgetId");
    return application()->screen(IdRef::make<AdapterViewId>(widgetId->hostId()))->viewModel();
}

WidgetPtr WidgetViewModelImpl::rootWidget() const {
    auto host = std::dynamic_pointer_cast<WidgetHostReader>(hostViewModel());
    veltra::precondition(host != nullptr, "A widget's screen is a widget host");
    WidgetPtr root = host->hostRootWidget();
    if (!root)
        throw IllegalArgumentException(kRequiredValueWasNull);
    return root;
}

std::shared_ptr<DataPageCache> WidgetViewModelImpl::dataPageCache() const {
    return useDataPageCache_ ? hostViewModel()->dataPageCache() : nullptr;
}

void WidgetViewModelImpl::clearDataPageCache() {
    hostViewModel()->clearDataPageCache();
}

void WidgetViewModelImpl::onIntent(const IntentPtr& intent) {
    // Mostly one delegate accepts: it runs without a list of delegates or a task around its own.
    DelegatePtr first;
    std::vector<DelegatePtr> accepting;
    for (const DelegatePtr& delegate : delegates_) {
        if (!delegate->canHandle(*intent))
            continue;
        if (!first) {
            first = delegate;
        } else {
            if (accepting.empty())
                accepting.push_back(first);
            accepting.push_back(delegate);
        }
    }
    if (!first) {
        Logger::companion().warn(
            kTag, "Misdirect intent: " + intent->toString() + " (view model: " + toString() + ")");
        return;
    }
    if (accepting.empty() && first->handlesAtOnce(*intent) && spawnsInline()) {
        // Held through the call, so the update needs no hold of its own.
        const std::shared_ptr<ViewModel> self = shared_from_this();
        const StateUpdate update = [this](WidgetStatePtr state) { this->update(std::move(state)); };
        try {
            first->handleAtOnce(*this, *intent, update);
        } catch (...) {
            reportFailure(std::current_exception());
        }
        return;
    }
    auto self = std::static_pointer_cast<WidgetViewModelImpl>(shared_from_this());
    if (accepting.empty()) {
        StateUpdate update = updateOf(self);
        spawn(first->handle(std::move(self), intent, std::move(update)));
        return;
    }
    Logger::companion().warn(kTag,
                             "More than single delegate to handle intent: " + intent->toString());
    spawn(runDelegates(std::move(self), intent, std::move(accepting)));
}

StateUpdate WidgetViewModelImpl::updateOf(const std::shared_ptr<WidgetViewModelImpl>& self) {
    return [weak = std::weak_ptr<WidgetViewModelImpl>(self)](WidgetStatePtr state) {
        if (auto viewModel = weak.lock())
            viewModel->update(std::move(state));
    };
}

Task<void> WidgetViewModelImpl::runDelegates(std::shared_ptr<WidgetViewModelImpl> self,
                                             IntentPtr intent, std::vector<DelegatePtr> delegates) {
    StateUpdate update = updateOf(self);
    for (const DelegatePtr& delegate : delegates) {
        Task<void> handling = delegate->handle(self, intent, update);
        co_await std::move(handling);
    }
}

void WidgetViewModelImpl::onError(const ErrorPtr& error) {
    Logger::companion().error(kTag, "Unexpected error: " + messageOf(error), error);
    try {
        hostViewModel()->onIntent(std::make_shared<widgethost::ReportError>(error));
    } catch (...) {
        // A screen that is gone cannot show the error; the line above keeps it.
        Logger::companion().warn(kTag, "The error of " + toString() + " reached no screen",
                                 capture(std::current_exception()));
    }
}

void WidgetViewModelImpl::onDestroy() {
    ViewModelImpl::onDestroy();
    std::shared_ptr<const std::vector<WidgetPtr>> children = children_.load();
    for (const WidgetPtr& child : *children)
        child->viewModel()->onDestroy();
}

std::string WidgetViewModelImpl::toString() const {
    return "WidgetViewModel(id=" + id().toString() + ")";
}

WidgetPtr buildWidgetTree(Injector& injector, const widgets::WidgetTree& tree,
                          std::optional<IdRef> parentId) {
    std::vector<WidgetPtr> children;
    if (tree.children) {
        children.reserve(tree.children->size());
        for (const widgets::WidgetTreeRef& child : *tree.children)
            children.push_back(buildWidgetTree(injector, *child, tree.id));
    }
    return makeWidget(
        WidgetViewModelImpl::fromTree(injector, tree, std::move(parentId), std::move(children)));
}

WidgetPtr makeStandaloneWidget(Injector& injector, const ViewId& hostId, WidgetStatePtr state,
                               std::vector<DelegatePtr> delegates) {
    IdRef id = IdRef::make<WidgetId>(AdapterViewId(hostId), injector.idValueFactory()->next());
    return makeWidget(std::make_shared<WidgetViewModelImpl>(
        injector, std::move(id), std::nullopt, WidgetInternalState{}, std::move(state),
        std::move(delegates), std::vector<WidgetPtr>{}));
}

}  // namespace orvane::view

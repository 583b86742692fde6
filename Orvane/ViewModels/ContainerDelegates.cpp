#include "Orvane/ViewModels/ContainerDelegates.h"

#include <algorithm>

#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/StateCopies.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane::view {

namespace {

const ContainerWidgetState& containerOf(const WidgetStatePtr& state) {
    const auto* container = stateAs<ContainerWidgetState>(state.get());
    if (!container)
        throw IllegalStateException("A container delegate serves container states only");
    return *container;
}

// Destroys the view models of `widgets` that `kept` does not hold, with their whole subtrees.
void destroyDropped(const std::vector<WidgetPtr>& widgets, const std::vector<WidgetPtr>& kept) {
    for (const WidgetPtr& widget : widgets) {
        if (std::find(kept.begin(), kept.end(), widget) == kept.end())
            widget->viewModel()->onDestroy();
    }
}

void updateChildren(const std::shared_ptr<WidgetViewModel>& viewModel,
                    const std::vector<IdRef>& childrenIds, const std::vector<WidgetPtr>& newWidgets,
                    const StateUpdate& update) {
    WidgetStatePtr state = viewModel->state();
    if (containerOf(state).children == childrenIds)
        return;
    std::vector<WidgetPtr> dropped = *viewModel->children();
    std::vector<WidgetPtr> result;
    for (const IdRef& id : childrenIds) {
        auto current = std::find_if(dropped.begin(), dropped.end(),
                                    [&](const WidgetPtr& child) { return child->id() == id; });
        if (current != dropped.end()) {
            result.push_back(*current);
            dropped.erase(current);
            continue;
        }
        auto added = std::find_if(newWidgets.begin(), newWidgets.end(),
                                  [&](const WidgetPtr& widget) { return widget->id() == id; });
        if (added != newWidgets.end())
            result.push_back(*added);
    }
    std::vector<IdRef> resultIds = idsOf(result);
    viewModel->setChildren(std::move(result));
    update(copyContainer(*state, {.children = std::move(resultIds)}));
    // A dropped child takes no further intents, nor does anything below it.
    destroyDropped(dropped, {});
}

void reportFieldError(WidgetViewModel& viewModel, const IdRef& fieldId,
                      const FieldStateError& error, const StateUpdate& update) {
    WidgetStatePtr state = viewModel.state();
    const FieldErrors& current = containerOf(state).fieldErrors;
    if (const FieldStateError* held = current.get(fieldId); held && *held == error)
        return;
    FieldErrors errors = current;
    if (error.isNone())
        errors.erase(fieldId);
    else
        errors.insertOrAssign(fieldId, error);
    update(copyContainer(*state, {.fieldErrors = std::move(errors)}));
    if (viewModel.parentId())
        viewModel.hostViewModel()->onIntent(std::make_shared<widgethost::PropagateErrorToParent>(
            *viewModel.parentId(), fieldId, error));
}

}  // namespace

bool ContainerViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::container::Family>() != nullptr;
}

Task<void> ContainerViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                              IntentPtr intent, StateUpdate update) {
    if (const auto* children = intent->as<widget::container::UpdateChildren>()) {
        updateChildren(viewModel, children->childrenIds, children->newWidgets, update);
        onChildrenUpdated(viewModel);
    } else if (const auto* report = intent->as<widget::container::ReportFieldError>()) {
        reportFieldError(*viewModel, report->fieldId, report->fieldError, update);
    }
    co_return;
}

void setLoadedChildren(WidgetViewModel& viewModel, std::vector<WidgetPtr> children,
                       const StateUpdate& update) {
    std::vector<WidgetPtr> former = *viewModel.children();
    std::vector<IdRef> ids = idsOf(children);
    viewModel.setChildren(children);
    WidgetStatePtr state = viewModel.state();
    const auto* section = dynamic_cast<const DeferLoadState*>(state.get());
    if (!section)
        throw IllegalStateException("Loaded content belongs to a deferred section");
    update(section->with([&](DeferLoadState& copy) {
        copy.children = std::move(ids);
        copy.contentLoaded = true;
    }));
    destroyDropped(former, children);
}

bool DeferLoadViewModelDelegate::canHandle(const Intent& intent) const {
    return intent.as<widget::deferload::Family>() != nullptr;
}

Task<void> DeferLoadViewModelDelegate::handle(std::shared_ptr<WidgetViewModel> viewModel,
                                              IntentPtr intent, StateUpdate update) {
    if (intent->as<widget::deferload::Fetch>()) {
        if (job_)
            job_->cancel();
        job_ = viewModel->launch(fetch(viewModel, shared_from_this(), update));
    } else if (const auto* loaded = intent->as<widget::deferload::UpdateChildren>()) {
        setLoadedChildren(*viewModel, loaded->children, update);
    }
    co_return;
}

Task<void> DeferLoadViewModelDelegate::fetch(std::shared_ptr<WidgetViewModel> viewModel,
                                             std::shared_ptr<DeferLoadViewModelDelegate> self,
                                             StateUpdate update) {
    std::shared_ptr<FetchDeferLoad> useCase = viewModel->useCases()->widget().fetchDeferLoad();
    std::shared_ptr<DispatcherProvider> dispatchers = viewModel->dispatchers();
    std::exception_ptr failure;
    std::optional<FetchDeferLoad::Result> result;
    try {
        co_await on(dispatchers->defaultDispatcher());
        Task<FetchDeferLoad::Result> fetching = useCase->invoke(viewModel);
        result = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // The tree and the listeners belong to the main thread.
    co_await on(dispatchers->main());
    if (failure) {
        if (!isCancellation(failure))
            self->failed(capture(failure));
        std::rethrow_exception(failure);
    }
    WidgetPtr root = result->rootWidget;
    root->viewModel()->setParentId(viewModel->id());
    setLoadedChildren(*viewModel, {root}, update);
    root->viewModel()->hostViewModel()->onIntent(std::make_shared<widgethost::StructureChanged>(
        std::move(result->dependencies), std::move(result->refreshableWidgets)));
}

std::uint64_t DeferLoadViewModelDelegate::addFailureListener(FailureListener listener) {
    listeners_.emplace_back(++nextListener_, std::move(listener));
    return nextListener_;
}

void DeferLoadViewModelDelegate::removeFailureListener(std::uint64_t id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void DeferLoadViewModelDelegate::failed(const ErrorPtr& error) {
    // A listener may remove itself or others.
    auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        if (std::any_of(listeners_.begin(), listeners_.end(),
                        [id = id](const auto& entry) { return entry.first == id; }))
            listener(error);
    }
}

}  // namespace orvane::view

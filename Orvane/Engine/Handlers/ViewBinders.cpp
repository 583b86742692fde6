/*
 * Builds a binder for each screen kind from a new engine and a deferred view producer, and decides
 * when a form counts as active.
 */
#include "Orvane/Engine/Handlers/ViewBinders.h"

namespace orvane {
namespace {

// Every alternative of the task must have a viewId member. The result refers into `task` and must
// not outlive it.
const ViewId& viewIdOf(const ComposedTask& task) {
    return std::visit([](const auto& t) -> const ViewId& { return t.viewId; }, task);
}

}  // namespace

bool FormBinderImpl::active() const {
    const FormState state = engine()->state();
    if (std::dynamic_pointer_cast<FormModelReady>(state))
        return true;
    // Loading separates an empty form being opened from one that is closed or was never opened.
    if (std::dynamic_pointer_cast<FormModelEmpty>(state))
        return state->loading();
    return false;
}

ComposedBinderImpl::ComposedBinderImpl(EnginePtr engine, ComposedTask initTask,
                                       std::function<ViewPtr()> viewProducer)
    : ViewBinderImpl(viewIdOf(initTask), initTask, std::move(engine), std::move(viewProducer)) {}

std::shared_ptr<ApplicationShellBinder> ViewBinderFactoryImpl::applicationShell() {
    // The producer holds the view factory weakly, so a binder does not keep it alive; asking for
    // the view after the factory is gone fails the null check.
    std::weak_ptr<ViewFactory> factory = viewFactory_;
    return std::make_shared<ApplicationShellBinderImpl>(
        engineBuilder_.application(), [factory]() -> ApplicationShellBinderImpl::ViewPtr {
            return checkNotNull(factory.lock())->applicationShellView();
        });
}

std::shared_ptr<FormBinder> ViewBinderFactoryImpl::form() {
    std::weak_ptr<ViewFactory> factory = viewFactory_;
    return std::make_shared<FormBinderImpl>(engineBuilder_.form(),
                                            [factory]() -> FormBinderImpl::ViewPtr {
                                                return checkNotNull(factory.lock())->formView();
                                            });
}

std::shared_ptr<ComposedBinder> ViewBinderFactoryImpl::composed(const ComposedTask& initTask) {
    // Copied, because the producer may run after the caller's initTask is gone.
    const ViewId viewId = viewIdOf(initTask);
    std::weak_ptr<ViewFactory> factory = viewFactory_;
    return std::make_shared<ComposedBinderImpl>(
        engineBuilder_.composed(viewId), initTask,
        [factory, viewId]() -> ComposedBinderImpl::ViewPtr {
            return checkNotNull(factory.lock())->composedView(viewId);
        });
}

}  // namespace orvane

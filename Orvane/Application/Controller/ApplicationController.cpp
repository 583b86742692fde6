/*
 * Turns published requests into changes of the view stacks. process() runs handle() on the
 * computation executor, and handle() picks a branch by task kind, checks the form first for
 * several kinds, and reaches the stacks through binderManager_. Follow-up tasks re-enter handle()
 * on the same call, so they run before the request's completion is posted. Failures travel as
 * exceptions up to process(), which captures them for report(). The lifecycle methods publish to
 * lifecycleState_, whose values the stacks react to on the main executor.
 */
#include "Orvane/Application/Controller/ApplicationController.h"

#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane::core {

// Construction and start() are separate because start() calls weak_from_this(), which gives an
// empty pointer until make_shared has returned. make_shared needs a public constructor; the
// private Token type keeps outside code from naming its first argument.
std::shared_ptr<Application> Application::make(
    std::shared_ptr<ApplicationTaskSubject> taskSubject,
    std::shared_ptr<StackBinderFactory> viewBinderFactory, ControllerExecutors executors) {
    auto application = std::make_shared<Application>(
        Token{}, std::move(taskSubject), std::move(viewBinderFactory), std::move(executors));
    application->start();
    return application;
}

// Members are initialized in declaration order, and binderManager_ reads executors_,
// viewBinderFactory_ and lifecycleState_, so it must stay declared after them. It uses the members
// because the parameters have already been moved from.
Application::Application(Token, std::shared_ptr<ApplicationTaskSubject> taskSubject,
                         std::shared_ptr<StackBinderFactory> viewBinderFactory,
                         ControllerExecutors executors)
    : taskSubject_(std::move(taskSubject)),
      executors_(std::move(executors)),
      viewBinderFactory_(std::move(viewBinderFactory)),
      lifecycleState_(std::make_shared<LifecycleSubject>(LifecycleState::PREINIT)),
      binderManager_(std::make_unique<BindersManager>(*viewBinderFactory_, lifecycleState_,
                                                      executors_.main)) {}

void Application::start() {
    // A strong pointer here would form a cycle: this object owns the subject, and the subject's
    // subscription would own this object.
    std::weak_ptr<Application> weak = weak_from_this();
    // The subject hands requests to one drain at a time, so they are handled one after another,
    // in order, even on the pool.
    scope_.add(taskSubject_->subscribe(
        [weak](const ApplicationRequest& request) {
            if (auto self = weak.lock())
                self->process(request);
        },
        executors_.computation));
}

void Application::process(const ApplicationRequest& request) {
    Logger::companion().rx("New ApplicationTask: " + toString(request.task));
    ErrorPtr error;
    try {
        handle(request.task);
    } catch (...) {
        // The exception is kept rather than rethrown so that the completion below is posted on
        // both paths.
        error = capture(std::current_exception());
    }
    std::weak_ptr<Application> weak = weak_from_this();
    // The lambda carries its own copies of the request and the computation executor, so the
    // completion runs even if this object is gone by then. Only the report needs the object.
    executors_.handler->post([weak, request, error, computation = executors_.computation] {
        // A throwing completion is reported; it must not stop later requests.
        try {
            if (request.onComplete)
                request.onComplete();
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
        if (!error)
            return;
        // Posted from inside the handler job, after the completion has returned or thrown, so a
        // failure is reported after the requester has been told that the request ended.
        computation->post([weak, task = request.task, error] {
            if (auto self = weak.lock())
                self->report(task, error);
        });
    });
}

void Application::report(const ApplicationTask& task, const ErrorPtr& error) {
    Logger::companion().error(
        "Application", "Error during ApplicationRequest handling (" + toString(task) + ")", error);
    binderManager_->applicationShell()->reportError(error, task);
}

// Binders are not called from here. BindersStateHolder subscribes to this subject and makes the
// calls on the main executor, so they may still be pending when this returns.
void Application::onCreate() {
    lifecycleState_->onNext(LifecycleState::CREATED);
}

void Application::onStart() {
    lifecycleState_->onNext(LifecycleState::STARTED);
}

void Application::onStop() {
    lifecycleState_->onNext(LifecycleState::STOPPED);
}

void Application::onDestroy() {
    // DESTROYED must go out before completion: the holder destroys its binders on the value and
    // forgets the stacks on the completion. In the other order the binders would be dropped
    // without onDestroy().
    lifecycleState_->onNext(LifecycleState::DESTROYED);
    lifecycleState_->onComplete();
    taskSubject_->onComplete();
    scope_.dispose();
}

void Application::handle(const ApplicationTask& task) {
    Logger::companion().debug("Application", "Handling task " + toString(task));
    std::visit(
        Overloaded{
            [&](const SowTask& sowTask) {
                ensureFormIsClosed(task, [&] { sow(sowTask.seeds, sowTask.postSowTask); });
            },
            [&](const SeedTaskComposed& seed) { ensureFormIsClosed(task, [&] { sow(seed); }); },
            [&](const HarvestTask& harvest) {
                // The follow-up task passes through handle() again and so gets the form check of
                // its own kind.
                ensureFormIsClosed(task, [&] {
                    binderManager_->remove(harvest.viewId);
                    if (harvest.postHarvestTask)
                        handle(*harvest.postHarvestTask);
                });
            },
            [&](const StackVisibilityChangeTask& change) {
                ensureFormIsClosed(task, [&] { binderManager_->changeVisibleStack(change.to); });
            },
            [&](const ReloadViewTask& reload) {
                // Without a view id the visible screen is reloaded. There is no form check here,
                // and an id equal to FORM_VIEW_ID resolves to the form itself.
                reloadView(binderManager_->find(
                    reload.viewId ? *reload.viewId : binderManager_->visible()->viewId()));
            },
            [&](const ApplicationBackTask&) {
                // No task is passed, so with an active form a back request is used up by closing
                // the form and the screen below does not move.
                ensureFormIsClosed(std::nullopt, [&] { backView(); });
            },
            [&](const OpenFormTask& open) {
                ensureFormIsClosed(task, [&] { binderManager_->form()->open(open.formOpenTask); });
            },
            [&](const OpenCaseTask& open) { binderManager_->form()->openCase(open.openTask); },
            [&](const ReplaceChildren& replace) {
                // The new screens and the post-sow task come before any removal.
                sow(replace.seeds, replace.postSowTask);
                for (const ViewId& child : replace.childrenViewIds)
                    binderManager_->remove(child);
            }},
        task.kind);
}

// Runs the action at once when no form is active. Otherwise the form is asked to close and the
// action is dropped; what goes to the form is the task, not the action.
void Application::ensureFormIsClosed(const std::optional<ApplicationTask>& task,
                                     const std::function<void()>& action) {
    const auto& form = binderManager_->form();
    if (!form->active()) {
        action();
        return;
    }
    if (task) {
        const OpenFormTask* open = task->as<OpenFormTask>();
        const SeedTaskComposed* seed = task->as<SeedTaskComposed>();
        // Only these two kinds can opt out of closing the form. Seeds inside a SowTask are not
        // looked at, so a SowTask closes an active form even if a seed in it has the flag unset.
        if ((open && !open->ensureFormIsClosed) || (seed && !seed->ensureFormIsClosed)) {
            action();
            return;
        }
    }
    form->close(false, task ? ApplicationTaskRef(*task) : ApplicationTaskRef());
}

void Application::sow(const std::vector<SeedTaskComposed>& seeds,
                      const ApplicationTaskRef& postSowTask) {
    // Each seed is published before the next one is handled, so a list may hold a root followed by
    // a screen for the stack which that root starts.
    for (const SeedTaskComposed& seed : seeds)
        sow(seed);
    if (postSowTask)
        handle(*postSowTask);
}

void Application::sow(const SeedTaskComposed& seed) {
    if (caseAlreadyShown(seed))
        return;
    // The id given here and the id of the built binder must name the same stack: the manager
    // compares the first with the visible stack, and BinderState places the binder by the second.
    // Both therefore go through resolveViewId().
    binderManager_->add(resolveViewId(seed.viewId), seed.visible,
                        [&] { return buildBinder(seed); });
}

// Only the visible screen counts. The same case lower in the stack, or on top of a hidden one,
// does not stop the seed from being added.
bool Application::caseAlreadyShown(const SeedTaskComposed& seed) const {
    const auto* params =
        seed.requestParams ? std::get_if<SeedRequestCase>(&*seed.requestParams) : nullptr;
    if (!params)
        return false;
    // Reads the state directly because binderManager_->visible() throws when there is no stack,
    // which is the normal situation for the first seed. Here a null result simply means that
    // nothing is shown.
    const auto visible =
        std::dynamic_pointer_cast<ComposedStackBinder>(binderManager_->state()->visible());
    if (!visible)
        return false;
    const auto shown = visible->shownCaseId();
    return shown && *shown == params->caseId;
}

BinderPtr Application::buildBinder(const SeedTaskComposed& seed) {
    SeedTaskComposed resolved = seed;
    resolved.viewId = resolveViewId(seed.viewId);
    return viewBinderFactory_->composed(resolved);
}

// An id marked STACKLESS_NAV_ID takes the navigation id of the visible stack, so the screen lands
// on the stack the user is looking at. This needs a visible stack; without one the lookup throws
// "Missing visible view".
ViewId Application::resolveViewId(const ViewId& viewId) const {
    if (viewId.navigationId() != STACKLESS_NAV_ID)
        return viewId;
    return viewId.withNavigationId(binderManager_->visible()->viewId().navigationId());
}

void Application::reloadView(const BinderPtr& binder) {
    if (auto form = std::dynamic_pointer_cast<FormStackBinder>(binder)) {
        form->refresh();
    } else if (auto composed = std::dynamic_pointer_cast<ComposedStackBinder>(binder)) {
        composed->reload();
    } else {
        throw UnsupportedOperationException("Cannot reload binder: " + binder->toString());
    }
}

// A stack root has nothing beneath it to return to, so back goes to the shell. Other composed
// screens handle it themselves, and a visible binder of another type ignores it.
void Application::backView() {
    const BinderPtr visible = binderManager_->visible();
    if (visible->viewId().isRoot()) {
        binderManager_->applicationShell()->back(false);
    } else if (auto composed = std::dynamic_pointer_cast<ComposedStackBinder>(visible)) {
        composed->back();
    }
}

}  // namespace orvane::core

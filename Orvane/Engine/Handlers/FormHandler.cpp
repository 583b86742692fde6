/*
 * Runs the tasks of a form screen against the host passed with each one. Opening and submitting
 * run as coroutines started through subscribeForState, and their answer, a FormConfiguration,
 * becomes a new state, an effect or further application tasks in onFormConfiguration. Progress
 * between tasks is kept on the ready form model: the refresh job, the submit waiting for it, the
 * loading flag and the post-submit task. A submit passes validation if asked for, then the upload
 * check, then the refresh check before it is sent. Closing takes two rounds, the second one
 * carrying the confirmation.
 */
#include "Orvane/Engine/Handlers/FormHandler.h"

#include "Orvane/Engine/CommonHandler.h"
#include "Orvane/Engine/Handlers/ScreenContext.h"
#include "Orvane/Host/Logger.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

constexpr const char* kFormHandlerTag = "FormHandler";
using Host = FormHandler::Host;
using Request = FormHandler::Request;

// Passes a task on to the application. The request carries the current screen state only when
// `withState` is set, which here is just the opening of a case screen; otherwise the state is
// null.
void send(Host& host, const ApplicationTask& task, bool withState) {
    host.applicationTaskSink().onNext(toRequest(task, withState ? host.screenState() : nullptr));
}

std::shared_ptr<FormModelEmpty> emptyViewModel(Host& host) {
    return makeEmptyFormModel(host.taskSink());
}

// Guards the tasks that make sense only on a loaded form: an empty or still loading one makes them
// throw with `message` before anything is changed.
std::shared_ptr<FormModelReady> readyOr(Host& host, const char* message) {
    auto ready = std::dynamic_pointer_cast<FormModelReady>(host.state());
    if (!ready)
        throw IllegalStateException(message);
    return ready;
}

// A loaded form goes on to the post task at once.
void postTaskOnLoad(Host& host, const FormConfiguration& configuration,
                    const ApplicationTaskRef& postTask) {
    // The finished case is left to onFormConfiguration, which sends the post task itself. Together
    // they send it once: a loaded answer is served here, a finished one there.
    if (std::holds_alternative<FormConfigurationLoaded>(configuration) && postTask)
        send(host, *postTask, false);
}

// The case screen of a new case opens as soon as the case leaves its create stage.
void openCaseWhenLeavingCreateStage(Host& host, bool createStage,
                                    const FormConfiguration& configuration) {
    // Both conditions are needed to catch the moment of leaving. A case that was already past the
    // create stage before the submit gives false for `createStage`, so later submits do not open
    // its screen again.
    if (createStage && !isInCreateStage(configuration))
        send(host,
             ApplicationTask{
                 OpenCaseTask{CommonTaskOpenCase{caseId(configuration), std::nullopt, false}}},
             true);
}

// Applies the server's answer to the screen. A loaded form simply replaces the state. A finished
// one leads either to the next assignment or to an empty form with a success effect, and then to
// the post task.
void onFormConfiguration(Host& host, const FormConfiguration& configuration,
                         ApplicationTaskRef postTask) {
    if (const auto* loaded = std::get_if<FormConfigurationLoaded>(&configuration)) {
        host.publishState(loaded->model);
        return;
    }
    const auto& finished = std::get<FormConfigurationFinished>(configuration);
    // Falls back on the task stored in the current form. This must be read before the empty model
    // is published below, since that replaces the state holding it.
    if (!postTask) {
        if (auto ready = std::dynamic_pointer_cast<FormModelReady>(host.state()))
            postTask = ready->postSubmitTask();
    }
    // An assignment without links offers nothing to open and counts as no next assignment.
    // Otherwise the first link is opened, with a view reload as the new form's own post task; the
    // post task of this form is still sent after it.
    if (finished.nextAssignment && !finished.nextAssignment->links.empty()) {
        const auto reload = ApplicationTaskRef::make(ApplicationTask{ReloadViewTask{}});
        send(host,
             ApplicationTask{OpenFormTask{
                 FormOpenAssignment{finished.nextAssignment->links.begin()->second.href, reload},
                 false}},
             false);
    } else {
        host.publishState(emptyViewModel(host));
        host.publishEffect(FormEffectSuccess{finished.message});
    }
    if (postTask)
        send(host, *postTask, false);
}

// Ends an attempt to submit, whether it succeeded or was turned down. Dropping the stored advance
// matters: a later RefreshFinished would otherwise find it and submit again.
void onAdvanceFinish(FormModelReady& form, std::optional<OrvaneError> error) {
    form.reportError(std::move(error));
    form.setLoading(false);
    form.setAdvanceTask(nullptr);
}

// Asks the service that fits the action for a form and applies the answer. Each branch returns to
// the handler executor after its service call, before it touches the host.
Task<void> openForm(std::shared_ptr<Host> host, FormTaskOpen task, FormState starting) {
    const std::shared_ptr<ScreenContext> context = host->context();
    co_await std::visit(
        Overloaded{[&](const FormOpenCreateCase& create) -> Task<void> {
                       // The inner lambdas capture nothing and take their values as parameters, so
                       // the coroutine frame owns copies and does not depend on the lambda object.
                       return [](std::shared_ptr<Host> host, std::shared_ptr<ScreenContext> context,
                                 FormOpenCreateCase create) -> Task<void> {
                           FormConfiguration configuration = co_await context->createCase(
                               host, create.className, create.flowType, create.postAdvanceTask);
                           co_await on(handlerExecutor());
                           postTaskOnLoad(*host, configuration, create.postAdvanceTask);
                           // A new case starts in the create stage, hence the fixed true: if the
                           // answer is already past that stage, the case screen opens, and only
                           // then is the answer applied to the form.
                           openCaseWhenLeavingCreateStage(*host, true, configuration);
                           onFormConfiguration(*host, configuration, create.postAdvanceTask);
                       }(host, context, create);
                   },
                   [&](const FormOpenAssignment& assignment) -> Task<void> {
                       return [](std::shared_ptr<Host> host, std::shared_ptr<ScreenContext> context,
                                 FormOpenAssignment assignment) -> Task<void> {
                           FormConfiguration configuration = co_await context->openAssignment(
                               host, assignment.href, assignment.postAdvanceTask);
                           co_await on(handlerExecutor());
                           onFormConfiguration(*host, configuration, assignment.postAdvanceTask);
                       }(host, context, assignment);
                   },
                   [&](const FormOpenCase& open) -> Task<void> {
                       return [](std::shared_ptr<Host> host, std::shared_ptr<ScreenContext> context,
                                 FormOpenCase open) -> Task<void> {
                           const auto* process = std::get_if<FormActionOpenProcess>(&open.action);
                           FormConfiguration configuration =
                               process ? co_await context->executeOpenProcess(host, *process,
                                                                              open.postAdvanceTask)
                                       : co_await context->executeCaseWideAction(
                                             host, std::get<FormActionCaseWide>(open.action),
                                             open.postAdvanceTask);
                           co_await on(handlerExecutor());
                           onFormConfiguration(*host, configuration, open.postAdvanceTask);
                           // A finished process has had its post task sent already.
                           if (process &&
                               std::holds_alternative<FormConfigurationLoaded>(configuration) &&
                               open.postAdvanceTask)
                               send(*host, *open.postAdvanceTask, false);
                       }(host, context, open);
                   }},
        task);
    // Clears the flag on the model that open() marked, not on the host's current state, which by
    // now may be the newly loaded form.
    starting->setLoading(false);
}

Task<void> submit(std::shared_ptr<Host> host, std::shared_ptr<FormModelReady> form,
                  FormTaskAdvance::Params params) {
    const std::shared_ptr<ScreenContext> context = host->context();
    // Kept from the form being submitted, because the answer may put another model in its place.
    const ApplicationTaskRef postSubmitTask = form->postSubmitTask();
    FormConfiguration configuration =
        co_await context->advance(host, std::move(params), form, postSubmitTask);
    postTaskOnLoad(*host, configuration, postSubmitTask);
    // The stage is read from the state before onFormConfiguration replaces it. For example, a form
    // in the create stage whose answer is in a later one opens the case screen; read afterwards,
    // the old stage would be lost.
    const auto current = std::dynamic_pointer_cast<FormModelReady>(host->state());
    check(current != nullptr);
    openCaseWhenLeavingCreateStage(*host, current->caseInCreateStage(), configuration);
    onFormConfiguration(*host, configuration, postSubmitTask);
    co_await on(handlerExecutor());
    // Works on the submitted form, even if the host now shows another one.
    onAdvanceFinish(*form, std::nullopt);
}

// A refresh counts as running until the widget host reports RefreshFinished; one that fails
// gives way at once, so a submit waiting for it is not held back for ever.
Task<void> refreshForm(std::shared_ptr<Host> host, std::shared_ptr<FormModelReady> form,
                       std::shared_ptr<std::shared_ptr<Job>> self) {
    const std::shared_ptr<ScreenContext> context = host->context();
    // The exception is stored and dealt with after the handler, because C++ does not allow
    // co_await inside a catch block.
    std::exception_ptr failure;
    try {
        ZTCaseResponse response = co_await context->refreshForm(form->refreshParams(), form);
        context->applyRefresh(host->viewId(), std::move(response));
    } catch (...) {
        failure = std::current_exception();
    }
    // On success the job stays registered on the form, although this coroutine is done: the
    // widgets have yet to merge the response, and refreshFinished clears it.
    if (!failure)
        co_return;
    // A cancelled refresh leaves the registration alone, since refresh() cancels the old job just
    // before it registers a new one. For other failures the compare clears the slot only if it
    // still holds this job.
    if (!isCancellation(failure)) {
        co_await on(handlerExecutor());
        form->compareAndSetRefreshDisposable(*self, nullptr);
    }
    std::rethrow_exception(failure);
}

// Completion is not tested on purpose of the rule above: a job that has ended but is still
// registered is waiting for RefreshFinished and counts as running. A cancelled one does not.
bool refreshRunning(const FormModelReady& form) {
    const std::shared_ptr<Job> job = form.refreshDisposable();
    return job && !job->isCancelled();
}

}  // namespace

const std::shared_ptr<FormHandler>& FormHandler::shared() {
    // One handler serves all callers of shared(), so data of a single form belongs on its model
    // and not here. It is made by make_shared because advance() calls shared_from_this, and it is
    // never destroyed, which keeps background_ alive too.
    static const NoDestructor<std::shared_ptr<FormHandler>> handler(
        std::make_shared<FormHandler>());
    return *handler;
}

void FormHandler::handle(const std::shared_ptr<Host>& host, const Request& request) {
    // Common tasks are dealt with first; a request that holds neither a common nor a form task is
    // ignored.
    if (const CommonTask* common = request.common()) {
        handleCommonTask(*host, *common);
        return;
    }
    const FormTask* task = request.designated();
    if (!task)
        return;
    std::visit(
        Overloaded{[](const FormTaskInitialize&) {},
                   [&](const FormTaskOpen& open) { this->open(host, open, request); },
                   [&](const FormTaskRefresh&) { refresh(host, request); },
                   [&](const FormTaskRefreshFinished&) { refreshFinished(host); },
                   [&](const FormTaskAdvance& advance) { this->advance(host, advance, request); },
                   [&](const FormTaskClose& close) { this->close(*host, close); }},
        *task);
}

void FormHandler::open(const std::shared_ptr<Host>& host, const FormTaskOpen& task,
                       const Request& request) {
    checkNotNull(host->context());
    // The model is kept so that the same one marked as loading here is unmarked when the opening
    // ends. While the flag is set, FormBinderImpl::active reports even an empty form as active.
    const FormState starting = host->state();
    starting->setLoading(true);
    subscribeForState(host, request, openForm(host, task, starting));
}

void FormHandler::advance(const std::shared_ptr<Host>& host, const FormTaskAdvance& task,
                          const Request& request) {
    const auto form = readyOr(*host, "Cannot submit inactive form");
    checkNotNull(host->context());
    if (!task.shouldValidate) {
        advanceValidated(host, form, task, request);
        return;
    }
    // The fields are checked on the thread that owns them, as a submit and a refresh read them;
    // the rest of the advance goes on here.
    subscribeForState(
        host, request,
        [](std::shared_ptr<FormHandler> self, std::shared_ptr<Host> host,
           std::shared_ptr<FormModelReady> form, FormTaskAdvance task,
           Request request) -> Task<void> {
            // The host, form, task and handler arrive as parameters, so the coroutine frame keeps
            // them. Captures would vanish with the temporary lambda while the validation is still
            // waiting.
            auto failing = co_await host->context()->validateFields(form);
            co_await on(handlerExecutor());
            if (!failing.empty()) {
                Logger::companion().warn(kFormHandlerTag, "Cannot submit form. Validation failed");
                onAdvanceFinish(*form, OrvaneError{OrvaneError::Validation{std::move(failing)}});
                co_return;
            }
            self->advanceValidated(host, form, task, request);
        }(shared_from_this(), host, form, task, request));
}

void FormHandler::advanceValidated(const std::shared_ptr<Host>& host,
                                   const std::shared_ptr<FormModelReady>& form,
                                   const FormTaskAdvance& task, const Request& request) {
    const std::shared_ptr<ScreenContext>& context = checkNotNull(host->context());
    // Checked before the refresh, so a submit is refused outright during an upload and is not
    // stored for later.
    if (context->uploadingInProgress(*form)) {
        Logger::companion().warn(kFormHandlerTag, "Cannot submit form. Uploading in progress");
        host->publishEffect(FormEffectSubmitFailedUploadingInProgress{});
        onAdvanceFinish(*form, std::nullopt);
        return;
    }
    if (refreshRunning(*form)) {
        // Sent once the refresh has merged, so the submit carries the refreshed values.
        form->setAdvanceTask(std::make_shared<const FormTaskAdvance>(task));
        return;
    }
    // Set only once the submit really starts. A stored submit needs no flag of its own: refresh()
    // has set it already.
    form->setLoading(true);
    subscribeForState(host, request, submit(host, form, task.params));
}

void FormHandler::refresh(const std::shared_ptr<Host>& host, const Request& request) {
    const auto form = readyOr(*host, "Cannot refresh inactive form");
    checkNotNull(host->context());
    form->setLoading(true);
    // The previous refresh is cancelled before the next starts, so that two of them do not compete
    // to merge their responses.
    if (const std::shared_ptr<Job> running = form->refreshDisposable())
        running->cancel();
    // The coroutine needs its own job to compare with on failure, but the job exists only after
    // subscribeForState returns. This shared cell is handed over empty and filled in afterwards.
    auto self = std::make_shared<std::shared_ptr<Job>>();
    std::shared_ptr<Job> job = subscribeForState(host, request, refreshForm(host, form, self));
    *self = job;
    // A task may have ended before this line, when its own clean-up had no job to compare with.
    // Storing null then keeps a finished job from blocking submits; a cancelled job may be stored,
    // as refreshRunning ignores it.
    form->setRefreshDisposable(job->isCompleted() && !job->isCancelled() ? nullptr : job);
}

void FormHandler::refreshFinished(const std::shared_ptr<Host>& host) {
    const auto form = readyOr(*host, "Cannot refresh inactive form");
    // Cleared first: otherwise advanceValidated would still see a running refresh and store the
    // waiting submit again, with nothing left to release it.
    form->setRefreshDisposable(nullptr);
    if (const std::shared_ptr<const FormTaskAdvance> waiting = form->advanceTask()) {
        // The submit goes through advance() from the start, so a task with shouldValidate is
        // validated again on the refreshed values. The loading flag stays set, as this branch
        // returns before clearing it.
        advance(host, *waiting, Request(Request::Designated{FormTask{*waiting}}));
        return;
    }
    form->setLoading(false);
}

void FormHandler::close(Host& host, const FormTaskClose& task) {
    try {
        const FormState state = host.state();
        if (std::dynamic_pointer_cast<FormModelEmpty>(state)) {
            // A form still loading, or whose opening failed, has nothing to ask about; what the
            // person asked for next (a row opened) goes on all the same.
            host.publishState(emptyViewModel(host));
            if (task.postCloseTask)
                send(host, *task.postCloseTask, false);
        } else if (const auto ready = std::dynamic_pointer_cast<FormModelReady>(state)) {
            closeLoadedForm(host, task, *ready);
        }
    } catch (...) {
        // Whatever fails while closing, the form is still emptied before the error goes on to the
        // caller.
        host.publishState(emptyViewModel(host));
        throw;
    }
}

void FormHandler::closeLoadedForm(Host& host, const FormTaskClose& task,
                                  const FormModelReady& form) {
    if (!task.confirmed) {
        // The first round changes no state. The effect carries a confirmed copy of the task, with
        // its post-close task, to be sent back if the person agrees; that second round gets past
        // this check.
        host.publishEffect(FormEffectConfirmClose{FormTaskClose{true, task.postCloseTask}});
        return;
    }
    const std::shared_ptr<ScreenContext>& context = checkNotNull(host.context());
    const std::string caseId = form.caseId();
    const bool draft = form.isDraft();
    // Deletes the draft or releases the lock, never both. The id and the flag are copied out
    // because the work runs on after the form is gone.
    Task<void> work = draft ? context->deleteDraft(caseId) : context->releaseLock(caseId);
    background_.launch(
        backgroundExecutor(),
        [](Task<void> work, std::string caseId, bool draft) -> Task<void> {
            co_await std::move(work);
            Logger::companion().info(kFormHandlerTag,
                                     draft ? "Case [" + caseId + "] draft deleted successfully."
                                           : "Case [" + caseId + "] unlocked successfully.");
        }(std::move(work), caseId, draft),
        [caseId, draft](std::exception_ptr exception) {
            const auto error = capture(exception);
            const std::string text = draft ? "Deleting case draft [" + caseId + "] failed."
                                           : "Unlocking case [" + caseId + "] failed.";
            // Offline the server keeps the lock until it lapses: nothing the person must mend.
            if (isServerOutOfReach(error))
                Logger::companion().info(kFormHandlerTag, text, error);
            else
                Logger::companion().warn(kFormHandlerTag, text, error);
        });
    // The form empties without waiting for the server, and before the post-close task is sent, so
    // that task, such as opening another form, meets an empty screen.
    host.publishState(emptyViewModel(host));
    if (task.postCloseTask)
        send(host, *task.postCloseTask, false);
}

}  // namespace orvane

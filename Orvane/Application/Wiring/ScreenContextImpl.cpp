#include "Orvane/Application/Wiring/ScreenContextImpl.h"

#include "Orvane/Application/Injection/ApplicationShellService.h"
#include "Orvane/Application/Injection/Context.h"
#include "Orvane/Application/Injection/UseCases.h"
#include "Orvane/Application/Services/CaseManager.h"
#include "Orvane/Application/Wiring/FormFieldConversions.h"
#include "Orvane/Application/Wiring/FormResponseConversions.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/WidgetHostViewModel.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane {
namespace {

constexpr const char* kScreenContextTag = "ScreenContext";

FormHostPtr formHost(const std::shared_ptr<ViewModelHost>& host,
                     std::shared_ptr<view::WidgetHostViewModel> widgetHost) {
    auto engine = std::dynamic_pointer_cast<FormEngine>(host);
    if (!engine)
        throw IllegalArgumentException("Forms open only in the form screen");
    return std::make_shared<EngineFormHost>(std::move(engine), std::move(widgetHost));
}

// What a refresh sends: the form's visible named fields, read-only and disabled ones too, so that
// the server computes from everything the user sees; case operators carry no value.
std::vector<WidgetPtr> refreshedFields(const FormModelReady& form) {
    std::vector<WidgetPtr> fields;
    for (WidgetPtr& field : changeableFields(form)) {
        if (field->kind() == view::WidgetKind::CaseOperator)
            continue;
        view::WidgetStatePtr state = field->state();
        const auto* fieldState = view::stateAs<view::FieldState>(state.get());
        if (fieldState && !fieldState->name.empty())
            fields.push_back(std::move(field));
    }
    return fields;
}

Task<FormConfiguration> widened(Task<FormConfigurationLoaded> loaded) {
    co_return co_await std::move(loaded);
}

// `read` of the form's tree, run on the main thread, which owns the tree; the caller goes on on
// its own thread. Without a tree there is nothing to read.
template <class R>
Task<R> readOnTreeThread(std::shared_ptr<FormModelReady> form,
                         std::function<R(const FormModelReady&)> read) {
    if (!form || !form->rootWidget())
        co_return R{};
    ExecutorPtr main = form->rootWidget()->viewModel()->dispatchers()->main();
    auto context = co_await currentContext();
    ExecutorPtr caller = context.executor;
    co_await on(main);
    R result = read(*form);
    if (caller)
        co_await on(caller);
    co_return result;
}

}  // namespace

AdvanceTask::Params toRepositoryParams(const FormTaskAdvance::Params& params) {
    const auto body = [](const FormTaskAdvance::BodyParams& from) {
        BodyParams to;
        for (const auto& [key, value] : from)
            to[key] = value;
        return to;
    };
    return std::visit(
        Overloaded{
            [&](const FormTaskAdvance::Case& p) -> AdvanceTask::Params {
                return AdvanceCase{p.eTag, p.actionHref, body(p.bodyParams)};
            },
            [&](const FormTaskAdvance::Assignment& p) -> AdvanceTask::Params {
                return AdvanceAssignment{p.eTag, p.assignmentId, p.actionId, p.outcomeId,
                                         body(p.bodyParams)};
            },
            [&](const FormTaskAdvance::NavigateToStep& p) -> AdvanceTask::Params {
                return AdvanceNavigateToStep{p.eTag, p.assignmentId, p.stepId, body(p.bodyParams)};
            }},
        params);
}

ScreenContextImpl::ScreenContextImpl(std::shared_ptr<Context> context)
    : context_(std::move(context)) {}

void ScreenContextImpl::attach(const std::shared_ptr<ViewModelHost>& engine,
                               const std::shared_ptr<view::WidgetHostViewModel>& widgetHost) {
    veltra::MutexLock lock(mutex_);
    std::erase_if(screens_, [](const auto& entry) { return entry.second.engine.expired(); });
    screens_[engine->viewId()] = Screen{engine, widgetHost};
}

std::shared_ptr<ViewModelHost> ScreenContextImpl::attached(const ViewId& viewId) const {
    veltra::MutexLock lock(mutex_);
    auto found = screens_.find(viewId);
    return found == screens_.end() ? nullptr : found->second.engine.lock();
}

std::shared_ptr<view::WidgetHostViewModel> ScreenContextImpl::widgetHostOf(
    const ViewId& viewId) const {
    veltra::MutexLock lock(mutex_);
    auto found = screens_.find(viewId);
    return found == screens_.end() ? nullptr : found->second.widgetHost.lock();
}

Task<ApplicationShellConfiguration> ScreenContextImpl::initNavigation() {
    return context_->applicationShell()->initNavigation();
}

BootstrapConfiguration ScreenContextImpl::bootstrapConfig() const {
    return *context_->applicationShell()->bootstrapConfig();
}

Task<FormConfiguration> ScreenContextImpl::createCase(std::shared_ptr<ViewModelHost> host,
                                                      std::string className, std::string flowType,
                                                      ApplicationTaskRef postAdvanceTask) {
    return context_->form()->createCase(formHost(host, widgetHostOf(FORM_VIEW_ID)),
                                        std::move(className), std::move(flowType),
                                        std::move(postAdvanceTask));
}

Task<FormConfiguration> ScreenContextImpl::openAssignment(std::shared_ptr<ViewModelHost> host,
                                                          std::string href,
                                                          ApplicationTaskRef postAdvanceTask) {
    return widened(context_->form()->openAssignment(formHost(host, widgetHostOf(FORM_VIEW_ID)),
                                                    std::move(href), std::move(postAdvanceTask)));
}

Task<FormConfiguration> ScreenContextImpl::executeCaseWideAction(
    std::shared_ptr<ViewModelHost> host, FormActionCaseWide action,
    ApplicationTaskRef postAdvanceTask) {
    return widened(context_->form()->executeCaseWideAction(
        formHost(host, widgetHostOf(FORM_VIEW_ID)), action, std::move(postAdvanceTask)));
}

Task<FormConfiguration> ScreenContextImpl::executeOpenProcess(std::shared_ptr<ViewModelHost> host,
                                                              FormActionOpenProcess action,
                                                              ApplicationTaskRef postAdvanceTask) {
    return context_->form()->executeOpenProcess(formHost(host, widgetHostOf(FORM_VIEW_ID)), action,
                                                std::move(postAdvanceTask));
}

Task<FormConfiguration> ScreenContextImpl::advance(std::shared_ptr<ViewModelHost> host,
                                                   FormTaskAdvance::Params params,
                                                   std::shared_ptr<FormModelReady> form,
                                                   ApplicationTaskRef postSubmitTask) {
    std::vector<FormField> fields;
    if (form && form->rootWidget()) {
        std::function<std::vector<WidgetPtr>()> select = [form] {
            return submittableFields(*form);
        };
        Task<std::vector<FormField>> reading =
            readFormFields(form->rootWidget(), std::move(select));
        fields = co_await std::move(reading);
    }
    Task<FormConfiguration> advancing = context_->form()->advance(
        formHost(host, widgetHostOf(FORM_VIEW_ID)), toRepositoryParams(params), std::move(fields),
        std::move(postSubmitTask));
    co_return co_await std::move(advancing);
}

Task<void> ScreenContextImpl::deleteDraft(std::string caseId) {
    return context_->caseManager()->deleteDraft(std::move(caseId));
}

Task<void> ScreenContextImpl::releaseLock(std::string caseId) {
    return context_->caseManager()->releaseLock(std::move(caseId));
}

Task<ZTCaseResponse> ScreenContextImpl::fetchPage(std::string pageId, std::string className) {
    return context_->useCases()->common().fetchPage()->invoke(std::move(pageId),
                                                              std::move(className));
}

Task<ZTCaseResponse> ScreenContextImpl::fetchCase(std::string caseId) {
    return context_->useCases()->common().fetchCase()->invoke(std::move(caseId));
}

Task<WidgetPtr> ScreenContextImpl::buildSearch(
    ViewId viewId, std::vector<BootstrapConfiguration::CaseType> caseTypes) {
    return context_->useCases()->common().buildSearch()->invoke(std::move(viewId),
                                                                std::move(caseTypes));
}

Task<WidgetPtr> ScreenContextImpl::buildRootWidget(ViewId viewId, ZTCaseResponse response) {
    std::shared_ptr<view::WidgetHostViewModel> host = widgetHostOf(viewId);
    if (!host)
        throw IllegalStateException("No widget host for " + viewId.toString());
    return WidgetHost::build(std::move(host), std::move(viewId), std::move(response));
}

HeaderWidgetPtr ScreenContextImpl::buildCaseHeader(const ViewId& viewId, const std::string& title,
                                                   const ZTCaseResponse& response) {
    return context_->useCases()->widgetHost().buildCaseHeader()->invoke(viewId, title, response);
}

HeaderWidgetPtr ScreenContextImpl::buildEmptyHeader(const ViewId& viewId) {
    return context_->useCases()->widgetHost().buildEmptyHeader()->invoke(viewId);
}

Task<std::vector<OrvaneError::FieldValidationResult>> ScreenContextImpl::validateFields(
    std::shared_ptr<FormModelReady> form) {
    using Results = std::vector<OrvaneError::FieldValidationResult>;
    std::shared_ptr<ValidateWidgets> validate = context_->useCases()->common().validateWidgets();
    // The check reads the fields' internal state (an upload's file id), which only the main
    // thread writes.
    return readOnTreeThread<Results>(std::move(form), [validate](const FormModelReady& ready) {
        Results failed;
        for (const auto& result : validate->invoke(submittableFields(ready))) {
            if (result.error.isNone())
                continue;
            view::WidgetStatePtr state = result.widget->state();
            const auto* field = view::stateAs<view::FieldState>(state.get());
            failed.push_back({field ? field->label : std::string(), result.error});
        }
        return failed;
    });
}

bool ScreenContextImpl::uploadingInProgress(const FormModelReady& form) {
    if (!form.rootWidget())
        return false;
    return form.rootWidget()->any([](const view::Widget& widget) {
        if (widget.kind() != view::WidgetKind::Attachment)
            return false;
        view::WidgetStatePtr state = widget.state();
        return std::holds_alternative<view::AttachmentState::Uploading>(
            static_cast<const view::AttachmentState&>(*state).status);
    });
}

Task<ZTCaseResponse> ScreenContextImpl::refreshForm(FormTaskAdvance::Params params,
                                                    std::shared_ptr<FormModelReady> form) {
    Task<std::vector<WidgetPtr>> reading =
        readOnTreeThread<std::vector<WidgetPtr>>(std::move(form), refreshedFields);
    std::vector<WidgetPtr> fields = co_await std::move(reading);
    Task<ZTCaseResponse> refreshing =
        context_->useCases()->form().refresh()->invoke(std::move(params), std::move(fields));
    co_return co_await std::move(refreshing);
}

Task<std::string> ScreenContextImpl::downloadAttachment(std::string attachmentId,
                                                        std::function<void(double)> onProgress) {
    return context_->useCases()->widget().downloadAttachment()->invoke(std::move(attachmentId),
                                                                       std::move(onProgress));
}

void ScreenContextImpl::clearDataPageCache(const ViewId& viewId) {
    if (auto host = widgetHostOf(viewId))
        host->clearDataPageCache();
}

void ScreenContextImpl::reloadWidgetHost(const ViewId& viewId) {
    if (auto host = widgetHostOf(viewId))
        host->onIntent(view::widgethost::Reload::instance());
}

void ScreenContextImpl::applyRefresh(const ViewId& viewId, ZTCaseResponse response) {
    if (auto host = widgetHostOf(viewId)) {
        host->onIntent(std::make_shared<view::widgethost::ApplyRefresh>(
            view::IdRef::make<view::AdapterViewId>(viewId), std::move(response)));
        return;
    }
    // Without a widget host nothing merges, and the form must not wait for it.
    if (auto form = std::dynamic_pointer_cast<FormEngine>(attached(viewId)))
        form->sendTask(FormTaskRefreshFinished{});
}

void ScreenContextImpl::setRemoteValidationError(const FormModelReady& form,
                                                 const std::string& fieldName,
                                                 const std::string& message) {
    bool marked = false;
    for (const WidgetPtr& field : changeableFields(form)) {
        view::WidgetStatePtr state = field->state();
        const auto* common = view::stateAs<view::FieldState>(state.get());
        if (!common || common->name != fieldName)
            continue;
        field->viewModel()->onIntent(std::make_shared<view::widget::field::SetError>(
            view::FieldStateError::remoteValidation(message)));
        marked = true;
    }
    if (!marked)
        Logger::companion().warn(
            kScreenContextTag,
            "Validation failed for " + fieldName + ", which the form does not show: " + message);
}

}  // namespace orvane

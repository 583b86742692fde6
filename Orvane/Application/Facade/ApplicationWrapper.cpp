/*
 * Turns intents of the widget layer into calls and tasks for the legacy controller and screen
 * engines. A screen's intent goes through ViewWrapper to its WidgetHostEngine. An application
 * intent goes through ApplicationWrapper, either straight to the shell or form binder or, as an
 * ApplicationTask, into the controller's task subject. Both first check the intent's group, and an
 * intent of the wrong group is logged and dropped. Screens and widgets arrive as generic ids,
 * which are downcast and checked before a legacy ViewId is read from them.
 */
#include "Orvane/Application/Facade/ApplicationWrapper.h"

#include "Orvane/Host/Logger.h"
#include "Platform/Foundation/Precondition.h"

namespace orvane {

namespace {

// "Misdirect intent: <intent> (view: <receiver>)" under `tag`.
void warnMisdirected(const char* tag, const view::Intent& intent, const std::string& receiver) {
    Logger::companion().warn(
        tag, "Misdirect intent: " + intent.toString() + " (view: " + receiver + ")");
}

// The downcast gives null for an id of another kind, such as a WidgetId, and the precondition then
// stops the call before the pointer is used.
const ViewId& legacyId(const view::IdRef& id) {
    const auto* adapter = id.as<view::AdapterViewId>();
    veltra::precondition(adapter != nullptr, "A screen is named by an AdapterViewId");
    return adapter->id();
}

// The legacy screen of the widget that `id` names.
const ViewId& hostScreen(const view::IdRef& id) {
    // Application tasks address screens, not widgets, so the id is followed in two steps: from the
    // widget to its host, then to the host's ViewId.
    const auto* widget = id.as<view::WidgetId>();
    veltra::precondition(widget != nullptr, "A widget is named by a WidgetId");
    return widget->hostId().id();
}

// The address tells two wrappers of one kind apart in the log. snprintf cuts a text longer than
// the buffer and still ends it with a null.
std::string describe(const void* object, const char* kind) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s@%p", kind, object);
    return buffer;
}

}  // namespace

// The base class gets an empty id and the closed state. Readers of the real tree must use
// hostRootWidget() and widgetHostState(), which ask the engine.
ViewWrapper::ViewWrapper(Injector& injector, std::shared_ptr<WidgetHostEngine> engine)
    : ViewModelImpl(injector, view::IdRef(), view::WidgetHostState::closed()),
      engine_(std::move(engine)) {}

void ViewWrapper::onIntent(const view::IntentPtr& intent) {
    using namespace view::widgethost;
    if (intent->group() != view::Intent::Group::WidgetHost) {
        warnMisdirected("View", *intent, describe(this, "ViewWrapper"));
        return;
    }
    if (intent->as<view::widgethost::Refresh>()) {
        engine_->refresh();
    } else if (intent->as<RefreshFinished>()) {
        engine_->refreshFinished();
    } else if (const auto* open = intent->as<OpenAssignment>()) {
        // The reload task rides inside the form task, to follow the form. Its empty view id means
        // the visible screen.
        engine_->applicationTaskSink().onNext(toRequest(ApplicationTask{OpenFormTask{
            FormOpenAssignment{open->href,
                               ApplicationTaskRef(ApplicationTask{ReloadViewTask{std::nullopt}})},
            true}}));
    } else if (const auto* report = intent->as<ReportError>()) {
        engine_->onError(report->throwable);
    } else {
        // Must stay the last branch: the intents handled above need engine calls of their own, and
        // the rest pass through unchanged.
        engine_->sendToWidgetHost(intent);
    }
}

// The binders are read through the member legacyApp_, because the parameter has already been moved
// from. This relies on legacyApp_ being declared before them, as members are initialised in
// declaration order. The injector must be owned by a shared_ptr, or the weak pointer stays empty
// and screen() fails.
ApplicationWrapper::ApplicationWrapper(Injector& injector,
                                       std::shared_ptr<core::Application> legacyApp)
    : ViewModelImpl(injector, view::IdRef(), std::make_shared<view::ApplicationState>()),
      injector_(injector.weak_from_this()),
      legacyApp_(std::move(legacyApp)),
      applicationView_(legacyApp_->binderManager().applicationShell()),
      formView_(requireNotNull(legacyApp_->binderManager().form())) {
    // FormStackBinder is unrelated to WidgetHostEngine, so the cast succeeds only when the
    // concrete binder implements both. Otherwise formWrapper_ stays null and just the form's
    // branch of screen() throws.
    if (auto engine = std::dynamic_pointer_cast<WidgetHostEngine>(formView_))
        formWrapper_ = std::make_shared<ViewWrapper>(injector, std::move(engine));
}

std::shared_ptr<view::View> ApplicationWrapper::screen(const view::IdRef& id) {
    const ViewId& screenId = legacyId(id);
    // The form lives outside every stack, so it is handled before the stack lookup below.
    if (screenId == FORM_VIEW_ID) {
        if (!formWrapper_)
            throw IllegalStateException("The form screen has no widget host");
        return std::make_shared<view::WidgetHostView>(formWrapper_);
    }
    auto engine =
        std::dynamic_pointer_cast<WidgetHostEngine>(legacyApp_->binderManager().find(screenId));
    veltra::precondition(engine != nullptr, "A screen of the widget layer hosts widgets");
    // The local shared_ptr keeps the injector alive while the ViewWrapper constructor uses it by
    // reference.
    std::shared_ptr<Injector> injector = injector_.lock();
    if (!injector)
        failInjectorGone();
    return std::make_shared<view::WidgetHostView>(
        std::make_shared<ViewWrapper>(*injector, std::move(engine)));
}

void ApplicationWrapper::onError(const ErrorPtr& error) {
    applicationView_->reportError(error, std::nullopt);
}

void ApplicationWrapper::onIntent(const view::IntentPtr& intent) {
    using namespace view::application;
    if (intent->group() != view::Intent::Group::Application) {
        warnMisdirected("App", *intent, describe(this, "ApplicationWrapper"));
        return;
    }
    auto publish = [this](ApplicationTask task) {
        legacyApp_->taskSubject()->onNext(toRequest(std::move(task)));
    };
    if (intent->as<CloseForm>()) {
        // Whether the form is in its create stage does not matter.
        formView_->close(false, ApplicationTaskRef());
    } else if (const auto* remove = intent->as<Remove>()) {
        publish(ApplicationTask{HarvestTask{hostScreen(remove->id), ApplicationTaskRef()}});
    } else if (const auto* open = intent->as<OpenCase>()) {
        applicationView_->openCase(CommonTaskOpenCase{open->caseId, std::nullopt, true});
    } else if (const auto* assignment = intent->as<OpenAssignment>()) {
        // The case id is passed twice, for the case to open and for the action in it: case "C-1"
        // with assignment "A-2" opens C-1 with the action (C-1, A-2).
        applicationView_->openCase(CommonTaskOpenCase{
            assignment->caseId,
            CaseAction(CaseActionOpenAssignment{assignment->caseId, assignment->assignmentId}),
            true});
    } else if (const auto* action = intent->as<OpenAction>()) {
        applicationView_->openCase(CommonTaskOpenCase{
            action->caseId, CaseAction(CaseActionNamed{action->caseId, action->actionId}), true});
    } else if (const auto* create = intent->as<CreateWork>()) {
        // The reload after the form targets the visible screen, not the sending list's.
        publish(ApplicationTask{OpenFormTask{
            FormOpenCreateCase{create->className, "",
                               ApplicationTaskRef(ApplicationTask{ReloadViewTask{std::nullopt}})},
            true}});
    } else if (const auto* form = intent->as<RunForm>()) {
        formView_->dispatch(form->task);
    } else if (const auto* run = intent->as<RunCaseAction>()) {
        // Unlike CreateWork, this reload names the screen hosting the widget, so it does not
        // depend on which screen is visible afterwards.
        publish(ApplicationTask{OpenFormTask{
            FormOpenCase{run->action,
                         ApplicationTaskRef(ApplicationTask{ReloadViewTask{hostScreen(run->id)}})},
            true}});
    }
}

}  // namespace orvane

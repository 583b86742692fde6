/*
 * Wraps the engine's binder of a shell, form or composed screen so that two kinds of caller can
 * use it. The controller's calls go to the inner binder, as lifecycle calls or as tasks given to
 * proceed, while calls through WidgetHostEngine reach the engine or the widget host directly. The
 * factory methods keep one order: make the binder, find its engine, make a host if the screen has
 * widgets, attach the engine to the screen context, and only then return the stack binder.
 */
#include "Orvane/Application/Wiring/EngineStackBinderFactory.h"

#include "Orvane/Application/Facade/ApplicationWrapper.h"
#include "Orvane/Application/Wiring/ScreenContextImpl.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/ViewModels/WidgetHostViewModel.h"

namespace orvane {
namespace {

using HostPtr = std::shared_ptr<view::WidgetHostViewModel>;

// What a screen's wrapper reaches of a screen with widgets: its widget host for the tree work,
// its engine for the errors and application tasks.
template <class Engine>
class HostedScreen : public WidgetHostEngine {
  public:
    // Neither pointer is checked later, so both must be set.
    HostedScreen(std::shared_ptr<Engine> engine, HostPtr host)
        : engine_(std::move(engine)), host_(std::move(host)) {}

    // Intents for the tree go straight to the host and never become a task of the binder.
    void sendToWidgetHost(const view::IntentPtr& intent) override { host_->onIntent(intent); }
    void onError(const ErrorPtr& error) override {
        // No clickable goes with an error reported this way, so the engine gets an empty pointer
        // in its place.
        engine_->onError(error, std::shared_ptr<Clickable>());
    }
    ApplicationTaskSink& applicationTaskSink() override { return engine_->applicationTaskSink(); }
    std::shared_ptr<view::DataPageCache> dataPageCache() const override {
        return host_->dataPageCache();
    }
    void clearDataPageCache() override { host_->clearDataPageCache(); }
    view::WidgetPtr rootWidget() const override { return host_->rootWidget(); }
    view::ViewStatePtr widgetHostState() const override { return host_->currentState(); }

  protected:
    // Shared ownership keeps the engine and host valid for as long as the stack binder exists,
    // even after onDestroy.
    const std::shared_ptr<Engine> engine_;
    const HostPtr host_;
};

// The lifecycle and visibility of a stack binder, passed to the screen's own binder.
template <class Base, class Binder>
class Forwarding : public Base {
  public:
    // The binder is fixed here for the life of the screen and used unchecked, so it must not be
    // null.
    explicit Forwarding(std::shared_ptr<Binder> binder) : binder_(std::move(binder)) {}

    const ViewId& viewId() const override { return binder_->viewId(); }
    void onCreate() override { binder_->onCreate(); }
    void onStart() override { binder_->onStart(); }
    void onStop() override { binder_->onStop(); }
    void onDestroy() override { binder_->onDestroy(); }
    void onShow() override { binder_->onShow(); }
    void onHide() override { binder_->onHide(); }

  protected:
    const std::shared_ptr<Binder> binder_;
};

// The shell gets no widget host, so it needs the forwarding half alone.
class ShellStackBinder final
    : public Forwarding<ApplicationShellStackBinder, ApplicationShellBinder> {
  public:
    using Forwarding::Forwarding;

    void reportError(const ErrorPtr& error, std::optional<ApplicationTask> failedTask) override {
        // Stays empty when the error comes without a failed task; otherwise the task is moved into
        // it.
        ApplicationTaskRef failed;
        if (failedTask)
            failed = ApplicationTaskRef(std::move(*failedTask));
        binder_->proceed(ApplicationShellTask{ApplicationShellTaskReportError{error, failed}});
    }
    void back(bool confirmed) override {
        binder_->proceed(ApplicationShellTask{ApplicationShellTaskBack{confirmed}});
    }
    void openCase(const CommonTaskOpenCase& task) override { binder_->proceed(CommonTask{task}); }
};

// Joins both halves: Forwarding serves the controller, HostedScreen serves the widget host's
// callers, and both work on the same form.
class FormScreenStackBinder final : public Forwarding<FormStackBinder, FormBinder>,
                                    public HostedScreen<FormEngine> {
  public:
    FormScreenStackBinder(std::shared_ptr<FormBinder> binder, std::shared_ptr<FormEngine> engine,
                          HostPtr host)
        : Forwarding(std::move(binder)), HostedScreen(std::move(engine), std::move(host)) {}

    // Replaces the forwarded call, which would end the binder alone and leave the host running.
    // The binder goes first, so the host is still intact while the binder ends the screen.
    void onDestroy() override {
        binder_->onDestroy();
        host_->onDestroy();
    }
    // The form's own refresh, asked for by its widget host; and its end.
    void refresh() override { binder_->proceed(FormTask{FormTaskRefresh{}}); }
    void refreshFinished() override { binder_->proceed(FormTask{FormTaskRefreshFinished{}}); }

    bool active() const override { return binder_->active(); }
    void open(const FormTaskOpen& task) override { binder_->proceed(FormTask{task}); }
    void openCase(const CommonTaskOpenCase& task) override { binder_->proceed(CommonTask{task}); }
    void close(bool confirmed, ApplicationTaskRef postCloseTask) override {
        binder_->proceed(FormTask{FormTaskClose{confirmed, std::move(postCloseTask)}});
    }
    void dispatch(const FormTask& task) override { binder_->proceed(task); }
};

// Has the same two halves as the form's binder, but also reads the engine's state to tell which
// case is on screen.
class ComposedScreenStackBinder final : public Forwarding<ComposedStackBinder, ComposedBinder>,
                                        public HostedScreen<ComposedEngine> {
  public:
    ComposedScreenStackBinder(std::shared_ptr<ComposedBinder> binder,
                              std::shared_ptr<ComposedEngine> engine, HostPtr host)
        : Forwarding(std::move(binder)), HostedScreen(std::move(engine), std::move(host)) {}

    // The host is this screen's own, so it must be ended here too, after the binder that may still
    // use it.
    void onDestroy() override {
        binder_->onDestroy();
        host_->onDestroy();
    }
    // A composed screen has no form to refresh.
    void refresh() override {
        Logger::companion().debug("View", "A case screen has no refresh: " + viewId().toString());
    }
    // Since refresh starts nothing, there is nothing to end.
    void refreshFinished() override {}

    void reload() override { binder_->proceed(ComposedTask{ComposedTaskReload{viewId()}}); }
    void back() override { binder_->proceed(CommonTask{CommonTaskBack{viewId()}}); }
    std::optional<std::string> shownCaseId() const override {
        // The cast gives null in every state but the ready one, and a ready model may still lack a
        // root widget; both cases answer nothing.
        auto ready = std::dynamic_pointer_cast<ComposedModelReady>(engine_->state());
        if (!ready || !ready->rootWidget())
            return std::nullopt;
        return caseIdOf(*ready->rootWidget());
    }
};

// The widget host of the screen `viewId`.
HostPtr makeHost(const std::weak_ptr<Injector>& weak, const ViewId& viewId) {
    // The factory holds the injector weakly, so it may be gone by now; the lock then keeps it
    // alive while the host is made.
    std::shared_ptr<Injector> injector = weak.lock();
    if (!injector)
        failInjectorGone();
    return std::make_shared<view::WidgetHostViewModel>(
        *injector, view::IdRef::make<view::AdapterViewId>(viewId));
}

}  // namespace

// Unlike the other two screens, the shell works with a foreign binder: it is then not attached to
// the screen context, but its stack binder is still made.
std::shared_ptr<ApplicationShellStackBinder> EngineStackBinderFactory::applicationShell() {
    auto binder = binders_->applicationShell();
    if (auto made = std::dynamic_pointer_cast<ApplicationShellBinderImpl>(binder))
        screens_->attach(made->engine(), nullptr);
    return std::make_shared<ShellStackBinder>(std::move(binder));
}

// The engine is needed for the wrapper's calls, so a binder without one is refused before a host
// is made.
std::shared_ptr<FormStackBinder> EngineStackBinderFactory::form() {
    auto binder = binders_->form();
    auto made = std::dynamic_pointer_cast<FormBinderImpl>(binder);
    if (!made)
        throw IllegalStateException("Forms need the engine's binders");
    HostPtr host = makeHost(injector_, FORM_VIEW_ID);
    screens_->attach(made->engine(), host);
    return std::make_shared<FormScreenStackBinder>(std::move(binder), made->engine(),
                                                   std::move(host));
}

std::shared_ptr<ComposedStackBinder> EngineStackBinderFactory::composed(
    const SeedTaskComposed& seed) {
    // The seed builds the init task for its own view id, so the engine starts with the id the
    // controller chose.
    auto binder = binders_->composed(ComposedTask{seed.buildInitTask(seed.viewId)});
    auto made = std::dynamic_pointer_cast<ComposedBinderImpl>(binder);
    if (!made)
        throw IllegalStateException("Composed screens need the engine's binders");
    // The id is read back from the engine, so host and engine agree on it.
    HostPtr host = makeHost(injector_, made->engine()->viewId());
    screens_->attach(made->engine(), host);
    return std::make_shared<ComposedScreenStackBinder>(std::move(binder), made->engine(),
                                                       std::move(host));
}

}  // namespace orvane

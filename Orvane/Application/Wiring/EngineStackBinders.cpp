/*
 * Translates the controller's requests into tasks for the engine's binders. Lifecycle calls pass
 * through Forwarding unchanged; other requests are wrapped in the task type of their screen, or in
 * CommonTask, and given to proceed. The factory methods attach each engine they find to the screen
 * context before they return the stack binder, so the context knows the engine before the
 * controller can start the screen.
 */
#include "Orvane/Application/Wiring/EngineStackBinders.h"

#include "Orvane/Application/Wiring/ScreenContextImpl.h"

namespace orvane {
namespace {

// The lifecycle and visibility of a stack binder, passed to the screen's own binder.
template <class Base, class Binder>
class Forwarding : public Base {
  public:
    // Every call below goes through this pointer unchecked, so it must not be null.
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

// Adds the shell's error, back and open-case requests to the plain forwarding.
class ShellStackBinder final
    : public Forwarding<ApplicationShellStackBinder, ApplicationShellBinder> {
  public:
    using Forwarding::Forwarding;

    void reportError(const ErrorPtr& error, std::optional<ApplicationTask> failedTask) override {
        // An empty reference marks an error that no task caused.
        ApplicationTaskRef failed;
        if (failedTask)
            failed = ApplicationTaskRef(std::move(*failedTask));
        binder_->proceed(ApplicationShellTask{ApplicationShellTaskReportError{error, failed}});
    }
    void back(bool confirmed) override {
        binder_->proceed(ApplicationShellTask{ApplicationShellTaskBack{confirmed}});
    }
    // Opening a case is a CommonTask, so it is not wrapped as a shell task like the two requests
    // above.
    void openCase(const CommonTaskOpenCase& task) override { binder_->proceed(CommonTask{task}); }
};

// Needs no engine of its own: each request becomes a task, and active is asked of the binder.
class FormScreenStackBinder final : public Forwarding<FormStackBinder, FormBinder> {
  public:
    using Forwarding::Forwarding;

    bool active() const override { return binder_->active(); }
    void open(const FormTaskOpen& task) override { binder_->proceed(FormTask{task}); }
    void openCase(const CommonTaskOpenCase& task) override { binder_->proceed(CommonTask{task}); }
    void close(bool confirmed, ApplicationTaskRef postCloseTask) override {
        binder_->proceed(FormTask{FormTaskClose{confirmed, std::move(postCloseTask)}});
    }
    void refresh() override { binder_->proceed(FormTask{FormTaskRefresh{}}); }
    // The task is already a FormTask and goes on as it is.
    void dispatch(const FormTask& task) override { binder_->proceed(task); }
};

// Keeps the engine beside the binder because shownCaseId reads the engine's state, which no task
// returns.
class ComposedScreenStackBinder final : public Forwarding<ComposedStackBinder, ComposedBinder> {
  public:
    ComposedScreenStackBinder(std::shared_ptr<ComposedBinder> binder,
                              std::shared_ptr<ComposedEngine> engine)
        : Forwarding(std::move(binder)), engine_(std::move(engine)) {}

    void reload() override { binder_->proceed(ComposedTask{ComposedTaskReload{viewId()}}); }
    void back() override { binder_->proceed(CommonTask{CommonTaskBack{viewId()}}); }
    std::optional<std::string> shownCaseId() const override {
        // Null unless the engine is in its ready state. A screen that is not ready, or is ready
        // without a root widget, shows no case.
        auto ready = std::dynamic_pointer_cast<ComposedModelReady>(engine_->state());
        if (!ready || !ready->rootWidget())
            return std::nullopt;
        return caseIdOf(*ready->rootWidget());
    }

  private:
    const std::shared_ptr<ComposedEngine> engine_;
};

}  // namespace

// A binder of another type is still wrapped, but its engine is not attached.
std::shared_ptr<ApplicationShellStackBinder> EngineStackBinderFactory::applicationShell() {
    auto binder = binders_->applicationShell();
    if (auto made = std::dynamic_pointer_cast<ApplicationShellBinderImpl>(binder))
        screens_->attach(made->engine());
    return std::make_shared<ShellStackBinder>(std::move(binder));
}

// The cast shares ownership with the binder, so moving the binder afterwards leaves the attached
// engine valid.
std::shared_ptr<FormStackBinder> EngineStackBinderFactory::form() {
    auto binder = binders_->form();
    if (auto made = std::dynamic_pointer_cast<FormBinderImpl>(binder))
        screens_->attach(made->engine());
    return std::make_shared<FormScreenStackBinder>(std::move(binder));
}

// Fails for a foreign binder, since the stack binder could not tell its shown case without the
// engine.
std::shared_ptr<ComposedStackBinder> EngineStackBinderFactory::composed(
    const SeedTaskComposed& seed) {
    auto binder = binders_->composed(ComposedTask{seed.buildInitTask(seed.viewId)});
    auto made = std::dynamic_pointer_cast<ComposedBinderImpl>(binder);
    if (!made)
        throw IllegalStateException("Composed screens need the engine's binders");
    screens_->attach(made->engine());
    return std::make_shared<ComposedScreenStackBinder>(std::move(binder), made->engine());
}

}  // namespace orvane

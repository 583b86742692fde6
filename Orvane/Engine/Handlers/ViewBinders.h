#pragma once
// The binders of the three screen kinds, and the factory that makes each with a new engine and
// a view producer calling the host's view factory.

#include <memory>

#include "Orvane/Engine/Handlers/EngineBuilder.h"
#include "Orvane/Engine/ViewBinder.h"
#include "Orvane/Host/ViewFactory.h"

namespace orvane {

using ApplicationShellBinder =
    ViewBinder<ApplicationShellState, ApplicationShellEffect, ApplicationShellTask>;
using ComposedBinder = ViewBinder<ComposedState, ComposedEffect, ComposedTask>;

class FormBinder : public ViewBinder<FormState, FormEffect, FormTask> {
  public:
    // A ready form, or an empty one that is loading: it must be closed before the screen under
    // it changes.
    virtual bool active() const = 0;
};

class ApplicationShellBinderImpl final
    : public ViewBinderImpl<ApplicationShellState, ApplicationShellEffect, ApplicationShellTask> {
  public:
    ApplicationShellBinderImpl(EnginePtr engine, std::function<ViewPtr()> viewProducer)
        : ViewBinderImpl(APPLICATION_SHELL_VIEW_ID, ApplicationShellTaskInitialize{},
                         std::move(engine), std::move(viewProducer)) {}
};

class FormBinderImpl final : public ViewBinderImpl<FormState, FormEffect, FormTask, FormBinder> {
  public:
    FormBinderImpl(EnginePtr engine, std::function<ViewPtr()> viewProducer)
        : ViewBinderImpl(FORM_VIEW_ID, FormTaskInitialize{}, std::move(engine),
                         std::move(viewProducer)) {}
    bool active() const override;
};

class ComposedBinderImpl final
    : public ViewBinderImpl<ComposedState, ComposedEffect, ComposedTask> {
  public:
    ComposedBinderImpl(EnginePtr engine, ComposedTask initTask,
                       std::function<ViewPtr()> viewProducer);
};

class ViewBinderFactory {
  public:
    virtual ~ViewBinderFactory() = default;
    virtual std::shared_ptr<ApplicationShellBinder> applicationShell() = 0;
    virtual std::shared_ptr<FormBinder> form() = 0;
    // A binder for the screen `initTask` names, which it receives first.
    virtual std::shared_ptr<ComposedBinder> composed(const ComposedTask& initTask) = 0;
};

// Views are made by `viewFactory` on first use, on the main thread.
class ViewBinderFactoryImpl final : public ViewBinderFactory {
  public:
    ViewBinderFactoryImpl(std::shared_ptr<ViewFactory> viewFactory,
                          std::shared_ptr<ScreenContext> context,
                          std::shared_ptr<ApplicationTaskSink> applicationTaskSink)
        : viewFactory_(std::move(viewFactory)),
          engineBuilder_(std::move(context), std::move(applicationTaskSink)) {}

    std::shared_ptr<ApplicationShellBinder> applicationShell() override;
    std::shared_ptr<FormBinder> form() override;
    std::shared_ptr<ComposedBinder> composed(const ComposedTask& initTask) override;

  private:
    const std::shared_ptr<ViewFactory> viewFactory_;
    const EngineBuilder engineBuilder_;
};

}  // namespace orvane

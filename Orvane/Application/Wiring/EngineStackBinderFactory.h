#pragma once
// The controller's binders over the screen engine's: each stack binder forwards the lifecycle to
// a binder made by the handlers' factory, and turns the controller's requests into that screen's
// tasks. Every form and composed screen has a widget host of its own, which the stack binder
// serves to the screen's wrapper and destroys with the screen. New engines and hosts are made
// known to the screen context.

#include <memory>

#include "Orvane/Application/Controller/StackBinders.h"
#include "Orvane/Engine/Handlers/ViewBinders.h"

namespace orvane {

class Injector;
class ScreenContextImpl;

class EngineStackBinderFactory final : public StackBinderFactory {
  public:
    EngineStackBinderFactory(std::shared_ptr<ViewBinderFactory> binders,
                             std::shared_ptr<ScreenContextImpl> screens,
                             std::weak_ptr<Injector> injector)
        : binders_(std::move(binders)),
          screens_(std::move(screens)),
          injector_(std::move(injector)) {}

    std::shared_ptr<ApplicationShellStackBinder> applicationShell() override;
    std::shared_ptr<FormStackBinder> form() override;
    std::shared_ptr<ComposedStackBinder> composed(const SeedTaskComposed& seed) override;

  private:
    std::shared_ptr<ViewBinderFactory> binders_;
    std::shared_ptr<ScreenContextImpl> screens_;
    std::weak_ptr<Injector> injector_;
};

}  // namespace orvane

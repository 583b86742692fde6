#pragma once
// Environment properties from the bootstrap configuration the application shell service holds
// at the call; nothing is cached.

#include <memory>
#include <string>
#include <string_view>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class ResolveEnvPropertyImpl final : public ResolveEnvProperty {
  public:
    explicit ResolveEnvPropertyImpl(Injector& injector) : context_(injector.inject<Context>()) {}
    std::string invoke(std::string_view name) const override;

  private:
    Injected<Context> context_;
};

}  // namespace orvane

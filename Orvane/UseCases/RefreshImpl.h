#pragma once
// The form's refresh: PATCH of its action's refresh endpoint (or a case-wide action's link) with
// the fields' values, If-Match and "contextData": false.

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class RefreshImpl final : public Refresh {
  public:
    explicit RefreshImpl(Injector& injector) : client_(injector.inject<ZTClient>()) {}
    Task<ZTCaseResponse> invoke(FormTaskAdvance::Params params,
                                std::vector<WidgetPtr> fieldWidgets) const override;

  private:
    Injected<ZTClient> client_;
};

}  // namespace orvane

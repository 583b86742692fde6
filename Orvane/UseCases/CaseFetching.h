#pragma once
// Reading what a screen is built from: a case per server mode, a named view of a case, and a
// landing page. Each sends one GET through the case API client and answers the body unchanged.

#include <memory>
#include <string>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

// Cloud mode: GET cases/{id} with viewType=page; the ETag is dropped.
class FetchCaseSkyramp final : public FetchCase {
  public:
    explicit FetchCaseSkyramp(Injector& injector) : client_(injector.inject<ZTClient>()) {}
    Task<ZTCaseResponse> invoke(std::string caseId) const override;

  private:
    Injected<ZTClient> client_;
};

// Platform mode: the case's "qyDetails" view; the case resource itself is never read.
class FetchCaseAurivo final : public FetchCase {
  public:
    static constexpr const char* kDetailsView = "qyDetails";
    explicit FetchCaseAurivo(Injector& injector) : useCases_(injector.inject<UseCases>()) {}
    Task<ZTCaseResponse> invoke(std::string caseId) const override;

  private:
    Injected<UseCases> useCases_;
};

// GET cases/{caseId}/views/{viewId} with no query.
class FetchCaseViewImpl final : public FetchCaseView {
  public:
    explicit FetchCaseViewImpl(Injector& injector) : client_(injector.inject<ZTClient>()) {}
    Task<ZTCaseResponse> invoke(std::string caseId, std::string viewId) const override;

  private:
    Injected<ZTClient> client_;
};

// GET pages/{pageId} with pageClass=<class>.
class FetchPageImpl final : public FetchPage {
  public:
    explicit FetchPageImpl(Injector& injector) : storage_(injector.inject<Storage>()) {}
    Task<ZTCaseResponse> invoke(std::string pageId, std::string className) const override;

  private:
    Injected<Storage> storage_;
};

}  // namespace orvane

#pragma once
// The headers of composed screens and forms, and the search screen's widget: each a widget of
// one node with one delegate and the next widget id of the application. Building one makes no
// request.

#include <memory>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/UseCases/EngineUseCases.h"

namespace orvane {

class UrlResolver;

// What every header builder shares: the engine and the widget it makes.
class HeaderBuilder {
  protected:
    explicit HeaderBuilder(Injector& injector) : injector_(injector.weak_from_this()) {}
    HeaderWidgetPtr header(const ViewId& hostId, std::shared_ptr<view::HeaderState> state,
                           view::DelegatePtr delegate) const;
    std::shared_ptr<Injector> injector() const;

  private:
    std::weak_ptr<Injector> injector_;
};

// Case-wide actions, then processes (each only with a case id), then the follow button.
class BuildCaseHeaderImpl final : public BuildCaseHeader, HeaderBuilder {
  public:
    explicit BuildCaseHeaderImpl(Injector& injector) : HeaderBuilder(injector) {}
    HeaderWidgetPtr invoke(const ViewId& hostId, const std::string& title,
                           const ZTCaseResponse& response) const override;
};

class BuildEmptyHeaderImpl final : public BuildEmptyHeader, HeaderBuilder {
  public:
    explicit BuildEmptyHeaderImpl(Injector& injector) : HeaderBuilder(injector) {}
    HeaderWidgetPtr invoke(const ViewId& hostId) const override;
};

// The assignment's main button, then its secondary ones that submit something.
class BuildAssignmentFormHeaderImpl final : public BuildAssignmentFormHeader, HeaderBuilder {
  public:
    explicit BuildAssignmentFormHeaderImpl(Injector& injector) : HeaderBuilder(injector) {}
    HeaderWidgetPtr invoke(const ViewId& hostId, const std::string& eTag,
                           const ZTCaseResponse& response,
                           const Assignment& assignment) const override;
};

// The one action submits the case-wide action at its routed path.
class BuildCaseFormHeaderImpl final : public BuildCaseFormHeader, HeaderBuilder {
  public:
    explicit BuildCaseFormHeaderImpl(Injector& injector);
    HeaderWidgetPtr invoke(const ViewId& hostId, const std::string& eTag,
                           const FormActionCaseWide& target,
                           const ZTCaseResponse& response) const override;

  private:
    Injected<UrlResolver> urlResolver_;
};

class BuildSearchImpl final : public BuildSearch {
  public:
    explicit BuildSearchImpl(Injector& injector) : injector_(injector.weak_from_this()) {}
    Task<WidgetPtr> invoke(ViewId hostId,
                           std::vector<BootstrapConfiguration::CaseType> caseTypes) const override;

  private:
    std::weak_ptr<Injector> injector_;
};

}  // namespace orvane

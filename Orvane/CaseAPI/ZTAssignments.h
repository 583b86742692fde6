#pragma once
// Assignments: "/assignments/next", "/assignments/{ID}" with its actions (their "refresh" and
// "save") and navigation steps. Case-wide actions below a case are the same node class.

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/CaseAPI/ZTAssignmentPatchRequest.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

class ZTAssignment;
class ZTAssignmentAction;
class ZTAssignmentActionRefresh;
class ZTAssignmentActionSave;
class ZTAssignmentActions;
class ZTAssignmentNavigationStep;
class ZTAssignmentNavigationStepPrevious;
class ZTAssignmentNavigationSteps;
class ZTNextAssignment;

class ZTAssignments : public PathElement, public IDParametrized<ZTAssignment> {
  public:
    const Children& children() const override;
    virtual std::shared_ptr<ZTNextAssignment> next() const = 0;

  private:
    LazyChildren children_;
};

class ZTNextAssignment
    : public PathElement,
      public HttpGet<ViewTypeParameter, ZTCaseResponse, HeadersContainer::Empty, ETagContainer> {
  public:
    const GetSerialization& getSerialization() const final;
};

class ZTAssignment
    : public PathElement,
      public HttpGet<ViewTypeParameter, ZTCaseResponse, HeadersContainer::Empty, ETagContainer> {
  public:
    const Children& children() const override;
    virtual std::shared_ptr<ZTAssignmentActions> actions() const = 0;
    const GetSerialization& getSerialization() const final;
    virtual std::shared_ptr<ZTAssignmentNavigationSteps> navigation_steps() const = 0;

  private:
    LazyChildren children_;
};

class ZTAssignmentActions : public PathElement, public IDParametrized<ZTAssignmentAction> {};

class ZTAssignmentAction
    : public PathElement,
      public HttpGet<ViewTypeParameter, ZTCaseResponse, HeadersContainer::Empty, ETagContainer>,
      public HttpPatch<OutcomeParameter, ZTAssignmentPatchRequest, ZTCaseResponse, IfMatchContainer,
                       ResourceCreatedContainer> {
  public:
    static const PatchSerialization& PATCH_SERIALIZATION();

    const Children& children() const override;
    const GetSerialization& getSerialization() const final;
    const PatchSerialization& patchSerialization() const final;
    virtual std::shared_ptr<ZTAssignmentActionRefresh> refresh() const = 0;
    virtual std::shared_ptr<ZTAssignmentActionSave> save() const = 0;

  private:
    LazyChildren children_;
};

class ZTAssignmentActionRefresh
    : public PathElement,
      public HttpPatch<ViewTypeParameter, ZTAssignmentPatchRequest, ZTCaseResponse,
                       IfMatchContainer, HeadersContainer::Empty> {
  public:
    static const PatchSerialization& PATCH_SERIALIZATION();

    const PatchSerialization& patchSerialization() const final;
};

class ZTAssignmentActionSave : public PathElement,
                               public HttpPatch<URLParameters::Empty, ZTAssignmentPatchRequest,
                                                ZTCaseResponse, IfMatchContainer, ETagContainer> {
  public:
    static const PatchSerialization& PATCH_SERIALIZATION();

    const PatchSerialization& patchSerialization() const final;
};

class ZTAssignmentNavigationSteps : public PathElement,
                                    public IDParametrized<ZTAssignmentNavigationStep> {
  public:
    const Children& children() const override;
    virtual std::shared_ptr<ZTAssignmentNavigationStepPrevious> previous() const = 0;

  private:
    LazyChildren children_;
};

class ZTAssignmentNavigationStep
    : public PathElement,
      public HttpPatch<ViewTypeParameter, ZTAssignmentPatchRequest, ZTCaseResponse,
                       IfMatchContainer, ETagContainer> {
  public:
    static const PatchSerialization& PATCH_SERIALIZATION();

    const PatchSerialization& patchSerialization() const final;
};

class ZTAssignmentNavigationStepPrevious
    : public PathElement,
      public HttpPatch<ViewTypeParameter, ZTAssignmentPatchRequest, ZTCaseResponse,
                       IfMatchContainer, ETagContainer> {
  public:
    const PatchSerialization& patchSerialization() const final;
};

}  // namespace orvane

#pragma once
// Cases: "/cases" and "/cases/{ID}" with its actions, processes, views, followers, updates,
// stages and attachments.

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/CaseAPI/ZTAssignmentPatchRequest.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

class ZTAssignmentAction;
class ZTCaseAction;
class ZTCaseAttachments;
class ZTCaseFollower;
class ZTCaseFollowers;
class ZTCaseProcess;
class ZTCaseProcessWithId;
class ZTCaseStage;
class ZTCaseStageNext;
class ZTCaseStages;
class ZTCaseUpdate;
class ZTCaseView;
class ZTCaseViewWithId;
class ZTCaseViewWithIdRefresh;
class ZTCasesWithId;

class ZTCases : public PathElement,
                public HttpPost<ViewTypeParameter, CreateCaseRequest, ZTCaseResponse,
                                HeadersContainer::Empty, ResourceCreatedContainer>,
                public IDParametrized<ZTCasesWithId> {
  public:
    using CreateCaseRequest = orvane::CreateCaseRequest;

    static const PostSerialization& POST_SERIALIZATION();

    const PostSerialization& postSerialization() const final;
};

class ZTCasesWithId
    : public PathElement,
      public HttpGet<ViewTypeParameter, ZTCaseResponse, HeadersContainer::Empty, ETagContainer>,
      public HttpDelete<URLParameters::Empty, Empty, HeadersContainer::Empty,
                        HeadersContainer::Empty> {
  public:
    const Children& children() const override;
    virtual std::shared_ptr<ZTCaseAction> actions() const = 0;
    virtual std::shared_ptr<ZTCaseAttachments> attachments() const = 0;
    const DeleteSerialization& deleteSerialization() const final;
    virtual std::shared_ptr<ZTCaseFollowers> followers() const = 0;
    const GetSerialization& getSerialization() const final;
    virtual std::shared_ptr<ZTCaseProcess> processes() const = 0;
    virtual std::shared_ptr<ZTCaseStages> stages() const = 0;
    virtual std::shared_ptr<ZTCaseUpdate> updates() const = 0;
    virtual std::shared_ptr<ZTCaseView> views() const = 0;

  private:
    LazyChildren children_;
};

class ZTCaseAction : public PathElement, public IDParametrized<ZTAssignmentAction> {};

class ZTCaseProcess : public PathElement, public IDParametrized<ZTCaseProcessWithId> {};

class ZTCaseProcessWithId : public PathElement,
                            public HttpPost<ViewTypeParameter, Empty, ZTCaseResponse,
                                            HeadersContainer::Empty, ETagContainer> {
  public:
    static const PostSerialization& POST_SERIALIZATION();

    const PostSerialization& postSerialization() const final;
};

class ZTCaseView : public PathElement, public IDParametrized<ZTCaseViewWithId> {};

class ZTCaseViewWithId : public PathElement,
                         public HttpGet<ReturnContentOnlyParameter, ZTCaseResponse,
                                        HeadersContainer::Empty, HeadersContainer::Empty> {
  public:
    static const GetSerialization& GET_SERIALIZATION();

    const Children& children() const override;
    const GetSerialization& getSerialization() const final;
    virtual std::shared_ptr<ZTCaseViewWithIdRefresh> refresh() const = 0;

  private:
    LazyChildren children_;
};

class ZTCaseViewWithIdRefresh
    : public PathElement,
      public HttpPatch<URLParameters::Empty, ZTAssignmentPatchRequest, ZTCaseResponse,
                       HeadersContainer::Empty, HeadersContainer::Empty> {
  public:
    static const PatchSerialization& PATCH_SERIALIZATION();

    const PatchSerialization& patchSerialization() const final;
};

class ZTCaseFollowers
    : public PathElement,
      public HttpGet<URLParameters::Empty, ZTFollowersGetResponse, HeadersContainer::Empty,
                     HeadersContainer::Empty>,
      public HttpPost<URLParameters::Empty, AddFollowerRequest, ZTFollowersPostResponse,
                      HeadersContainer::Empty, HeadersContainer::Empty>,
      public IDParametrized<ZTCaseFollower> {
  public:
    static const GetSerialization& GET_SERIALIZATION();
    static const PostSerialization& POST_SERIALIZATION();

    const GetSerialization& getSerialization() const final;
    const PostSerialization& postSerialization() const final;
};

class ZTCaseFollower : public PathElement,
                       public HttpDelete<URLParameters::Empty, Empty, HeadersContainer::Empty,
                                         HeadersContainer::Empty> {
  public:
    const DeleteSerialization& deleteSerialization() const final;
};

class ZTCaseUpdate : public PathElement,
                     public HttpDelete<ViewTypeParameter, ZTCaseResponse, HeadersContainer::Empty,
                                       HeadersContainer::Empty> {
  public:
    const DeleteSerialization& deleteSerialization() const final;
};

class ZTCaseStages : public PathElement,
                     public HttpGet<URLParameters::Empty, ZTCaseStagesResponse,
                                    HeadersContainer::Empty, HeadersContainer::Empty>,
                     public IDParametrized<ZTCaseStage> {
  public:
    static const GetSerialization& GET_SERIALIZATION();

    const Children& children() const override;
    const GetSerialization& getSerialization() const final;
    virtual std::shared_ptr<ZTCaseStageNext> next() const = 0;

  private:
    LazyChildren children_;
};

class ZTCaseStageNext
    : public PathElement,
      public HttpPost<ViewTypeParameter, Empty, ZTCaseResponse, IfMatchContainer, ETagContainer> {
  public:
    static const PostSerialization& POST_SERIALIZATION();

    const PostSerialization& postSerialization() const final;
};

class ZTCaseStage
    : public PathElement,
      public HttpPut<ViewTypeParameter, Empty, ZTCaseResponse, IfMatchContainer, ETagContainer> {
  public:
    static const PutSerialization& PUT_SERIALIZATION();

    const PutSerialization& putSerialization() const final;
};

class ZTCaseAttachments : public PathElement,
                          public HttpGet<URLParameters::Empty, ZTCaseAttachmentsGetResponse,
                                         HeadersContainer::Empty, HeadersContainer::Empty>,
                          public HttpPost<URLParameters::Empty, AddAttachmentRequest, Empty,
                                          HeadersContainer::Empty, HeadersContainer::Empty> {
  public:
    using AddAttachmentRequest = orvane::AddAttachmentRequest;
    using ZTAttachmentMetadata = orvane::ZTAttachmentMetadata;

    static const GetSerialization& GET_SERIALIZATION();
    static const PostSerialization& POST_SERIALIZATION();

    const GetSerialization& getSerialization() const final;
    const PostSerialization& postSerialization() const final;
};

}  // namespace orvane

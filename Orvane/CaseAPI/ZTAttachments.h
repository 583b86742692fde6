#pragma once
// Attachments: "/attachments/upload" and "/attachments/{ID}".

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseAPI/CaseAPIURLParameters.h"
#include "Orvane/CaseAPI/PathElement.h"
#include "Orvane/CaseAPI/RawRequestContent.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

class ZTAttachment;
class ZTUploadAttachment;

class ZTAttachments : public PathElement, public IDParametrized<ZTAttachment> {
  public:
    const Children& children() const override;
    virtual std::shared_ptr<ZTUploadAttachment> upload() const = 0;

  private:
    LazyChildren children_;
};

class ZTUploadAttachment
    : public PathElement,
      public HttpPost<URLParameters::Empty, std::shared_ptr<const RawRequestContent>,
                      ZTAttachmentResponse, HeadersContainer::Empty, ExpirationContainer> {
  public:
    static const PostSerialization& POST_SERIALIZATION();

    const PostSerialization& postSerialization() const final;
};

class ZTAttachment : public PathElement,
                     public HttpGet<AttachmentModeParameter, ZTAttachmentResponse,
                                    HeadersContainer::Empty, ContentContainer>,
                     public HttpDelete<URLParameters::Empty, Empty, HeadersContainer::Empty,
                                       HeadersContainer::Empty> {
  public:
    static const GetSerialization& GET_SERIALIZATION();

    const DeleteSerialization& deleteSerialization() const final;
    const GetSerialization& getSerialization() const final;
};

}  // namespace orvane

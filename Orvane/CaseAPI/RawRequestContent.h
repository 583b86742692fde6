#pragma once
// Request content prepared by its maker and sent as it is, without a body serializer: the
// multipart form of an attachment upload.

#include <string>

namespace orvane {

class RawRequestContent {
  public:
    virtual ~RawRequestContent() = default;
    // The content type with its parameters ("multipart/form-data; boundary=...").
    virtual std::string contentType() const = 0;
};

}  // namespace orvane

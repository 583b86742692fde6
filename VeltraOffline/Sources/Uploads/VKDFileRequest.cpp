/*
 * Writes the headers of an upload request and reads them back. A new request stores the file
 * reference, the offset and the installation as header text. Because that text stays with the
 * platform request, restored() can rebuild the object from it, and byteStart() turns the offset
 * into a number on demand.
 */
#include "VeltraOffline/Sources/Uploads/VKDFileRequest.h"

#include "Platform/Foundation/NumberText.h"

VKDFileRequest::VKDFileRequest(const URL& url, const URL& fileURL,
                               const std::string& installationId,
                               const std::string& fileReferenceId, std::int64_t byteStart)
    : VKTFileRequest(Method::post, url, fileURL, requestTimeout), fileReference_(fileReferenceId) {
    setValue(fileReferenceId, fileReferenceIdHeader);
    setValue(std::to_string(byteStart), fileByteStartHeader);
    setValue(installationId, installationIdHeader);
    setValue(contentType, "Content-Type");
    setValue("true", skipStreamHeader);
    setValue(std::to_string(clientProtocolVersion), protocolVersionHeader);
}

VKDFileRequest::VKDFileRequest(Restored, const URL& url, std::string fileReference)
    : VKTFileRequest(Method::post, url, URL::fileURL(fileReference), requestTimeout),
      fileReference_(std::move(fileReference)) {}

std::shared_ptr<VKDFileRequest> VKDFileRequest::restored(const URLRequest& urlRequest) {
    const auto& url = urlRequest.url();
    if (!url)
        return nullptr;
    auto reference = urlRequest.value(fileReferenceIdHeader);
    auto byteStart = urlRequest.value(fileByteStartHeader);
    auto installationId = urlRequest.value(installationIdHeader);
    // The offset is tested only for presence: text that is no number still gives a request, whose
    // byteStart() then returns nothing.
    if (!reference || !byteStart || !installationId)
        return nullptr;
    auto request = std::make_shared<VKDFileRequest>(Restored{}, *url, *reference);
    request->setValue(*reference, fileReferenceIdHeader);
    request->setValue(*byteStart, fileByteStartHeader);
    request->setValue(*installationId, installationIdHeader);
    request->setValue(contentType, "Content-Type");
    request->setValue("true", skipStreamHeader);
    return request;
}

std::optional<std::int64_t> VKDFileRequest::byteStart() const {
    const auto found = headerFields().find(fileByteStartHeader);
    if (found == headerFields().end())
        return std::nullopt;
    const auto value = parseDecimal<std::int64_t>(found->second);
    // Zero is valid and stands for the start of the file. "600" gives 600, while "-1" and text
    // that does not parse give nothing.
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

#pragma once
// Attachment responses: the identifier of an uploaded (or the content of a downloaded) file, and
// the attachments of a case.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/CaseStructure.h"
#include "Orvane/Model/StringTypeSerializers.h"

namespace orvane {

struct ZTAttachmentResponse {
    std::optional<std::string> id;

    bool operator==(const ZTAttachmentResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTAttachmentResponse>("com.veltra.nzt.response.ZTAttachmentResponse",
                                            "ZTAttachmentResponse",
                                            field("id", "ID", &ZTAttachmentResponse::id));
    }
};

struct Attachment {
    std::string id;
    std::string category;
    YDateTime createTime;
    std::string createdBy;
    std::string extension;
    std::string fileName;
    std::optional<Links> links;
    std::string mimeType;
    std::string name;
    std::string thumbnail;
    std::string type;
    std::optional<std::string> responseType;

    bool operator==(const Attachment&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<Attachment>(
            "com.veltra.nzt.response.Attachment", "Attachment",
            field("id", "ID", &Attachment::id, Required),
            field("category", &Attachment::category, Required),
            field<DateTimeSerializer::Required>("createTime", &Attachment::createTime, Required),
            field("createdBy", &Attachment::createdBy, Required),
            field("extension", &Attachment::extension, Required),
            field("fileName", &Attachment::fileName, Required), field("links", &Attachment::links),
            field("mimeType", &Attachment::mimeType, Required),
            field("name", &Attachment::name, Required),
            field("thumbnail", &Attachment::thumbnail, Required),
            field("type", &Attachment::type, Required),
            field("responseType", &Attachment::responseType));
    }
};

// The body of GET /cases/{ID}/attachments.
struct ZTCaseAttachmentsGetResponse {
    std::optional<std::vector<Attachment>> attachments;

    bool operator==(const ZTCaseAttachmentsGetResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTCaseAttachmentsGetResponse>(
            "com.veltra.nzt.response.ZTCaseAttachmentsGetResponse", "ZTCaseAttachmentsGetResponse",
            field("attachments", &ZTCaseAttachmentsGetResponse::attachments));
    }
};

}  // namespace orvane

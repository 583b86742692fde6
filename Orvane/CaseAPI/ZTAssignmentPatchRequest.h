#pragma once
// The body of every PATCH of the case API: the form values to submit, the attachment operations
// on its attachment fields and the instruction pages of its lists. Its codec builds the object
// member by member: "content", then "attachments" when not null (an empty list as []),
// "pageInstructions" when not empty, "contextData" and "interestPage" when not null.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/SerializablePage.h"

namespace orvane {

struct ZTAssignmentPatchRequest {
    // One operation on a form's attachment field, of the fixed type "File".
    class Attachment {
      public:
        // Attaches a newly uploaded file.
        struct Set {
            std::string attachmentFieldName;
            std::optional<std::string> category;
            std::string id;

            bool operator==(const Set&) const = default;
            static constexpr auto describe() {
                using namespace rec;
                return record<Set>(
                    "com.veltra.nzt.assignments.ZTAssignmentPatchRequest.Attachment.Set", "Set",
                    field("attachmentFieldName", &Set::attachmentFieldName),
                    field("category", &Set::category), field("id", &Set::id));
            }
        };
        // Detaches an existing attachment.
        struct Delete {
            std::string attachmentFieldName;
            std::optional<std::string> qzInsKey;

            bool operator==(const Delete&) const = default;
            static constexpr auto describe() {
                using namespace rec;
                return record<Delete>(
                    "com.veltra.nzt.assignments.ZTAssignmentPatchRequest.Attachment.Delete",
                    "Delete", field("attachmentFieldName", &Delete::attachmentFieldName),
                    field("qzInsKey", &Delete::qzInsKey));
            }
        };

        static constexpr std::string_view kType = "File";

        Attachment(Set set) : kind_(std::move(set)) {}
        Attachment(Delete del) : kind_(std::move(del)) {}

        const std::variant<Set, Delete>& kind() const { return kind_; }
        const std::string& attachmentFieldName() const;
        // "type", "attachmentFieldName", then "category" (empty text for none) and "ID" for a
        // Set, or "delete": true and "qzInsKey" (left out for none) for a Delete.
        PageRef toPage() const;

        bool operator==(const Attachment&) const = default;
        std::int32_t hashCode() const;
        std::string toString() const;

      private:
        std::variant<Set, Delete> kind_;
    };

    // Reads and writes the body as JSON only.
    struct Serializer {
        using Value = ZTAssignmentPatchRequest;
        static ZTAssignmentPatchRequest decode(const JsonElement& json);
        static void encode(JsonWriter& writer, const ZTAssignmentPatchRequest& request);
    };

    ZTAssignmentPatchRequest() = default;
    explicit ZTAssignmentPatchRequest(
        PageRef content, std::optional<std::vector<Attachment>> attachments = std::nullopt,
        std::vector<PageRef> pageInstructions = {}, std::optional<bool> contextData = std::nullopt,
        std::optional<std::string> interestPage = std::nullopt)
        : content(std::move(content)),
          attachments(std::move(attachments)),
          pageInstructions(std::move(pageInstructions)),
          contextData(contextData),
          interestPage(std::move(interestPage)) {}

    PageRef content = SerializablePage::make();
    std::optional<std::vector<Attachment>> attachments;
    std::vector<PageRef> pageInstructions;
    std::optional<bool> contextData;
    std::optional<std::string> interestPage;

    bool operator==(const ZTAssignmentPatchRequest&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTAssignmentPatchRequest>(
            "com.veltra.nzt.assignments.ZTAssignmentPatchRequest", "ZTAssignmentPatchRequest",
            field("content", &ZTAssignmentPatchRequest::content),
            field("attachments", &ZTAssignmentPatchRequest::attachments),
            field("pageInstructions", &ZTAssignmentPatchRequest::pageInstructions),
            field("contextData", &ZTAssignmentPatchRequest::contextData),
            field("interestPage", &ZTAssignmentPatchRequest::interestPage));
    }
};

// The body's own codec, not the generated one.
template <>
struct Codec<ZTAssignmentPatchRequest> : ZTAssignmentPatchRequest::Serializer {};

}  // namespace orvane

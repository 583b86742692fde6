#include "Orvane/CaseAPI/ZTAssignmentPatchRequest.h"

#include "Orvane/Model/SerializationException.h"

namespace orvane {

namespace {

using PatchAttachment = ZTAssignmentPatchRequest::Attachment;
using Pages = ListOf<SerializablePageSerializer>;

PatchAttachment attachmentFromPage(const SerializablePage& page) {
    if (page.getString("type") != PatchAttachment::kType) {
        throw SerializationException("Unexpected attachment type");
    }
    std::string fieldName = page.getString("attachmentFieldName");
    if (page.containsKey("delete") && page.getBoolean("delete")) {
        std::optional<std::string> qzInsKey;
        if (page.containsKey("qzInsKey")) {
            qzInsKey = page.getString("qzInsKey");
        }
        return PatchAttachment::Delete{std::move(fieldName), std::move(qzInsKey)};
    }
    std::string category = page.containsKey("category") ? page.getString("category") : "";
    return PatchAttachment::Set{std::move(fieldName), std::move(category), page.getString("ID")};
}

// The content of a JSON primitive: a string without quotes, a number's or literal's text.
std::string primitiveContent(const JsonElement& element, std::string_view member) {
    if (!element.isLiteral()) {
        throw JsonDecodingException("Expected a JSON primitive for '" + std::string(member) +
                                    "', but found " + std::string(element.kindName()));
    }
    return element.literalContent();
}

}  // namespace

const std::string& PatchAttachment::attachmentFieldName() const {
    return std::visit(
        [](const auto& kind) -> const std::string& { return kind.attachmentFieldName; }, kind_);
}

PageRef PatchAttachment::toPage() const {
    auto page = MutableSerializablePage::make();
    page->set("type", std::string(kType));
    page->set("attachmentFieldName", attachmentFieldName());
    if (const auto* set = std::get_if<Set>(&kind_)) {
        page->set("category", set->category.value_or(""));
        page->set("ID", set->id);
    } else {
        const auto& del = std::get<Delete>(kind_);
        page->set("delete", true);
        if (del.qzInsKey) {
            page->set("qzInsKey", *del.qzInsKey);
        }
    }
    return page->asPage();
}

std::int32_t PatchAttachment::hashCode() const {
    return std::visit([](const auto& kind) { return rec::hashCode(kind); }, kind_);
}

std::string PatchAttachment::toString() const {
    return std::visit([](const auto& kind) { return rec::toString(kind); }, kind_);
}

void ZTAssignmentPatchRequest::Serializer::encode(JsonWriter& writer,
                                                  const ZTAssignmentPatchRequest& request) {
    writer.beginObject();
    writer.key("content");
    SerializablePageSerializer::encode(writer, request.content);
    if (request.attachments) {
        writer.key("attachments");
        writer.beginArray();
        for (const auto& attachment : *request.attachments) {
            SerializablePageSerializer::encode(writer, attachment.toPage());
        }
        writer.endArray();
    }
    if (!request.pageInstructions.empty()) {
        writer.key("pageInstructions");
        Pages::encode(writer, request.pageInstructions);
    }
    if (request.contextData) {
        writer.key("contextData");
        writer.boolean(*request.contextData);
    }
    if (request.interestPage) {
        writer.key("interestPage");
        writer.string(*request.interestPage);
    }
    writer.endObject();
}

ZTAssignmentPatchRequest ZTAssignmentPatchRequest::Serializer::decode(const JsonElement& json) {
    const JsonObject& object = json.asObject();
    ZTAssignmentPatchRequest request;
    if (const auto* content = object.find("content")) {
        request.content = SerializablePageSerializer::decode(*content);
    }
    if (const auto* attachments = object.find("attachments")) {
        std::vector<PatchAttachment> operations;
        for (const PageRef& page : Pages::decode(*attachments)) {
            operations.push_back(attachmentFromPage(*page));
        }
        request.attachments = std::move(operations);
    }
    if (const auto* instructions = object.find("pageInstructions")) {
        request.pageInstructions = Pages::decode(*instructions);
    }
    if (const auto* contextData = object.find("contextData")) {
        const std::string text = primitiveContent(*contextData, "contextData");
        if (text != "true" && text != "false") {
            throw JsonDecodingException("Expected true or false for 'contextData', but found " +
                                        contextData->toString());
        }
        request.contextData = text == "true";
    }
    if (const auto* interestPage = object.find("interestPage")) {
        request.interestPage = primitiveContent(*interestPage, "interestPage");
    }
    return request;
}

}  // namespace orvane

/*
 * Describes two shapes of server feedback. ZTErrorResponse carries a list of details and marks
 * nothing as Required, so even a sparse error body can be read; ZTMessageResponse insists on its
 * texts and nests further messages of its own type as causes. Code that shows an error should
 * therefore expect gaps in the first and walk a tree in the second.
 */
#pragma once
// Error bodies of failed case API calls, and server messages with nested causes.

#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"

namespace orvane {

struct ZTErrorDetails {
    // Like the other members here it may be unset, so a detail can arrive with no text to show.
    std::optional<std::string> message;
    std::optional<std::string> localizedValue;
    std::optional<std::string> erroneousInputOutputFieldInPage;
    std::optional<std::string> errorClassification;
    std::optional<std::string> erroneousInputOutputIdentifier;
    std::optional<std::string> id;  // key "id", lower case

    bool operator==(const ZTErrorDetails&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        return record<ZTErrorDetails>(
            "com.veltra.nzt.response.error.ZTErrorDetails", "ZTErrorDetails",
            field("message", &ZTErrorDetails::message),
            field("localizedValue", &ZTErrorDetails::localizedValue),
            field("erroneousInputOutputFieldInPage",
                  &ZTErrorDetails::erroneousInputOutputFieldInPage),
            field("errorClassification", &ZTErrorDetails::errorClassification),
            field("erroneousInputOutputIdentifier",
                  &ZTErrorDetails::erroneousInputOutputIdentifier),
            field("id", &ZTErrorDetails::id));
    }
};

struct ZTErrorResponse {
    // May be empty, so do not take the first detail without checking.
    std::vector<ZTErrorDetails> errorDetails;
    // Decode the entities before showing this as plain text; otherwise "&amp;" would appear as
    // written instead of "&".
    std::optional<std::string> localizedValue;  // may hold HTML entities
    std::optional<std::string> errorClassification;
    std::optional<std::string> stackTrace;

    bool operator==(const ZTErrorResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // No field is Required, so {} also fits and gives a response with no details and no texts.
        return record<ZTErrorResponse>(
            "com.veltra.nzt.response.error.ZTErrorResponse", "ZTErrorResponse",
            field("errorDetails", &ZTErrorResponse::errorDetails),
            field("localizedValue", &ZTErrorResponse::localizedValue),
            field("errorClassification", &ZTErrorResponse::errorClassification),
            field("stackTrace", &ZTErrorResponse::stackTrace));
    }
};

struct ZTMessageResponse {
    std::string schemaVersion;
    std::string id;  // key "id", lower case
    std::string description;
    std::string originator;
    std::string status;
    // A vector may be declared with the enclosing, still incomplete type as its element, which a
    // direct member could not. The nesting ends at messages whose list is empty, and == descends
    // through the whole tree.
    std::vector<ZTMessageResponse> causes;

    bool operator==(const ZTMessageResponse&) const = default;
    static constexpr auto describe() {
        using namespace rec;
        // Causes is the one field not marked Required, so an innermost message can leave the key
        // out.
        return record<ZTMessageResponse>(
            "com.veltra.nzt.response.ZTMessageResponse", "ZTMessageResponse",
            field("schemaVersion", &ZTMessageResponse::schemaVersion, Required),
            field("id", &ZTMessageResponse::id, Required),
            field("description", &ZTMessageResponse::description, Required),
            field("originator", &ZTMessageResponse::originator, Required),
            field("status", &ZTMessageResponse::status, Required),
            field("causes", &ZTMessageResponse::causes));
    }
};

}  // namespace orvane

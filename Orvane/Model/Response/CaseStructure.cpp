/*
 * Converts VisitedStatus to and from its JSON text. Reading ignores letter case and accepts two
 * aliases, while writing through toString gives one name per value, so "Success" comes in as
 * completed and goes out as "completed".
 */
#include "Orvane/Model/Response/CaseStructure.h"

#include "Platform/Foundation/ASCII.h"

namespace orvane {

std::string_view toString(VisitedStatus status) {
    switch (status) {
        case VisitedStatus::past:
            return "past";
        case VisitedStatus::completed:
            return "completed";
        case VisitedStatus::active:
            return "active";
        case VisitedStatus::future:
            return "future";
    }
    // Reached only by a value outside the four enumerators; it gives the same fallback as decode.
    return "future";
}

VisitedStatus VisitedStatusSerializer::decode(const JsonElement& e) {
    const std::string text = asciiLowercase(e.asString());
    if (text == "success" || text == "completed") {
        return VisitedStatus::completed;
    }
    if (text == "current" || text == "active") {
        return VisitedStatus::active;
    }
    if (text == "past") {
        return VisitedStatus::past;
    }
    return VisitedStatus::future;
}

}  // namespace orvane

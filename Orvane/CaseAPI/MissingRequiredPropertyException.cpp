#include "Orvane/CaseAPI/MissingRequiredPropertyException.h"

namespace orvane {

namespace {
std::string messageFor(const std::vector<std::string>& properties) {
    std::string text = "Missing required properties [";
    for (std::size_t i = 0; i < properties.size(); ++i) {
        text += (i == 0 ? "" : ", ") + properties[i];
    }
    return text + "]";
}
}  // namespace

MissingRequiredPropertyException::MissingRequiredPropertyException(
    std::vector<std::string> properties)
    : ThrowableKind(messageFor(properties)), properties_(std::move(properties)) {}

}  // namespace orvane

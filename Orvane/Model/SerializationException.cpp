#include "Orvane/Model/SerializationException.h"

#include <fmt/format.h>

namespace orvane {

namespace {

std::string missingFieldMessage(const std::vector<std::string>& fields,
                                const std::string& serialName) {
    if (fields.size() == 1) {
        return fmt::format(
            "Field '{}' is required for type with serial name '{}', but it was "
            "missing",
            fields.front(), serialName);
    }
    return fmt::format(
        "Fields [{}] are required for type with serial name '{}', but they were "
        "missing",
        fmt::join(fields, ", "), serialName);
}

}  // namespace

MissingFieldException::MissingFieldException(std::vector<std::string> missingFields,
                                             std::string serialName)
    : ThrowableKind(missingFieldMessage(missingFields, serialName)),
      missingFields_(std::move(missingFields)),
      serialName_(std::move(serialName)) {}

}  // namespace orvane

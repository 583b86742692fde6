/*
 * Reads page elements as text, in an optional form and in a strict one that reports a missing key
 * and a page or list with the same exception.
 */
#include "Orvane/Utils/PageAccessors.h"

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

std::optional<std::string> asStringValue(const SerializablePageElement& element) {
    if (!element.isPrimitive())
        return std::nullopt;
    return element.toStr();
}

std::string getStringValue(const SerializablePage& page, std::string_view key) {
    const SerializablePageElement* element = page.get(key);
    std::optional<std::string> text = element ? asStringValue(*element) : std::nullopt;
    if (!text)
        throw IllegalArgumentException("Required value was null.");
    return std::move(*text);
}

}  // namespace orvane

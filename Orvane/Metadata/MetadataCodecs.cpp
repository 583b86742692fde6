/*
 * Implements the lenient scalar codecs and the raw-object codec of the view-metadata format. The
 * scalar decoders get their text from primitiveText, and bad input ends in refuse, which words and
 * throws the error. Encoding writes the plain JSON type, so an integer read from a quoted text is
 * written back unquoted.
 */
#include "Orvane/Metadata/MetadataCodecs.h"

#include "Orvane/Model/SerializationException.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane::views {

namespace {

[[noreturn]] void refuse(const JsonElement& element, std::string_view expected) {
    // Primitives are shown by value, containers only by kind, so a large object is not dumped into
    // the message.
    std::string found = element.isLiteral() ? element.toString() : std::string(element.kindName());
    if (found.size() > 64) {
        found.resize(64);
        found.append("…");
    }
    throw JsonDecodingException("Expected " + std::string(expected) + ", but found " + found);
}

// A primitive's text; null and containers are refused.
std::string_view primitiveText(const JsonElement& element, std::string_view expected) {
    // The result is a view, so the element must stay alive while it is used.
    switch (element.kind()) {
        case JsonElement::Kind::String:
            return element.asString();
        case JsonElement::Kind::Number:
            return element.numberText();
        case JsonElement::Kind::Boolean:
            return element.asBool() ? "true" : "false";
        default:
            refuse(element, expected);
    }
}

}  // namespace

std::string LenientString::decode(const JsonElement& element) {
    return std::string(primitiveText(element, "a string"));
}

void LenientString::encode(JsonWriter& writer, const std::string& value) {
    writer.string(value);
}

bool LenientBool::decode(const JsonElement& element) {
    if (element.isBool()) {
        return element.asBool();
    }
    const std::string_view text = primitiveText(element, "a boolean");
    if (equalsIgnoringASCIICase(text, "true")) {
        return true;
    }
    if (equalsIgnoringASCIICase(text, "false")) {
        return false;
    }
    // Numbers end up here too: 1 gives the text "1", which is neither word, so it is refused.
    refuse(element, "a boolean");
}

void LenientBool::encode(JsonWriter& writer, bool value) {
    writer.boolean(value);
}

std::int32_t LenientInt32::decode(const JsonElement& element) {
    const std::string_view text = primitiveText(element, "a 32-bit integer");
    const auto value = parseDecimal<std::int32_t>(text);
    // The error shows the original element, not the extracted text.
    if (!value)
        refuse(element, "a 32-bit integer");
    return *value;
}

void LenientInt32::encode(JsonWriter& writer, std::int32_t value) {
    writer.integer(value);
}

JsonElement JsonObjectValue::decode(const JsonElement& element) {
    if (!element.isObject()) {
        refuse(element, "an object");
    }
    return element;
}

void JsonObjectValue::encode(JsonWriter& writer, const JsonElement& value) {
    writer.element(value);
}

}  // namespace orvane::views

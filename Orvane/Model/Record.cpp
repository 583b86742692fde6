#include "Orvane/Model/Record.h"

#include <limits>

#include "Platform/Foundation/NumberText.h"

namespace orvane {

namespace {

template <class I>
I decodeInteger(const JsonElement& e) {
    const std::string& text = e.numberText();
    const auto value = parseDecimal<I>(text);
    if (!value) {
        throw JsonDecodingException("Expected a " + std::to_string(sizeof(I) * 8) +
                                    "-bit integer, but found " + text);
    }
    return *value;
}

}  // namespace

std::int32_t Codec<std::int32_t>::decode(const JsonElement& e) {
    return decodeInteger<std::int32_t>(e);
}

std::int64_t Codec<std::int64_t>::decode(const JsonElement& e) {
    return decodeInteger<std::int64_t>(e);
}

double Codec<double>::decode(const JsonElement& e) {
    const std::string& text = e.numberText();
    // Beyond a double's range the value is ±infinity or ±0, as the engine's other platforms read
    // it.
    if (auto value = parseDouble(text))
        return *value;
    throw JsonDecodingException("Expected a double, but found " + text);
}

}  // namespace orvane

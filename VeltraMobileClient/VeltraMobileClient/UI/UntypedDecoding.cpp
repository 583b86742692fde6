/*
 * Turns parsed JSON into property-list values by recursion: the dictionary and array decoders
 * handle scalars themselves and pass the rest to nested(), which calls back into them. Numbers
 * keep their integer form in dictionaries but not in arrays.
 */
#include "VeltraMobileClient/VeltraMobileClient/UI/UntypedDecoding.h"

#include <boost/json.hpp>

#include <limits>
#include <optional>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/DecodingError.h"

namespace {

namespace json = boost::json;

// Gives a value only if the number is stored as an integer and fits a signed 64-bit one.
// 9223372036854775808 is one too large, so the dictionary decoder goes on to read it as a double.
std::optional<std::int64_t> integerOf(const json::value& value) {
    if (value.is_int64())
        return value.get_int64();
    if (value.is_uint64() &&
        value.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value.get_uint64());
    return std::nullopt;
}

// A nested object or array as an untyped value; the scalars are the caller's.
std::optional<PropertyList> nested(const json::value& value) {
    // The kind is tested first, so the type mismatch that decodeNestedAnyDictionary throws cannot
    // arise from here.
    if (value.is_object())
        return PropertyList(decodeNestedAnyDictionary(value));
    if (const auto* array = value.if_array())
        return PropertyList(decodeAnyArray(*array));
    return std::nullopt;
}

}  // namespace

PropertyList::Dictionary decodeAnyDictionary(const json::object& object) {
    PropertyList::Dictionary dictionary;
    for (const auto& member : object) {
        const json::value& value = member.value();
        std::optional<PropertyList> decoded;
        // The integer test has to come before the general number test, or 3 would be stored as
        // 3.0.
        if (value.is_bool())
            decoded = value.get_bool();
        else if (const auto* text = value.if_string())
            decoded = std::string_view(*text);
        else if (const auto integer = integerOf(value))
            decoded = *integer;
        else if (value.is_number())
            decoded = value.to_number<double>();
        else
            decoded = nested(value);
        // Null matches no branch and leaves this empty, so the key is absent from the result.
        if (decoded)
            dictionary.set(std::string(member.key()), std::move(*decoded));
    }
    return dictionary;
}

PropertyList::Array decodeAnyArray(const json::array& array) {
    PropertyList::Array list;
    for (const json::value& element : array) {
        // Positions shift after a null: in [1, null, 2] the 2 ends up at index 1.
        if (element.is_null())
            continue;
        if (element.is_bool())
            list.emplace_back(element.get_bool());
        else if (element.is_number())
            list.emplace_back(element.to_number<double>());
        else if (const auto* text = element.if_string())
            list.emplace_back(std::string_view(*text));
        else if (auto decoded = nested(element))
            list.push_back(std::move(*decoded));
    }
    return list;
}

PropertyList::Dictionary decodeNestedAnyDictionary(const json::value& element) {
    const auto* object = element.if_object();
    if (!object)
        throw DecodingError(DecodingError::Kind::typeMismatch, {},
                            "Expected to decode Dictionary<String, Any> but found " +
                                std::string(json::to_string(element.kind())) + " instead.");
    return decodeAnyDictionary(*object);
}

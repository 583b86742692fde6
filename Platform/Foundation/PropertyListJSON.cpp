/*
 * Converts a property list to a JSON value and back, each way by one recursive switch over the
 * kind of the node, so the depth of recursion follows the nesting of the input. Bytes and dates
 * have no JSON kind and go out as plain strings through two local helpers. Nothing marks those
 * strings, so the way back reads them as strings and not as data or dates.
 */
#include "Platform/Foundation/PropertyListJSON.h"

#include <openssl/evp.h>

#include <limits>

#include <date/date.h>
#include <boost/json.hpp>

namespace json = boost::json;

namespace {

// Base64 turns each started group of 3 bytes into 4 characters: 4 bytes give 4 * ((4 + 2) / 3) =
// 8, and no bytes give an empty string. EVP_EncodeBlock also writes a NUL after the text, which
// falls on the string's own terminator.
std::string base64(const PropertyList::Data& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string iso8601(PropertyList::Date date) {
    using namespace std::chrono;
    // Rounds towards the past, also before 1970: half a second before the epoch becomes 23:59:59,
    // not 00:00:00.
    const auto seconds = floor<std::chrono::seconds>(date);
    if (seconds == date)
        return date::format("%FT%TZ", seconds);
    // A fraction of a second is cut to three digits, as in 1970-01-01T00:00:01.500Z; anything
    // finer than a millisecond is lost.
    return date::format("%FT%TZ", floor<milliseconds>(date));
}

}  // namespace

json::value propertyListToJSON(const PropertyList& value) {
    switch (value.type()) {
        case PropertyList::Type::null:
            return nullptr;
        case PropertyList::Type::boolean:
            return *value.boolValue();
        case PropertyList::Type::integer:
            return *value.integerValue();
        case PropertyList::Type::real:
            return *value.realValue();
        case PropertyList::Type::string:
            return json::string(*value.stringValue());
        case PropertyList::Type::data:
            return json::string(base64(*value.dataValue()));
        case PropertyList::Type::date:
            return json::string(iso8601(*value.dateValue()));
        case PropertyList::Type::array: {
            json::array array;
            array.reserve(value.arrayValue()->size());
            for (const PropertyList& item : *value.arrayValue()) {
                array.push_back(propertyListToJSON(item));
            }
            return array;
        }
        case PropertyList::Type::dictionary: {
            json::object object;
            object.reserve(value.dictionaryValue()->size());
            for (const auto& [key, item] : *value.dictionaryValue()) {
                // Should a key come twice, the later value replaces the earlier one.
                object.insert_or_assign(key, propertyListToJSON(item));
            }
            return object;
        }
    }
    return nullptr;
}

PropertyList propertyListFromJSON(const json::value& value) {
    switch (value.kind()) {
        case json::kind::null:
            return {};
        case json::kind::bool_:
            return value.get_bool();
        case json::kind::int64:
            return value.get_int64();
        case json::kind::uint64: {
            const std::uint64_t number = value.get_uint64();
            // A plain cast of 2^63 or more would turn negative. A double keeps the magnitude but
            // only 53 bits of precision, so large odd numbers are rounded.
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<double>(number);
            }
            return static_cast<std::int64_t>(number);
        }
        case json::kind::double_:
            return value.get_double();
        case json::kind::string:
            return std::string_view(value.get_string());
        case json::kind::array: {
            PropertyList::Array array;
            array.reserve(value.get_array().size());
            for (const json::value& item : value.get_array()) {
                array.push_back(propertyListFromJSON(item));
            }
            return array;
        }
        case json::kind::object: {
            std::vector<PropertyList::Dictionary::Entry> entries;
            entries.reserve(value.get_object().size());
            for (const auto& entry : value.get_object()) {
                entries.push_back({std::string(entry.key()), propertyListFromJSON(entry.value())});
            }
            return PropertyList::Dictionary(std::move(entries));
        }
    }
    return {};
}

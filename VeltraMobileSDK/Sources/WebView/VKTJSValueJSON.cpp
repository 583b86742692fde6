#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"

#include <boost/json.hpp>

namespace json = boost::json;

VKTJSValue VKTJSValueFromJSON(const json::value& value) {
    switch (value.kind()) {
        case json::kind::null:
            return VKTJSValue::null();
        case json::kind::bool_:
            return value.get_bool();
        case json::kind::int64:
            return value.get_int64();
        case json::kind::uint64:
            return value.get_uint64();
        case json::kind::double_:
            return value.get_double();
        case json::kind::string:
            return std::string(value.get_string());
        case json::kind::array: {
            VKTJSValue::Array array;
            for (const auto& element : value.get_array())
                array.push_back(VKTJSValueFromJSON(element));
            return array;
        }
        case json::kind::object: {
            VKTJSValue::Dictionary dictionary;
            for (const auto& [key, member] : value.get_object())
                dictionary.emplace(std::string(key), VKTJSValueFromJSON(member));
            return dictionary;
        }
    }
    return {};
}

json::value VKTJSValueToJSON(const VKTJSValue& value) {
    switch (value.kind()) {
        case VKTJSValue::Kind::undefined:
        case VKTJSValue::Kind::null:
            return nullptr;
        case VKTJSValue::Kind::boolean:
            return value.boolValue();
        case VKTJSValue::Kind::string:
            return json::string(value.stringValue());
        case VKTJSValue::Kind::array: {
            json::array array;
            for (const auto& element : value.arrayValue())
                array.push_back(VKTJSValueToJSON(element));
            return array;
        }
        case VKTJSValue::Kind::dictionary: {
            json::object object;
            for (const auto& [key, member] : value.dictionaryValue())
                object[key] = VKTJSValueToJSON(member);
            return object;
        }
        case VKTJSValue::Kind::number:
        case VKTJSValue::Kind::date:
            break;
    }
    // Numbers keep their integer or real kind as the bridge writes them; dates their text.
    return json::parse(value.jsonText());
}

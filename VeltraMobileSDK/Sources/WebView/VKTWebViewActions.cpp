/*
 * Turns a page's requests into typed window actions, or into an error when something is missing or
 * malformed. Each dictionary overload reads its keys through the shared lookup helpers and fails
 * as a whole if one is absent. An open request can also arrive in a URL: the query item is decoded
 * from Base64, parsed as JSON and converted to VKTJSValue, and its last element then passes the
 * same dictionary check, so both routes obey one set of requirements. No state is kept between
 * calls.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewActions.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>

#include "Platform/Foundation/Base64.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTURLActionQueryItems.h"

namespace {

ErrorPtr valueNotFound() {
    return std::make_shared<CocoaError>(CocoaError::coderValueNotFound);
}

// An absent key and a value for which stringValueIfPresent gives nothing look the same to the
// caller.
std::optional<std::string> text(const VKTJSValue::Dictionary& parameters, std::string_view key) {
    auto found = parameters.find(key);
    if (found == parameters.end())
        return std::nullopt;
    return found->second.stringValueIfPresent();
}

// The texts of `keys`, all of which must be there.
template <std::size_t N>
std::optional<std::array<std::string, N>> texts(const VKTJSValue::Dictionary& parameters,
                                                const std::array<std::string_view, N>& keys) {
    std::array<std::string, N> values;
    // The results keep the order of the keys, so callers read them by index. The first missing
    // text ends the search and drops those already gathered.
    for (std::size_t i = 0; i < N; ++i) {
        auto value = text(parameters, keys[i]);
        if (!value)
            return std::nullopt;
        values[i] = std::move(*value);
    }
    return values;
}

VKTJSValue fromJSON(const boost::json::value& json) {
    switch (json.kind()) {
        case boost::json::kind::null:
            return VKTJSValue::null();
        case boost::json::kind::bool_:
            return VKTJSValue(json.get_bool());
        case boost::json::kind::int64:
            return VKTJSValue(json.get_int64());
        // The parser uses this kind for whole numbers above the signed range, for example
        // 9223372036854775808, which an int64 cannot hold.
        case boost::json::kind::uint64:
            return VKTJSValue(json.get_uint64());
        case boost::json::kind::double_:
            return VKTJSValue(json.get_double());
        case boost::json::kind::string:
            return VKTJSValue(std::string(json.get_string()));
        case boost::json::kind::array: {
            VKTJSValue::Array array;
            for (const auto& element : json.get_array())
                array.push_back(fromJSON(element));
            return VKTJSValue(std::move(array));
        }
        case boost::json::kind::object: {
            VKTJSValue::Dictionary dictionary;
            for (const auto& member : json.get_object())
                dictionary.insert_or_assign(std::string(member.key()), fromJSON(member.value()));
            return VKTJSValue(std::move(dictionary));
        }
    }
    // Reached only for a kind outside the cases above; it gives every path a return value.
    return VKTJSValue::null();
}

// Standard Base64 with "=" padding; nothing for any other character or length.
std::optional<std::string> standardBase64Decoded(std::string_view text) {
    auto bytes = base64Decode(text, Base64Alphabet::standard);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

Result<VKTWebViewOpenAction> VKTWebViewOpenAction::from(const VKTJSValue::Dictionary& parameters) {
    auto values = texts<2>(parameters, {"windowName", "component"});
    auto metadata = parameters.find("metadata");
    // An empty metadata dictionary passes; a missing one, or a value of another type, fails the
    // whole action just as a missing name does.
    if (!values || metadata == parameters.end() || !metadata->second.isDictionary())
        return valueNotFound();
    return VKTWebViewOpenAction{(*values)[0], (*values)[1], metadata->second.dictionaryValue(),
                                nullptr};
}

Result<VKTWebViewOpenAction> VKTWebViewOpenAction::from(const URL& url) {
    const auto items = URLComponents(url).queryItems();
    if (!items || items->empty())
        return valueNotFound();
    auto item = std::find_if(items->begin(), items->end(), [](const URLQueryItem& entry) {
        return entry.name == VKTActionQueryItemPrefix;
    });
    // An item without a value counts as missing. Where several items have the name, the first one
    // decides.
    if (item == items->end() || !item->value)
        return valueNotFound();
    // Text that is no Base64 decodes to no data, which then fails as JSON.
    const std::string actionText = standardBase64Decoded(*item->value).value_or(std::string());
    boost::system::error_code error;
    boost::json::parse_options options;
    // Also bounds the recursion of fromJSON, which has no depth check of its own: arrays nested 65
    // deep end in the error below and are never converted.
    options.max_depth = 64;
    const auto json = boost::json::parse(actionText, error, {}, options);
    if (error) {
        return ErrorPtr(std::make_shared<CocoaError>(
            CocoaError::coderReadCorrupt, "The window action is not JSON: " + error.message()));
    }
    // The page sends the arguments of its window.open call; the last one describes the window.
    const VKTJSValue value = fromJSON(json);
    // With the arguments ["u", "n", {"windowName": "w", "component": "c", "metadata": {}}] the
    // third element is taken and gives window "w" and component "c"; the first two are not looked
    // at.
    if (value.kind() != VKTJSValue::Kind::array || value.arrayValue().empty() ||
        !value.arrayValue().back().isDictionary()) {
        // The empty dictionary lacks every required key, so this ends in the same value-not-found
        // error as an incomplete description.
        return from(VKTJSValue::Dictionary{});
    }
    return from(value.arrayValue().back().dictionaryValue());
}

Result<VKTWebViewFocusAction> VKTWebViewFocusAction::from(
    const VKTJSValue::Dictionary& parameters) {
    auto windowName = text(parameters, "windowName");
    if (!windowName)
        return valueNotFound();
    return VKTWebViewFocusAction{*windowName};
}

Result<VKTWebViewCloseChildAction> VKTWebViewCloseChildAction::from(
    const VKTJSValue::Dictionary& parameters) {
    auto windowName = text(parameters, "windowName");
    if (!windowName)
        return valueNotFound();
    return VKTWebViewCloseChildAction{*windowName};
}

Result<VKTAddEventListenerAction> VKTAddEventListenerAction::from(
    const VKTJSValue::Dictionary& parameters) {
    auto values = texts<3>(parameters, {"windowName", "eventName", "listener"});
    if (!values)
        return valueNotFound();
    // The "listener" text becomes the identifier. The handler is left empty, and calling an empty
    // std::function throws, so it has to be set before the event can be delivered.
    return VKTAddEventListenerAction{(*values)[0], (*values)[1], (*values)[2], nullptr};
}

Result<VKTRemoveEventListenerAction> VKTRemoveEventListenerAction::from(
    const VKTJSValue::Dictionary& parameters) {
    auto values = texts<3>(parameters, {"windowName", "eventName", "listener"});
    if (!values)
        return valueNotFound();
    // The struct declares the identifier first, unlike the one for adding, hence the order 2, 0,
    // 1. All three are strings, so the compiler would not notice a swap.
    return VKTRemoveEventListenerAction{(*values)[2], (*values)[0], (*values)[1]};
}

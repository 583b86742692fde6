/*
 * Builds a forward action from a JSON dictionary and renders its parts as text. The factory checks
 * the two required objects first and then collects the options, each of which may appear under
 * either of two key names.
 */
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"

#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace {

// Either key is enough: {"isLax": false, "lax": true} gives true. Only a JSON true counts, so 1 or
// "true" reads as false.
bool flag(const json::object& dictionary, const char* name, const char* shortName) {
    for (const char* key : {name, shortName}) {
        const auto* value = dictionary.if_contains(key);
        if (value && value->is_bool() && value->get_bool())
            return true;
    }
    return false;
}

}  // namespace

std::string description(VKDClientStoreForwardActionOptions options) {
    std::string text;
    const std::pair<VKDClientStoreForwardActionOption, const char*> names[] = {
        {VKDClientStoreForwardActionOption::lax, "lax"},
        {VKDClientStoreForwardActionOption::negligible, "negligible"},
        {VKDClientStoreForwardActionOption::silent, "silent"}};
    // Names come out in the order of this table, whatever order the options were inserted in:
    // silent and then negligible gives "[negligible, silent]".
    for (const auto& [option, name] : names) {
        if (options.contains(option))
            text += (text.empty() ? "" : ", ") + std::string(name);
    }
    return "[" + text + "]";
}

std::optional<VKDClientStoreForwardAction> VKDClientStoreForwardAction::with(
    const json::object& dictionary) {
    const auto* metadata = dictionary.if_contains("metadata");
    const auto* data = dictionary.if_contains("data");
    // Presence and type are tested before get_object() is used below. Empty objects are accepted.
    if (!metadata || !metadata->is_object() || !data || !data->is_object())
        return std::nullopt;
    VKDClientStoreForwardActionOptions options;
    if (flag(dictionary, "isLax", "lax"))
        options.insert(VKDClientStoreForwardActionOption::lax);
    if (flag(dictionary, "isNegligible", "negligible"))
        options.insert(VKDClientStoreForwardActionOption::negligible);
    if (flag(dictionary, "isSilent", "silent"))
        options.insert(VKDClientStoreForwardActionOption::silent);
    // The action takes copies of both objects, so the dictionary may go away afterwards.
    return VKDClientStoreForwardAction(metadata->get_object(), data->get_object(), options);
}

std::string VKDClientStoreForwardAction::metadataStringified() const {
    return json::serialize(metadata_);
}

std::string VKDClientStoreForwardAction::dataStringified() const {
    return json::serialize(data_);
}

// The options need the global description(), hence the leading "::"; inside the class the plain
// name finds this member, which takes no argument.
std::string VKDClientStoreForwardAction::description() const {
    return "<VeltraOffline.VKDClientStoreForwardAction: metadata: " + metadataStringified() +
           ", data: " + dataStringified() + ", options: " + ::description(options_) +
           ", forwarded: false>";
}

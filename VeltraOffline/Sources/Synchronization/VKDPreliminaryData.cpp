/*
 * Turns the preliminary data into JSON and back, and its size into a text for the user. The
 * decoder for bytes parses them and passes the value to the throwing decoder, whose exceptions it
 * turns into nothing. Encoding writes the keys that decoding reads, so an encoded value decodes to
 * an equal one.
 */
#include "VeltraOffline/Sources/Synchronization/VKDPreliminaryData.h"

#include <boost/json.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "Platform/Foundation/NumberText.h"

namespace json = boost::json;

namespace {

// An absent key and an explicit null both count as nothing; a value of another type, such as the
// number 5, throws.
std::optional<std::string> optionalText(const json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a text.");
    return std::string(value->get_string());
}

// Divides by 1024 * 1024. std::to_chars ignores the locale, so the decimal separator is a point
// everywhere.
std::string megabytes(double bytes, int precision) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, bytes / 1048576.0,
                                std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr) + " MB";
}

}  // namespace

VKDPreliminaryData VKDPreliminaryData::decode(const json::value& value) {
    const auto& object = value.as_object();
    const auto* enabled = object.if_contains("isOfflineDownloadEstimationEnabled");
    if (!enabled || !enabled->is_bool())
        throw std::invalid_argument("\"isOfflineDownloadEstimationEnabled\" is missing.");
    return VKDPreliminaryData{enabled->get_bool(), optionalText(object, "offlineDownloadSize"),
                              optionalText(object, "defaultAppName"),
                              optionalText(object, "defaultAccessGroupName")};
}

std::optional<VKDPreliminaryData> VKDPreliminaryData::decode(
    const std::vector<std::uint8_t>& bytes) {
    json::error_code error;
    // This overload reports malformed text through the error code instead of throwing, so it can
    // stay outside the try block.
    auto parsed = json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
    if (error || !parsed.is_object())
        return std::nullopt;
    try {
        return decode(parsed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

json::value VKDPreliminaryData::encode() const {
    json::object object{{"isOfflineDownloadEstimationEnabled", isEstimationEnabled}};
    // A missing text leaves its key out instead of writing null.
    if (estimatedSizeInBytes)
        object["offlineDownloadSize"] = *estimatedSizeInBytes;
    if (defaultApplicationName)
        object["defaultAppName"] = *defaultApplicationName;
    if (defaultAccessGroupName)
        object["defaultAccessGroupName"] = *defaultAccessGroupName;
    return object;
}

std::vector<std::uint8_t> VKDPreliminaryData::encodedBytes() const {
    const auto text = json::serialize(encode());
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::optional<std::string> VKDPreliminaryData::estimatedSizeText() const {
    if (!estimatedSizeInBytes)
        return std::nullopt;
    const auto bytes = parseDouble(*estimatedSizeInBytes);
    if (!bytes || !std::isfinite(*bytes))
        return std::nullopt;
    // 104857.6 is a tenth of 1048576, so a size of zero also reads "0.1 MB".
    if (*bytes < 104857.6)
        return "0.1 MB";
    // 4194304 is 4 * 1048576: 3145728 bytes give "3.0 MB", while 10485760 give "10 MB".
    return megabytes(*bytes, *bytes < 4194304 ? 1 : 0);
}

const char* rawValue(VKDRestoredSessionType type) {
    switch (type) {
        case VKDRestoredSessionType::synchronization:
            return "synchronization";
        case VKDRestoredSessionType::filesUpload:
            return "filesUpload";
        case VKDRestoredSessionType::unsupported:
            break;
    }
    return "unsupported";
}

std::optional<VKDRestoredSessionType> VKDRestoredSessionTypeFromRaw(const std::string& text) {
    // Compares with rawValue, so both directions share one set of names. The match is exact, and
    // the text "unsupported" gives that enumerator, while an unknown text gives nothing.
    for (auto type : {VKDRestoredSessionType::unsupported, VKDRestoredSessionType::synchronization,
                      VKDRestoredSessionType::filesUpload}) {
        if (text == rawValue(type))
            return type;
    }
    return std::nullopt;
}

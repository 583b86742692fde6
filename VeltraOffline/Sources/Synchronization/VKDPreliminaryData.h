#pragma once
// The server's preliminary synchronisation data, fetched before a store's first synchronisation:
// whether it estimates the size of the offline download, the estimated size, the default
// application and the user's default access group. Also the kind of background transfer that a
// relaunch restores.

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VKDPreliminaryData {
    bool isEstimationEnabled = false;
    // The size in bytes as a decimal text.
    std::optional<std::string> estimatedSizeInBytes;
    std::optional<std::string> defaultApplicationName;
    std::optional<std::string> defaultAccessGroupName;

    bool operator==(const VKDPreliminaryData&) const = default;

    // "isOfflineDownloadEstimationEnabled" is required and Boolean; the other keys are optional
    // texts. Throws on anything else.
    static VKDPreliminaryData decode(const boost::json::value& json);
    // Nothing for bytes that are not such JSON.
    static std::optional<VKDPreliminaryData> decode(const std::vector<std::uint8_t>& bytes);
    boost::json::value encode() const;
    std::vector<std::uint8_t> encodedBytes() const;

    // The size shown to the user: "0.1 MB" below a tenth of a megabyte, one decimal below 4 MB,
    // none from there on; nothing when the size is missing or not a whole decimal number.
    std::optional<std::string> estimatedSizeText() const;
};

enum class VKDRestoredSessionType { unsupported, synchronization, filesUpload };

// "unsupported", "synchronization", "filesUpload".
const char* rawValue(VKDRestoredSessionType type);
std::optional<VKDRestoredSessionType> VKDRestoredSessionTypeFromRaw(const std::string& rawValue);

struct VKDRestoreData {
    VKDRestoredSessionType backgroundSessionType = VKDRestoredSessionType::unsupported;
};

/*
 * Keeps one channel configuration as JSON in a single file whose path is fixed at construction.
 * Saving encodes the configuration and swaps the file in atomically, and loading reads the same
 * path back through the configuration's own decoder.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/WorkbenchConfigurationStore.h"

#include <cstring>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

WorkbenchConfigurationStore::WorkbenchConfigurationStore()
    : configURL_(ApplicationHome::documentsDirectory() / fileName) {}

void WorkbenchConfigurationStore::save(const VKAMobileChannelConfiguration& configuration) const {
    const std::string text = configuration.encodeJSON();
    // The outcome is dropped here because a folder that could not be created makes the write below
    // fail, and that failure is logged.
    std::error_code ignored;
    std::filesystem::create_directories(configURL_.parent_path(), ignored);
    if (const int error = writeFileAtomically(configURL_, text); error != 0) {
        const CocoaError failure(CocoaError::fileWriteUnknown, std::string(std::strerror(error)));
        VKTLogError(
            [&] { return "Cannot save configuration, error: " + failure.localizedDescription(); });
    }
}

Result<VKAMobileChannelConfiguration> WorkbenchConfigurationStore::load() const {
    auto text = configuration_coding::readFile(configURL_);
    // A read error is passed on as it is, so callers can tell an absent copy from one that does
    // not decode.
    if (!text)
        return text.error();
    return VKAMobileChannelConfiguration::fromJSON(text.value());
}

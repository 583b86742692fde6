#pragma once
// The workbench's copy of the downloaded channel configuration, kept in the documents folder so
// that the next start needs no download.

#include <filesystem>

#include "Platform/Foundation/Result.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAMobileChannelConfiguration.h"

class WorkbenchConfigurationStore {
  public:
    static constexpr const char* fileName = "workbench-configuration.json";

    // "workbench-configuration.json" in the documents folder.
    WorkbenchConfigurationStore();
    explicit WorkbenchConfigurationStore(std::filesystem::path configURL)
        : configURL_(std::move(configURL)) {}

    const std::filesystem::path& configURL() const { return configURL_; }

    // Written whole or not at all: a failed write leaves the earlier copy and is logged
    // ("Cannot save configuration, error: ...").
    void save(const VKAMobileChannelConfiguration& configuration) const;
    // The platform's no-such-file error when there is no copy.
    Result<VKAMobileChannelConfiguration> load() const;

  private:
    std::filesystem::path configURL_;
};

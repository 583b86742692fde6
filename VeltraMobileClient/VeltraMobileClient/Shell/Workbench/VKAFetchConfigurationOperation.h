#pragma once
// The workbench's download of the mobile channel configuration from the channel URL.

#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAMobileChannelConfiguration.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionTaskOperation.h"

class VKTHTTPSession;

class VKAFetchConfigurationOperation
    : public VKTHTTPSessionTaskOperation<VKTHTTPRequest, VKTHTTPResponse> {
  public:
    static constexpr double timeoutInterval = 60;

    // A GET of `configURL` through `session`, run when the operation is added to a queue.
    static std::shared_ptr<VKAFetchConfigurationOperation> make(
        const URL& configURL, const std::shared_ptr<VKTHTTPSession>& session);

    const URL& previewURL() const { return previewURL_; }
    // Set when the download decoded; its previewURL is the channel URL, whatever it said.
    std::optional<VKAMobileChannelConfiguration> configuration() const;

    explicit VKAFetchConfigurationOperation(URL previewURL) : previewURL_(std::move(previewURL)) {}

  private:
    const URL previewURL_;
    mutable veltra::Mutex mutex_;
    std::optional<VKAMobileChannelConfiguration> configuration_ GUARDED_BY(mutex_);
};

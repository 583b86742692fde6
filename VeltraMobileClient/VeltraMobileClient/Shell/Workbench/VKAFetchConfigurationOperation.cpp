/*
 * Builds a GET operation whose response is decoded into a channel configuration for its finish
 * observers to read. The response handler either ends the operation with an error or stores the
 * decoded value under the mutex and then finishes. An operation that ended in error therefore has
 * an empty configuration().
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Workbench/VKAFetchConfigurationOperation.h"

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

std::shared_ptr<VKAFetchConfigurationOperation> VKAFetchConfigurationOperation::make(
    const URL& configURL, const std::shared_ptr<VKTHTTPSession>& session) {
    auto operation = std::make_shared<VKAFetchConfigurationOperation>(configURL);
    auto request =
        std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, configURL, timeoutInterval);
    // Held weakly, so a response that arrives after the operation is gone is dropped.
    const std::weak_ptr<VKAFetchConfigurationOperation> weakOperation = operation;
    operation->setTask(session->send<VKTHTTPResponse>(
        request, [weakOperation](Result<std::shared_ptr<VKTHTTPResponse>> response) {
            auto self = weakOperation.lock();
            if (!self)
                return;
            if (!response)
                return self->finishWithError(response.error());
            // A missing body is decoded as empty text, which leaves the verdict to fromJSON.
            const auto& body = response.value()->body();
            auto configuration = VKAMobileChannelConfiguration::fromJSON(
                body ? std::string_view(reinterpret_cast<const char*>(body->data()), body->size())
                     : std::string_view());
            if (!configuration)
                return self->finishWithError(configuration.error());
            configuration.value().setPreviewURL(self->previewURL_.absoluteString());
            {
                // The lock ends with this block, before finish(): an observer run from there may
                // call configuration(), which takes the same mutex.
                veltra::MutexLock lock(self->mutex_);
                self->configuration_ = std::move(configuration.value());
            }
            self->finish();
        }));
    return operation;
}

std::optional<VKAMobileChannelConfiguration> VKAFetchConfigurationOperation::configuration() const {
    veltra::MutexLock lock(mutex_);
    return configuration_;
}

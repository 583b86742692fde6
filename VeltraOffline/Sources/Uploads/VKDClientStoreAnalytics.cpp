#include "VeltraOffline/Sources/Uploads/VKDClientStoreAnalytics.h"

#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"

VKDClientStoreAnalytics::VKDClientStoreAnalytics(std::shared_ptr<VKDAnalytics> analytics, Keys keys)
    : analytics_(std::move(analytics)), keys_(std::move(keys)) {}

void VKDClientStoreAnalytics::reportFailure(const VKDClientStoreStatus& status,
                                            std::function<void()> done) const {
    VKDAnalytics::EventData data;
    if (const auto& error = status.lastError()) {
        data[keys_.errorCode] = std::to_string(static_cast<int>(error->errorCode()));
        data[keys_.errorMessage] = error->localizedDescription();
    }
    // Nothing records an accepted event yet: the logbooks come with the analytics sender.
    (void)analytics_->logbookAcceptsEvent(logbookName, true, data);
    if (done)
        done();
}

#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"

#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"

const std::shared_ptr<VKDAnalytics>& VKDAnalytics::shared() {
    static const NoDestructor<std::shared_ptr<VKDAnalytics>> analytics(
        std::make_shared<VKDAnalytics>(Token{}));
    return *analytics;
}

VKDAnalytics::VKDAnalytics(Token)
    : analyticsQueue_(DispatchQueue::make(queueLabel, DispatchQueue::Attributes::serial,
                                          DispatchQoS::defaultQoS)) {}

void VKDAnalytics::setupAnalytics(std::shared_ptr<HTTPAnalyticsLogbookSender> sender,
                                  std::function<void()> completion) {
    if (!sender)
        sender = std::make_shared<HTTPAnalyticsLogbookSenderDefault>();
    analyticsQueue_->async([self = shared_from_this(), sender = std::move(sender),
                            completion = std::move(completion)]() mutable {
        self->sender_ = std::move(sender);
        if (completion)
            DispatchQueue::main()->async(std::move(completion));
    });
}

std::shared_ptr<HTTPAnalyticsLogbookSender> VKDAnalytics::sender() const {
    std::shared_ptr<HTTPAnalyticsLogbookSender> sender;
    analyticsQueue_->sync([&] { sender = sender_; });
    return sender;
}

void VKDAnalytics::setEventFilter(const std::string& key, EventFilter filter) {
    std::lock_guard lock(filtersMutex_);
    eventFilters_[key] = std::move(filter);
}

VKDAnalytics::EventFilter VKDAnalytics::eventFilter(const std::string& key) const {
    std::lock_guard lock(filtersMutex_);
    const auto found = eventFilters_.find(key);
    return found == eventFilters_.end() ? EventFilter() : found->second;
}

bool VKDAnalytics::logbookAcceptsEvent(const std::string&, bool, const EventData&) const {
    return false;
}

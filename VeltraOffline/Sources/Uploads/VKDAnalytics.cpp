#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTTimer.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalyticsConfiguration.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalyticsLogbookSender.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* analyticsLogTag = "VKDAnalytics";

// The closed logbook files: visible entries with the extension "log"; nothing when the folder
// cannot be listed.
std::optional<std::vector<fs::path>> closedLogbookFiles(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const auto name = entry->path().filename().string();
        if (!name.starts_with(".") &&
            entry->path().extension() == std::string(".") + VKDAnalyticsLogbook::fileExtension)
            files.push_back(entry->path());
    }
    if (error)
        return std::nullopt;
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

namespace {

// Never destroyed; made anew after a test's reset.
ResettableShared<VKDAnalytics>& sharedAnalytics() {
    static NoDestructor<ResettableShared<VKDAnalytics>> analytics;
    return *analytics;
}

}  // namespace

const std::shared_ptr<VKDAnalytics>& VKDAnalytics::shared() {
    return sharedAnalytics().get([] { return make(); });
}

void resetSharedAnalyticsForTesting() {
    if (const auto retired = sharedAnalytics().current())
        retired->retireForTesting();
    sharedAnalytics().reset();
}

std::shared_ptr<VKDAnalytics> VKDAnalytics::make() {
    return std::make_shared<VKDAnalytics>(Token{});
}

VKDAnalytics::VKDAnalytics(Token)
    : analyticsQueue_(DispatchQueue::make(queueLabel, DispatchQueue::Attributes::serial,
                                          DispatchQoS::defaultQoS)),
      analyticsTimerQueue_(DispatchQueue::make(timerQueueLabel, DispatchQueue::Attributes::serial,
                                               DispatchQoS::defaultQoS)),
      logbooksDirectory_(ApplicationHome::libraryDirectory() / analyticsDirectoryName /
                         logbooksDirectoryName),
      configuration_(VKDAnalyticsConfiguration::initial()) {
    // Released first when the service goes, waiting for a call in progress: `this` is safe.
    auto center = NotificationCenter::defaultCenter();
    foregroundObservation_ =
        center->addObserver(UIApplicationWillEnterForegroundNotification, nullptr,
                            [this](const Notification&) { forceSendingLogbooks(); });
    backgroundObservation_ =
        center->addObserver(UIApplicationDidEnterBackgroundNotification, nullptr,
                            [this](const Notification&) { stopTimer(true); });
    (void)VKDAnalyticsLogbook::makePrivateDirectory(logbooksDirectory_);
}

VKDAnalytics::~VKDAnalytics() {
    foregroundObservation_.invalidate();
    backgroundObservation_.invalidate();
    if (timer_)
        timer_->invalidate();
}

void VKDAnalytics::retireForTesting() {
    // A later test's notifications are not this service's to answer: it would log and look for
    // logbooks in whatever home is current then, even one being removed.
    foregroundObservation_.invalidate();
    backgroundObservation_.invalidate();
    stopTimer(true);
}

void VKDAnalytics::onQueue(std::function<void()> work) {
    if (analyticsQueue_->isCurrent())
        return work();
    analyticsQueue_->async([weakSelf = weak_from_this(), work = std::move(work)] {
        if (auto self = weakSelf.lock())
            work();
    });
}

std::shared_ptr<const VKDAnalyticsConfiguration> VKDAnalytics::configuration() const {
    veltra::MutexLock lock(mutex_);
    return configuration_;
}

std::shared_ptr<VKDAnalyticsLogbookSender> VKDAnalytics::logbookSender() const {
    std::shared_ptr<VKDAnalyticsLogbookSender> sender;
    analyticsQueue_->sync([&] { sender = logbookSender_; });
    return sender;
}

bool VKDAnalytics::hasTimer() const {
    bool has = false;
    analyticsQueue_->sync([&] { has = timer_ != nullptr; });
    return has;
}

void VKDAnalytics::setEventFilter(const std::string& logbook, EventFilter filter) {
    veltra::MutexLock lock(mutex_);
    eventFilters_[logbook] = std::move(filter);
}

VKDAnalytics::EventFilter VKDAnalytics::eventFilter(const std::string& logbook) const {
    veltra::MutexLock lock(mutex_);
    const auto found = eventFilters_.find(logbook);
    return found == eventFilters_.end() ? EventFilter() : found->second;
}

bool VKDAnalytics::shouldLog(const std::string& logbook, VKDAnalyticsEventType type,
                             const VKDAnalyticsEventData& data) const {
    EventFilter filter;
    std::shared_ptr<const VKDAnalyticsConfiguration> configuration;
    {
        veltra::MutexLock lock(mutex_);
        const auto found = eventFilters_.find(logbook);
        if (found == eventFilters_.end())
            return false;
        filter = found->second;
        configuration = configuration_;
    }
    const auto& settings = configuration->logbookSpecific();
    const auto logbookSettings = settings.find(logbook);
    if (logbookSettings == settings.end())
        return false;
    const auto mode = logbookSettings->second.find(filterMode);
    return mode != logbookSettings->second.end() && filter && filter(mode->second, type, data);
}

void VKDAnalytics::beginLogbook(const std::string& name) {
    analyticsQueue_->async([weakSelf = weak_from_this(), name] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (self->activeLogbooks_.contains(name)) {
            self->closeActive(name);
            self->analyticsQueue_->async([weakSelf] {
                if (auto self = weakSelf.lock())
                    self->forceSendingOnQueue();
            });
        }
        VKTLogVerbose(analyticsLogTag, [&] { return "Begin logbook with name " + name; });
        const auto configuration = self->configuration();
        self->activeLogbooks_[name] = std::make_shared<VKDAnalyticsLogbook>(
            name, configuration->applicationName(), configuration->userId(),
            self->logbooksDirectory_);
    });
}

void VKDAnalytics::closeActive(const std::string& name) {
    auto logbook = std::move(activeLogbooks_.at(name));
    activeLogbooks_.erase(name);
    logbook->close();
    closedLogbooks_[name] = std::move(logbook);
}

void VKDAnalytics::log(const std::string& logbook, VKDAnalyticsEventType type,
                       VKDAnalyticsEventData data) {
    analyticsQueue_->async([weakSelf = weak_from_this(), logbook, type, data = std::move(data)] {
        auto self = weakSelf.lock();
        if (!self || !self->shouldLog(logbook, type, data))
            return;
        VKTLogDebug(analyticsLogTag, [&] {
            return "Log event type " + std::string(description(type)) + " in logbook " + logbook;
        });
        const auto active = self->activeLogbooks_.find(logbook);
        if (active == self->activeLogbooks_.end()) {
            VKTLogDebug(analyticsLogTag, [&] {
                return "Open logbook with given name: " + logbook + " is not present";
            });
            return;
        }
        active->second->append(data);
    });
}

void VKDAnalytics::endLogbook(const std::string& name) {
    analyticsQueue_->async([weakSelf = weak_from_this(), name] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        VKTLogVerbose(analyticsLogTag, [&] { return "Send logbook with name " + name; });
        if (!self->activeLogbooks_.contains(name))
            return;
        self->closeActive(name);
        self->forceSendingOnQueue();
    });
}

void VKDAnalytics::sendLogbooks(std::function<void(bool)> completion) {
    analyticsQueue_->async([weakSelf = weak_from_this(), completion = std::move(completion)] {
        if (auto self = weakSelf.lock())
            self->sendOnQueue(completion);
    });
}

void VKDAnalytics::sendOnQueue(std::function<void(bool)> completion) {
    const auto files = closedLogbookFiles(logbooksDirectory_);
    if (!files)
        return completion(false);
    if (files->empty())
        return completion(true);
    if (!logbookSender_) {
        VKTLogDebug(analyticsLogTag, "Analytics not configured cannot send logbooks.");
        return completion(false);
    }
    std::weak_ptr<VKDAnalytics> weakSelf = weak_from_this();
    logbookSender_->send(*files, [weakSelf, files = *files, completion = std::move(completion)](
                                     bool success, ErrorPtr) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        self->analyticsQueue_->async([files, success, completion] {
            if (!success)
                return completion(false);
            for (const auto& file : files) {
                std::error_code error;
                if (!fs::remove(file, error) || error)
                    VKTLogError(analyticsLogTag, [&] {
                        return "Failed removing logbook file file://" + file.string() +
                               " with error " + (error ? error.message() : "no such file");
                    });
            }
            completion(true);
        });
    });
}

void VKDAnalytics::forceSendingLogbooks() {
    onQueue([this] { forceSendingOnQueue(); });
}

void VKDAnalytics::stopTimer(bool succeeded) {
    onQueue([this, succeeded] { stopTimerOnQueue(succeeded); });
}

void VKDAnalytics::stopTimerOnQueue(bool succeeded) {
    if (!succeeded || !timer_)
        return;
    timer_->invalidate();
    timer_.reset();
}

void VKDAnalytics::forceSendingOnQueue() {
    dispatchPreconditionOnQueue(*analyticsQueue_);
    stopTimerOnQueue(true);
    std::weak_ptr<VKDAnalytics> weakSelf = weak_from_this();
    const auto stopWhenSent = [weakSelf](bool succeeded) {
        if (auto self = weakSelf.lock())
            self->stopTimer(succeeded);
    };
    if (!logbookSender_) {
        VKTLogVerbose(analyticsLogTag,
                      "Cannot start sending logbooks because Analytics are not fully configured.");
    } else {
        timer_ = VKTTimer::make(
            std::chrono::seconds(VKDAnalyticsConfiguration::VKDAnalyticsSendingLogbooksInterval),
            Clock::Duration::zero(), true, analyticsTimerQueue_,
            [weakSelf, stopWhenSent](VKTTimer&) {
                if (auto self = weakSelf.lock())
                    self->sendLogbooks(stopWhenSent);
            });
    }
    sendOnQueue(stopWhenSent);
    if (timer_)
        timer_->start();
}

void VKDAnalytics::setupAnalytics(std::shared_ptr<HTTPAnalyticsLogbookSender> sender,
                                  std::function<void()> completion) {
    if (!sender)
        sender = std::make_shared<HTTPAnalyticsLogbookSenderDefault>();
    analyticsQueue_->async([weakSelf = weak_from_this(), sender = std::move(sender),
                            completion = std::move(completion)]() mutable {
        auto self = weakSelf.lock();
        if (!self)
            return;
        VKDAnalyticsConfiguration::fetch(
            VKTHTTPSession::shared(), VKDPrivateDataStorage::shared(),
            [weakSelf, sender,
             completion](std::shared_ptr<const VKDAnalyticsConfiguration> configuration) {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                self->analyticsQueue_->async([weakSelf, sender, completion, configuration] {
                    auto self = weakSelf.lock();
                    if (!self)
                        return;
                    {
                        veltra::MutexLock lock(self->mutex_);
                        self->configuration_ = configuration;
                    }
                    if (const auto& endpoint = configuration->serverEndpointUrl()) {
                        self->logbookSender_ =
                            std::make_shared<VKDAnalyticsLogbookSender>(*endpoint, sender);
                        self->forceSendingOnQueue();
                    } else {
                        VKTLogDebug(analyticsLogTag,
                                    "Analytics are not fully configured and will not be "
                                    "available.");
                    }
                    if (completion)
                        DispatchQueue::main()->async(completion);
                });
            });
    });
}

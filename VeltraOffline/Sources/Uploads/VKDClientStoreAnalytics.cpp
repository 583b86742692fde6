/*
 * Decides which client store failures are kept, builds the event of a failed run and writes it to
 * its logbook. The log text comes from the provider through a callback, already masked, and is
 * passed to reportFailure as an optional string. reportFailure turns it and the run's status into
 * text values with eventData, then opens, fills and ends the logbook through the analytics
 * service. The error code written by eventData is the one clientStoreEventFilter reads back, so
 * both must keep the same key and decimal form.
 */
#include "VeltraOffline/Sources/Uploads/VKDClientStoreAnalytics.h"

#include <chrono>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NumberText.h"
#include "Platform/UIKit/UIDevice.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticMessage.h"
#include "VeltraMobileSDK/Sources/Core/UIDeviceMachine.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTLogRedaction.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStatus.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"

namespace {

// Nothing when the text does not parse as a decimal number, which the filter below treats as "not
// a network failure".
std::optional<std::int64_t> decimalCode(const std::string& text) {
    return parseDecimal<std::int64_t>(text);
}

}  // namespace

VKDClientStoreDiagnosticsLogsProvider::VKDClientStoreDiagnosticsLogsProvider(
    int maximumLogsCount, int lastLogsTimeSeconds, std::shared_ptr<VKTDiagnostics> diagnostics)
    : maximumLogsCount_(maximumLogsCount),
      lastLogsTimeSeconds_(lastLogsTimeSeconds),
      diagnostics_(std::move(diagnostics)) {}

void VKDClientStoreDiagnosticsLogsProvider::getLastLogs(
    std::function<void(std::string)> completion) const {
    // Without a store of its own the provider looks up the shared one at each call.
    const auto& diagnostics = diagnostics_ ? diagnostics_ : VKTDiagnostics::shared();
    // The range is open at its end, so lines logged while the read is under way still fall inside
    // it. With the default 900 seconds, a call at 12:00:00 reads from 11:45:00 on.
    const auto now = Clock::current()->date();
    const DiagnosticDateRange range{now - std::chrono::seconds(lastLogsTimeSeconds_),
                                    Clock::Date::max()};
    // The callback holds its own copies of the limit and the completion and nothing of the
    // provider, so the provider may be gone when the lines arrive.
    diagnostics->read(
        range, VKTDiagnosticLevel::debug, VKTDiagnosticFormat::syslog,
        [maximum = static_cast<std::size_t>(maximumLogsCount_),
         completion = std::move(completion)](std::vector<std::string> lines) {
            // Drops the oldest lines beyond the limit: 2600 lines with a limit of 2500 start at
            // index 100, while 40 lines start at 0. The comparison comes first because the sizes
            // are unsigned and a plain subtraction would wrap.
            const std::size_t first = lines.size() > maximum ? lines.size() - maximum : 0;
            std::string text;
            for (std::size_t index = first; index < lines.size(); ++index) {
                text += lines[index];
                text += '\n';
            }
            // The lines leave the device: no token, cookie or password goes with them.
            completion(VKTRedactLogText(std::move(text),
                                        VKTAuthenticationSession::defaultSession()->secrets()));
        });
}

VKDClientStoreAnalytics::VKDClientStoreAnalytics(
    std::shared_ptr<VKDAnalytics> analytics,
    std::shared_ptr<VKDClientStoreDiagnosticsLogsProvider> logsProvider)
    : analytics_(std::move(analytics)), logsProvider_(std::move(logsProvider)) {}

VKDClientStoreAnalytics::VKDClientStoreAnalytics(std::shared_ptr<VKDAnalytics> analytics)
    : VKDClientStoreAnalytics(std::move(analytics),
                              std::make_shared<VKDClientStoreDiagnosticsLogsProvider>()) {}

bool VKDClientStoreAnalytics::clientStoreEventFilter(const std::string& mode,
                                                     VKDAnalyticsEventType type,
                                                     const VKDAnalyticsEventData& data) {
    // A mode that is not one of the three known names keeps nothing, just like "NONE".
    if (mode != "NONE" && mode != "ALL_BUT_NETWORK_FAILURES" && mode != "ALL_FAILURES")
        return false;
    if (type != VKDAnalyticsEventType::failure || mode == "NONE")
        return false;
    if (mode == "ALL_FAILURES")
        return true;
    // An event without an error code, or with one that is not a number, is kept: an empty optional
    // never equals the network failure's code. Only a code that parses to exactly that value is
    // dropped.
    const auto code = data.find(eventDataErrorCodeKey);
    return code == data.end() ||
           decimalCode(code->second) !=
               static_cast<std::int64_t>(VKDClientStoreErrorCode::networkFailure);
}

// Asks with the same logbook name and event type that reportFailure logs under. No event data is
// passed, so the error code plays no part in this answer.
bool VKDClientStoreAnalytics::shouldReportFailures() const {
    return analytics_->shouldLog(logbookName, VKDAnalyticsEventType::failure);
}

VKDAnalyticsEventData VKDClientStoreAnalytics::eventData(const std::optional<std::string>& logs,
                                                         const VKDClientStoreStatus& status,
                                                         Clock::Date synchronizationEnd) {
    const auto& device = UIDevice::current();
    // The three keys of the run start out empty and stay so when the status is of another type or
    // carries no synchronisation info.
    VKDAnalyticsEventData data{
        {eventDataDeviceManufacturerKey, deviceManufacturer},
        {eventDataDeviceModelKey, UIDeviceMachine()},
        {eventDataOSNameKey, device.systemName()},
        {eventDataOSversionKey, device.systemVersion()},
        {eventDataContainerVersionKey, VKTVeltra::shared()->version().description()},
        {eventDataInstallationIdKey, ""},
        {eventDataSynchronizationIdKey, ""},
        {eventDataSynchronizationTimestampKey, ""},
    };
    const auto* run = dynamic_cast<const VKDSynchronizationStatus*>(&status);
    if (run && run->synchronizationInfo()) {
        const auto& info = *run->synchronizationInfo();
        data[eventDataInstallationIdKey] = info.installationId;
        // With info but no synchronisation ID the key is removed, not left empty. An empty value
        // therefore means that the run's info was missing, an absent key that the run had no ID.
        if (info.synchronizationId)
            data[eventDataSynchronizationIdKey] = *info.synchronizationId;
        else
            data.erase(eventDataSynchronizationIdKey);
        data[eventDataSynchronizationTimestampKey] = std::to_string(info.synchronizationTimestamp);
    }
    // Milliseconds cut to whole seconds: an end at 1700000000.9 seconds is written as
    // "1700000000000".
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(synchronizationEnd.time_since_epoch())
            .count();
    data[eventDataSynchronizationEndKey] = std::to_string(seconds * 1000);
    // A status without an error leaves out both the code and the message.
    if (const auto& error = status.lastError()) {
        data[eventDataErrorCodeKey] = std::to_string(static_cast<int>(error->errorCode()));
        data[eventDataErrorMessageKey] = error->localizedDescription();
    }
    // Missing logs leave the key out, while an empty log text still adds it with an empty value.
    if (logs)
        data[eventDataLogsKey] = *logs;
    return data;
}

void VKDClientStoreAnalytics::reportFailure(const std::optional<std::string>& logs,
                                            const VKDClientStoreStatus& status,
                                            Clock::Date synchronizationEnd,
                                            std::function<void()> completion) const {
    // Built before anything is handed to the analytics service, so the status reference need not
    // outlive this call.
    auto data = eventData(logs, status, synchronizationEnd);
    // The order matters: a logbook ignores events once it is closed, so the event has to be logged
    // between begin and end.
    analytics_->beginLogbook(logbookName);
    analytics_->log(logbookName, VKDAnalyticsEventType::failure, std::move(data));
    analytics_->endLogbook(logbookName);
    // Queued last, so that it comes behind the logbook's work on the same queue. An empty
    // completion is allowed.
    analytics_->analyticsQueue()->async([completion = std::move(completion)] {
        if (completion)
            completion();
    });
}

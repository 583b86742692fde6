#include "HaldenCCProcessing/Sources/ReaderRetrySchedule.h"

#include <cmath>
#include <cstdio>

#include "HaldenCCProcessing/Sources/ConnectToDevice.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "Platform/Foundation/NoDestructor.h"

const std::shared_ptr<ReaderRetrySchedule>& ReaderRetrySchedule::shared() {
    static NoDestructor<std::shared_ptr<ReaderRetrySchedule>> schedule([] {
        auto made = std::make_shared<ReaderRetrySchedule>();
        PaymentDeviceSDK::shared().registerDelegate(made);
        return made;
    }());
    return *schedule;
}

void ReaderRetrySchedule::onError(const ErrorPtr& error) {
    HALDEN_LOG_ENTER();
    // One claim per error: the count decides, atomically, whether this error retries.
    std::int64_t count = retryCount_.load();
    do {
        if (count >= maximumRetries) {
            HALDEN_LOG_ERROR("Maximum retry attempts reached.");
            HALDEN_LOG_ERROR("In ConnectToDevice - Error " +
                             HaldenCCProcessing_Device::errorText(error) + "d");
            HALDEN_LOG_EXIT();
            return;
        }
    } while (!retryCount_.compare_exchange_weak(count, count + 1));
    HALDEN_LOG_INFO("Trying to connect to device again.....");
    const std::int64_t attempt = count + 1;
    const auto generation = generation_.load();
    // The schedule lives as long as the process.
    const auto current = [this, generation] { return generation_.load() == generation; };
    DispatchQueue::global()->async([attempt, current] {
        if (!current())
            return;
        const double delay = std::pow(2.0, static_cast<double>(attempt));
        // The deadline is taken before the line announces it.
        const auto deadline = Clock::deadlineAfter(
            std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(delay)));
        char text[64];
        std::snprintf(text, sizeof text, "Retrying connection in %.0f seconds.", delay);
        HALDEN_LOG_INFO(text);
        DispatchQueue::main()->asyncAfter(deadline, [current] {
            if (current())
                ConnectToDevice::initializeSharedSDK();
        });
    });
    HALDEN_LOG_EXIT();
}

void ReaderRetrySchedule::onReaderConnected(const ReaderInfo&) {
    retryCount_ = 0;
}

void ReaderRetrySchedule::resetForTesting() {
    ++generation_;
    retryCount_ = 0;
}

/*
 * Measures an inactivity and a login time-out against an injected clock and posts a notification
 * when one passes. The configuration supplies the lengths, and startTimeouts arms the plug-in,
 * with a main-queue timer when there is a login time-out. Entering the background swaps the timer
 * for time stamps; the return to the foreground compares them and either announces the time-out or
 * sets the timer for what is left. isEnabled_ gates both of these handlers, and a passed time-out
 * or an invalid session clears it until the next startTimeouts.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/PINTimeoutsApplicationPlugin.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "Platform/Foundation/BootClock.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

VKT_REGISTER_APPLICATION_PLUGIN(PINTimeoutsApplicationPlugin, "PINTimeoutsApplicationPlugin");

double MonotonicSystemClock::currentTimestamp() const {
    veltra::checkOnMainThread();
    const auto clock = Clock::current();
    // Rounded down to whole seconds, as the boot-time reading below is.
    if (clock->isVirtual())
        return std::floor(std::chrono::duration<double>(clock->now().time_since_epoch()).count());
    // The boot-time clock, which counts the time the device slept.
    const auto sinceBoot = BootClock::sinceBoot();
    if (!sinceBoot) {
        // Saved first, because building and writing the log message may overwrite errno.
        const int error = errno;
        VKTLogError("MonotonicSystemClock", [&] {
            const char* text = std::strerror(error);
            return std::string("Could not execute clock_gettime, ") +
                   (text ? text : "Unknown error code");
        });
        // The foreground handler treats this value as a passed time-out, so an unreadable clock
        // leads to the lock and not to an endless session.
        return -1;
    }
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(*sinceBoot).count());
}

PINTimeoutsApplicationPlugin::PINTimeoutsApplicationPlugin()
    : PINTimeoutsApplicationPlugin(std::make_shared<MonotonicSystemClock>(),
                                   NotificationCenter::defaultCenter(),
                                   VKAConfigurationManager::defaultManager()) {}

PINTimeoutsApplicationPlugin::PINTimeoutsApplicationPlugin(
    std::shared_ptr<SystemClockTimestampProvider> timestampProvider,
    std::shared_ptr<NotificationCenter> notificationCenter,
    std::shared_ptr<VKAConfigurationManager> configurationManager)
    : timestampProvider_(std::move(timestampProvider)),
      notificationCenter_(std::move(notificationCenter)),
      configurationManager_(std::move(configurationManager)) {
    // The tokens die with the plug-in, so the blocks never outlive it.
    observations_.push_back(notificationCenter_->addObserver(
        std::string(VKTAuthenticationSession::didBecomeInvalidNotification), nullptr,
        [this](const Notification&) { authSessionDidBecomeInvalid(); }));
    observations_.push_back(notificationCenter_->addObserver(
        std::string(configurationDidChangeNotification), nullptr,
        [this](const Notification& notification) { configurationDidChange(notification); }));
    copyTimeouts();
}

// Changes the lengths only: a timer already running keeps its deadline, while the next return to
// the foreground measures against the new values.
void PINTimeoutsApplicationPlugin::setTimeouts(double inactivityTimeout, double loginTimeout) {
    veltra::checkOnMainThread();
    inactivityTimeout_ = inactivityTimeout;
    loginTimeout_ = loginTimeout;
}

void PINTimeoutsApplicationPlugin::configurationDidChange(const Notification& notification) {
    if (notification.object != configurationManager_.get())
        return setTimeouts(0, 0);
    copyTimeouts();
}

void PINTimeoutsApplicationPlugin::copyTimeouts() {
    const auto configuration = configurationManager_->configuration();
    const auto authentication = configuration ? configuration->authentication() : nullptr;
    // A missing configuration or authentication part gives zeros, which startTimeouts takes as
    // switched off.
    if (authentication)
        setTimeouts(authentication->inactivityTimeout, authentication->loginTimeout);
    else
        setTimeouts(0, 0);
}

void PINTimeoutsApplicationPlugin::startTimeouts() {
    veltra::checkOnMainThread();
    if (!(loginTimeout_ > 0) && !(inactivityTimeout_ > 0))
        return;
    // With only an inactivity time-out the plug-in is armed without a timer, and just the stays in
    // the background are measured.
    isEnabled_ = true;
    if (!(loginTimeout_ > 0))
        return;
    // Kept beside the timer so that the time left can be worked out again after a stay in the
    // background.
    unlockStartTime_ = timestampProvider_->currentTimestamp();
    scheduleTimer(loginTimeout_);
}

void PINTimeoutsApplicationPlugin::scheduleTimer(double seconds) {
    // Keeps at most one timer pending, whether it comes from a start or from a return to the
    // foreground.
    cancelTimer();
    // The pending block must not keep the plug-in alive. The weak pointer has the base class's
    // type, hence the cast when the block runs.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    timer_ = DispatchQueue::main()->asyncAfter(
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds)),
        [weak] {
            if (auto self = std::static_pointer_cast<PINTimeoutsApplicationPlugin>(weak.lock()))
                self->fireTimeout();
        });
}

void PINTimeoutsApplicationPlugin::cancelTimer() {
    veltra::checkOnMainThread();
    if (timer_)
        timer_->cancel();
    timer_.reset();
}

void PINTimeoutsApplicationPlugin::fireTimeout() {
    timer_.reset();
    // Cleared before posting, so an observer that calls startTimeouts from its handler is not
    // disarmed again afterwards.
    isEnabled_ = false;
    notificationCenter_->post(didFireTimeoutNotification, this);
}

void PINTimeoutsApplicationPlugin::applicationDidEnterBackground(UIApplication&) {
    veltra::checkOnMainThread();
    if (!isEnabled_)
        return;
    // From here on the time stamps take over; the return to the foreground sets a new timer if
    // login time is left.
    cancelTimer();
    if (inactivityTimeout_ > 0)
        inactivityStartTime_ = timestampProvider_->currentTimestamp();
}

void PINTimeoutsApplicationPlugin::applicationWillEnterForeground(UIApplication&) {
    veltra::checkOnMainThread();
    if (!isEnabled_)
        return;
    // Inactivity is decided before the login time-out. With 300 s allowed and the background
    // entered at 1000, a return at 1299 leaves 1 s and goes on, while one at 1300 leaves 0 and
    // times out.
    if (inactivityStartTime_) {
        const double now = timestampProvider_->currentTimestamp();
        if (now == -1 || *inactivityStartTime_ == -1 ||
            inactivityTimeout_ - (now - *inactivityStartTime_) <= 0)
            return timeoutPassed();
        // The next stay in the background is measured from its own start, not added to this one.
        inactivityStartTime_.reset();
    }
    if (!unlockStartTime_)
        return;
    const double now = timestampProvider_->currentTimestamp();
    // With a login time-out of 3600 s and an unlock at 1000, a return at 2500 sets the timer for
    // the remaining 2100 s; from 4600 on nothing is left and the time-out is announced at once.
    const double remainder = loginTimeout_ - (now - *unlockStartTime_);
    if (now != -1 && *unlockStartTime_ != -1 && remainder > 0)
        return scheduleTimer(remainder);
    timeoutPassed();
}

// Resets all state before posting, for the same reason as fireTimeout: an observer may start the
// time-outs again from its handler.
void PINTimeoutsApplicationPlugin::timeoutPassed() {
    veltra::checkOnMainThread();
    unlockStartTime_.reset();
    inactivityStartTime_.reset();
    isEnabled_ = false;
    notificationCenter_->post(didFireTimeoutNotification, this);
}

// Disarms without a notification: the session itself has ended, so no time-out is announced for
// it. Dropping both stamps keeps the next session from being measured against this one's times.
void PINTimeoutsApplicationPlugin::authSessionDidBecomeInvalid() {
    isEnabled_ = false;
    cancelTimer();
    unlockStartTime_.reset();
    inactivityStartTime_.reset();
}

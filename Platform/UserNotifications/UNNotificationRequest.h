#pragma once
// What a notification shows and when it is delivered: its content, its trigger and the request
// that pairs them under an identifier. Values, except the triggers, which form a small family
// held by shared pointer as the platform's classes do.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/DateComponents.h"
#include "Platform/Foundation/PropertyList.h"

class UNNotificationTrigger {
  public:
    virtual ~UNNotificationTrigger() = default;
    bool repeats() const { return repeats_; }
    virtual std::string description() const = 0;

  protected:
    explicit UNNotificationTrigger(bool repeats) : repeats_(repeats) {}

  private:
    bool repeats_;
};

using UNNotificationTriggerPtr = std::shared_ptr<const UNNotificationTrigger>;

class UNTimeIntervalNotificationTrigger final : public UNNotificationTrigger {
  public:
    // As on the platform, an interval of 0 or less, or one under 60 seconds that repeats, is a
    // programming error that stops the process: callers check first.
    static std::shared_ptr<const UNTimeIntervalNotificationTrigger> make(double timeInterval,
                                                                         bool repeats);
    // Whether make() accepts these values.
    static bool isValid(double timeInterval, bool repeats);
    static constexpr double minimumRepeatingInterval = 60;

    double timeInterval() const { return timeInterval_; }
    std::string description() const override;

    UNTimeIntervalNotificationTrigger(double timeInterval, bool repeats)
        : UNNotificationTrigger(repeats), timeInterval_(timeInterval) {}

  private:
    double timeInterval_;
};

class UNCalendarNotificationTrigger final : public UNNotificationTrigger {
  public:
    UNCalendarNotificationTrigger(DateComponents dateComponents, bool repeats)
        : UNNotificationTrigger(repeats), dateComponents_(dateComponents) {}

    const DateComponents& dateComponents() const { return dateComponents_; }
    std::string description() const override;

  private:
    DateComponents dateComponents_;
};

// The trigger of every remote (push) notification.
class UNPushNotificationTrigger final : public UNNotificationTrigger {
  public:
    UNPushNotificationTrigger() : UNNotificationTrigger(false) {}
    std::string description() const override { return "<UNPushNotificationTrigger>"; }
};

struct UNNotificationSound {
    // Nothing: the platform's default sound.
    std::optional<std::string> name;

    static UNNotificationSound defaultSound() { return {}; }
    static UNNotificationSound named(std::string name) { return {std::move(name)}; }
    bool operator==(const UNNotificationSound&) const = default;
};

struct UNNotificationContent {
    std::string title;
    std::string subtitle;
    std::string body;
    std::optional<std::int64_t> badge;
    std::optional<UNNotificationSound> sound;
    std::string categoryIdentifier;
    // A remote notification's whole payload; what the scheduler put there for a local one.
    PropertyList::Dictionary userInfo;

    bool operator==(const UNNotificationContent&) const = default;
};

struct UNNotificationRequest {
    std::string identifier;
    UNNotificationContent content;
    // Nothing: delivered at once.
    UNNotificationTriggerPtr trigger;

    std::string description() const;
};

struct UNNotification {
    std::chrono::system_clock::time_point date;
    UNNotificationRequest request;
};

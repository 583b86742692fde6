#pragma once
// The device's notification centre, simulated: the user's scripted answer to the permission
// prompt, the installed categories, pending requests and delivered notifications. The centre
// answers on a queue of its own, as the platform does, and tells its delegate about
// presentations and the user's responses on the main queue. Tests and the program drive it:
// they deliver pending requests or push payloads and answer notifications as the user would.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OptionSet.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "Platform/UserNotifications/UNNotificationCategory.h"
#include "Platform/UserNotifications/UNNotificationRequest.h"
#include "Platform/UserNotifications/UNNotificationResponse.h"

class DispatchQueue;
class UNUserNotificationCenter;

inline constexpr const char* UNErrorDomain = "UNErrorDomain";
enum class UNErrorCode : std::int64_t {
    notificationsNotAllowed = 1,
    // The request cannot be scheduled as it stands.
    notificationInvalidNoContent = 1401,
};

enum class UNAuthorizationOption : std::uint8_t { badge = 1, sound = 2, alert = 4 };
using UNAuthorizationOptions = OptionSet<UNAuthorizationOption>;

enum class UNNotificationPresentationOption : std::uint8_t { badge = 1, sound = 2, alert = 4 };
using UNNotificationPresentationOptions = OptionSet<UNNotificationPresentationOption>;

class UNUserNotificationCenterDelegate {
  public:
    virtual ~UNUserNotificationCenterDelegate() = default;
    // A notification arrives while the application is in front; without an answer it is not
    // shown.
    virtual void willPresentNotification(
        UNUserNotificationCenter&, const UNNotification&,
        UniqueFunction<void(UNNotificationPresentationOptions)> completionHandler) {
        completionHandler({});
    }
    // The user answered a notification; the handler must be called when the answer is handled.
    virtual void didReceiveNotificationResponse(UNUserNotificationCenter&,
                                                const UNNotificationResponse&,
                                                UniqueFunction<void()> completionHandler) {
        completionHandler();
    }
};

class UNUserNotificationCenter : public std::enable_shared_from_this<UNUserNotificationCenter> {
  public:
    using AuthorizationCompletion = UniqueFunction<void(bool granted, ErrorPtr error)>;

    static std::shared_ptr<UNUserNotificationCenter> current();

    UNUserNotificationCenter();
    ~UNUserNotificationCenter();
    UNUserNotificationCenter(const UNUserNotificationCenter&) = delete;
    UNUserNotificationCenter& operator=(const UNUserNotificationCenter&) = delete;

    std::shared_ptr<UNUserNotificationCenterDelegate> delegate() const;
    void setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate);

    // The scripted answer arrives on the centre's queue.
    void requestAuthorization(UNAuthorizationOptions options, AuthorizationCompletion completion);

    // Replaces the whole set.
    void setNotificationCategories(UNNotificationCategorySet categories);
    UNNotificationCategorySet notificationCategories() const;

    // Schedules the request, replacing a pending one with the same identifier. The completion
    // runs on the centre's queue, with the scripted refusal if one is set.
    void add(UNNotificationRequest request, UniqueFunction<void(ErrorPtr)> completion = nullptr);
    // In the order they were added; the completion runs on the centre's queue.
    void getPendingNotificationRequests(
        UniqueFunction<void(std::vector<UNNotificationRequest>)> completion);
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers);
    void removeAllPendingNotificationRequests();
    std::vector<UNNotification> deliveredNotifications() const;

    // --- Driving, for tests and the program.
    // The user's answer to the next prompts: granted unless set.
    void setAuthorizationAnswer(bool granted, ErrorPtr error = nullptr);
    std::size_t authorizationRequestCount() const;
    std::optional<UNAuthorizationOptions> lastAuthorizationOptions() const;
    // The next adds fail with `error` (nothing: they succeed again).
    void setAddError(ErrorPtr error);
    std::vector<UNNotificationRequest> pendingRequests() const;

    // The pending request's trigger fires now: a request that does not repeat leaves the pending
    // list; the notification joins the delivered ones and the delegate is asked, on the main
    // queue, how to present it. Nothing when no such request is pending.
    std::optional<UNNotification> deliverPendingRequest(
        const std::string& identifier,
        UniqueFunction<void(UNNotificationPresentationOptions)> presented = nullptr);
    // A remote notification with this payload arrives: its content is read from "aps" ("alert"
    // as a text or an object of "title", "subtitle" and "body"; "badge"; "sound"; "category"),
    // the whole payload is its user info, its trigger is a push trigger.
    UNNotification deliverPushPayload(
        PropertyList::Dictionary payload, std::optional<std::string> identifier = std::nullopt,
        UniqueFunction<void(UNNotificationPresentationOptions)> presented = nullptr);
    // The same from the payload's JSON text, as the program reads it from a file; fails without
    // delivering anything when the text is not a JSON object.
    Result<UNNotification> deliverPushPayloadJSON(std::string_view json);
    // The user answers the notification: the delegate hears it on the main queue, and
    // `completion` runs once the delegate called its handler.
    void respond(const UNNotification& notification, std::string actionIdentifier,
                 std::optional<std::string> userText = std::nullopt,
                 UniqueFunction<void()> completion = nullptr);
    // Responses whose handler the delegate has called.
    std::size_t completedResponseCount() const;

    // --- The system's side, for the program's device.
    // From now on a request that has a time-interval trigger, or none, is delivered when it falls
    // due on the current clock (repeating ones again each interval), as the system would.
    // Calendar triggers still wait for `deliverPendingRequest`.
    void setDeliversWhenDue(bool delivers);
    // Told, on the main queue, of each notification the system shows and how: the delegate's
    // options while the application asks for them (none without a delegate).
    using PresentationHandler =
        std::function<void(const UNNotification&, UNNotificationPresentationOptions)>;
    void setPresentationHandler(PresentationHandler handler);

    // Back to a new centre: no delegate, categories, requests, notifications or scripts.
    void reset();

  private:
    struct State;
    void present(const UNNotification& notification,
                 UniqueFunction<void(UNNotificationPresentationOptions)> presented);
    // With the lock held: arms the timer of a pending request that falls due on its own, its
    // interval after `from` (by default now).
    void armLocked(const UNNotificationRequest& request,
                   std::optional<Clock::TimePoint> from = std::nullopt) REQUIRES(mutex_);
    void disarmLocked(const std::string& identifier) REQUIRES(mutex_);

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<DispatchQueue> queue_;
    mutable veltra::Mutex mutex_;
    std::unique_ptr<State> state_ GUARDED_BY(mutex_);
};

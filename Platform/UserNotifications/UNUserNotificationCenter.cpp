/*
 * Holds requests until a timer or a direct call delivers them, and turns push payloads into
 * notifications. Both paths record the notification under the lock, then go through present(),
 * which asks the delegate for options on the main queue and reports them to the presentation
 * handler and the caller. Mutable data sits in one State behind mutex_; completions and delegate
 * calls run with the lock released, so they may call back into the centre. A timer entry exists
 * only for a pending request, so code that removes or replaces a request must also disarm its
 * timer.
 */
#include "Platform/UserNotifications/UNUserNotificationCenter.h"

#include <boost/json.hpp>

#include <algorithm>
#include <map>
#include <utility>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/Foundation/TimerScheduler.h"

// Guarded as a whole by mutex_. The initial values are those of a new centre, and reset() relies
// on them by swapping in a fresh State.
struct UNUserNotificationCenter::State {
    // Weak, so the centre does not keep its delegate alive.
    std::weak_ptr<UNUserNotificationCenterDelegate> delegate;
    bool authorizationGranted = true;
    ErrorPtr authorizationError;
    std::size_t authorizationRequests = 0;
    std::optional<UNAuthorizationOptions> lastAuthorizationOptions;
    ErrorPtr addError;
    UNNotificationCategorySet categories;
    // At most one request per identifier, oldest first; add() keeps this by erasing before it
    // appends.
    std::vector<UNNotificationRequest> pending;
    std::vector<UNNotification> delivered;
    std::size_t pushCount = 0;
    std::size_t completedResponses = 0;
    bool deliversWhenDue = false;
    struct Timer {
        TimerScheduler::Token token;
        // Tells this arming from an earlier one under the same identifier, whose delivery may
        // already wait on the main queue.
        std::uint64_t generation;
        // The planned time, from which a repeating request counts its next one.
        Clock::TimePoint due;
    };
    std::map<std::string, Timer> timers;  // by request identifier
    std::uint64_t timerGeneration = 0;
    PresentationHandler presentationHandler;
};

std::shared_ptr<UNUserNotificationCenter> UNUserNotificationCenter::current() {
    // Built on the first call, with concurrent first calls waiting for it. It has to be owned by a
    // shared_ptr because present() and respond() call shared_from_this().
    static const NoDestructor<std::shared_ptr<UNUserNotificationCenter>> center(
        std::make_shared<UNUserNotificationCenter>());
    return *center;
}

UNUserNotificationCenter::UNUserNotificationCenter()
    : queue_(DispatchQueue::make("UNUserNotificationCenter")), state_(std::make_unique<State>()) {}

// Defined here because the unique_ptr needs the complete State to destroy it, and the header only
// declares that type.
UNUserNotificationCenter::~UNUserNotificationCenter() = default;

std::shared_ptr<UNUserNotificationCenterDelegate> UNUserNotificationCenter::delegate() const {
    veltra::MutexLock lock(mutex_);
    // Null when no delegate was set or it has been destroyed. Otherwise the caller's shared
    // pointer keeps it alive while in use.
    return state_->delegate.lock();
}

void UNUserNotificationCenter::setDelegate(
    std::weak_ptr<UNUserNotificationCenterDelegate> delegate) {
    veltra::MutexLock lock(mutex_);
    state_->delegate = std::move(delegate);
}

void UNUserNotificationCenter::requestAuthorization(UNAuthorizationOptions options,
                                                    AuthorizationCompletion completion) {
    bool granted = false;
    ErrorPtr error;
    {
        veltra::MutexLock lock(mutex_);
        ++state_->authorizationRequests;
        state_->lastAuthorizationOptions = options;
        // The answer is copied at the time of the request, so a later setAuthorizationAnswer()
        // does not change one already queued.
        granted = state_->authorizationGranted;
        error = state_->authorizationError;
    }
    queue_->async([completion = std::move(completion), granted, error]() mutable {
        completion(granted, error);
    });
}

void UNUserNotificationCenter::setNotificationCategories(UNNotificationCategorySet categories) {
    veltra::MutexLock lock(mutex_);
    // Duplicates are dropped on the way in, so readers get a set without filtering it again.
    state_->categories = makeCategorySet(std::move(categories));
}

UNNotificationCategorySet UNUserNotificationCenter::notificationCategories() const {
    veltra::MutexLock lock(mutex_);
    return state_->categories;
}

void UNUserNotificationCenter::add(UNNotificationRequest request,
                                   UniqueFunction<void(ErrorPtr)> completion) {
    ErrorPtr error;
    {
        veltra::MutexLock lock(mutex_);
        // With a refusal set, nothing is touched: an older request with the same identifier stays
        // pending and keeps its timer.
        error = state_->addError;
        if (!error) {
            // A replacement moves to the end of the list: with A and B pending, adding A again
            // leaves B, A.
            std::erase_if(state_->pending, [&](const UNNotificationRequest& pending) {
                return pending.identifier == request.identifier;
            });
            // Has to come before the move below, which empties the request. It also cancels the
            // timer of a replaced request.
            armLocked(request);
            state_->pending.push_back(std::move(request));
        }
    }
    if (completion)
        queue_->async([completion = std::move(completion), error]() mutable { completion(error); });
}

void UNUserNotificationCenter::getPendingNotificationRequests(
    UniqueFunction<void(std::vector<UNNotificationRequest>)> completion) {
    // The list is taken now, on the caller's thread; requests added or removed before the
    // completion runs do not show in it.
    queue_->async([completion = std::move(completion), requests = pendingRequests()]() mutable {
        completion(std::move(requests));
    });
}

void UNUserNotificationCenter::removePendingNotificationRequests(
    const std::vector<std::string>& identifiers) {
    veltra::MutexLock lock(mutex_);
    std::erase_if(state_->pending, [&](const UNNotificationRequest& pending) {
        return std::ranges::find(identifiers, pending.identifier) != identifiers.end();
    });
    // Identifiers without a timer, or not pending at all, are passed over.
    for (const auto& identifier : identifiers)
        disarmLocked(identifier);
}

void UNUserNotificationCenter::removeAllPendingNotificationRequests() {
    veltra::MutexLock lock(mutex_);
    state_->pending.clear();
    // Each call erases the entry it is given, so the loop starts again from the new first entry
    // until the map is empty.
    while (!state_->timers.empty())
        disarmLocked(state_->timers.begin()->first);
}

std::vector<UNNotification> UNUserNotificationCenter::deliveredNotifications() const {
    veltra::MutexLock lock(mutex_);
    return state_->delivered;
}

void UNUserNotificationCenter::setAuthorizationAnswer(bool granted, ErrorPtr error) {
    veltra::MutexLock lock(mutex_);
    state_->authorizationGranted = granted;
    state_->authorizationError = std::move(error);
}

std::size_t UNUserNotificationCenter::authorizationRequestCount() const {
    veltra::MutexLock lock(mutex_);
    return state_->authorizationRequests;
}

std::optional<UNAuthorizationOptions> UNUserNotificationCenter::lastAuthorizationOptions() const {
    veltra::MutexLock lock(mutex_);
    return state_->lastAuthorizationOptions;
}

void UNUserNotificationCenter::setAddError(ErrorPtr error) {
    veltra::MutexLock lock(mutex_);
    state_->addError = std::move(error);
}

std::vector<UNNotificationRequest> UNUserNotificationCenter::pendingRequests() const {
    veltra::MutexLock lock(mutex_);
    return state_->pending;
}

std::optional<UNNotification> UNUserNotificationCenter::deliverPendingRequest(
    const std::string& identifier,
    UniqueFunction<void(UNNotificationPresentationOptions)> presented) {
    std::optional<UNNotification> notification;
    {
        veltra::MutexLock lock(mutex_);
        auto found = std::ranges::find_if(state_->pending, [&](const UNNotificationRequest& r) {
            return r.identifier == identifier;
        });
        if (found == state_->pending.end())
            return std::nullopt;
        // Copies the request, because the erase below may destroy the pending one.
        notification = UNNotification{Clock::current()->date(), *found};
        // A repeating request's next time counts from the time this one fell due.
        std::optional<Clock::TimePoint> lastDue;
        // Read before disarmLocked(), which erases the entry. It stays empty when no timer was
        // armed, as for a calendar trigger.
        if (const auto timer = state_->timers.find(identifier); timer != state_->timers.end())
            lastDue = timer->second.due;
        disarmLocked(identifier);
        // A request without a trigger counts as one that does not repeat. The iterator is still
        // valid here, since disarmLocked() changes only the timers.
        if (!found->trigger || !found->trigger->repeats())
            state_->pending.erase(found);
        else
            armLocked(*found, lastDue);
        state_->delivered.push_back(*notification);
    }
    // Called with the lock released. It only queues the work, so the notification already counts
    // as delivered before the delegate is asked about it.
    present(*notification, std::move(presented));
    return notification;
}

namespace {

// A missing key and a value that is not text both give an empty string.
std::string textAt(const PropertyList::Dictionary& dictionary, std::string_view key) {
    const auto* value = dictionary.find(key);
    const auto* text = value ? value->stringValue() : nullptr;
    return text ? *text : std::string();
}

// Reads leniently: a missing field, or one of an unexpected type, keeps its default and does not
// fail the delivery.
UNNotificationContent contentOfPayload(PropertyList::Dictionary payload) {
    UNNotificationContent content;
    if (const auto* aps = payload.find("aps"); aps && aps->dictionaryValue()) {
        const auto& apsDictionary = *aps->dictionaryValue();
        if (const auto* alert = apsDictionary.find("alert")) {
            // A plain text alert becomes the body, leaving title and subtitle empty.
            if (const auto* text = alert->stringValue()) {
                content.body = *text;
            } else if (const auto* fields = alert->dictionaryValue()) {
                content.title = textAt(*fields, "title");
                content.subtitle = textAt(*fields, "subtitle");
                content.body = textAt(*fields, "body");
            }
        }
        // A badge of 0 is kept as a present value, distinct from a payload without a badge.
        if (const auto* badge = apsDictionary.find("badge"); badge && badge->integerValue())
            content.badge = *badge->integerValue();
        // "default" gives a sound without a name, which differs from no sound at all. A sound that
        // is not text leaves the content silent.
        if (const auto* sound = apsDictionary.find("sound"); sound && sound->stringValue()) {
            content.sound = *sound->stringValue() == "default"
                                ? UNNotificationSound::defaultSound()
                                : UNNotificationSound::named(*sound->stringValue());
        }
        content.categoryIdentifier = textAt(apsDictionary, "category");
    }
    // Moved last, because the pointers used above point into the payload.
    content.userInfo = std::move(payload);
    return content;
}

}  // namespace

UNNotification UNUserNotificationCenter::deliverPushPayload(
    PropertyList::Dictionary payload, std::optional<std::string> identifier,
    UniqueFunction<void(UNNotificationPresentationOptions)> presented) {
    UNNotification notification;
    {
        veltra::MutexLock lock(mutex_);
        // Counts pushes that bring their own identifier too: after two of those, a third without
        // one is named "push-3".
        ++state_->pushCount;
        notification.date = Clock::current()->date();
        notification.request = UNNotificationRequest{
            identifier.value_or("push-" + std::to_string(state_->pushCount)),
            contentOfPayload(std::move(payload)), std::make_shared<UNPushNotificationTrigger>()};
        state_->delivered.push_back(notification);
    }
    present(notification, std::move(presented));
    return notification;
}

Result<UNNotification> UNUserNotificationCenter::deliverPushPayloadJSON(std::string_view json) {
    boost::json::error_code error;
    // The error code overload reports malformed text without throwing. Valid JSON of another kind,
    // such as an array, is turned away by the object check.
    const auto value = boost::json::parse(json, error);
    if (error || !value.is_object())
        return makeError(UNErrorDomain, 0, "A push payload is a JSON object.");
    auto payload = propertyListFromJSON(value);
    return deliverPushPayload(std::move(*payload.dictionaryValue()));
}

void UNUserNotificationCenter::present(
    const UNNotification& notification,
    UniqueFunction<void(UNNotificationPresentationOptions)> presented) {
    // The block owns the centre and a copy of the notification, so both outlive the caller.
    // shared_from_this() throws if no shared_ptr owns the centre.
    DispatchQueue::main()->async([self = shared_from_this(), notification,
                                  presented = std::move(presented)]() mutable {
        PresentationHandler shown;
        {
            veltra::MutexLock lock(self->mutex_);
            // Copied out so that it runs without the lock. It is read when the block runs, so a
            // handler set after the delivery but before this point is the one told.
            shown = self->state_->presentationHandler;
        }
        auto delegate = self->delegate();
        // Without a delegate both callbacks still run, with empty options, so a caller waiting on
        // `presented` is not left hanging.
        if (!delegate) {
            if (shown)
                shown(notification, {});
            if (presented)
                presented({});
            return;
        }
        // The callbacks run only when the delegate calls its handler, which may be after this
        // block has ended; the closure therefore owns all it needs.
        delegate->willPresentNotification(
            *self, notification,
            [notification, shown = std::move(shown),
             presented = std::move(presented)](UNNotificationPresentationOptions options) mutable {
                if (shown)
                    shown(notification, options);
                if (presented)
                    presented(options);
            });
    });
}

void UNUserNotificationCenter::respond(const UNNotification& notification,
                                       std::string actionIdentifier,
                                       std::optional<std::string> userText,
                                       UniqueFunction<void()> completion) {
    UNNotificationResponse response{notification, std::move(actionIdentifier), std::move(userText)};
    DispatchQueue::main()->async([self = shared_from_this(), response = std::move(response),
                                  completion = std::move(completion)]() mutable {
        // Counts before it calls the completion, so a completion that reads
        // completedResponseCount() finds its own response included.
        auto finish = [self, completion = std::move(completion)]() mutable {
            {
                veltra::MutexLock lock(self->mutex_);
                ++self->state_->completedResponses;
            }
            if (completion)
                completion();
        };
        auto delegate = self->delegate();
        // With nobody to handle the answer, it counts as completed at once.
        if (!delegate) {
            finish();
            return;
        }
        delegate->didReceiveNotificationResponse(*self, response, std::move(finish));
    });
}

std::size_t UNUserNotificationCenter::completedResponseCount() const {
    veltra::MutexLock lock(mutex_);
    return state_->completedResponses;
}

void UNUserNotificationCenter::setDeliversWhenDue(bool delivers) {
    veltra::MutexLock lock(mutex_);
    // Has to be set before the loop, since armLocked() arms nothing while it is false.
    state_->deliversWhenDue = delivers;
    for (const auto& request : state_->pending) {
        // Waits start from now, not from when the request was added. Passing true again restarts
        // them: a 60-second request with 10 seconds left waits 60 again.
        if (delivers)
            armLocked(request);
        else
            disarmLocked(request.identifier);
    }
}

void UNUserNotificationCenter::setPresentationHandler(PresentationHandler handler) {
    veltra::MutexLock lock(mutex_);
    state_->presentationHandler = std::move(handler);
}

void UNUserNotificationCenter::armLocked(const UNNotificationRequest& request,
                                         std::optional<Clock::TimePoint> from) {
    // Comes before the early returns, so the old timer goes even when no new one is armed.
    disarmLocked(request.identifier);
    if (!state_->deliversWhenDue)
        return;
    // Stays 0 for a request without a trigger, which makes it due at once.
    double interval = 0;
    if (request.trigger) {
        const auto* timed =
            dynamic_cast<const UNTimeIntervalNotificationTrigger*>(request.trigger.get());
        // Calendar and push triggers get no timer.
        if (!timed)
            return;
        interval = timed->timeInterval();
    }
    // Counting from the last due time keeps repeats from drifting: a 60-second request due at 60
    // but delivered at 63 is next due at 120, not 123.
    const auto due =
        from.value_or(Clock::current()->now()) +
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(interval));
    // The timer's thread only hands the delivery to the main queue, which delivers unless the
    // request was removed or replaced since.
    const auto generation = ++state_->timerGeneration;
    // The weak pointer lets the centre be destroyed while a timer waits; the delivery then does
    // nothing.
    const auto token = TimerScheduler::shared().schedule(
        due, [weakSelf = weak_from_this(), identifier = request.identifier, generation] {
            DispatchQueue::main()->async([weakSelf, identifier, generation] {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                {
                    // Held only for the check, because deliverPendingRequest() takes the lock
                    // itself. A missing entry means the timer was disarmed, another generation
                    // that it was armed again.
                    veltra::MutexLock lock(self->mutex_);
                    const auto found = self->state_->timers.find(identifier);
                    if (found == self->state_->timers.end() ||
                        found->second.generation != generation)
                        return;
                }
                self->deliverPendingRequest(identifier);
            });
        });
    // A timer already due may fire before this line, but its block on the main queue needs the
    // lock held here, so it finds the entry stored.
    state_->timers[request.identifier] = {token, generation, due};
}

void UNUserNotificationCenter::disarmLocked(const std::string& identifier) {
    if (const auto found = state_->timers.find(identifier); found != state_->timers.end()) {
        // Cancelling does not recall a delivery already handed to the main queue; erasing the
        // entry is what makes that one give up.
        TimerScheduler::shared().cancel(found->second.token);
        // The identifier may be a reference to this entry's own key, as
        // removeAllPendingNotificationRequests() passes it, so it must not be used after the
        // erase.
        state_->timers.erase(found);
    }
}

void UNUserNotificationCenter::reset() {
    // The old state is destroyed outside the lock: a delegate may be released with it.
    auto fresh = std::make_unique<State>();
    {
        veltra::MutexLock lock(mutex_);
        std::swap(state_, fresh);
    }
    // After the swap `fresh` holds the old state, whose tokens are needed to cancel its timers
    // before it is destroyed.
    for (const auto& [identifier, timer] : fresh->timers)
        TimerScheduler::shared().cancel(timer.token);
}

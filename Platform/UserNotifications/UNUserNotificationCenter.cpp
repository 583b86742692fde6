#include "Platform/UserNotifications/UNUserNotificationCenter.h"

#include <boost/json.hpp>

#include <algorithm>
#include <utility>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PropertyListJSON.h"

struct UNUserNotificationCenter::State {
    std::weak_ptr<UNUserNotificationCenterDelegate> delegate;
    bool authorizationGranted = true;
    ErrorPtr authorizationError;
    std::size_t authorizationRequests = 0;
    std::optional<UNAuthorizationOptions> lastAuthorizationOptions;
    ErrorPtr addError;
    UNNotificationCategorySet categories;
    std::vector<UNNotificationRequest> pending;
    std::vector<UNNotification> delivered;
    std::size_t pushCount = 0;
    std::size_t completedResponses = 0;
};

std::shared_ptr<UNUserNotificationCenter> UNUserNotificationCenter::current() {
    static const auto center = std::make_shared<UNUserNotificationCenter>();
    return center;
}

UNUserNotificationCenter::UNUserNotificationCenter()
    : queue_(DispatchQueue::make("UNUserNotificationCenter")), state_(std::make_unique<State>()) {}

UNUserNotificationCenter::~UNUserNotificationCenter() = default;

std::shared_ptr<UNUserNotificationCenterDelegate> UNUserNotificationCenter::delegate() const {
    std::lock_guard lock(mutex_);
    return state_->delegate.lock();
}

void UNUserNotificationCenter::setDelegate(
    std::weak_ptr<UNUserNotificationCenterDelegate> delegate) {
    std::lock_guard lock(mutex_);
    state_->delegate = std::move(delegate);
}

void UNUserNotificationCenter::requestAuthorization(UNAuthorizationOptions options,
                                                    AuthorizationCompletion completion) {
    bool granted = false;
    ErrorPtr error;
    {
        std::lock_guard lock(mutex_);
        ++state_->authorizationRequests;
        state_->lastAuthorizationOptions = options;
        granted = state_->authorizationGranted;
        error = state_->authorizationError;
    }
    queue_->async([completion = std::move(completion), granted, error]() mutable {
        completion(granted, error);
    });
}

void UNUserNotificationCenter::setNotificationCategories(UNNotificationCategorySet categories) {
    std::lock_guard lock(mutex_);
    state_->categories = makeCategorySet(std::move(categories));
}

UNNotificationCategorySet UNUserNotificationCenter::notificationCategories() const {
    std::lock_guard lock(mutex_);
    return state_->categories;
}

void UNUserNotificationCenter::add(UNNotificationRequest request,
                                   UniqueFunction<void(ErrorPtr)> completion) {
    ErrorPtr error;
    {
        std::lock_guard lock(mutex_);
        error = state_->addError;
        if (!error) {
            std::erase_if(state_->pending, [&](const UNNotificationRequest& pending) {
                return pending.identifier == request.identifier;
            });
            state_->pending.push_back(std::move(request));
        }
    }
    if (completion)
        queue_->async([completion = std::move(completion), error]() mutable { completion(error); });
}

void UNUserNotificationCenter::getPendingNotificationRequests(
    UniqueFunction<void(std::vector<UNNotificationRequest>)> completion) {
    queue_->async([completion = std::move(completion), requests = pendingRequests()]() mutable {
        completion(std::move(requests));
    });
}

void UNUserNotificationCenter::removePendingNotificationRequests(
    const std::vector<std::string>& identifiers) {
    std::lock_guard lock(mutex_);
    std::erase_if(state_->pending, [&](const UNNotificationRequest& pending) {
        return std::ranges::find(identifiers, pending.identifier) != identifiers.end();
    });
}

void UNUserNotificationCenter::removeAllPendingNotificationRequests() {
    std::lock_guard lock(mutex_);
    state_->pending.clear();
}

std::vector<UNNotification> UNUserNotificationCenter::deliveredNotifications() const {
    std::lock_guard lock(mutex_);
    return state_->delivered;
}

void UNUserNotificationCenter::setAuthorizationAnswer(bool granted, ErrorPtr error) {
    std::lock_guard lock(mutex_);
    state_->authorizationGranted = granted;
    state_->authorizationError = std::move(error);
}

std::size_t UNUserNotificationCenter::authorizationRequestCount() const {
    std::lock_guard lock(mutex_);
    return state_->authorizationRequests;
}

std::optional<UNAuthorizationOptions> UNUserNotificationCenter::lastAuthorizationOptions() const {
    std::lock_guard lock(mutex_);
    return state_->lastAuthorizationOptions;
}

void UNUserNotificationCenter::setAddError(ErrorPtr error) {
    std::lock_guard lock(mutex_);
    state_->addError = std::move(error);
}

std::vector<UNNotificationRequest> UNUserNotificationCenter::pendingRequests() const {
    std::lock_guard lock(mutex_);
    return state_->pending;
}

std::optional<UNNotification> UNUserNotificationCenter::deliverPendingRequest(
    const std::string& identifier,
    UniqueFunction<void(UNNotificationPresentationOptions)> presented) {
    std::optional<UNNotification> notification;
    {
        std::lock_guard lock(mutex_);
        auto found = std::ranges::find_if(state_->pending, [&](const UNNotificationRequest& r) {
            return r.identifier == identifier;
        });
        if (found == state_->pending.end())
            return std::nullopt;
        notification = UNNotification{Clock::current()->date(), *found};
        if (!found->trigger || !found->trigger->repeats())
            state_->pending.erase(found);
        state_->delivered.push_back(*notification);
    }
    present(*notification, std::move(presented));
    return notification;
}

namespace {

std::string textAt(const PropertyList::Dictionary& dictionary, std::string_view key) {
    const auto* value = dictionary.find(key);
    const auto* text = value ? value->stringValue() : nullptr;
    return text ? *text : std::string();
}

UNNotificationContent contentOfPayload(PropertyList::Dictionary payload) {
    UNNotificationContent content;
    if (const auto* aps = payload.find("aps"); aps && aps->dictionaryValue()) {
        const auto& apsDictionary = *aps->dictionaryValue();
        if (const auto* alert = apsDictionary.find("alert")) {
            if (const auto* text = alert->stringValue()) {
                content.body = *text;
            } else if (const auto* fields = alert->dictionaryValue()) {
                content.title = textAt(*fields, "title");
                content.subtitle = textAt(*fields, "subtitle");
                content.body = textAt(*fields, "body");
            }
        }
        if (const auto* badge = apsDictionary.find("badge"); badge && badge->integerValue())
            content.badge = *badge->integerValue();
        if (const auto* sound = apsDictionary.find("sound"); sound && sound->stringValue()) {
            content.sound = *sound->stringValue() == "default"
                                ? UNNotificationSound::defaultSound()
                                : UNNotificationSound::named(*sound->stringValue());
        }
        content.categoryIdentifier = textAt(apsDictionary, "category");
    }
    content.userInfo = std::move(payload);
    return content;
}

}  // namespace

UNNotification UNUserNotificationCenter::deliverPushPayload(
    PropertyList::Dictionary payload, std::optional<std::string> identifier,
    UniqueFunction<void(UNNotificationPresentationOptions)> presented) {
    UNNotification notification;
    {
        std::lock_guard lock(mutex_);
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
    const auto value = boost::json::parse(json, error);
    if (error || !value.is_object())
        return makeError(UNErrorDomain, 0, "A push payload is a JSON object.");
    auto payload = propertyListFromJSON(value);
    return deliverPushPayload(std::move(*payload.dictionaryValue()));
}

void UNUserNotificationCenter::present(
    const UNNotification& notification,
    UniqueFunction<void(UNNotificationPresentationOptions)> presented) {
    DispatchQueue::main()->async([self = shared_from_this(), notification,
                                  presented = std::move(presented)]() mutable {
        auto delegate = self->delegate();
        if (!delegate) {
            if (presented)
                presented({});
            return;
        }
        delegate->willPresentNotification(
            *self, notification,
            [presented = std::move(presented)](UNNotificationPresentationOptions options) mutable {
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
        auto finish = [self, completion = std::move(completion)]() mutable {
            {
                std::lock_guard lock(self->mutex_);
                ++self->state_->completedResponses;
            }
            if (completion)
                completion();
        };
        auto delegate = self->delegate();
        if (!delegate) {
            finish();
            return;
        }
        delegate->didReceiveNotificationResponse(*self, response, std::move(finish));
    });
}

std::size_t UNUserNotificationCenter::completedResponseCount() const {
    std::lock_guard lock(mutex_);
    return state_->completedResponses;
}

void UNUserNotificationCenter::reset() {
    // The old state is destroyed outside the lock: a delegate may be released with it.
    auto fresh = std::make_unique<State>();
    {
        std::lock_guard lock(mutex_);
        std::swap(state_, fresh);
    }
}

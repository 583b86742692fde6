#pragma once
// The notifications of the offline library: one class each, named after its class
// ("VeltraOffline.<Class>") and carrying its payload in its own fields. They travel on the
// platform's notification centre with no object and with the notification itself in the user
// info; observers register for a class and receive that class's objects, never another's.

#include <concepts>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Observation.h"

class VKDNotification {
  public:
    // The user-info key under which the notification object travels.
    static constexpr const char* userInfoKey = "VKDNotification";

    virtual ~VKDNotification() = default;

    // "VeltraOffline.<Class>": the same for every object of one class, different between classes.
    const std::string& name() const { return name_; }

  protected:
    explicit VKDNotification(std::string name) : name_(std::move(name)) {}

  private:
    std::string name_;
};

template <class T>
concept VKDNotificationClass = std::derived_from<T, VKDNotification> && requires {
    { T::notificationName } -> std::convertible_to<const char*>;
};

// Posts the notification synchronously on the posting thread.
void postVKDNotification(const std::shared_ptr<const VKDNotification>& notification,
                         NotificationCenter& center = *NotificationCenter::defaultCenter());

// The notification object a platform notification carries, when it is one of T.
template <VKDNotificationClass T>
std::shared_ptr<const T> VKDNotificationOf(const Notification& notification) {
    if (notification.name != T::notificationName)
        return nullptr;
    const auto found = notification.userInfo.find(VKDNotification::userInfoKey);
    if (found == notification.userInfo.end())
        return nullptr;
    const auto* held = std::any_cast<std::shared_ptr<const VKDNotification>>(&found->second);
    return held ? std::dynamic_pointer_cast<const T>(*held) : nullptr;
}

// Observes the notifications of class T, on the posting thread.
template <VKDNotificationClass T>
[[nodiscard]] ObservationToken addVKDObserver(
    std::function<void(const T&)> block,
    NotificationCenter& center = *NotificationCenter::defaultCenter()) {
    return center.addObserver(T::notificationName, nullptr,
                              [block = std::move(block)](const Notification& notification) {
                                  if (auto typed = VKDNotificationOf<T>(notification))
                                      block(*typed);
                              });
}

// The name of a notification class of this library.
#define VKD_NOTIFICATION_NAME(Class) "VeltraOffline." #Class

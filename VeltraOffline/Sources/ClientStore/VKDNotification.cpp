/*
 * Posts a notification as a shared_ptr<const VKDNotification>, the exact type VKDNotificationOf
 * casts the user-info value back to.
 */
#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"

void postVKDNotification(const std::shared_ptr<const VKDNotification>& notification,
                         NotificationCenter& center) {
    center.post(notification->name(), nullptr, {{VKDNotification::userInfoKey, notification}});
}

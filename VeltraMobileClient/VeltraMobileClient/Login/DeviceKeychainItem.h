#pragma once
// The one generic-password item per service and account that the client keeps for itself,
// readable after the first unlock and never leaving the device.

#include <string>

#include "VeltraMobileSDK/Sources/Authentication/VKTKeychainQuery.h"

inline VKTKeychainQuery deviceKeychainQuery(const std::string& service,
                                            const std::string& account) {
    return VKTKeychainQuery(VKTKeychainItem::Class::genericPassword,
                            {{VKTKeychainItem::Attribute::service, service},
                             {VKTKeychainItem::Attribute::account, account}});
}

inline VKTKeychainItem deviceKeychainItem(const std::string& service, const std::string& account,
                                          std::string_view value) {
    VKTKeychainItem item(VKTKeychainItem::Class::genericPassword,
                         {{VKTKeychainItem::Attribute::service, service},
                          {VKTKeychainItem::Attribute::account, account},
                          {VKTKeychainItem::Attribute::accessible,
                           kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly}});
    item.setValue(Bytes(value.begin(), value.end()));
    return item;
}

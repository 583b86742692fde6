#pragma once
// The offline indicator's settings from the server's portal metadata ("offline" then "indicator").

#include <boost/json/fwd.hpp>

#include <cstdint>

#include "Platform/Foundation/Error.h"

struct OfflineIndicatorConfiguration {
    bool enabled = false;
    // Milliseconds a running synchronisation must last before the bar announces it.
    std::int64_t deferOngoingSyncNotificationBy = 4000;
    // Milliseconds the announcement of a successful synchronisation stays.
    std::int64_t hideSuccessfulSyncNotificationAfter = 5000;

    // Each value is taken only when it has exactly the field's type (a boolean, a whole number);
    // anything else keeps the default. Never fails.
    static OfflineIndicatorConfiguration fromDictionary(const boost::json::object& dictionary);
    // The indicator dictionary inside the portal metadata of a notification's user info (as the
    // portal layout publishes it); an empty one when any step is missing or of another type.
    static OfflineIndicatorConfiguration fromPortalMetadata(const UserInfo& userInfo);

    bool operator==(const OfflineIndicatorConfiguration&) const = default;
};

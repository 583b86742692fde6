/*
 * Reports and requests contacts access through the single contacts permission in PermissionCenter,
 * translating its status into this interface's values. The store holds no data of its own, so
 * separate CNContactStore objects share one decision.
 */
#pragma once
// Contacts authorisation.

#include <cstdint>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Permissions/PermissionCenter.h"

enum class CNEntityType : std::int64_t { contacts = 0 };
enum class CNAuthorizationStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3
};

class CNContactStore {
  public:
    // The entity type is ignored, contacts being the one kind the enum has.
    static CNAuthorizationStatus authorizationStatus(CNEntityType /*entityType*/) {
        switch (PermissionCenter::shared().status(Permission::contacts)) {
            case PermissionStatus::notDetermined:
                return CNAuthorizationStatus::notDetermined;
            case PermissionStatus::restricted:
                return CNAuthorizationStatus::restricted;
            case PermissionStatus::authorized:
                return CNAuthorizationStatus::authorized;
            // A limited status has no value in this enum, so it reads as denied, and requestAccess
            // likewise gives false for it.
            default:
                return CNAuthorizationStatus::denied;
        }
    }

    // Prompts when undecided; the completion gets whether access is granted, and no error.
    void requestAccess(CNEntityType /*entityType*/,
                       CompletionHandler<void(bool, ErrorPtr)> completion) {
        auto& center = PermissionCenter::shared();
        if (center.status(Permission::contacts) != PermissionStatus::notDetermined) {
            // Restricted or denied gives false with a null error, at once and without a new
            // prompt.
            completion(center.status(Permission::contacts) == PermissionStatus::authorized,
                       nullptr);
            return;
        }
        center.prompt(Permission::contacts,
                      [completion = std::move(completion)](PermissionStatus status) mutable {
                          completion(status == PermissionStatus::authorized, nullptr);
                      });
    }
};

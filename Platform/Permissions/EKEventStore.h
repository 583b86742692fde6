/*
 * Keeps access to events and to reminders as two separate decisions by mapping the entity type to
 * its own PermissionCenter permission before a status is read or requested. The class has no
 * state, so separate EKEventStore objects see the same two statuses.
 */
#pragma once
// Calendar authorisation, separately for events and reminders.

#include <cstdint>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Permissions/PermissionCenter.h"

enum class EKEntityType : std::uint64_t { event = 0, reminder = 1 };
enum class EKAuthorizationStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3
};

class EKEventStore {
  public:
    static EKAuthorizationStatus authorizationStatus(EKEntityType entityType) {
        switch (PermissionCenter::shared().status(permission(entityType))) {
            case PermissionStatus::notDetermined:
                return EKAuthorizationStatus::notDetermined;
            case PermissionStatus::restricted:
                return EKAuthorizationStatus::restricted;
            case PermissionStatus::authorized:
                return EKAuthorizationStatus::authorized;
            // Statuses without a counterpart here, such as limited, count as denied.
            default:
                return EKAuthorizationStatus::denied;
        }
    }

    // Prompts when undecided; the completion gets whether access is granted, and no error.
    void requestAccess(EKEntityType entityType,
                       CompletionHandler<void(bool, ErrorPtr)> completion) {
        auto& center = PermissionCenter::shared();
        // Worked out once so that the check and the prompt concern the same permission; granting
        // events leaves reminders undecided.
        const Permission kind = permission(entityType);
        if (center.status(kind) != PermissionStatus::notDetermined) {
            // Runs the completion inside this call, whereas a prompt runs it in a later main-queue
            // task.
            completion(center.status(kind) == PermissionStatus::authorized, nullptr);
            return;
        }
        center.prompt(kind, [completion = std::move(completion)](PermissionStatus status) mutable {
            completion(status == PermissionStatus::authorized, nullptr);
        });
    }

  private:
    static Permission permission(EKEntityType entityType) {
        // A value other than reminder falls to events.
        return entityType == EKEntityType::reminder ? Permission::calendarReminders
                                                    : Permission::calendarEvents;
    }
};

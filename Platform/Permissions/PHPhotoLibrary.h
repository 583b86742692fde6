#pragma once
// Photo-library authorisation.

#include <cstdint>

#include "Platform/Permissions/PermissionCenter.h"

enum class PHAuthorizationStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3,
    limited = 4,
};

class PHPhotoLibrary {
  public:
    static PHAuthorizationStatus authorizationStatus() {
        return toStatus(PermissionCenter::shared().status(Permission::photos));
    }

    // Prompts when undecided; the completion gets the resulting status.
    static void requestAuthorization(UniqueFunction<void(PHAuthorizationStatus)> completion) {
        auto& center = PermissionCenter::shared();
        if (center.status(Permission::photos) != PermissionStatus::notDetermined) {
            completion(authorizationStatus());
            return;
        }
        center.prompt(Permission::photos,
                      [completion = std::move(completion)](PermissionStatus status) mutable {
                          completion(toStatus(status));
                      });
    }

  private:
    static PHAuthorizationStatus toStatus(PermissionStatus status) {
        switch (status) {
            case PermissionStatus::notDetermined:
                return PHAuthorizationStatus::notDetermined;
            case PermissionStatus::restricted:
                return PHAuthorizationStatus::restricted;
            case PermissionStatus::authorized:
                return PHAuthorizationStatus::authorized;
            case PermissionStatus::limited:
                return PHAuthorizationStatus::limited;
            default:
                return PHAuthorizationStatus::denied;
        }
    }
};

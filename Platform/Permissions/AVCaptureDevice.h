/*
 * Answers camera and microphone authorisation by turning the media type into a PermissionCenter
 * permission and translating that permission's status. It keeps no state of its own, so an audio
 * decision made here is the one AVAudioSession sees, and the reverse.
 */
#pragma once
// Capture-device authorisation per media type: video is the camera, audio the microphone.

#include <cstdint>
#include <string>

#include "Platform/Permissions/PermissionCenter.h"

using AVMediaType = std::string;
inline const AVMediaType AVMediaTypeVideo = "vide";
inline const AVMediaType AVMediaTypeAudio = "soun";

enum class AVAuthorizationStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3
};

class AVCaptureDevice {
  public:
    static AVAuthorizationStatus authorizationStatus(const AVMediaType& mediaType) {
        switch (PermissionCenter::shared().status(permission(mediaType))) {
            case PermissionStatus::notDetermined:
                return AVAuthorizationStatus::notDetermined;
            case PermissionStatus::restricted:
                return AVAuthorizationStatus::restricted;
            case PermissionStatus::authorized:
                return AVAuthorizationStatus::authorized;
            // Besides denied, this takes the statuses with no counterpart here, limited and
            // authorizedWhenInUse.
            default:
                return AVAuthorizationStatus::denied;
        }
    }

    // Prompts when undecided; the completion gets whether access is granted.
    static void requestAccess(const AVMediaType& mediaType, UniqueFunction<void(bool)> completion) {
        auto& center = PermissionCenter::shared();
        const Permission kind = permission(mediaType);
        if (center.status(kind) != PermissionStatus::notDetermined) {
            // A decided status is reported before this call returns; an undecided one is reported
            // later, on the main queue.
            completion(center.status(kind) == PermissionStatus::authorized);
            return;
        }
        center.prompt(kind, [completion = std::move(completion)](PermissionStatus status) mutable {
            completion(status == PermissionStatus::authorized);
        });
    }

  private:
    static Permission permission(const AVMediaType& mediaType) {
        // Only "soun" selects the microphone; "vide", and also an empty or unknown string, selects
        // the camera.
        return mediaType == AVMediaTypeAudio ? Permission::microphone : Permission::camera;
    }
};

#pragma once
// The audio session's record permission (the microphone).

#include <cstdint>
#include <memory>

#include "Platform/Permissions/PermissionCenter.h"

class AVAudioSession {
  public:
    // Four-character codes, as the platform stores them.
    enum class RecordPermission : std::uint32_t {
        undetermined = 0x756E6474,  // 'undt'
        denied = 0x64656E79,        // 'deny'
        granted = 0x67726E74,       // 'grnt'
    };

    static AVAudioSession& sharedInstance() {
        static AVAudioSession session;
        return session;
    }

    RecordPermission recordPermission() const {
        switch (PermissionCenter::shared().status(Permission::microphone)) {
            case PermissionStatus::notDetermined:
                return RecordPermission::undetermined;
            case PermissionStatus::authorized:
                return RecordPermission::granted;
            default:
                return RecordPermission::denied;
        }
    }

    // Prompts when undecided; the completion gets whether recording is allowed.
    void requestRecordPermission(UniqueFunction<void(bool)> completion) {
        auto& center = PermissionCenter::shared();
        if (center.status(Permission::microphone) != PermissionStatus::notDetermined) {
            completion(recordPermission() == RecordPermission::granted);
            return;
        }
        center.prompt(Permission::microphone,
                      [completion = std::move(completion)](PermissionStatus status) mutable {
                          completion(status == PermissionStatus::authorized);
                      });
    }

  private:
    AVAudioSession() = default;
};

/*
 * Keeps a simulated audio session in one shared object: the setters either throw a scripted error
 * or store their values under one mutex, and the getters read them back under the same mutex. The
 * record permission is not stored here but looked up in PermissionCenter, under the microphone
 * entry that AVCaptureDevice also uses for audio. A permission request is answered at once when
 * the user has decided, and otherwise through the centre's prompt.
 */
#pragma once
// The audio session: the record permission (the microphone), and the category, mode and options
// the application sets and whether it is active. Tests and scenarios can make setting the
// category or activating fail.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Permissions/PermissionCenter.h"

inline constexpr const char* AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr const char* AVAudioSessionCategorySoloAmbient =
    "AVAudioSessionCategorySoloAmbient";
inline constexpr const char* AVAudioSessionCategoryPlayAndRecord =
    "AVAudioSessionCategoryPlayAndRecord";
inline constexpr const char* AVAudioSessionModeDefault = "AVAudioSessionModeDefault";

class AVAudioSession {
  public:
    // Four-character codes, as the platform stores them.
    enum class RecordPermission : std::uint32_t {
        undetermined = 0x756E6474,  // 'undt'
        denied = 0x64656E79,        // 'deny'
        granted = 0x67726E74,       // 'grnt'
    };

    static AVAudioSession& sharedInstance() {
        // Built on the first call, and only once even when several threads arrive here together.
        static AVAudioSession session;
        return session;
    }

    RecordPermission recordPermission() const {
        switch (PermissionCenter::shared().status(Permission::microphone)) {
            case PermissionStatus::notDetermined:
                return RecordPermission::undetermined;
            case PermissionStatus::authorized:
                return RecordPermission::granted;
            // Restricted ends up here too: whatever is neither undecided nor authorized reads as
            // denied.
            default:
                return RecordPermission::denied;
        }
    }

    // Bit flags, so several fit in one integer: allowBluetooth | defaultToSpeaker is 4 | 8 = 12.
    enum CategoryOptions : std::uint64_t {
        mixWithOthers = 1,
        duckOthers = 2,
        allowBluetooth = 4,
        defaultToSpeaker = 8,
    };

    // Returns a copy, because a reference would be read after the lock is gone. Each getter locks
    // for itself, so two calls in a row can straddle a setCategory from another thread.
    std::string category() const {
        veltra::MutexLock lock(mutex_);
        return category_;
    }
    std::string mode() const {
        veltra::MutexLock lock(mutex_);
        return mode_;
    }
    std::uint64_t categoryOptions() const {
        veltra::MutexLock lock(mutex_);
        return options_;
    }
    bool isActive() const {
        veltra::MutexLock lock(mutex_);
        return active_;
    }
    // Throws the scripted error, if any.
    void setCategory(std::string category, std::string mode, std::uint64_t options) {
        veltra::MutexLock lock(mutex_);
        // Checked before anything is assigned, so a failed call leaves the earlier category, mode
        // and options in place. The error is not used up: later calls throw too, until
        // failSettingCategory(nullptr) or reset().
        if (categoryFailure_)
            throw *categoryFailure_;
        category_ = std::move(category);
        mode_ = std::move(mode);
        options_ = options;
    }
    void setActive(bool active, std::uint64_t /*options*/ = 0) {
        veltra::MutexLock lock(mutex_);
        // Applies to deactivating as well; active_ keeps its old value when this throws.
        if (activationFailure_)
            throw *activationFailure_;
        active_ = active;
    }
    // Scripted failures (null for none), and back to the platform's defaults.
    void failSettingCategory(ErrorPtr error) {
        veltra::MutexLock lock(mutex_);
        categoryFailure_ = std::move(error);
    }
    void failActivation(ErrorPtr error) {
        veltra::MutexLock lock(mutex_);
        activationFailure_ = std::move(error);
    }
    // Leaves the record permission alone, since PermissionCenter keeps that and has its own reset.
    void reset() {
        veltra::MutexLock lock(mutex_);
        category_ = AVAudioSessionCategorySoloAmbient;
        mode_ = AVAudioSessionModeDefault;
        options_ = 0;
        active_ = false;
        categoryFailure_ = activationFailure_ = nullptr;
    }

    // Prompts when undecided; the completion gets whether recording is allowed.
    void requestRecordPermission(UniqueFunction<void(bool)> completion) {
        auto& center = PermissionCenter::shared();
        if (center.status(Permission::microphone) != PermissionStatus::notDetermined) {
            // Already decided: the completion runs on the caller's thread before this function
            // returns. After a prompt it runs later on the main queue, so callers must cope with
            // both orders.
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

    mutable veltra::Mutex mutex_;
    std::string category_ GUARDED_BY(mutex_) = AVAudioSessionCategorySoloAmbient;
    std::string mode_ GUARDED_BY(mutex_) = AVAudioSessionModeDefault;
    std::uint64_t options_ GUARDED_BY(mutex_) = 0;
    bool active_ GUARDED_BY(mutex_) = false;
    ErrorPtr categoryFailure_ GUARDED_BY(mutex_);
    ErrorPtr activationFailure_ GUARDED_BY(mutex_);
};

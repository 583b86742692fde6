#pragma once
// The device's privacy permissions, one simulated user behind them. Each permission has a status
// and a scripted answer: a prompt shows (counted), and the user answers with the scripted status on
// a later turn of the main queue. Tests may hold prompts open and answer them later. The
// platform's authorisation interfaces (capture device, audio session, contacts, calendar, photo
// library, location manager, motion services) read and ask through this centre.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UniqueFunction.h"

enum class Permission {
    camera,
    microphone,
    photos,
    contacts,
    calendarEvents,
    calendarReminders,
    location,
    // Motion and fitness: activity, altimeter and pedometer.
    motion
};

enum class PermissionStatus {
    notDetermined,
    restricted,
    denied,
    // Full access; for location, "always".
    authorized,
    // Photo library: selected photos only.
    limited,
    // Location only: while the application is in use.
    authorizedWhenInUse,
};

class PermissionCenter {
  public:
    static PermissionCenter& shared();

    PermissionStatus status(Permission permission) const;
    void setStatus(Permission permission, PermissionStatus status);
    // The status the user chooses at the next prompts; authorized unless set (for location,
    // authorizedWhenInUse).
    void setAnswer(Permission permission, PermissionStatus answer);

    // Shows a prompt: the user's answer becomes the status, then `completion` runs with it on the
    // main queue. Callers ask only while the status lets the platform prompt.
    void prompt(Permission permission, UniqueFunction<void(PermissionStatus)> completion);
    std::size_t promptCount(Permission permission) const;

    // Held prompts stay open until answerHeldPrompts(); answering then uses the current answers.
    void setHoldsPrompts(bool hold);
    std::size_t heldPromptCount() const;
    void answerHeldPrompts();

    bool locationServicesEnabled() const;
    void setLocationServicesEnabled(bool enabled);

    // Back to nothing decided, default answers, services on, no prompts counted or held.
    void reset();

    PermissionCenter(const PermissionCenter&) = delete;
    PermissionCenter& operator=(const PermissionCenter&) = delete;

  private:
    friend class NoDestructor<PermissionCenter>;
    PermissionCenter() = default;
    struct HeldPrompt {
        Permission permission;
        UniqueFunction<void(PermissionStatus)> completion;
    };
    void answer(Permission permission, UniqueFunction<void(PermissionStatus)> completion);
    PermissionStatus answerFor(Permission permission) const REQUIRES(mutex_);

    mutable veltra::Mutex mutex_;
    std::map<Permission, PermissionStatus> statuses_ GUARDED_BY(mutex_);
    std::map<Permission, PermissionStatus> answers_ GUARDED_BY(mutex_);
    std::map<Permission, std::size_t> promptCounts_ GUARDED_BY(mutex_);
    std::vector<HeldPrompt> held_ GUARDED_BY(mutex_);
    bool holdsPrompts_ GUARDED_BY(mutex_) = false;
    bool locationServicesEnabled_ GUARDED_BY(mutex_) = true;
};

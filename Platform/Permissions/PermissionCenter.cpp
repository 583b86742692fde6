/*
 * Simulates the user who decides permission prompts. A prompt is counted, then either parked in a
 * list while prompts are held or passed to a main-queue task that looks up the scripted answer,
 * stores it as the status and calls the completion. One mutex guards the whole state and is
 * released before completions run.
 */
#include "Platform/Permissions/PermissionCenter.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

PermissionCenter& PermissionCenter::shared() {
    static NoDestructor<PermissionCenter> center;
    return *center;
}

PermissionStatus PermissionCenter::status(Permission permission) const {
    veltra::MutexLock lock(mutex_);
    auto it = statuses_.find(permission);
    // No entry means not yet decided; find() keeps the lookup from inserting one, as operator[]
    // would.
    return it == statuses_.end() ? PermissionStatus::notDetermined : it->second;
}

void PermissionCenter::setStatus(Permission permission, PermissionStatus status) {
    veltra::MutexLock lock(mutex_);
    statuses_[permission] = status;
}

void PermissionCenter::setAnswer(Permission permission, PermissionStatus answer) {
    veltra::MutexLock lock(mutex_);
    answers_[permission] = answer;
}

PermissionStatus PermissionCenter::answerFor(Permission permission) const {
    auto it = answers_.find(permission);
    if (it != answers_.end())
        return it->second;
    return permission == Permission::location ? PermissionStatus::authorizedWhenInUse
                                              : PermissionStatus::authorized;
}

void PermissionCenter::prompt(Permission permission,
                              UniqueFunction<void(PermissionStatus)> completion) {
    {
        veltra::MutexLock lock(mutex_);
        // Held prompts count too, from the moment they are asked.
        ++promptCounts_[permission];
        if (holdsPrompts_) {
            held_.push_back(HeldPrompt{permission, std::move(completion)});
            return;
        }
    }
    answer(permission, std::move(completion));
}

void PermissionCenter::answer(Permission permission,
                              UniqueFunction<void(PermissionStatus)> completion) {
    DispatchQueue::main()->async([this, permission, completion = std::move(completion)]() mutable {
        PermissionStatus status;
        {
            veltra::MutexLock lock(mutex_);
            // Read when the task runs, not when the prompt was asked, so a setAnswer(camera,
            // denied) made in between gives denied. The status is stored before the completion
            // runs, which can therefore read it back through status().
            status = answerFor(permission);
            statuses_[permission] = status;
        }
        // The lock has ended here, so the completion may call back into this object; an empty one
        // is skipped.
        if (completion)
            completion(status);
    });
}

std::size_t PermissionCenter::promptCount(Permission permission) const {
    veltra::MutexLock lock(mutex_);
    auto it = promptCounts_.find(permission);
    return it == promptCounts_.end() ? 0 : it->second;
}

void PermissionCenter::setHoldsPrompts(bool hold) {
    veltra::MutexLock lock(mutex_);
    holdsPrompts_ = hold;
}

std::size_t PermissionCenter::heldPromptCount() const {
    veltra::MutexLock lock(mutex_);
    return held_.size();
}

void PermissionCenter::answerHeldPrompts() {
    std::vector<HeldPrompt> held;
    {
        veltra::MutexLock lock(mutex_);
        // Takes the whole list in one step. Holding stays on, so prompts asked afterwards collect
        // in the emptied list.
        held.swap(held_);
    }
    for (auto& prompt : held)
        answer(prompt.permission, std::move(prompt.completion));
}

bool PermissionCenter::locationServicesEnabled() const {
    veltra::MutexLock lock(mutex_);
    return locationServicesEnabled_;
}

void PermissionCenter::setLocationServicesEnabled(bool enabled) {
    veltra::MutexLock lock(mutex_);
    locationServicesEnabled_ = enabled;
}

void PermissionCenter::reset() {
    // Declared before the lock, so destroyed after it: the dropped completions, never called,
    // release what they captured with mutex_ already free.
    std::vector<HeldPrompt> dropped;
    veltra::MutexLock lock(mutex_);
    statuses_.clear();
    answers_.clear();
    promptCounts_.clear();
    dropped.swap(held_);
    holdsPrompts_ = false;
    locationServicesEnabled_ = true;
}

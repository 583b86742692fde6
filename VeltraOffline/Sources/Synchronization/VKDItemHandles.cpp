/*
 * Keeps one process-wide map from old item handles to new ones behind a lock, and its reads return
 * copies, so a caller holds no reference into the map once the lock is released.
 */
#include "VeltraOffline/Sources/Synchronization/VKDItemHandles.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

const std::shared_ptr<VKDItemHandles>& VKDItemHandles::sharedInstance() {
    static const NoDestructor<std::shared_ptr<VKDItemHandles>> handles(
        std::make_shared<VKDItemHandles>());
    return *handles;
}

// Follows one step only: with A to B and B to C stored, asking for A gives B.
std::optional<std::string> VKDItemHandles::movedHandle(const std::string& handle) const {
    veltra::MutexLock lock(mutex_);
    const auto found = mapping_.find(handle);
    return found == mapping_.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::map<std::string, std::string> VKDItemHandles::mapping() const {
    veltra::MutexLock lock(mutex_);
    return mapping_;
}

void VKDItemHandles::addHandles(const std::map<std::string, std::string>& moves) {
    veltra::MutexLock lock(mutex_);
    // A later move of the same old handle replaces the earlier one.
    for (const auto& [from, to] : moves)
        mapping_[from] = to;
}

void VKDItemHandles::removeHandles(const std::vector<std::string>& handles) {
    veltra::MutexLock lock(mutex_);
    for (const auto& handle : handles)
        mapping_.erase(handle);
}

#pragma once
// The handles that synchronisations moved: an item deleted on the device under its old handle is
// found under its new one. Process-wide, read and written from the storage actions and the
// synchronisation's finish, so every access holds its lock.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"

class VKDItemHandles {
  public:
    static const std::shared_ptr<VKDItemHandles>& sharedInstance();

    std::optional<std::string> movedHandle(const std::string& handle) const;
    std::map<std::string, std::string> mapping() const;
    // Adds the moves of a finished synchronisation.
    void addHandles(const std::map<std::string, std::string>& moves);
    void removeHandles(const std::vector<std::string>& handles);

  private:
    mutable veltra::Mutex mutex_;
    std::map<std::string, std::string> mapping_ GUARDED_BY(mutex_);
};

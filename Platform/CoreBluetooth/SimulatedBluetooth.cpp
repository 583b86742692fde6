/*
 * Keeps one state and a list of weak manager references under one mutex, and tells the managers of
 * a state after the mutex is released.
 */
#include "Platform/CoreBluetooth/SimulatedBluetooth.h"

#include <algorithm>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

SimulatedBluetooth& SimulatedBluetooth::shared() {
    static NoDestructor<SimulatedBluetooth> radio;
    return *radio;
}

CBManagerState SimulatedBluetooth::state() const {
    veltra::MutexLock lock(mutex_);
    return state_;
}

void SimulatedBluetooth::setState(CBManagerState state) {
    // The strong references keep the managers alive through the calls below, which are made
    // without the mutex.
    std::vector<std::shared_ptr<CBCentralManager>> live;
    {
        veltra::MutexLock lock(mutex_);
        state_ = state;
        std::erase_if(managers_, [](const auto& manager) { return manager.expired(); });
        for (const auto& weak : managers_) {
            if (auto manager = weak.lock())
                live.push_back(std::move(manager));
        }
    }
    for (const auto& manager : live)
        manager->radioDidChange(state);
}

void SimulatedBluetooth::attach(const std::shared_ptr<CBCentralManager>& manager) {
    CBManagerState current;
    {
        veltra::MutexLock lock(mutex_);
        // Expired entries are dropped here as well, so managers that come and go don't pile up
        // between state changes.
        std::erase_if(managers_, [](const auto& weak) { return weak.expired(); });
        managers_.push_back(manager);
        current = state_;
    }
    manager->radioDidChange(current);
}

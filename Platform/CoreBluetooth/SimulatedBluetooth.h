#pragma once
// The simulated Bluetooth radio behind every CBCentralManager of the process: tests (and the
// program's device scenario) set its state; each manager hears it, later, on its own queue.
// Powered on until set otherwise.

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/CoreBluetooth/CBCentralManager.h"
#include "Platform/Foundation/Mutex.h"

class SimulatedBluetooth {
  public:
    static SimulatedBluetooth& shared();

    CBManagerState state() const;
    // Every live manager hears the new state, once, on its queue.
    void setState(CBManagerState state);

    // For CBCentralManager::make(): the manager hears the current state after it was made.
    void attach(const std::shared_ptr<CBCentralManager>& manager);

  private:
    mutable veltra::Mutex mutex_;
    CBManagerState state_ GUARDED_BY(mutex_) = CBManagerState::poweredOn;
    std::vector<std::weak_ptr<CBCentralManager>> managers_ GUARDED_BY(mutex_);
};

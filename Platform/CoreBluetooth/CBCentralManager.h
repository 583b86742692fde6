#pragma once
// The Bluetooth central manager of the platform, over the simulated radio of this machine
// (SimulatedBluetooth.h). As on the platform, a new manager's state is unknown; the radio's
// state reaches it (and its delegate) later, on its queue, and so does every later change.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Foundation/Dispatch.h"

enum class CBManagerState : std::int64_t {
    unknown = 0,
    resetting = 1,
    unsupported = 2,
    unauthorized = 3,
    poweredOff = 4,
    poweredOn = 5,
};

class CBCentralManager;

class CBCentralManagerDelegate {
  public:
    virtual ~CBCentralManagerDelegate() = default;
    // On the manager's queue, with the manager's state already changed.
    virtual void centralManagerDidUpdateState(CBCentralManager& central) = 0;
};

struct CBCentralManagerOptions {
    // Stored only: there is no person to show the alert to.
    bool showPowerAlert = true;
};

class CBCentralManager : public std::enable_shared_from_this<CBCentralManager> {
  public:
    // The delegate is held weakly; a null queue is the main queue.
    static std::shared_ptr<CBCentralManager> make(std::weak_ptr<CBCentralManagerDelegate> delegate,
                                                  std::shared_ptr<DispatchQueue> queue,
                                                  CBCentralManagerOptions options = {});

    CBManagerState state() const;
    std::shared_ptr<CBCentralManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CBCentralManagerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const CBCentralManagerOptions& options() const { return options_; }

    CBCentralManager(std::weak_ptr<CBCentralManagerDelegate> delegate,
                     std::shared_ptr<DispatchQueue> queue, CBCentralManagerOptions options);

  private:
    friend class SimulatedBluetooth;
    // From the radio: queues the change for the manager's queue.
    void radioDidChange(CBManagerState state);

    std::weak_ptr<CBCentralManagerDelegate> delegate_;
    std::shared_ptr<DispatchQueue> queue_;
    CBCentralManagerOptions options_;
    std::atomic<CBManagerState> state_{CBManagerState::unknown};
};

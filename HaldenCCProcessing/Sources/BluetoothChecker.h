#pragma once
// Writes the Bluetooth state once into the plug-in's trace, at the debug level: the person at the
// program's terminal reads only what they need, and the log keeps it for whoever looks into it.

#include <memory>
#include <string>

#include "Platform/CoreBluetooth/CBCentralManager.h"

class BluetoothChecker : public CBCentralManagerDelegate,
                         public std::enable_shared_from_this<BluetoothChecker> {
  public:
    // With a central manager whose delegate it is; its callbacks arrive on the main queue.
    static std::shared_ptr<BluetoothChecker> make();

    // Reports the manager's state as it reads now.
    void checkBluetoothState();
    void centralManagerDidUpdateState(CBCentralManager& central) override;

    static std::string stateText(CBManagerState state);
    const std::shared_ptr<CBCentralManager>& centralManager() const { return centralManager_; }

  private:
    std::shared_ptr<CBCentralManager> centralManager_;
};

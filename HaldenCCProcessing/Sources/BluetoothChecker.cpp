#include "HaldenCCProcessing/Sources/BluetoothChecker.h"

#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

std::shared_ptr<BluetoothChecker> BluetoothChecker::make() {
    auto checker = std::make_shared<BluetoothChecker>();
    checker->centralManager_ = CBCentralManager::make(checker, nullptr);
    return checker;
}

void BluetoothChecker::checkBluetoothState() {
    centralManagerDidUpdateState(*centralManager_);
}

void BluetoothChecker::centralManagerDidUpdateState(CBCentralManager& central) {
    VKTLogDebug(HaldenCCProcessing_Device::Log::SWIFT_TAG,
                [&] { return stateText(central.state()); });
}

std::string BluetoothChecker::stateText(CBManagerState state) {
    switch (state) {
        case CBManagerState::unknown:
            return "Bluetooth state is unknown";
        case CBManagerState::resetting:
            return "Bluetooth is resetting";
        case CBManagerState::unsupported:
            return "Bluetooth is unsupported on this device";
        case CBManagerState::unauthorized:
            return "Bluetooth is unauthorized for this app";
        case CBManagerState::poweredOff:
            return "Bluetooth is disabled";
        case CBManagerState::poweredOn:
            return "Bluetooth is enabled";
    }
    return "Bluetooth state is not recognized";
}

#pragma once
// Helpers of the login and lock tests.

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/Foundation/Clock.h"
#include "Platform/Security/KeychainStore.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/DeviceKeychainItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINViewController.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"

// While alive, every keychain call fails as an unreadable keychain does.
class BrokenKeychain {
  public:
    BrokenKeychain() { ::setenv(KeychainStore::keyEnvironmentVariable, "not-a-key", 1); }
    ~BrokenKeychain() {
        ::setenv(KeychainStore::keyEnvironmentVariable, TemporaryHome::testKeychainKey, 1);
    }
    BrokenKeychain(const BrokenKeychain&) = delete;
    BrokenKeychain& operator=(const BrokenKeychain&) = delete;
};

// The raw value of the PIN item, "" without one.
inline std::string storedPINItemText() {
    try {
        const auto items = VKTKeychain::find(
            VKTKeychainQuery(VKTKeychainItem::Class::genericPassword,
                             {{VKTKeychainItem::Attribute::service, "__pin"},
                              {VKTKeychainItem::Attribute::account, "__current"}}));
        const auto& value = items.front().value();
        return value ? std::string(value->begin(), value->end()) : std::string();
    } catch (const VKTKeychainError&) {
        return "";
    }
}

// Taps the digits of `pin` on the screen's pad and lets it react (a right PIN reports after
// 10 ms; a wrong one shakes, then clears).
inline void typePIN(const PINViewController& screen, std::string_view pin, VirtualClock& clock) {
    for (const char digit : pin)
        screen.pinView()
            ->numPadView()
            ->digitButton(digit - '0')
            ->sendActions(UIControlEvent::touchUpInside);
    clock.advance(std::chrono::milliseconds(10));
    drainMainQueue();
}

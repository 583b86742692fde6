/*
 * Answers questions about the device from settings kept behind one mutex, so any thread may ask.
 * The vendor identifier is the exception: it lives in a file in the library directory and is made
 * on first need. Battery changes are stored under the lock but announced later from a global
 * queue, after the lock is released.
 */
#include "Platform/UIKit/UIDevice.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <vector>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Security/Keychain.h"

namespace {

// Random bytes from the security library, or nothing when it fails. Dashes go before bytes 4, 6, 8
// and 10, giving groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
std::optional<std::string> makeUUID() {
    std::array<std::uint8_t, 16> bytes{};
    if (SecRandomCopyBytes(bytes.size(), bytes.data()) != 0)
        return std::nullopt;
    // The mask keeps the low four bits: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // Only the top two bits are fixed: 0xFF becomes 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}

// Checks the shape alone: the dash positions match makeUUID's layout, while lower-case digits and
// other versions pass too.
bool isUUID(const std::string& text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !isASCIIHexDigit(c))
            return false;
    }
    return true;
}

}  // namespace

UIDevice& UIDevice::current() {
    static NoDestructor<UIDevice> device;
    return *device;
}

std::string UIDevice::model() const {
    veltra::MutexLock lock(mutex_);
    return model_;
}

void UIDevice::setModel(std::string model) {
    veltra::MutexLock lock(mutex_);
    model_ = std::move(model);
}

std::string UIDevice::systemVersion() const {
    veltra::MutexLock lock(mutex_);
    return systemVersion_;
}

void UIDevice::setSystemVersion(std::string version) {
    veltra::MutexLock lock(mutex_);
    systemVersion_ = std::move(version);
}

UIDevice::UserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
    return model() == "iPad" ? UserInterfaceIdiom::pad : UserInterfaceIdiom::phone;
}

// The lock is held from the read to the write, so two threads asking first cannot each make an
// identifier and return different ones.
std::optional<std::string> UIDevice::identifierForVendor() const {
    veltra::MutexLock lock(mutex_);
    const auto path = ApplicationHome::libraryDirectory() / "identifierForVendor";
    {
        std::ifstream in(path);
        std::string text;
        // getline drops the newline written below, leaving exactly 36 characters; a missing, cut
        // or damaged file falls through and is replaced.
        if (in && std::getline(in, text) && isUUID(text))
            return text;
    }
    auto identifier = makeUUID();
    if (!identifier)
        return std::nullopt;
    // An identifier that could not be stored is not handed out, since the next call would return
    // another.
    if (writeFileAtomically(path, *identifier + '\n') != 0)
        return std::nullopt;
    return identifier;
}

bool UIDevice::isBatteryMonitoringEnabled() const {
    veltra::MutexLock lock(mutex_);
    return batteryMonitoringEnabled_;
}

void UIDevice::setBatteryMonitoringEnabled(bool enabled) {
    veltra::MutexLock lock(mutex_);
    batteryMonitoringEnabled_ = enabled;
}

float UIDevice::batteryLevel() const {
    veltra::MutexLock lock(mutex_);
    // The stored level is kept while monitoring is off and shows again once it is on.
    return batteryMonitoringEnabled_ ? batteryLevel_ : -1.0f;
}

UIDevice::BatteryState UIDevice::batteryState() const {
    veltra::MutexLock lock(mutex_);
    return batteryMonitoringEnabled_ ? batteryState_ : BatteryState::unknown;
}

void UIDevice::setSimulatedBattery(float level, BatteryState state) {
    const auto code = static_cast<std::int64_t>(state);
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(level >= 0 && level <= 1) || code < 0 || code > 3)
        return;
    std::vector<const char*> changes;
    {
        veltra::MutexLock lock(mutex_);
        // Compared before the new values are stored. With monitoring on, going from 1 and full to
        // 0.5 and full queues the level's notification only; with it off, the values change
        // silently.
        const bool announce = batteryMonitoringEnabled_;
        if (level != batteryLevel_ && announce)
            changes.push_back(batteryLevelDidChangeNotification);
        if (state != batteryState_ && announce)
            changes.push_back(batteryStateDidChangeNotification);
        batteryLevel_ = level;
        batteryState_ = state;
    }
    if (changes.empty())
        return;
    // Posted without the lock, so observers can call batteryLevel() or batteryState(), which take
    // it. They read the values current at that time, which a later call may have changed again.
    DispatchQueue::global()->async([this, changes = std::move(changes)] {
        for (const char* name : changes)
            NotificationCenter::defaultCenter()->post(name, this);
    });
}

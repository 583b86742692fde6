#pragma once
// The application PIN of the PIN lock: one keychain item (service "__pin", account "__current")
// holding a salted PBKDF2-HMAC-SHA256 hash of the PIN, never its digits, and the number of
// wrong entries since the last right one. A keychain that cannot be read is told apart from one
// without a PIN, so that a read failure never lets the screen define a new PIN.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class PINStore {
  public:
    static constexpr const char* service = "__pin";
    static constexpr const char* account = "__current";
    static constexpr std::uint32_t hashIterations = 100'000;

    enum class State { notSet, set, unreadable };
    enum class Check { valid, invalid, unreadable };

    static State state();
    // Only a readable, stored PIN counts.
    static bool isPINSet() { return state() == State::set; }

    // Replaces any stored PIN; false (and logged) when the keychain refuses.
    [[nodiscard]] static bool setPIN(std::string_view pin);

    // Compares in constant time. A wrong PIN is counted, a right one resets the count.
    static Check checkPIN(std::string_view pin);
    static bool isPINValid(std::string_view pin) { return checkPIN(pin) == Check::valid; }
    // Wrong entries since the PIN was set or last entered right; 0 without a readable PIN.
    static std::int64_t failedAttempts();

    // Removes the "VKASystemLockEnabled" flag, then the item; errors are dropped.
    static void clear();
};

// How wrong PIN entries are answered: the first `freeAttempts` at once, each later one after a
// doubling wait (30 s, 60 s, ... up to 15 min), and the `maximumFailedAttempts`-th logs off.
// The count lives in the keychain item, so restarting the application does not reset it.
struct PINAttemptPolicy {
    static constexpr std::int64_t freeAttempts = 3;
    static constexpr std::int64_t maximumFailedAttempts = 10;

    // The wait before the next entry after `failures` wrong ones.
    static std::chrono::seconds delayAfter(std::int64_t failures);
    static bool requiresLogOff(std::int64_t failures) { return failures >= maximumFailedAttempts; }
};

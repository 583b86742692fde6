/*
 * Keeps a salted PIN hash and the count of wrong entries together as one text record in a single
 * keychain item. Setting a PIN derives a hash under a fresh salt and writes a whole new record.
 * Checking one reads the record, derives again with the record's own salt and iteration count,
 * compares, and saves a changed count before it answers. A missing item and an unreadable one stay
 * distinct from the read up to the result. The waiting-time policy at the end is plain arithmetic
 * on that count.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/PINStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <optional>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/DeviceKeychainItem.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

constexpr std::string_view scheme = "pbkdf2-sha256";
constexpr std::size_t saltSize = 16;
// The length of one SHA-256 output; decode refuses a record whose hash has any other length.
constexpr std::size_t hashSize = 32;

// "pbkdf2-sha256$<iterations>$<salt>$<hash>$<failed attempts>", Base64 salt and hash.
struct StoredPIN {
    // Stored with each record and overwritten by decode, so a PIN saved under another iteration
    // count can still be checked after the constant changes.
    std::uint32_t iterations = PINStore::hashIterations;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
    std::int64_t failedAttempts = 0;

    std::string encode() const {
        return std::string(scheme) + "$" + std::to_string(iterations) + "$" + base64Encode(salt) +
               "$" + base64Encode(hash) + "$" + std::to_string(failedAttempts);
    }

    // All or nothing: one bad field makes the whole record undecodable, which read() reports as
    // unreadable rather than as no PIN. Splitting on '$' is unambiguous because the standard
    // Base64 alphabet does not contain it.
    static std::optional<StoredPIN> decode(std::string_view text) {
        std::vector<std::string_view> parts;
        for (std::size_t start = 0;;) {
            const auto end = text.find('$', start);
            // For the last field `end` is npos, and npos - start is still at least the remaining
            // length, so substr takes the rest. Empty text gives one empty part and fails the
            // count of five.
            parts.push_back(text.substr(start, end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        if (parts.size() != 5 || parts[0] != scheme)
            return std::nullopt;
        StoredPIN stored;
        // A negative count is refused because it would add free attempts before the first wait.
        if (!number(parts[1], stored.iterations) || stored.iterations == 0 ||
            !number(parts[4], stored.failedAttempts) || stored.failedAttempts < 0)
            return std::nullopt;
        auto salt = base64Decode(parts[2]);
        auto hash = base64Decode(parts[3]);
        if (!salt || !hash || salt->empty() || hash->size() != hashSize)
            return std::nullopt;
        stored.salt = std::move(*salt);
        stored.hash = std::move(*hash);
        return stored;
    }

    template <class T>
    static bool number(std::string_view text, T& out) {
        // from_chars stops at the first character that does not fit, so the end test is what
        // refuses "12x". Empty text and values too large for T come back as an error code.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && end == text.data() + text.size();
    }
};

// Returns an empty vector when the derivation fails, so callers have to check the size before they
// use the result.
std::vector<std::uint8_t> derive(std::string_view pin, const std::vector<std::uint8_t>& salt,
                                 std::uint32_t iterations) {
    std::vector<std::uint8_t> hash(hashSize);
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(hash.size()), hash.data()) != 1)
        hash.clear();
    return hash;
}

VKTKeychainQuery pinQuery() {
    return deviceKeychainQuery(PINStore::service, PINStore::account);
}

VKTKeychainItem item(const StoredPIN& stored) {
    return deviceKeychainItem(PINStore::service, PINStore::account, stored.encode());
}

// The stored record; nothing when no item exists; unreadable (a keychain failure or a value
// that is not a record) as an error.
struct Read {
    // The default makes `return {}` in read() mean that no PIN is stored.
    PINStore::State state = PINStore::State::notSet;
    StoredPIN stored;
};

Read read() {
    std::vector<VKTKeychainItem> items;
    try {
        items = VKTKeychain::find(pinQuery());
    } catch (const VKTKeychainError& error) {
        // Only this code means that there is no PIN; every other keychain failure is reported as
        // unreadable.
        if (error == VKTKeychainError::Code::itemNotFound)
            return {};
        VKTLogError("PINStore", [&] {
            return "Reading PIN failed with error: " + error.localizedDescription();
        });
        return {PINStore::State::unreadable, {}};
    }
    if (items.empty())
        return {};
    const auto& value = items.front().value();
    auto stored = value ? StoredPIN::decode(std::string_view(
                              reinterpret_cast<const char*>(value->data()), value->size()))
                        : std::nullopt;
    // Also reached when the item exists but carries no value.
    if (!stored) {
        VKTLogError("PINStore", "The stored PIN cannot be read.");
        return {PINStore::State::unreadable, {}};
    }
    return {PINStore::State::set, std::move(*stored)};
}

// Updates the item in place when there is one, so that no moment is left without a PIN.
bool write(const StoredPIN& stored) {
    try {
        try {
            VKTKeychain::update(item(stored), pinQuery());
            return true;
        } catch (const VKTKeychainError& error) {
            // Anything but a missing item is rethrown to the outer handler, which logs it; a
            // failure of the add below ends there too.
            if (error != VKTKeychainError::Code::itemNotFound)
                throw;
        }
        VKTKeychain::add(item(stored));
        return true;
    } catch (const VKTKeychainError& error) {
        VKTLogError("PINStore", [&] {
            return "Setting PIN failed with error: " + error.localizedDescription();
        });
        return false;
    }
}

// Unlike write(), never adds an item, so saving a count cannot bring back a PIN that was removed
// since it was read.
bool update(const StoredPIN& stored) {
    try {
        VKTKeychain::update(item(stored), pinQuery());
        return true;
    } catch (const VKTKeychainError& error) {
        VKTLogError("PINStore", [&] {
            return "Updating PIN failed with error: " + error.localizedDescription();
        });
        return false;
    }
}

}  // namespace

PINStore::State PINStore::state() {
    return read().state;
}

bool PINStore::setPIN(std::string_view pin) {
    StoredPIN stored;
    // A new salt for each PIN gives equal PINs different hashes. The count stays at its default of
    // 0, so setting a PIN also forgets earlier wrong entries.
    stored.salt = randomBytesOfCount(saltSize);
    stored.hash = derive(pin, stored.salt, stored.iterations);
    if (stored.hash.empty())
        return false;
    return write(stored);
}

PINStore::Check PINStore::checkPIN(std::string_view pin) {
    auto current = read();
    if (current.state == State::notSet)
        return Check::invalid;
    if (current.state == State::unreadable)
        return Check::unreadable;
    auto& stored = current.stored;
    const auto hash = derive(pin, stored.salt, stored.iterations);
    // The size test must come first: a failed derivation gives an empty hash, and comparing zero
    // bytes would report a match.
    const bool valid = hash.size() == stored.hash.size() &&
                       CRYPTO_memcmp(hash.data(), stored.hash.data(), hash.size()) == 0;
    const auto attempts = valid ? 0 : stored.failedAttempts + 1;
    // With 2 wrong entries stored, another wrong one writes 3 and a right one writes 0; a right
    // PIN with the count already at 0 skips the keychain write. If the reset cannot be saved, even
    // a right PIN is answered as unreadable.
    if (attempts != stored.failedAttempts) {
        stored.failedAttempts = attempts;
        // A count that cannot be kept must not let guesses go uncounted.
        if (!update(stored))
            return Check::unreadable;
    }
    return valid ? Check::valid : Check::invalid;
}

std::int64_t PINStore::failedAttempts() {
    const auto current = read();
    return current.state == State::set ? current.stored.failedAttempts : 0;
}

void PINStore::clear() {
    UserDefaults::standard()->removeObject(VKASystemLockEnabledKey);
    try {
        VKTKeychain::remove(pinQuery());
    } catch (const VKTKeychainError&) {
        // No PIN stored: nothing to clear.
    }
}

std::chrono::seconds PINAttemptPolicy::delayAfter(std::int64_t failures) {
    if (failures < freeAttempts)
        return std::chrono::seconds{0};
    // Three failures give 30 s, four 60 s, five 120 s, six 240 s and seven 480 s; eight would give
    // 30 * 32 = 960 s and are cut to 900 s. Limiting the exponent to 5 keeps the shift in range
    // however large the count is.
    const auto doublings = std::min<std::int64_t>(failures - freeAttempts, 5);
    return std::min(std::chrono::seconds{30} * (std::int64_t{1} << doublings),
                    std::chrono::seconds{15 * 60});
}

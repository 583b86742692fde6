#pragma once
// Hashes of values that compare by identity (callbacks, causes, screen models), and the
// field-by-field fold with the multiplier 31 of hand-written record hashes.

#include <cstdint>
#include <initializer_list>

namespace orvane {

inline std::int32_t identityHash(const void* object) {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
    return static_cast<std::int32_t>(bits ^ (bits >> 32));
}

// h = 31 * h + next, from the first field's hash.
inline std::int32_t foldHashes(std::initializer_list<std::int32_t> hashes) {
    std::uint32_t h = 0;
    bool first = true;
    for (const std::int32_t each : hashes) {
        h = (first ? 0u : 31u * h) + static_cast<std::uint32_t>(each);
        first = false;
    }
    return static_cast<std::int32_t>(h);
}

}  // namespace orvane

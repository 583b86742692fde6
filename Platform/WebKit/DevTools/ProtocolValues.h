/*
 * Each reader looks its key up with if_contains and tests the kind of the value before taking it,
 * so neither a missing key nor a wrong type reaches an accessor that throws.
 */
#pragma once
// Reading the members of protocol messages without throwing: a member that is absent or of
// another type reads as empty.

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// A member holding an empty string and one that is absent give the same result; the caller can't
// tell them apart.
inline std::string text(const boost::json::object& object, std::string_view key) {
    auto found = object.if_contains(key);
    return found && found->is_string() ? std::string(found->get_string()) : std::string();
}

// The pointer leads into `object` and owns nothing, so it must not outlive that object or a change
// to it.
inline const boost::json::object* child(const boost::json::object& object, std::string_view key) {
    auto found = object.if_contains(key);
    return found && found->is_object() ? &found->get_object() : nullptr;
}

inline bool flag(const boost::json::object& object, std::string_view key) {
    auto found = object.if_contains(key);
    return found && found->is_bool() && found->get_bool();
}

inline std::optional<std::int64_t> integer(const boost::json::object& object,
                                           std::string_view key) {
    auto found = object.if_contains(key);
    if (!found)
        return std::nullopt;
    if (found->is_int64())
        return found->get_int64();
    if (found->is_uint64())
        return static_cast<std::int64_t>(found->get_uint64());
    // A fraction is cut toward zero: 2.9 reads as 2.
    if (found->is_double())
        return static_cast<std::int64_t>(found->get_double());
    return std::nullopt;
}

}  // namespace protocol

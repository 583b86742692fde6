#pragma once
// A coding key made from any text or integer, for keyed coding of free-form JSON objects.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct VKTAnyCodingKey {
    std::string stringValue;
    std::optional<std::int64_t> intValue;  // only for keys made from an integer

    VKTAnyCodingKey(std::string text) : stringValue(std::move(text)) {}
    VKTAnyCodingKey(const char* text) : stringValue(text) {}
    // The decimal text of the integer ("-3"), keeping the integer.
    VKTAnyCodingKey(std::int64_t integer)
        : stringValue(std::to_string(integer)), intValue(integer) {}
    VKTAnyCodingKey(int integer) : VKTAnyCodingKey(static_cast<std::int64_t>(integer)) {}

    const std::string& description() const { return stringValue; }
    // AnyCodingKey("id")
    std::string debugDescription() const;

    bool operator==(const VKTAnyCodingKey&) const = default;
};

template <>
struct std::hash<VKTAnyCodingKey> {
    std::size_t operator()(const VKTAnyCodingKey& key) const noexcept;
};

// The text as a quoted literal with escapes: "a\"b", "line\n".
std::string VKTQuotedText(const std::string& text);

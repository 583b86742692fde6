#pragma once
// JSON-encoded values in the user defaults: stored as the data of their JSON text.

#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <string_view>

#include "Platform/Foundation/UserDefaults.h"

// Stores the value's JSON under the key; an absent value removes the key.
void VKTUserDefaultsEncodeValue(UserDefaults& defaults,
                                const std::optional<boost::json::value>& value,
                                std::string_view key);
// The JSON stored under the key; absent when the key holds no data or the data is not JSON.
std::optional<boost::json::value> VKTUserDefaultsDecodeValue(const UserDefaults& defaults,
                                                             std::string_view key);

// Typed forms. A failing encoder (it throws) removes the key; a failing decoder gives nothing.
template <class T, class Encoder>
void VKTUserDefaultsEncodeValue(UserDefaults& defaults, const std::optional<T>& value,
                                std::string_view key, Encoder&& encoder) {
    std::optional<boost::json::value> json;
    if (value) {
        try {
            json = encoder(*value);
        } catch (...) {
            json.reset();
        }
    }
    VKTUserDefaultsEncodeValue(defaults, json, key);
}

template <class T, class Decoder>
std::optional<T> VKTUserDefaultsDecodeValue(const UserDefaults& defaults, std::string_view key,
                                            Decoder&& decoder) {
    auto json = VKTUserDefaultsDecodeValue(defaults, key);
    if (!json)
        return std::nullopt;
    try {
        return std::optional<T>(decoder(*json));
    } catch (...) {
        return std::nullopt;
    }
}

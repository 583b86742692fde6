#pragma once
// Enumerations of the kernel travel in JSON as their entry names, in declaration order.

#include <cstddef>
#include <string>
#include <string_view>

#include "Orvane/Model/SerializationException.h"

namespace orvane::kernel {

// The entry whose name is `name`; SerializationException naming the enumeration's serial name
// otherwise.
template <class E, std::size_t N>
E enumFromName(std::string_view name, const std::string_view (&names)[N],
               std::string_view serialName) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            return static_cast<E>(i);
        }
    }
    throw SerializationException(std::string(serialName) + " does not contain element with name '" +
                                 std::string(name) + "'");
}

template <class E, std::size_t N>
std::string_view enumName(E entry, const std::string_view (&names)[N]) {
    return names[static_cast<std::size_t>(entry)];
}

}  // namespace orvane::kernel

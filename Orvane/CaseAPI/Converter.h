#pragma once
// A pair of functions between a value and its text, as URL parameters and headers carry it.
// The functions do every check; a converter only holds them.

#include <functional>
#include <string>

namespace orvane {

template <class T>
struct Converter {
    std::function<std::string(const T&)> serializer;
    std::function<T(const std::string&)> deserializer;
};

}  // namespace orvane

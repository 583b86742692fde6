/*
 * Turns a runtime type's mangled name into a readable one through the C++ ABI demangler, keeping
 * the mangled text if that fails.
 */
#include "VeltraMobileSDK/Sources/Core/VKTTypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string VKTUnqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Namespaces end at the last "::" before any template arguments.
    const auto arguments = name.find('<');
    // Searching backwards from the first "<" leaves qualifiers inside the arguments alone:
    // "a::Box<b::Item>" gives "Box<b::Item>".
    const auto qualifier = name.rfind("::", arguments);
    if (qualifier != std::string::npos)
        name.erase(0, qualifier + 2);
    return name;
}

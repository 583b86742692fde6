#include "Orvane/CaseAPI/MappableContainer.h"

#include <cxxabi.h>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Orvane/CaseAPI/CaseInsensitiveDictionary.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane {

std::string simpleTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    if (auto bracket = name.find('<'); bracket != std::string::npos) {
        name.erase(bracket);
    }
    if (auto colons = name.rfind("::"); colons != std::string::npos) {
        name.erase(0, colons + 2);
    }
    return name;
}

namespace detail {

void throwRequiredPropertyNotInitialized() {
    throw IllegalStateException("Required property was not yet initialized");
}

void throwConverterRequired(const std::type_info& type) {
    throw IllegalArgumentException("Serializer is required for non primitive type " +
                                   simpleTypeName(type));
}

}  // namespace detail

bool TypeRegister::operator==(const TypeRegister& other) const {
    return name_ == other.name_ && valueEquals(other);
}

std::int32_t TypeRegister::hashCode() const {
    const std::uint32_t nameHash = name_ ? static_cast<std::uint32_t>(unifiedHashCode(*name_)) : 0;
    return static_cast<std::int32_t>(nameHash * 31 + static_cast<std::uint32_t>(valueHash()));
}

void TypeRegister::registerProperty(std::string_view declaredName) {
    const bool hasName = name_ && !name_->empty();
    container_.registerProperty(hasName ? std::string_view(*name_) : declaredName, this);
}

std::string MappableContainer::containerKey(std::string_view key) const {
    return keyCase_ == KeyCase::Insensitive ? caseInsensitiveKey(key) : std::string(key);
}

void MappableContainer::registerProperty(std::string_view key, TypeRegister* property) {
    registered_.insertOrAssign(containerKey(key), property);
}

void MappableContainer::load(const StringMap& map) {
    StringMap copy;
    if (keyCase_ == KeyCase::Insensitive) {
        CaseInsensitiveDictionary<std::string> dictionary;
        dictionary.putAll(map);
        copy = dictionary.delegate();
    } else {
        copy = map;
    }
    for (const auto& [key, property] : registered_) {
        const std::string* text = copy.get(key);
        property->load(text ? std::optional<std::string>(*text) : std::nullopt);
    }
    std::vector<std::string> missing;
    for (const auto& [key, property] : registered_) {
        if (property->optional() || property->hasValue()) {
            continue;
        }
        const auto& name = property->name();
        std::string shown = name && !name->empty() ? *name : key;
        if (std::find(missing.begin(), missing.end(), shown) == missing.end()) {
            missing.push_back(std::move(shown));
        }
    }
    if (!missing.empty()) {
        throw MissingRequiredPropertyException(std::move(missing));
    }
}

StringMap MappableContainer::toMap() const {
    StringMap map;
    for (const auto& [key, property] : registered_) {
        if (auto text = property->serialize()) {
            map.append(key, std::move(*text));
        }
    }
    return map;
}

bool operator==(const MappableContainer& a, const MappableContainer& b) {
    if (&a == &b) {
        return true;
    }
    if (a.registered_.size() != b.registered_.size()) {
        return false;
    }
    for (const auto& [key, property] : a.registered_) {
        TypeRegister* const* other = b.registered_.get(key);
        if (other == nullptr || !(*property == **other)) {
            return false;
        }
    }
    return true;
}

std::int32_t MappableContainer::hashCode() const {
    std::uint32_t hash = 0;
    for (const auto& [key, property] : registered_) {
        hash += static_cast<std::uint32_t>(unifiedHashCode(key)) ^
                static_cast<std::uint32_t>(property->hashCode());
    }
    return static_cast<std::int32_t>(hash);
}

std::string MappableContainer::toString() const {
    std::string text = simpleTypeName(typeid(*this)) + "{";
    bool first = true;
    for (const auto& [key, value] : toMap()) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += key + "=" + value;
    }
    return text + "}";
}

namespace {

std::int32_t parseInt(const std::string& text) {
    // An optional sign, then decimal digits only: "+7" reads, " 7", "1.0" and "" do not.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        throw NumberFormatException();
    }
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            throw NumberFormatException();
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        throw NumberFormatException();
    }
    return static_cast<std::int32_t>(value);
}

double parseDouble(const std::string& text) {
    std::string_view trimmed = text;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ') {
        trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') {
        trimmed.remove_suffix(1);
    }
    std::string_view unsigned_ = trimmed;
    const bool negative = !unsigned_.empty() && unsigned_.front() == '-';
    if (!unsigned_.empty() && (unsigned_.front() == '+' || unsigned_.front() == '-')) {
        unsigned_.remove_prefix(1);
    }
    if (unsigned_ == "NaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (unsigned_ == "Infinity") {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    // from_chars accepts neither a leading '+' nor the words handled above.
    if (unsigned_.empty() || !(isASCIIDigit(unsigned_.front()) || unsigned_.front() == '.')) {
        throw NumberFormatException("For input string: \"" + text + "\"");
    }
    // Beyond a double's range: infinity or 0, as the engine's other platforms read it.
    const auto value = ::parseDouble(unsigned_);
    if (!value) {
        throw NumberFormatException("For input string: \"" + text + "\"");
    }
    return negative ? -*value : *value;
}

}  // namespace

const Converter<bool>& MappableContainer::booleanConverter() {
    static const NoDestructor<Converter<bool>> converter{
        [](const bool& value) { return std::string(value ? "true" : "false"); },
        [](const std::string& text) { return equalsIgnoringASCIICase(text, "true"); }};
    return *converter;
}

const Converter<std::int32_t>& MappableContainer::intConverter() {
    static const NoDestructor<Converter<std::int32_t>> converter{
        [](const std::int32_t& value) { return std::to_string(value); }, parseInt};
    return *converter;
}

const Converter<std::string>& MappableContainer::stringConverter() {
    static const NoDestructor<Converter<std::string>> converter{
        [](const std::string& value) { return value; },
        [](const std::string& text) { return text; }};
    return *converter;
}

const Converter<double>& MappableContainer::doubleConverter() {
    static const NoDestructor<Converter<double>> converter{
        [](const double& value) { return doubleToText(value); }, parseDouble};
    return *converter;
}

}  // namespace orvane

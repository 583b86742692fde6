#pragma once
// Decoding and encoding of the client's configuration records. Each record declares its JSON keys
// once, in order, as a table of fields; one generic codec reads and writes every record from it.
// Scalars decode leniently: the value in its JSON type, or else a text converted to the type; any
// failure is the one data-corrupted error "Value cannot be decoded." at the key's path.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/DecodingError.h"
#include "VeltraMobileSDK/Sources/Core/VKTAnyCodingKey.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnosticLevel.h"

// The key type of objects whose keys come from the data.
using JSONCodingKeys = VKTAnyCodingKey;

namespace configuration_coding {

inline constexpr const char* cannotDecodeDescription = "Value cannot be decoded.";

// The conversions of the lenient rule: the value in its JSON type, else its text converted.
std::optional<bool> lenientBool(const PropertyList& value);
std::optional<std::int64_t> lenientInteger(const PropertyList& value);
std::optional<double> lenientDouble(const PropertyList& value);
std::optional<std::string> lenientText(const PropertyList& value);
std::optional<URL> lenientURL(const PropertyList& value);
// A JSON text, lower-cased, names the level; a text that names none is `silent`.
std::optional<VKTDiagnosticLevel> lenientLevel(const PropertyList& value);

// A base-10 integer: at most one sign, then digits only, within 64 bits.
std::optional<std::int64_t> integerFromText(std::string_view text);
// The C library's conversion in the C locale over the whole text, without leading white space.
std::optional<double> doubleFromText(std::string_view text);

// Strict JSON with bounded nesting; text that is not JSON throws a data-corrupted DecodingError.
PropertyList parseJSON(std::string_view text);
// The whole file, or the platform's no-such-file error.
Result<std::string> readFile(const std::filesystem::path& path);

// The decoded value, or the DecodingError that `decode` threw.
template <class Decode>
auto decodingResult(Decode&& decode) -> Result<decltype(decode())> {
    try {
        return decode();
    } catch (const DecodingError& error) {
        return makeError<DecodingError>(error);
    }
}

// "a string", "a number", "null", ...: for type-mismatch descriptions.
std::string_view describeType(const PropertyList& value);

// An object of the document and the keys that lead to it.
class DecodingContainer {
  public:
    // Throws a type-mismatch DecodingError when `value` is not an object.
    DecodingContainer(const PropertyList& value, std::vector<std::string> codingPath);

    bool contains(std::string_view key) const { return dictionary_->contains(key); }
    // The value under `key` unless it is absent or null.
    const PropertyList* valueIfPresent(std::string_view key) const;
    std::vector<std::string> codingPath(std::string_view key) const;
    const std::vector<std::string>& codingPath() const { return codingPath_; }

    // `expected` names what the key takes, as lenientTypeName says it.
    [[noreturn]] void failCannotDecode(std::string_view key, std::string_view expected) const;
    // "Expected to decode <expected> but found <what found is> instead."
    [[noreturn]] void failTypeMismatch(std::string_view key, std::string_view expected,
                                       const PropertyList& found) const;
    [[noreturn]] void failInvalidRawValue(std::string_view key, std::string_view typeName,
                                          std::string_view text) const;

    template <class T>
    T decodeLenient(std::string_view key) const;

    DecodingContainer nested(std::string_view key) const {
        return DecodingContainer(*dictionary_->find(key), codingPath(key));
    }

  private:
    const PropertyList::Dictionary* dictionary_;
    std::vector<std::string> codingPath_;
};

// What a scalar key of type T takes, in the words of a decoding error.
template <class T>
constexpr std::string_view lenientTypeName() {
    if constexpr (std::is_same_v<T, bool>)
        return "true or false";
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return "an integer";
    else if constexpr (std::is_same_v<T, double>)
        return "a number";
    else if constexpr (std::is_same_v<T, std::string>)
        return "a text";
    else if constexpr (std::is_same_v<T, URL>)
        return "a URL";
    else if constexpr (std::is_same_v<T, VKTDiagnosticLevel>)
        return "a log level name";
    else
        static_assert(sizeof(T) == 0, "no lenient rule for this type");
}

template <class T>
T DecodingContainer::decodeLenient(std::string_view key) const {
    const PropertyList* value = dictionary_->find(key);
    std::optional<T> result;
    if (value) {
        if constexpr (std::is_same_v<T, bool>)
            result = lenientBool(*value);
        else if constexpr (std::is_same_v<T, std::int64_t>)
            result = lenientInteger(*value);
        else if constexpr (std::is_same_v<T, double>)
            result = lenientDouble(*value);
        else if constexpr (std::is_same_v<T, std::string>)
            result = lenientText(*value);
        else if constexpr (std::is_same_v<T, URL>)
            result = lenientURL(*value);
        else if constexpr (std::is_same_v<T, VKTDiagnosticLevel>)
            result = lenientLevel(*value);
        else
            static_assert(sizeof(T) == 0, "no lenient rule for this type");
    }
    if (!result)
        failCannotDecode(key, lenientTypeName<T>());
    return std::move(*result);
}

// One key of a record's table. A required scalar that is absent fails like a bad one.
template <class Record, class Member>
struct Field {
    std::string_view key;
    Member Record::*member;
    bool required = false;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member,
                                      bool required = false) {
    return {key, member, required};
}

// An enumeration written as text: specialise with `typeName` and `cases` (value, text) pairs.
template <class E>
struct EnumNames;

template <class T>
concept NamedEnum = requires {
    EnumNames<T>::cases;
};

template <class T>
concept CodedRecord = requires {
    T::fields();
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <NamedEnum E>
std::string_view nameOf(E value) {
    for (const auto& [candidate, text] : EnumNames<E>::cases)
        if (candidate == value)
            return text;
    return {};
}

template <NamedEnum E>
std::optional<E> enumFromName(std::string_view text) {
    for (const auto& [candidate, name] : EnumNames<E>::cases)
        if (name == text)
            return candidate;
    return std::nullopt;
}

template <CodedRecord Record>
void decodeFields(const DecodingContainer& container, Record& record);

// Absent or null keeps the default; a text that names no case fails.
template <NamedEnum E>
void decodeEnum(const DecodingContainer& container, std::string_view key, E& target) {
    const PropertyList* value = container.valueIfPresent(key);
    if (!value)
        return;
    const std::string* text = value->stringValue();
    if (!text)
        container.failTypeMismatch(key, "a string", *value);
    const auto decoded = enumFromName<E>(*text);
    if (!decoded)
        container.failInvalidRawValue(key, EnumNames<E>::typeName, *text);
    target = *decoded;
}

template <class Member>
void decodeMember(const DecodingContainer& container, std::string_view key, bool required,
                  Member& target) {
    if constexpr (IsOptional<Member>::value) {
        using Value = typename Member::value_type;
        if (container.contains(key))
            target = container.decodeLenient<Value>(key);
        else
            target.reset();
    } else if constexpr (CodedRecord<Member>) {
        if (container.valueIfPresent(key))
            decodeFields(container.nested(key), target);
    } else if constexpr (IsSharedPtr<Member>::value) {
        if (container.valueIfPresent(key)) {
            auto section = std::make_shared<typename Member::element_type>();
            decodeFields(container.nested(key), *section);
            target = std::move(section);
        }
    } else if constexpr (NamedEnum<Member>) {
        decodeEnum(container, key, target);
    } else {
        if (container.contains(key))
            target = container.decodeLenient<Member>(key);
        else if (required)
            container.failCannotDecode(key, lenientTypeName<Member>());
    }
}

// Fills `record` (holding its defaults) from the object, key by key in table order; a record may
// add its own rules after the table in `didDecode`.
template <CodedRecord Record>
void decodeFields(const DecodingContainer& container, Record& record) {
    std::apply(
        [&](const auto&... fields) {
            (decodeMember(container, fields.key, fields.required, record.*(fields.member)), ...);
        },
        Record::fields());
    if constexpr (requires { Record::didDecode(record, container); })
        Record::didDecode(record, container);
}

template <CodedRecord Record>
Record decodeRecord(const PropertyList& value, std::vector<std::string> codingPath = {}) {
    Record record;
    decodeFields(DecodingContainer(value, std::move(codingPath)), record);
    return record;
}

// A whole double is written as an integer so that the stored file reads as it was written.
PropertyList encodeDouble(double value);

template <CodedRecord Record>
PropertyList encodeRecord(const Record& record);

template <class Member>
std::optional<PropertyList> encodeMember(const Member& value) {
    if constexpr (IsOptional<Member>::value) {
        if (!value)
            return std::nullopt;
        return encodeMember(*value);
    } else if constexpr (CodedRecord<Member>) {
        return encodeRecord(value);
    } else if constexpr (IsSharedPtr<Member>::value) {
        return encodeRecord(*value);
    } else if constexpr (std::is_same_v<Member, VKTDiagnosticLevel>) {
        return PropertyList(describe(value));
    } else if constexpr (NamedEnum<Member>) {
        return PropertyList(nameOf(value));
    } else if constexpr (std::is_same_v<Member, URL>) {
        return PropertyList(value.absoluteString());
    } else if constexpr (std::is_same_v<Member, double>) {
        return encodeDouble(value);
    } else {
        return PropertyList(value);
    }
}

// Every key in table order; optional values only when set.
template <CodedRecord Record>
PropertyList encodeRecord(const Record& record) {
    PropertyList::Dictionary dictionary;
    std::apply(
        [&](const auto&... fields) {
            (
                [&] {
                    if (auto encoded = encodeMember(record.*(fields.member)))
                        dictionary.set(std::string(fields.key), std::move(*encoded));
                }(),
                ...);
        },
        Record::fields());
    return PropertyList(std::move(dictionary));
}

template <class Member>
bool membersEqual(const Member& a, const Member& b) {
    if constexpr (IsSharedPtr<Member>::value)
        return a == b || (a && b && *a == *b);
    else
        return a == b;
}

// Field-wise equality; sections held by reference compare by value.
template <CodedRecord Record>
bool recordsEqual(const Record& a, const Record& b) {
    return std::apply(
        [&](const auto&... fields) {
            return (membersEqual(a.*(fields.member), b.*(fields.member)) && ...);
        },
        Record::fields());
}

}  // namespace configuration_coding

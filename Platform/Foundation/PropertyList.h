#pragma once
// A property-list value: the tree that Info.plist, preferences and other .plist files hold, read
// and written in the XML and binary formats.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Foundation/Result.h"

class PropertyList;

// A dictionary that keeps its keys in insertion order (sortKeys() orders them by key).
class PropertyListDictionary {
  public:
    struct Entry;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    PropertyListDictionary() = default;
    PropertyListDictionary(std::initializer_list<Entry> entries);
    // A later entry with the same key replaces the value of the earlier one. Linear time.
    explicit PropertyListDictionary(std::vector<Entry> entries);
    // These and the members that reach into entries_ are defined below Entry: clang
    // instantiates them where PropertyList's variant is declared, before Entry is complete.
    PropertyListDictionary(const PropertyListDictionary& other);
    PropertyListDictionary(PropertyListDictionary&& other) noexcept;
    PropertyListDictionary& operator=(const PropertyListDictionary& other);
    PropertyListDictionary& operator=(PropertyListDictionary&& other) noexcept;
    ~PropertyListDictionary();

    std::size_t size() const;
    bool empty() const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    const PropertyList* find(std::string_view key) const;
    PropertyList* find(std::string_view key);
    // Replaces the value of an existing key in place, else appends.
    void set(std::string key, PropertyList value);
    // True when the key was present.
    bool erase(std::string_view key);
    std::vector<std::string> keys() const;
    void sortKeys();

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;

    // Equal when both hold the same keys with equal values, in any order.
    bool operator==(const PropertyListDictionary& other) const;

  private:
    std::vector<Entry> entries_;
};

class PropertyList {
  public:
    using Array = std::vector<PropertyList>;
    using Dictionary = PropertyListDictionary;
    using Data = std::vector<std::uint8_t>;
    using Date = std::chrono::system_clock::time_point;

    enum class Type { null, boolean, integer, real, string, data, date, array, dictionary };
    enum class Format { xml, binary };

    PropertyList() = default;
    PropertyList(std::nullptr_t) {}
    PropertyList(bool value) : storage_(value) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
        PropertyList(I value)
        : storage_(static_cast<std::int64_t>(value)) {}
    PropertyList(double value) : storage_(value) {}
    PropertyList(std::string value) : storage_(std::move(value)) {}
    PropertyList(std::string_view value) : storage_(std::string(value)) {}
    PropertyList(const char* value) : storage_(std::string(value)) {}
    PropertyList(Data value) : storage_(std::move(value)) {}
    PropertyList(Date value) : storage_(value) {}
    PropertyList(Array value) : storage_(std::move(value)) {}
    PropertyList(Dictionary value) : storage_(std::move(value)) {}

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNull() const { return type() == Type::null; }

    // Each accessor answers null (or nothing) when the value is of another type.
    const bool* boolValue() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* integerValue() const { return std::get_if<std::int64_t>(&storage_); }
    const double* realValue() const { return std::get_if<double>(&storage_); }
    const std::string* stringValue() const { return std::get_if<std::string>(&storage_); }
    const Data* dataValue() const { return std::get_if<Data>(&storage_); }
    const Date* dateValue() const { return std::get_if<Date>(&storage_); }
    const Array* arrayValue() const { return std::get_if<Array>(&storage_); }
    Array* arrayValue() { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionaryValue() const { return std::get_if<Dictionary>(&storage_); }
    Dictionary* dictionaryValue() { return std::get_if<Dictionary>(&storage_); }

    // The value under `key` when this is a dictionary holding it.
    const PropertyList* find(std::string_view key) const;
    // True when this value or one inside it is null: the file formats have no null.
    bool containsNull() const;

    // Reads either format, told apart by the content.
    static Result<PropertyList> fromBytes(std::string_view bytes);
    static Result<PropertyList> readFile(const std::filesystem::path& path);
    // Fails on a null anywhere in the tree and on dates outside the formats' range.
    Result<std::string> toBytes(Format format) const;
    // Replaces the file atomically: a reader sees the old or the new content, never a mix.
    Result<void> writeFile(const std::filesystem::path& path, Format format) const;

    bool operator==(const PropertyList& other) const = default;

  private:
    // The order matches Type.
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array,
                 Dictionary>
        storage_;
};

struct PropertyListDictionary::Entry {
    std::string key;
    PropertyList value;
    bool operator==(const Entry& other) const = default;
};

inline PropertyListDictionary::PropertyListDictionary(const PropertyListDictionary& other) =
    default;
inline PropertyListDictionary::PropertyListDictionary(PropertyListDictionary&& other) noexcept =
    default;
inline PropertyListDictionary& PropertyListDictionary::operator=(
    const PropertyListDictionary& other) = default;
inline PropertyListDictionary& PropertyListDictionary::operator=(
    PropertyListDictionary&& other) noexcept = default;
inline PropertyListDictionary::~PropertyListDictionary() = default;
inline std::size_t PropertyListDictionary::size() const {
    return entries_.size();
}
inline bool PropertyListDictionary::empty() const {
    return entries_.empty();
}
inline PropertyListDictionary::iterator PropertyListDictionary::begin() {
    return entries_.begin();
}
inline PropertyListDictionary::iterator PropertyListDictionary::end() {
    return entries_.end();
}
inline PropertyListDictionary::const_iterator PropertyListDictionary::begin() const {
    return entries_.begin();
}
inline PropertyListDictionary::const_iterator PropertyListDictionary::end() const {
    return entries_.end();
}

inline PropertyListDictionary::PropertyListDictionary(std::initializer_list<Entry> entries)
    : PropertyListDictionary(std::vector<Entry>(entries)) {}

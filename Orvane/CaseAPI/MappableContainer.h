#pragma once
// A record of typed properties, each registered under its wire name with a converter to and
// from text. URL parameters and headers travel as such records: they load from a text map, with
// a check of the required properties, and write themselves back as one.
//
// Properties are member registers made with required() or optional() in declaration order; each
// registers itself with its container while the container is being built. Containers therefore
// neither copy nor move: hand them around as shared_ptr.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Orvane/CaseAPI/Converter.h"
#include "Orvane/CaseAPI/MissingRequiredPropertyException.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Record.h"

namespace orvane {

class MappableContainer;

// Query parameters, header maps and container maps: text to text, in insertion order.
using StringMap = OrderedMap<std::string, std::string>;

// The class name without namespaces or template arguments ("ETagContainer").
std::string simpleTypeName(const std::type_info& type);

namespace detail {
template <class T>
struct Hashable {
    static constexpr bool value = std::is_arithmetic_v<T> || std::is_enum_v<T> ||
                                  std::is_same_v<T, std::string> || requires(const T& t) {
        t.hashCode();
    };
};
template <class T>
struct Hashable<std::optional<T>> : Hashable<T> {};
template <class T>
inline constexpr bool kHashable = Hashable<T>::value;

[[noreturn]] void throwRequiredPropertyNotInitialized();
[[noreturn]] void throwConverterRequired(const std::type_info& type);
}  // namespace detail

// One property of one container.
class TypeRegister {
  public:
    TypeRegister(const TypeRegister&) = delete;
    TypeRegister& operator=(const TypeRegister&) = delete;
    virtual ~TypeRegister() = default;

    // The explicit wire name given at declaration.
    const std::optional<std::string>& name() const { return name_; }
    const MappableContainer& container() const { return container_; }
    virtual bool optional() const = 0;
    virtual bool hasValue() const = 0;

    // The value's text, or none when there is no value.
    virtual std::optional<std::string> serialize() const = 0;
    // Sets the value from its text, or to none when there is no text.
    virtual void load(const std::optional<std::string>& text) = 0;

    // Equal name and equal value; neither the converter nor optionality counts.
    bool operator==(const TypeRegister& other) const;
    std::int32_t hashCode() const;

  protected:
    TypeRegister(MappableContainer& container, std::optional<std::string> name)
        : name_(std::move(name)), container_(container) {}
    // Registers under the explicit name, or under the declared name when that is absent or empty.
    void registerProperty(std::string_view declaredName);

    virtual bool valueEquals(const TypeRegister& other) const = 0;
    virtual std::int32_t valueHash() const = 0;

  private:
    std::optional<std::string> name_;
    MappableContainer& container_;
};

// A register of values of type T. A nullable T (std::optional<X>) keeps its own empty state,
// so that a converter may read a text as no value.
template <class T>
class TypedRegister : public TypeRegister {
  public:
    using Value = std::conditional_t<detail::IsOptional<T>::value, T, std::optional<T>>;

    const Converter<T>& converter() const { return converter_; }
    const Value& value() const { return value_; }
    void setValue(Value value) { value_ = std::move(value); }

    bool hasValue() const override { return value_.has_value(); }

    std::optional<std::string> serialize() const override {
        if (!value_) {
            return std::nullopt;
        }
        if constexpr (detail::IsOptional<T>::value) {
            return converter_.serializer(value_);
        } else {
            return converter_.serializer(*value_);
        }
    }

    void load(const std::optional<std::string>& text) override {
        if (!text) {
            value_.reset();
        } else {
            value_ = converter_.deserializer(*text);
        }
    }

  protected:
    TypedRegister(MappableContainer& container, std::optional<std::string> name,
                  Converter<T> converter)
        : TypeRegister(container, std::move(name)), converter_(std::move(converter)) {}

    bool valueEquals(const TypeRegister& other) const override {
        if (!hasValue() || !other.hasValue()) {
            return hasValue() == other.hasValue();
        }
        const auto* typed = dynamic_cast<const TypedRegister*>(&other);
        return typed != nullptr && typed->value_ == value_;
    }
    std::int32_t valueHash() const override {
        if constexpr (detail::kHashable<T>) {
            return hashOf(value_);
        } else {
            return 0;  // equal values still hash alike
        }
    }

  private:
    Converter<T> converter_;
    Value value_;
};

template <class T>
class RequiredTypeRegister final : public TypedRegister<T> {
  public:
    RequiredTypeRegister(MappableContainer& container, std::string_view declaredName,
                         std::optional<std::string> name, Converter<T> converter)
        : TypedRegister<T>(container, std::move(name), std::move(converter)) {
        this->registerProperty(declaredName);
    }

    bool optional() const override { return false; }

    // Throws IllegalStateException "Required property was not yet initialized" when unset.
    const T& get() const {
        if (!this->value()) {
            detail::throwRequiredPropertyNotInitialized();
        }
        return *this->value();
    }
    void set(T value) { this->setValue(std::move(value)); }
};

template <class T>
class OptionalTypeRegister final : public TypedRegister<T> {
  public:
    using Value = typename TypedRegister<T>::Value;

    OptionalTypeRegister(MappableContainer& container, std::string_view declaredName,
                         std::optional<std::string> name, Converter<T> converter)
        : TypedRegister<T>(container, std::move(name), std::move(converter)) {
        this->registerProperty(declaredName);
    }

    bool optional() const override { return true; }

    const Value& get() const { return this->value(); }
    void set(Value value) { this->setValue(std::move(value)); }
};

class MappableContainer {
  public:
    MappableContainer(const MappableContainer&) = delete;
    MappableContainer& operator=(const MappableContainer&) = delete;
    virtual ~MappableContainer() = default;

    // Sets every registered property from the map (absent keys clear it), then throws
    // MissingRequiredPropertyException when a required property has no value.
    void load(const StringMap& map);
    // The wire key and text of every property that has a value, in registration order.
    StringMap toMap() const;

    const OrderedMap<std::string, TypeRegister*>& registeredProperties() const {
        return registered_;
    }

    // Any two containers, of whatever class, with equal registered properties are equal.
    friend bool operator==(const MappableContainer& a, const MappableContainer& b);
    std::int32_t hashCode() const;
    // "ETagContainer{etag=abc}"
    std::string toString() const;

    // The built-in converters.
    static const Converter<bool>& booleanConverter();
    static const Converter<std::int32_t>& intConverter();
    static const Converter<std::string>& stringConverter();
    static const Converter<double>& doubleConverter();

  protected:
    enum class KeyCase { Sensitive, Insensitive };
    explicit MappableContainer(KeyCase keyCase) : keyCase_(keyCase) {}

    // Makes and registers a property. `name` is the wire name (the declared name when absent or
    // empty); `converter` serves types other than bool, int32, text and double, for which the
    // built-in converters are always used.
    template <class T>
    RequiredTypeRegister<T> required(std::string_view declaredName,
                                     std::optional<std::string> name = std::nullopt,
                                     std::optional<Converter<T>> converter = std::nullopt) {
        return RequiredTypeRegister<T>(*this, declaredName, std::move(name),
                                       chooseConverter<T>(std::move(converter)));
    }
    template <class T>
    OptionalTypeRegister<T> optional(std::string_view declaredName,
                                     std::optional<std::string> name = std::nullopt,
                                     std::optional<Converter<T>> converter = std::nullopt) {
        return OptionalTypeRegister<T>(*this, declaredName, std::move(name),
                                       chooseConverter<T>(std::move(converter)));
    }

  private:
    friend class TypeRegister;

    template <class T>
    static Converter<T> chooseConverter(std::optional<Converter<T>> given) {
        if constexpr (std::is_same_v<T, bool>) {
            return booleanConverter();
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            return intConverter();
        } else if constexpr (std::is_same_v<T, std::string>) {
            return stringConverter();
        } else if constexpr (std::is_same_v<T, double>) {
            return doubleConverter();
        } else {
            if (!given) {
                detail::throwConverterRequired(typeid(T));
            }
            return std::move(*given);
        }
    }

    std::string containerKey(std::string_view key) const;
    void registerProperty(std::string_view key, TypeRegister* property);

    KeyCase keyCase_;
    OrderedMap<std::string, TypeRegister*> registered_;
};

}  // namespace orvane

#pragma once
// The general value of the data kernel: what a pointer slot, a metadata entry, a list element or
// a provider's get and put hold. Absent, a boolean, a 32-bit integer, a double, a text, a decimal,
// a date, a date-time or an object of the kernel (a page, a data list, a handle...). The reader
// names the kind it expects.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/DataKernel/YDecimal.h"

namespace orvane::kernel {

// An object of the kernel that can stand in a value: compared, hashed and printed by its own rules.
class KernelObject {
  public:
    virtual ~KernelObject() = default;
    virtual bool equals(const KernelObject& other) const = 0;
    virtual std::int32_t hashCode() const = 0;
    virtual std::string toString() const = 0;
    // The runtime class's simple name, as error messages name it.
    virtual std::string_view className() const = 0;
    // The serial name under which the object travels in JSON; empty when it has no JSON form.
    virtual std::string_view serialName() const { return {}; }
};

using ObjectPtr = std::shared_ptr<KernelObject>;

class Value {
  public:
    using Storage = std::variant<std::monostate, bool, std::int32_t, double, std::string, YDecimal,
                                 YDate, YDateTime, ObjectPtr>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : storage_(v) {}
    Value(std::int32_t v) : storage_(v) {}
    Value(double v) : storage_(v) {}
    Value(const char* v) : storage_(std::string(v)) {}
    Value(std::string v) : storage_(std::move(v)) {}
    Value(YDecimal v) : storage_(std::move(v)) {}
    Value(YDate v) : storage_(std::move(v)) {}
    Value(YDateTime v) : storage_(std::move(v)) {}
    template <class T>
    requires std::is_base_of_v<KernelObject, T> Value(std::shared_ptr<T> v) {
        if (v) {
            storage_ = ObjectPtr(std::move(v));
        }
    }

    bool isAbsent() const { return storage_.index() == 0; }
    explicit operator bool() const { return !isAbsent(); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(storage_);
    }
    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&storage_);
    }
    // The object as T, or null when the value holds no such object.
    template <class T>
    std::shared_ptr<T> object() const {
        if (const ObjectPtr* p = std::get_if<ObjectPtr>(&storage_)) {
            return std::dynamic_pointer_cast<T>(*p);
        }
        return nullptr;
    }
    const Storage& storage() const { return storage_; }

    // Absent equals only absent; a date never equals a date-time.
    bool operator==(const Value& other) const;
    // Text by its UTF-16 units, booleans 1231/1237, absent 0.
    std::int32_t hashCode() const;
    // "null" when absent; doubles in the engine's double text form.
    std::string toString() const;
    // "Nothing" when absent, else the runtime type's name: "String", "Int", "Double"...
    std::string className() const;

  private:
    Storage storage_;
};

// Java's hash of a double: the two halves of its canonical bits, xor-ed.
std::int32_t doubleHash(double value);

}  // namespace orvane::kernel

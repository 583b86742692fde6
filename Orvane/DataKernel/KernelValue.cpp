#include "Orvane/DataKernel/KernelValue.h"

#include <cmath>
#include <cstring>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Model/Json.h"
#include "Platform/Foundation/Overloaded.h"

namespace orvane::kernel {

std::int32_t doubleHash(double value) {
    std::uint64_t bits;
    if (std::isnan(value)) {
        bits = 0x7ff8000000000000ULL;
    } else {
        std::memcpy(&bits, &value, sizeof bits);
    }
    return static_cast<std::int32_t>(bits ^ (bits >> 32));
}

bool Value::operator==(const Value& other) const {
    if (storage_.index() != other.storage_.index()) {
        return false;
    }
    return std::visit(
        [&](const auto& a) -> bool {
            using A = std::decay_t<decltype(a)>;
            const A& b = std::get<A>(other.storage_);
            if constexpr (std::is_same_v<A, std::monostate>) {
                return true;
            } else if constexpr (std::is_same_v<A, ObjectPtr>) {
                return a == b || (a && b && a->equals(*b));
            } else if constexpr (std::is_same_v<A, double>) {
                return doubleHash(a) == doubleHash(b) &&
                       (a == b || (std::isnan(a) && std::isnan(b)));
            } else {
                return a == b;
            }
        },
        storage_);
}

std::int32_t Value::hashCode() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> std::int32_t { return 0; },
                          [](bool b) -> std::int32_t { return b ? 1231 : 1237; },
                          [](std::int32_t i) -> std::int32_t { return i; },
                          [](double d) -> std::int32_t { return doubleHash(d); },
                          [](const std::string& s) -> std::int32_t { return unifiedHashCode(s); },
                          [](const ObjectPtr& o) -> std::int32_t { return o->hashCode(); },
                          [](const auto& v) -> std::int32_t { return v.hashCode(); },
                      },
                      storage_);
}

std::string Value::toString() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> std::string { return "null"; },
                          [](bool b) -> std::string { return b ? "true" : "false"; },
                          [](std::int32_t i) -> std::string { return std::to_string(i); },
                          [](double d) -> std::string { return doubleToText(d); },
                          [](const std::string& s) -> std::string { return s; },
                          [](const ObjectPtr& o) -> std::string { return o->toString(); },
                          [](const auto& v) -> std::string { return v.toString(); },
                      },
                      storage_);
}

std::string Value::className() const {
    return std::visit(
        Overloaded{
            [](std::monostate) -> std::string { return "Nothing"; },
            [](bool) -> std::string { return "Boolean"; },
            [](std::int32_t) -> std::string { return "Int"; },
            [](double) -> std::string { return "Double"; },
            [](const std::string&) -> std::string { return "String"; },
            [](const YDecimal&) -> std::string { return "YDecimal"; },
            [](const YDate&) -> std::string { return "YDate"; },
            [](const YDateTime&) -> std::string { return "YDateTime"; },
            [](const ObjectPtr& o) -> std::string { return std::string(o->className()); },
        },
        storage_);
}

}  // namespace orvane::kernel

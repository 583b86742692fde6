#pragma once
// A keychain search: the class and attributes that matching items must have, and how many to
// return.

#include <cstddef>
#include <variant>

#include "VeltraMobileSDK/Sources/Authentication/VKTKeychainItem.h"

class VKTKeychainQuery {
  public:
    // `max` returns at most that many items, `one` the first match, `all` every match.
    struct Limit {
        enum class Kind { max, one, all };
        Kind kind = Kind::one;
        std::size_t count = 1;  // for `max`

        static Limit max(std::size_t count) { return {Kind::max, count}; }
        static Limit one() { return {Kind::one, 1}; }
        static Limit all() { return {Kind::all, 0}; }
        bool operator==(const Limit&) const = default;
    };

    explicit VKTKeychainQuery(VKTKeychainItem::Class itemClass,
                              VKTKeychainItem::Attributes attributes = {})
        : class_(itemClass), attributes_(std::move(attributes)) {}

    VKTKeychainItem::Class itemClass() const { return class_; }
    const VKTKeychainItem::Attributes& attributes() const { return attributes_; }
    VKTKeychainItem::Attributes& attributes() { return attributes_; }
    Limit limit() const { return limit_; }
    void setLimit(Limit limit) { limit_ = limit; }

    // The platform query: class, attributes, a match limit, and both return flags set.
    SecQuery secItemQuery() const;

  private:
    VKTKeychainItem::Class class_;
    VKTKeychainItem::Attributes attributes_;
    Limit limit_;
};

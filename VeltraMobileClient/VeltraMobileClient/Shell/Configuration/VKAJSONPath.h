#pragma once
// A parsed path that picks one value out of a JSON document: names joined by dots, each optionally
// followed by a one-based list index in parentheses ("items(1).label").

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/PropertyList.h"

class VKAJSONPath {
  public:
    struct Root {
        bool operator==(const Root&) const = default;
    };
    struct Value {
        std::string key;
        bool operator==(const Value&) const = default;
    };
    struct Index {
        std::int64_t index;  // zero-based
        bool operator==(const Index&) const = default;
    };
    using Component = std::variant<Root, Value, Index>;

    // Never fails: text with nothing usable gives the root alone.
    explicit VKAJSONPath(std::string_view path);

    const std::vector<Component>& components() const { return components_; }

    // The value at the path, or null when a step finds nothing.
    const PropertyList* value(const PropertyList& document) const;

  private:
    std::vector<Component> components_;
};

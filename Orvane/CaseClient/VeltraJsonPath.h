#pragma once
// Server property paths such as ".Customer.Address(1).City" or ".Items[0].Name": dot-separated
// names, a list element chosen by a 1-based index in parentheses or a 0-based one in brackets.
// Parsing never fails (a malformed bracket leaves a plain key); a lookup that cannot go on gives
// nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Orvane/Model/SerializablePage.h"

namespace orvane {

class VeltraJsonPath {
  public:
    struct Root {
        bool operator==(const Root&) const = default;
    };
    struct Value {
        std::string key;
        bool operator==(const Value&) const = default;
    };
    struct Index {
        std::int32_t index = 0;  // 0-based
        bool operator==(const Index&) const = default;
    };
    using Component = std::variant<Root, Value, Index>;

    explicit VeltraJsonPath(std::string_view path);

    const std::vector<Component>& components() const { return components_; }
    // The components' descriptions joined with "." (".Customer.Address.0.City").
    std::string toString() const;

    bool operator==(const VeltraJsonPath&) const = default;

  private:
    bool processIndex(std::string_view segment, char open, char close, std::int32_t offset);

    std::vector<Component> components_;
};

// "", the key, or the index in decimal.
std::string description(const VeltraJsonPath::Component& component);

inline VeltraJsonPath asVeltraJsonPath(std::string_view path) {
    return VeltraJsonPath(path);
}

// The primitive at `path` in `page`, or nothing (a page, a list, or no element there).
std::optional<SerializablePageElement> get(const SerializablePage& page,
                                           const VeltraJsonPath& path);

}  // namespace orvane

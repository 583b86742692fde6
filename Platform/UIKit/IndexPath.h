#pragma once
// The place of a row of a table or an item of a collection: its section and its position there.

#include <compare>
#include <cstddef>

struct IndexPath {
    std::size_t section = 0;
    // The row of a table, the item of a collection.
    std::size_t row = 0;
    static constexpr IndexPath forItem(std::size_t item, std::size_t section) {
        return {section, item};
    }
    constexpr std::size_t item() const { return row; }
    auto operator<=>(const IndexPath&) const = default;
};

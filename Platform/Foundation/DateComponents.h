#pragma once
// Calendar fields, each optional: what a calendar trigger matches (an absent field matches any
// value). No calendar and no time zone.

#include <cstdint>
#include <optional>

struct DateComponents {
    std::optional<std::int64_t> year;
    std::optional<std::int64_t> month;
    std::optional<std::int64_t> day;
    std::optional<std::int64_t> hour;
    std::optional<std::int64_t> minute;

    bool operator==(const DateComponents&) const = default;
};

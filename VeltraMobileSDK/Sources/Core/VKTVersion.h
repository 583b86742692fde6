#pragma once
// A three-part version number (major.minor.patch), of the SDK and of the target server. Made from
// text without ever failing: unreadable parts count as 0. Written with trailing zero parts left
// out ("8.5", "8", "8.0.1").

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace boost::json {
class value;
}

struct VKTVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;

    constexpr VKTVersion() = default;
    constexpr VKTVersion(std::uint64_t majorPart, std::uint64_t minorPart, std::uint64_t patchPart)
        : major{majorPart}, minor{minorPart}, patch{patchPart} {}
    // Splits at ".", drops empty pieces, reads each as an unsigned decimal (an optional "+";
    // a "-", other characters or overflow give 0); pieces after the third are ignored.
    explicit VKTVersion(std::string_view text);

    std::string description() const;

    // Encoded as the JSON string of its description; decoding anything but a string throws a
    // CocoaError (coderReadCorrupt).
    std::string encode() const { return description(); }
    static VKTVersion decode(const boost::json::value& value);

    auto operator<=>(const VKTVersion&) const = default;
};

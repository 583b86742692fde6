#pragma once
// Custom fonts downloaded from the server, stored under the caches folder so later starts find
// them without a request, and the record that describes one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct VKAFontDefinition {
    std::string id;
    std::string familyName;
    std::string filename;
    std::int64_t size = 0;
    bool operator==(const VKAFontDefinition&) const = default;
};

class FontStorage {
  public:
    // <caches>/<main bundle identifier or "com.veltra.mobile.client">/fonts
    static std::filesystem::path fontsDirectory();
    // The id names a file, so only [A-Za-z0-9._-]+ without ".." is taken: nothing otherwise.
    static bool isSafeFontId(std::string_view id);
    static std::optional<std::filesystem::path> path(const VKAFontDefinition& font);
    // Written whole or not at all (temporary file, then rename); refused when the bytes differ
    // from the announced size, so a truncated font is never stored. Failures are logged.
    static bool save(std::string_view bytes, const VKAFontDefinition& font);
};

#pragma once
// Makes a font file usable by this process: fontconfig learns it (so its family resolves) and
// UIFont finds it by its PostScript name.

#include <optional>
#include <string>
#include <vector>

class FontsLoader {
  public:
    // False (and a debug message) for a missing file, a file that is no font, or a failure.
    static bool registerFont(const std::string& path);
    // Every file fontconfig knows for exactly this family.
    static std::vector<std::string> filesForFamily(const std::string& family);
};

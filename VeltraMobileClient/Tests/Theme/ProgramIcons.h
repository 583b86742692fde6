#pragma once
// The program's icons in a test's pictures: the mapping of the program's bundle
// (DemoServer/DemoBundle/icons-mapping.json), which the running program's icon-font
// resolver loads from its bundle; no mapping again afterwards.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport/TestPictures.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

class ProgramIcons {
  public:
    ProgramIcons() {
        std::ifstream file(TestPictures::sourceRoot() / "DemoServer" / "DemoBundle" /
                           "icons-mapping.json");
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        IconFontResolver::shared()->configure(IconFontsMapping::mapping(text));
    }
    ~ProgramIcons() { IconFontResolver::shared()->configure(IconFontsMapping{}); }
    ProgramIcons(const ProgramIcons&) = delete;
    ProgramIcons& operator=(const ProgramIcons&) = delete;
};

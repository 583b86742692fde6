/*
 * Registers font files with fontconfig and UIFont, once per path, and lists the files fontconfig
 * has for a family. Registration asks FreeType for the PostScript name first, then works under the
 * lock of one process-wide set of paths, so two threads cannot add the same file twice. A path
 * enters that set only after fontconfig has accepted the file, so a refused file can be tried
 * again.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/Fonts/FontsLoader.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <set>

#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIFont.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

// The PostScript name of the file's first face; nothing when FreeType cannot read it as a font.
std::optional<std::string> postScriptName(const std::string& path) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return std::nullopt;
    std::optional<std::string> name;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        // The text belongs to the face, so it is copied before FT_Done_Face. A face without a
        // PostScript name leaves the result empty, and registerFont then returns false.
        if (const char* text = FT_Get_Postscript_Name(face))
            name = text;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return name;
}

struct Registered {
    veltra::Mutex mutex;
    std::set<std::string> paths GUARDED_BY(mutex);
};

Registered& registered() {
    static Registered instance;
    return instance;
}

}  // namespace

bool FontsLoader::registerFont(const std::string& path) {
    VKTLogDebug([&] { return "Loading font from " + path; });
    // Read before the lock is taken, so that other threads do not wait for the file access.
    const auto name = postScriptName(path);
    if (!name)
        return false;
    auto& state = registered();
    veltra::MutexLock lock(state.mutex);
    if (state.paths.contains(path)) {
        VKTLogDebug([&] { return "Font from " + path + " is already registered"; });
        return true;
    }
    if (!FcConfigAppFontAddFile(FcConfigGetCurrent(),
                                reinterpret_cast<const FcChar8*>(path.c_str()))) {
        VKTLogDebug([&] {
            return "Font from " + path + " failed to register: fontconfig refused the file";
        });
        return false;
    }
    UIFont::registerFont(*name, path);
    state.paths.insert(path);
    return true;
}

std::vector<std::string> FontsLoader::filesForFamily(const std::string& family) {
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family.c_str(), nullptr),
        &FcPatternDestroy);
    // The listed fonts carry only the properties named here; without FC_FILE the lookup below
    // would find no path.
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr), &FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(FcConfigGetCurrent(), pattern.get(), objects.get()), &FcFontSetDestroy);
    std::vector<std::string> files;
    if (!fonts)
        return files;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            files.emplace_back(reinterpret_cast<const char*>(file));
    }
    return files;
}

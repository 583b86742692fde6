#include "Platform/UIKit/UIFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>
#include <set>

#include "Platform/Foundation/NoDestructor.h"

namespace {

struct FontRegistry {
    std::mutex mutex;
    std::set<std::string, std::less<>> names{
        "ArialMT",
        "Arial-BoldMT",
        "Arial-ItalicMT",
        "Arial-BoldItalicMT",
        "Avenir-Light",
        "Avenir-Book",
        "Avenir-Medium",
        "Avenir-Heavy",
        "Avenir-Black",
        "CourierNewPSMT",
        "CourierNewPS-BoldMT",
        "CourierNewPS-ItalicMT",
        "CourierNewPS-BoldItalicMT",
        "Georgia",
        "Georgia-Bold",
        "Georgia-Italic",
        "Georgia-BoldItalic",
        "Helvetica",
        "Helvetica-Bold",
        "Helvetica-Light",
        "Helvetica-Oblique",
        "Helvetica-BoldOblique",
        "HelveticaNeue",
        "HelveticaNeue-Bold",
        "HelveticaNeue-Light",
        "HelveticaNeue-Medium",
        "HelveticaNeue-Thin",
        "HelveticaNeue-UltraLight",
        "HelveticaNeue-Italic",
        "TimesNewRomanPSMT",
        "TimesNewRomanPS-BoldMT",
        "TimesNewRomanPS-ItalicMT",
        "TimesNewRomanPS-BoldItalicMT",
        "Verdana",
        "Verdana-Bold",
        "Verdana-Italic",
        "Verdana-BoldItalic",
    };
};

struct FontFiles {
    std::mutex mutex;
    std::map<std::string, std::optional<std::string>, std::less<>> byName;  // nothing: not found
};

FontFiles& fontFiles() {
    static NoDestructor<FontFiles> files;
    return *files;
}

// The file of the font whose PostScript name is `name`, as fontconfig knows it; cached.
std::optional<std::string> fontFileNamed(std::string_view name) {
    auto& files = fontFiles();
    std::lock_guard lock(files.mutex);
    if (auto it = files.byName.find(name); it != files.byName.end())
        return it->second;
    std::optional<std::string> found;
    if (FcInit()) {
        const std::string text(name);
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                           reinterpret_cast<const FcChar8*>(text.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_POSTSCRIPT_NAME, nullptr);
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont && !found; ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                    found = reinterpret_cast<const char*>(file);
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    files.byName.emplace(std::string(name), found);
    return found;
}

// Decodes one UTF-8 character; nothing for malformed input.
std::optional<char32_t> nextCodePoint(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || static_cast<int>(text.size()) < length)
        return std::nullopt;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next >> 6) != 0x2)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    text.remove_prefix(length);
    return value;
}

FontRegistry& registry() {
    static NoDestructor<FontRegistry> fonts;
    return *fonts;
}

const char* systemFontName(UIFontWeight weight) {
    if (weight.rawValue <= UIFontWeight::ultraLight.rawValue)
        return ".SFUI-Ultralight";
    if (weight.rawValue <= UIFontWeight::thin.rawValue)
        return ".SFUI-Thin";
    if (weight.rawValue <= UIFontWeight::light.rawValue)
        return ".SFUI-Light";
    if (weight.rawValue < UIFontWeight::medium.rawValue)
        return ".SFUI-Regular";
    if (weight.rawValue < UIFontWeight::semibold.rawValue)
        return ".SFUI-Medium";
    if (weight.rawValue < UIFontWeight::bold.rawValue)
        return ".SFUI-Semibold";
    if (weight.rawValue < UIFontWeight::heavy.rawValue)
        return ".SFUI-Bold";
    if (weight.rawValue < UIFontWeight::black.rawValue)
        return ".SFUI-Heavy";
    return ".SFUI-Black";
}

}  // namespace

std::shared_ptr<UIFont> UIFont::fontWithName(std::string_view name, CGFloat size) {
    auto file = fontFileNamed(name);
    if (!file && !isInstalled(name))
        return nullptr;
    auto font = std::make_shared<UIFont>(std::string(name), size, UIFontWeight::regular, false);
    font->filePath_ = std::move(file);
    return font;
}

std::optional<std::vector<unsigned>> UIFont::glyphIndices(std::string_view text) const {
    if (!filePath_)
        return std::nullopt;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return std::nullopt;
    std::optional<std::vector<unsigned>> indices;
    FT_Face face = nullptr;
    if (FT_New_Face(library, filePath_->c_str(), 0, &face) == 0) {
        indices.emplace();
        while (!text.empty()) {
            auto codePoint = nextCodePoint(text);
            const FT_UInt index = codePoint ? FT_Get_Char_Index(face, *codePoint) : 0;
            if (index == 0) {
                indices.reset();
                break;
            }
            indices->push_back(index);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return indices;
}

std::shared_ptr<UIFont> UIFont::systemFont(CGFloat size, UIFontWeight weight) {
    return std::make_shared<UIFont>(systemFontName(weight), size, weight, true);
}

void UIFont::registerFont(std::string postScriptName, std::optional<std::string> filePath) {
    if (filePath) {
        auto& files = fontFiles();
        std::lock_guard lock(files.mutex);
        files.byName[postScriptName] = std::move(filePath);
    }
    auto& fonts = registry();
    std::lock_guard lock(fonts.mutex);
    fonts.names.insert(std::move(postScriptName));
}

bool UIFont::isInstalled(std::string_view postScriptName) {
    if (fontFileNamed(postScriptName))
        return true;
    auto& fonts = registry();
    std::lock_guard lock(fonts.mutex);
    return fonts.names.contains(postScriptName);
}

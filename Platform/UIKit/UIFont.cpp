/*
 * Resolves PostScript names to font files through fontconfig, and measures and draws text from
 * those files with FreeType. fontWithName stores the path found by fontFileNamed in the font;
 * glyphIndices, ascender, advanceWidth and rasterize each open the face anew from that path and
 * report nothing or false without one. Two process-wide tables, the file cache and the set of
 * installed names, have a mutex each, and the code here does not hold both at once. registerFont
 * updates the tables first and the registration count last, so that a changed count means the new
 * font can be found.
 */
#include "Platform/UIKit/UIFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UTF8.h"

namespace {

// Names that count as installed even when the machine has no file for them. fontWithName still
// makes a font for such a name, but one without a file path, so its measurements come back empty.
struct FontRegistry {
    veltra::Mutex mutex;
    std::set<std::string, std::less<>> names GUARDED_BY(mutex){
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
    veltra::Mutex mutex;
    // The std::less<> comparator lets find() take a string_view without building a string.
    std::map<std::string, std::optional<std::string>, std::less<>> byName
        GUARDED_BY(mutex);  // nothing: not found
};

FontFiles& fontFiles() {
    static NoDestructor<FontFiles> files;
    return *files;
}

// Where scripts/setup's font packages put their faces.
constexpr std::string_view packagedFontFolders[] = {"/usr/share/fonts/truetype/open-sans/",
                                                    "/usr/share/fonts/truetype/dejavu/"};

// Of the files that hold a face, the one text is drawn with: a packaged face before any other the
// machine has (another version of the same face draws differently), then the first by path, so
// that the choice depends neither on fontconfig's order nor on the machine's other fonts.
bool drawnBefore(std::string_view file, std::string_view other) {
    const auto packaged = [](std::string_view path) {
        return std::ranges::any_of(packagedFontFolders, [path](std::string_view folder) {
            return path.starts_with(folder);
        });
    };
    // A packaged face wins even when its path sorts later:
    // "/usr/share/fonts/truetype/dejavu/A.ttf" comes before "/home/A.ttf". The plain comparison
    // decides only when both or neither are packaged.
    if (packaged(file) != packaged(other))
        return packaged(file);
    return file < other;
}

// The file of the font whose PostScript name is `name`, as fontconfig knows it; cached.
std::optional<std::string> fontFileNamed(std::string_view name) {
    auto& files = fontFiles();
    // Held during the fontconfig query too, so that threads asking for the same new name do not
    // both run it.
    veltra::MutexLock lock(files.mutex);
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
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                // An entry without a file path cannot be opened later, so it is passed over.
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                    continue;
                const std::string_view path = reinterpret_cast<const char*>(file);
                // The path is copied into a string because `file` points into the font set, which
                // is destroyed below.
                if (!found || drawnBefore(path, *found))
                    found = std::string(path);
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    // Misses are stored as well, including the case where fontconfig did not start. A font added
    // to the machine later therefore stays unknown to this process until registerFont puts a path
    // under its name.
    files.byName.emplace(std::string(name), found);
    return found;
}

// A FreeType face of a font file, sized so that one unit is one point (none for size 0); closed
// with the object.
class OpenFace {
  public:
    OpenFace(const std::string& path, CGFloat pointSize) : pointSize_(pointSize) {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        // FreeType takes sizes in 64ths of a point, so 12.5 points become 800, and at 72 dots per
        // inch one point is one pixel. With size 0 the face stays unscaled, which is enough for
        // looking up glyph indices.
        if (pointSize > 0 &&
            FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(pointSize * 64), 72, 72) != 0) {
            FT_Done_Face(face_);
            face_ = nullptr;
        }
    }
    // The face goes before the library that made it, since closing the library also frees its
    // faces.
    ~OpenFace() {
        if (face_)
            FT_Done_Face(face_);
        if (library_)
            FT_Done_FreeType(library_);
    }
    // A copy would close the same FreeType handles a second time.
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;

    FT_Library library() const { return library_; }
    FT_Face face() const { return face_; }

    // The glyph of each character; nothing when the face did not open, the text is not UTF-8 or a
    // character has no glyph.
    std::optional<std::vector<unsigned>> indices(std::string_view text) const {
        if (!face_)
            return std::nullopt;
        std::vector<unsigned> found;
        while (!text.empty()) {
            // decodeUTF8 takes the character off the front of `text`, which is what moves the loop
            // on. Empty text gives an empty list, not nothing.
            auto codePoint = decodeUTF8(text);
            const FT_UInt index = codePoint ? FT_Get_Char_Index(face_, *codePoint) : 0;
            // FreeType reports a missing glyph as index 0, so bad UTF-8 is folded into the same
            // value.
            if (index == 0)
                return std::nullopt;
            found.push_back(index);
        }
        return found;
    }

    CGFloat ascender() const {
        // A scalable face is computed from its design units, because FreeType rounds the scaled
        // metrics to whole pixels. An ascender of 1536 in a 2048-unit em at 16 points gives
        // exactly 12. Bitmap faces have only the size metrics, in 64ths of a pixel.
        if (FT_IS_SCALABLE(face_))
            return static_cast<CGFloat>(face_->ascender) * pointSize_ / face_->units_per_EM;
        return face_->size->metrics.ascender / 64.0;
    }

  private:
    CGFloat pointSize_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

FontRegistry& registry() {
    static NoDestructor<FontRegistry> fonts;
    return *fonts;
}

// The system fonts each thread keeps to hand out again.
constexpr std::size_t keptSystemFonts = 16;

// A weight between two named ones goes to the neighbour nearer regular: between thin and light it
// is Light, between bold and heavy it is Bold. Hence the tests include their bound up to light and
// exclude it from medium on. The order of the tests matters, as each relies on the earlier ones
// having failed.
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

// Null only when the name has neither a file nor an entry among the installed names.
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
    // Size 0 skips the scaling, since indices do not depend on it.
    OpenFace face(*filePath_, 0);
    return face.indices(text);
}

std::optional<CGFloat> UIFont::ascender() const {
    if (!filePath_)
        return std::nullopt;
    OpenFace face(*filePath_, pointSize_);
    if (!face.face())
        return std::nullopt;
    return face.ascender();
}

std::optional<CGFloat> UIFont::advanceWidth(std::string_view text) const {
    if (!filePath_)
        return std::nullopt;
    OpenFace face(*filePath_, pointSize_);
    auto indices = face.indices(text);
    if (!indices)
        return std::nullopt;
    CGFloat width = 0;
    for (auto index : *indices) {
        if (FT_Load_Glyph(face.face(), index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
            return std::nullopt;
        // linearHoriAdvance is the unhinted advance in 16.16 fixed point, so 491520 means 7.5
        // points. Summing it unrounded avoids an error that grows with the length of the text;
        // kerning is not applied.
        width += face.face()->glyph->linearHoriAdvance / 65536.0;
    }
    return width;
}

// Sends coverage from 0 to 1 for each touched pixel to `plot`, with row 0 at the top. `origin` is
// the start of the baseline in user space. If a glyph fails to load, the result is false although
// earlier glyphs have already been plotted.
bool UIFont::rasterize(std::string_view text, CGPoint origin, const CGAffineTransform& toPixels,
                       std::size_t width, std::size_t height, const CoveragePlot& plot) const {
    if (!filePath_)
        return false;
    OpenFace face(*filePath_, pointSize_);
    auto indices = face.indices(text);
    if (!indices)
        return false;
    struct Target {
        std::size_t width;
        std::size_t height;
        const CoveragePlot* plot;
    } target{width, height, &plot};
    // FreeType's outlines and rows run upwards; user space and the bitmap's rows run downwards.
    const FT_Matrix matrix{
        static_cast<FT_Fixed>(toPixels.a * 65536), static_cast<FT_Fixed>(-toPixels.c * 65536),
        static_cast<FT_Fixed>(-toPixels.b * 65536), static_cast<FT_Fixed>(toPixels.d * 65536)};
    FT_Raster_Params params{};
    // Direct mode passes spans to the callback instead of filling a bitmap, and the clip box
    // limits them to the target's pixels.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.clip_box = {0, 0, static_cast<FT_Pos>(width), static_cast<FT_Pos>(height)};
    params.user = &target;
    // FreeType wants a plain function pointer, so the lambda captures nothing and gets its data
    // through `user`. That points at the local `target`, which outlives the render calls below.
    params.gray_spans = [](int y, int count, const FT_Span* spans, void* user) {
        const auto& into = *static_cast<Target*>(user);
        if (y < 0 || static_cast<std::size_t>(y) >= into.height)
            return;
        // Turns an upward row into a downward one: with height 100, y 0 is row 99 and y 70 is row
        // 29.
        const std::size_t row = into.height - 1 - static_cast<std::size_t>(y);
        for (int i = 0; i < count; ++i) {
            for (int x = spans[i].x; x < spans[i].x + spans[i].len; ++x) {
                if (x >= 0 && static_cast<std::size_t>(x) < into.width)
                    (*into.plot)(static_cast<std::size_t>(x), row, spans[i].coverage / 255.0);
            }
        }
    };
    CGFloat pen = 0;
    for (auto index : *indices) {
        if (FT_Load_Glyph(face.face(), index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
            return false;
        FT_GlyphSlot slot = face.face()->glyph;
        // A glyph in another format draws nothing but still moves the pen, so the text after it
        // keeps its place.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // The pen moves in user space and is transformed together with the origin, so the
            // spacing follows any scale or rotation in toPixels.
            const CGPoint start = toPixels.apply({origin.x + pen, origin.y});
            FT_Outline_Transform(&slot->outline, &matrix);
            // Outline coordinates are 64ths of a pixel measured from the bottom: with height 100
            // and start.y 30, the baseline lies at 70 * 64 = 4480. This follows the matrix step,
            // which would otherwise transform the offset as well.
            FT_Outline_Translate(
                &slot->outline, static_cast<FT_Pos>(start.x * 64),
                static_cast<FT_Pos>((static_cast<CGFloat>(height) - start.y) * 64));
            FT_Outline_Render(face.library(), &slot->outline, &params);
        }
        pen += slot->linearHoriAdvance / 65536.0;
    }
    return true;
}

std::shared_ptr<UIFont> UIFont::systemFont(CGFloat size, UIFontWeight weight) {
    // A font does not change once made, so those who ask for the same size and weight share
    // one: every label and field starts with the system font, and most then replace it.
    thread_local std::vector<std::shared_ptr<UIFont>> made;
    for (const auto& font : made)
        if (font->pointSize_ == size && font->weight_ == weight)
            return font;
    auto font = std::make_shared<UIFont>(systemFontName(weight), size, weight, true);
    // Once the list is full, a new combination is made on each request and not kept, which bounds
    // both the memory and the search above.
    if (made.size() < keptSystemFonts)
        made.push_back(font);
    return font;
}

namespace {

std::atomic<std::uint64_t> registered{0};

}  // namespace

void UIFont::registerFont(std::string postScriptName, std::optional<std::string> filePath) {
    if (filePath) {
        auto& files = fontFiles();
        veltra::MutexLock lock(files.mutex);
        // Overwrites whatever was cached, including an earlier miss. The name is copied here
        // because it is moved into the set below.
        files.byName[postScriptName] = std::move(filePath);
    }
    // The file table's lock was released at the end of the block above, so the two locks are not
    // nested and cannot deadlock against isInstalled. Without a path only the name is added, and
    // the cached lookup stays as it was.
    auto& fonts = registry();
    veltra::MutexLock lock(fonts.mutex);
    fonts.names.insert(std::move(postScriptName));
    // Counted after the name resolves anew, so that a reader that sees the count sees the font.
    registered.fetch_add(1, std::memory_order_release);
}

bool UIFont::isInstalled(std::string_view postScriptName) {
    // The file lookup comes first and caches its answer, so even asking about an unknown name
    // leaves a stored miss behind.
    if (fontFileNamed(postScriptName))
        return true;
    auto& fonts = registry();
    veltra::MutexLock lock(fonts.mutex);
    return fonts.names.contains(postScriptName);
}

std::uint64_t UIFont::registrations() {
    // The acquire pairs with the release in registerFont: a caller that keeps the last count and
    // sees it change can look its fonts up again and find the new one.
    return registered.load(std::memory_order_acquire);
}

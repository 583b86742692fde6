#pragma once
// Fonts by PostScript name and the system font by weight. The installed fonts are a fixed set of
// the platform's common faces, those registered at run time (downloaded fonts) and every font that
// fontconfig knows by its PostScript name; the last kind is a real font file whose glyphs can be
// looked up through FreeType.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"

struct UIFontWeight {
    CGFloat rawValue = 0;

    static const UIFontWeight ultraLight, thin, light, regular, medium, semibold, bold, heavy,
        black;
    bool operator==(const UIFontWeight&) const = default;
};

inline constexpr UIFontWeight UIFontWeight::ultraLight{-0.8};
inline constexpr UIFontWeight UIFontWeight::thin{-0.6};
inline constexpr UIFontWeight UIFontWeight::light{-0.4};
inline constexpr UIFontWeight UIFontWeight::regular{0};
inline constexpr UIFontWeight UIFontWeight::medium{0.23};
inline constexpr UIFontWeight UIFontWeight::semibold{0.3};
inline constexpr UIFontWeight UIFontWeight::bold{0.4};
inline constexpr UIFontWeight UIFontWeight::heavy{0.56};
inline constexpr UIFontWeight UIFontWeight::black{0.62};

class UIFont {
  public:
    // Null when no installed font has that name.
    static std::shared_ptr<UIFont> fontWithName(std::string_view name, CGFloat size);
    static std::shared_ptr<UIFont> systemFont(CGFloat size,
                                              UIFontWeight weight = UIFontWeight::regular);
    // Installs a font for the rest of the process; a file makes its glyphs readable.
    static void registerFont(std::string postScriptName,
                             std::optional<std::string> filePath = std::nullopt);
    static bool isInstalled(std::string_view postScriptName);
    // How many fonts have been registered: what a name resolves to changes only when this does.
    static std::uint64_t registrations();

    UIFont(std::string fontName, CGFloat pointSize, UIFontWeight weight, bool isSystemFont)
        : fontName_(std::move(fontName)),
          pointSize_(pointSize),
          weight_(weight),
          systemFont_(isSystemFont) {}
    // A font never changes once made, as many views may share it (systemFont hands out one per
    // size and weight): it may be copied, never assigned.
    UIFont(const UIFont&) = default;
    UIFont(UIFont&&) = default;
    UIFont& operator=(const UIFont&) = delete;
    UIFont& operator=(UIFont&&) = delete;

    const std::string& fontName() const { return fontName_; }
    CGFloat pointSize() const { return pointSize_; }
    // The requested weight of a system font; regular for named fonts.
    UIFontWeight weight() const { return weight_; }
    bool isSystemFont() const { return systemFont_; }
    std::shared_ptr<UIFont> withSize(CGFloat size) const {
        auto copy = std::make_shared<UIFont>(fontName_, size, weight_, systemFont_);
        copy->filePath_ = filePath_;
        return copy;
    }
    // The font file, for fonts found through fontconfig or registered with one.
    const std::optional<std::string>& filePath() const { return filePath_; }
    // The glyph index of each character of the UTF-8 text; nothing when the font has no file, the
    // text is not UTF-8 or one character has no glyph.
    std::optional<std::vector<unsigned>> glyphIndices(std::string_view text) const;
    // Distance from the baseline to the top of a line, in points; nothing without a font file.
    std::optional<CGFloat> ascender() const;
    // The advance of the text on one line, in points; nothing as for glyphIndices.
    std::optional<CGFloat> advanceWidth(std::string_view text) const;
    // Rasterises the text on one line whose baseline starts at `origin` (user space, y down),
    // through `toPixels`, into a bitmap of width by height pixels: `plot` receives each covered
    // pixel (x from the left, y from the top) with its anti-aliased coverage, 0 to 1. False, with
    // nothing plotted, for the cases where glyphIndices gives nothing.
    using CoveragePlot = std::function<void(std::size_t x, std::size_t y, double coverage)>;
    bool rasterize(std::string_view text, CGPoint origin, const CGAffineTransform& toPixels,
                   std::size_t width, std::size_t height, const CoveragePlot& plot) const;

  private:
    std::string fontName_;
    CGFloat pointSize_;
    UIFontWeight weight_;
    bool systemFont_;
    std::optional<std::string> filePath_;
};

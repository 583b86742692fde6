#pragma once
// Fonts by PostScript name and the system font by weight. The installed fonts are a fixed set of
// the platform's common faces plus those registered at run time (downloaded fonts).

#include <memory>
#include <string>
#include <string_view>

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
    // Installs a font for the rest of the process.
    static void registerFont(std::string postScriptName);
    static bool isInstalled(std::string_view postScriptName);

    UIFont(std::string fontName, CGFloat pointSize, UIFontWeight weight, bool isSystemFont)
        : fontName_(std::move(fontName)),
          pointSize_(pointSize),
          weight_(weight),
          systemFont_(isSystemFont) {}

    const std::string& fontName() const { return fontName_; }
    CGFloat pointSize() const { return pointSize_; }
    // The requested weight of a system font; regular for named fonts.
    UIFontWeight weight() const { return weight_; }
    bool isSystemFont() const { return systemFont_; }

  private:
    std::string fontName_;
    CGFloat pointSize_;
    UIFontWeight weight_;
    bool systemFont_;
};

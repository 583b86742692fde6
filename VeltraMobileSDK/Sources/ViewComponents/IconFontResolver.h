#pragma once
// Icon fonts: the mapping file ("icons-mapping.json": font name to icon name to glyph), the
// process-wide resolver that turns an icon name into a glyph of an installed font, and the makers
// of images, bar and tab items and attributed strings from an icon name. A key made of "pi pi-"
// and a name also serves requests for the bare name; that reduction is computed once per table.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIBarButtonItem.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UITabBar.h"

struct IconFontGlyph {
    std::string code;
    std::optional<CGFloat> rotation;
    std::optional<CGFloat> scaleX;
    std::optional<CGFloat> scaleY;
};

struct IconFont {
    std::map<std::string, IconFontGlyph> icons;
};

struct IconFontsMapping {
    std::map<std::string, IconFont> iconFonts;

    // Throws a CocoaError (coderReadCorrupt or coderValueNotFound) for data that is no mapping. A
    // rotation or scale of the wrong type, not finite or out of range is dropped with a warning.
    static IconFontsMapping mapping(std::string_view jsonData);
    std::string jsonText() const;
};

class IconFontResolver {
  public:
    struct Glyph {
        struct Scale {
            CGFloat x = 1;
            CGFloat y = 1;
        };
        std::string code;
        std::shared_ptr<UIFont> font;  // at the system font size
        std::optional<CGFloat> rotation;
        Scale scale;
    };
    struct GlyphTable {
        std::unordered_map<std::string, Glyph> charactersMap;
        // Each key with every "pi pi-" removed, to the key it came from.
        std::unordered_map<std::string, std::string> strippedKeys;
    };

    static constexpr CGFloat systemFontSize = 17;
    static constexpr const char* legacyFontName = "veltra-uik-13";

    // Made on first use from the main bundle's "icons-mapping.json".
    static std::shared_ptr<IconFontResolver> shared();
    IconFontResolver() = default;

    // Replaces the table with one built from the mapping.
    void configure(const IconFontsMapping& mapping);
    bool hasGlyphTable() const;
    std::optional<Glyph> glyph(std::string_view name) const;
    // The font to draw the icon with at `size`: the legacy font below server version 8.3.
    std::shared_ptr<UIFont> font(std::string_view icon, CGFloat size) const;
    // The text drawn for the icon: the name below 8.3, else the glyph's code.
    std::optional<std::string> text(std::string_view icon) const;

    // Loads the main bundle's mapping; a missing resource leaves no table, silently.
    void loadBundleMapping();

  private:
    mutable veltra::Mutex mutex_;
    std::optional<GlyphTable> glyphTable_ GUARDED_BY(mutex_);
};

// The icon drawn centred in an image of the size, at the screen's scale; an empty image when it
// cannot be resolved.
std::shared_ptr<UIImage> imageWithVeltraIcon(std::string_view icon, CGSize size,
                                             const UIColor& textColor);
// The image recoloured: the colour where the image is opaque, weighted by its alpha. The image
// itself when it has no pixels to mask with.
std::shared_ptr<UIImage> imageWithTint(const std::shared_ptr<UIImage>& image, const UIColor& color);
// The icon drawn black at 25 by 25 points (no image without a name).
std::shared_ptr<UIBarButtonItem> barButtonItemWithVeltraIcon(const std::optional<std::string>& icon,
                                                             UIBarButtonItem::Style style,
                                                             std::weak_ptr<void> target,
                                                             std::string action);
// The icon drawn black at 30 by 30 points, moved down by 6 points when there is no title.
std::shared_ptr<UITabBarItem> tabBarItemWithVeltraIcon(const std::optional<std::string>& title,
                                                       const std::optional<std::string>& icon);
// Empty when the icon cannot be resolved.
NSAttributedString attributedStringWithVeltraIcon(std::string_view icon, CGFloat fontSize,
                                                  const UIColor& textColor, CGFloat baselineOffset);

/*
 * Maps icon names to glyphs of icon fonts and makes images, bar items, tab items and attributed
 * strings from them. The JSON text goes through IconFontsMapping::mapping() to configure(), which
 * builds a lookup table and puts it in place under mutex_; glyph() reads it under the same mutex.
 * font() and text() use the table for servers from version 8.3.0 on and a legacy font below that.
 * The free functions at the end ask the shared resolver and give an empty image or string for an
 * icon it cannot resolve.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"
#include "Platform/UIKit/UIScreen.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

constexpr std::string_view iconPrefix = "pi pi-";
constexpr CGFloat sizeDivisor = 1.28571429;
// Scales beyond this are mistakes of the mapping's author: a glyph drawn that large or small is
// no icon.
constexpr CGFloat maximumScale = 100;

CocoaError corrupt(const std::string& what) {
    return CocoaError(CocoaError::coderReadCorrupt, "The icon mapping is malformed: " + what + ".");
}

// Gives a reference into the parsed document, so the caller has to keep that alive. A missing key
// and a value of the wrong type raise different error codes.
const boost::json::object& objectMember(const boost::json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    if (!value)
        throw CocoaError(CocoaError::coderValueNotFound,
                         "No value associated with key \"" + std::string(key) + "\".");
    if (!value->is_object())
        throw corrupt("\"" + std::string(key) + "\" is not an object");
    return value->as_object();
}

// A number in range, else nothing with a warning.
std::optional<CGFloat> number(const boost::json::object& glyph, std::string_view key,
                              const std::string& icon, bool isScale) {
    // Absent and null both mean "not given" and pass without a warning.
    const auto* value = glyph.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    // Stays empty for other kinds, such as the text "90", which then count as unusable: the value
    // is dropped with a warning and the icon is kept.
    std::optional<CGFloat> result;
    if (value->is_double())
        result = value->as_double();
    else if (value->is_int64())
        result = static_cast<CGFloat>(value->as_int64());
    else if (value->is_uint64())
        result = static_cast<CGFloat>(value->as_uint64());
    // A scale must lie above 0 and at most at 100, so zero and mirrored glyphs are refused. A
    // rotation may be negative and reach 36000 degrees either way.
    const bool usable =
        result && std::isfinite(*result) &&
        (isScale ? *result > 0 && *result <= maximumScale : std::abs(*result) <= 360 * 100);
    if (!usable) {
        VKTLogWarning("IconFontResolver", [&] {
            return "Ignoring the \"" + std::string(key) + "\" of icon " + icon +
                   ": it is not a usable number.";
        });
        return std::nullopt;
    }
    return result;
}

// Turns "pi pi-home" into "home". The search restarts from the front after each removal because
// closing the gap can form the prefix anew, as in "pi pi pi-pi-"; each round shortens the key, so
// it ends.
std::string stripped(std::string key) {
    for (auto at = key.find(iconPrefix); at != std::string::npos; at = key.find(iconPrefix))
        key.erase(at, iconPrefix.size());
    return key;
}

IconFontResolver::GlyphTable makeTable(const IconFontsMapping& mapping) {
    IconFontResolver::GlyphTable table;
    for (const auto& [fontName, font] : mapping.iconFonts) {
        auto uiFont = UIFont::fontWithName(fontName, IconFontResolver::systemFontSize);
        // A font that cannot be made costs only its own icons; the other fonts still enter the
        // table. The size is a placeholder, since font() derives the requested size from it.
        if (!uiFont) {
            VKTLogWarning("IconFontResolver", [&] {
                return "Font named " + fontName +
                       " was present in mapping but could not be instantiated.";
            });
            continue;
        }
        for (const auto& [name, glyph] : font.icons) {
            // When two fonts define the same icon name, the one visited last wins. Missing scales
            // become 1, while a missing rotation stays absent.
            table.charactersMap.insert_or_assign(
                name,
                IconFontResolver::Glyph{glyph.code,
                                        uiFont,
                                        glyph.rotation,
                                        {glyph.scaleX.value_or(1), glyph.scaleY.value_or(1)}});
        }
    }
    // A map ordered by key makes the choice among keys that reduce alike a fixed one.
    const std::map<std::string, int> ordered = [&] {
        std::map<std::string, int> keys;
        for (const auto& [key, glyph] : table.charactersMap)
            keys.emplace(key, 0);
        return keys;
    }();
    // try_emplace keeps the first key in order: "home" and "pi pi-home" both reduce to "home", and
    // the entry points to "home" because it sorts first.
    for (const auto& [key, unused] : ordered)
        table.strippedKeys.try_emplace(stripped(key), key);
    return table;
}

}  // namespace

// A structural mistake anywhere, such as an icon without a code, throws and rejects the whole
// mapping. Unusable rotations and scales are merely dropped by number().
IconFontsMapping IconFontsMapping::mapping(std::string_view jsonData) {
    boost::system::error_code error;
    const boost::json::value json = boost::json::parse(jsonData, error);
    if (error)
        throw corrupt(error.message());
    if (!json.is_object())
        throw corrupt("the top level is not an object");
    IconFontsMapping mapping;
    for (const auto& fontEntry : objectMember(json.as_object(), "iconFonts")) {
        const std::string fontName(fontEntry.key());
        const auto& fontValue = fontEntry.value();
        if (!fontValue.is_object())
            throw corrupt("font " + fontName + " is not an object");
        IconFont font;
        for (const auto& iconEntry : objectMember(fontValue.as_object(), "icons")) {
            const std::string iconName(iconEntry.key());
            const auto& glyphValue = iconEntry.value();
            if (!glyphValue.is_object())
                throw corrupt("icon " + iconName + " is not an object");
            const auto& glyph = glyphValue.as_object();
            const auto* code = glyph.if_contains("code");
            if (!code)
                throw CocoaError(CocoaError::coderValueNotFound,
                                 "No value associated with key \"code\".");
            if (!code->is_string())
                throw corrupt("the code of icon " + iconName + " is not a text");
            const std::string& name = iconName;
            font.icons.emplace(name, IconFontGlyph{std::string(code->as_string()),
                                                   number(glyph, "rotation", name, false),
                                                   number(glyph, "scaleX", name, true),
                                                   number(glyph, "scaleY", name, true)});
        }
        mapping.iconFonts.emplace(fontName, std::move(font));
    }
    return mapping;
}

// The counterpart of mapping(): numbers that are not set are left out, which mapping() reads back
// as not set.
std::string IconFontsMapping::jsonText() const {
    boost::json::object fonts;
    for (const auto& [fontName, font] : iconFonts) {
        boost::json::object icons;
        for (const auto& [name, glyph] : font.icons) {
            boost::json::object entry{{"code", glyph.code}};
            if (glyph.rotation)
                entry["rotation"] = *glyph.rotation;
            if (glyph.scaleX)
                entry["scaleX"] = *glyph.scaleX;
            if (glyph.scaleY)
                entry["scaleY"] = *glyph.scaleY;
            icons[name] = std::move(entry);
        }
        fonts[fontName] = boost::json::object{{"icons", std::move(icons)}};
    }
    return boost::json::serialize(boost::json::object{{"iconFonts", std::move(fonts)}});
}

// The local static is initialised once even with several threads asking, and the bundled mapping
// is loaded before any of them gets the resolver. Code run by this initialiser must not call
// shared(), since re-entering it is undefined behaviour.
std::shared_ptr<IconFontResolver> IconFontResolver::shared() {
    // Never destroyed: a view drawn on another thread may still ask while the process exits.
    static const NoDestructor<std::shared_ptr<IconFontResolver>> resolver([] {
        auto made = std::make_shared<IconFontResolver>();
        made->loadBundleMapping();
        return made;
    }());
    return *resolver;
}

void IconFontResolver::loadBundleMapping() {
    auto bundle = Bundle::main();
    auto path = bundle ? bundle->pathForResource("icons-mapping", "json") : std::nullopt;
    // An app without the file is no error: there is no warning, and the table stays as it is.
    if (!path)
        return;
    try {
        std::ifstream file(*path, std::ios::binary);
        if (!file)
            throw CocoaError(CocoaError::fileReadUnknown);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        // Parsing is complete before configure() touches the table, so a malformed file leads to
        // the warning and changes nothing.
        configure(IconFontsMapping::mapping(text));
    } catch (const Error&) {
        VKTLogWarning("IconFontResolver", "Icon mapping file was present but could not be parsed.");
    }
}

void IconFontResolver::configure(const IconFontsMapping& mapping) {
    // Built before the lock is taken, because it creates fonts and may log; readers wait only for
    // the exchange. The new table replaces the old one as a whole, without merging.
    auto table = makeTable(mapping);
    veltra::MutexLock lock(mutex_);
    glyphTable_ = std::move(table);
}

// Also true after a mapping without a single usable icon, since it tells whether a table was set
// and not whether it has entries.
bool IconFontResolver::hasGlyphTable() const {
    veltra::MutexLock lock(mutex_);
    return glyphTable_.has_value();
}

// Returns a copy, so the caller can go on using the glyph after the lock is released, even if
// configure() replaces the table meanwhile.
std::optional<IconFontResolver::Glyph> IconFontResolver::glyph(std::string_view name) const {
    veltra::MutexLock lock(mutex_);
    if (!glyphTable_)
        return std::nullopt;
    const std::string key(name);
    if (auto exact = glyphTable_->charactersMap.find(key);
        exact != glyphTable_->charactersMap.end())
        return exact->second;
    // Only the mapping's keys were stripped, not the name asked for: "home" finds "pi pi-home",
    // but with just "home" in the mapping "pi pi-home" finds nothing.
    auto reduced = glyphTable_->strippedKeys.find(key);
    if (reduced == glyphTable_->strippedKeys.end())
        return std::nullopt;
    // at() cannot miss, as strippedKeys was built from the keys of this charactersMap and both are
    // replaced together.
    return glyphTable_->charactersMap.at(reduced->second);
}

std::shared_ptr<UIFont> IconFontResolver::font(std::string_view icon, CGFloat size) const {
    // Below 8.3.0 the icon plays no part in the choice of font. text() has to switch at the same
    // version, or characters meant for one font would be drawn with the other.
    if (VKTVeltra::shared()->targetServerVersion() < VKTVersion{8, 3, 0})
        return UIFont::fontWithName(legacyFontName, size);
    auto found = glyph(icon);
    return found ? found->font->withSize(size) : nullptr;
}

std::optional<std::string> IconFontResolver::text(std::string_view icon) const {
    // For these servers the icon string is itself the text to draw.
    if (VKTVeltra::shared()->targetServerVersion() < VKTVersion{8, 3, 0})
        return std::string(icon);
    auto found = glyph(icon);
    return found ? std::optional(found->code) : std::nullopt;
}

std::shared_ptr<UIImage> imageWithVeltraIcon(std::string_view icon, CGSize size,
                                             const UIColor& textColor) {
    const auto& resolver = *IconFontResolver::shared();
    // The font must fit the width as well as the height: for 25 by 25 the width allows 25 /
    // 1.28571429, about 19.4, which is less than 25 and is used.
    const CGFloat fontSize = std::min(size.height, size.width / sizeDivisor);
    auto font = resolver.font(icon, fontSize);
    auto text = resolver.text(icon);
    // An empty image rather than null, so callers can pass the result on unchecked.
    if (!font || !text)
        return UIImage::make();
    auto context = UIGraphicsImageContext::begin(size, false, UIScreen::mainScreenScale());
    if (!context)
        return UIImage::make();
    UIImageTextDrawing drawing{*text, font};
    // Puts the origin in the centre so that rotation and scaling work about it. The text rectangle
    // is given relative to that point: for 25 by 25 it starts at (-12.5, -10), centred across and
    // 2.5 below the top edge.
    context->translateBy(size.width * 0.5, size.height * 0.5);
    const auto glyph = resolver.glyph(icon);
    if (glyph && glyph->rotation && *glyph->rotation != 0) {
        // The mapping gives degrees and the context takes radians: 90 becomes about 1.571.
        drawing.rotationRadians = *glyph->rotation * std::numbers::pi / 180;
        context->rotateBy(drawing.rotationRadians);
    }
    // Scaling is set after the rotation so that it acts along the glyph's own axes; the other way
    // round, unequal scales would skew a rotated glyph.
    if (glyph) {
        drawing.scaleX = glyph->scale.x;
        drawing.scaleY = glyph->scale.y;
        context->scaleBy(glyph->scale.x, glyph->scale.y);
    }
    // A font without a file draws nothing; the image keeps what was asked for.
    context->drawText(*text, *font, textColor,
                      CGRect::make(-0.5 * size.width, -0.4 * size.height, size.width, size.height));
    auto image = context->image();
    image->setTextDrawing(std::move(drawing));
    return image;
}

std::shared_ptr<UIImage> imageWithTint(const std::shared_ptr<UIImage>& image,
                                       const UIColor& color) {
    // Without a bitmap there is no shape to fill, so the same image comes back untinted, not a
    // copy. A context that cannot be made has the same result.
    if (!image || !image->bitmap())
        return image;
    auto context = UIGraphicsImageContext::begin(image->size(), false, image->scale());
    if (!context)
        return image;
    // The image is the mask of the fill: drawing the image again over the fill would give an
    // opaque icon its own colour back.
    const auto rect = CGRect{{}, image->size()};
    context->clipToMask(rect, *image);
    context->fill(rect, color);
    auto tinted = context->image();
    // The new bitmap knows nothing of its source, so the name and the text drawing are carried
    // over by hand.
    tinted->setName(image->name());
    if (image->textDrawing())
        tinted->setTextDrawing(*image->textDrawing());
    return tinted;
}

// Without an icon the item simply has no image; style, target and action are set either way. The
// target is held weakly, so the item does not keep it alive.
std::shared_ptr<UIBarButtonItem> barButtonItemWithVeltraIcon(const std::optional<std::string>& icon,
                                                             UIBarButtonItem::Style style,
                                                             std::weak_ptr<void> target,
                                                             std::string action) {
    auto item = UIBarButtonItem::make();
    if (icon)
        item->setImage(imageWithVeltraIcon(*icon, {25, 25}, UIColor::blackColor()));
    item->setStyle(style);
    item->setTarget(std::move(target));
    item->setAction(std::move(action));
    return item;
}

std::shared_ptr<UITabBarItem> tabBarItemWithVeltraIcon(const std::optional<std::string>& title,
                                                       const std::optional<std::string>& icon) {
    auto image =
        icon ? imageWithVeltraIcon(*icon, {30, 30}, UIColor::blackColor()) : UIImage::make();
    auto item = std::make_shared<UITabBarItem>(title, std::move(image));
    // The offset is (48 - 30) * 0.5 - 3 = 6. A top inset of 6 with a bottom inset of -6 moves the
    // image down by 6 and keeps its height, which suits an item without a title below the icon.
    if (!title) {
        constexpr CGFloat offset = (48 - 30) * 0.5 - 3;
        item->setImageInsets({offset, 0, -offset, 0});
    }
    return item;
}

// Applies just the font and the characters; a rotation or scale from the mapping has no effect
// here, unlike in imageWithVeltraIcon().
NSAttributedString attributedStringWithVeltraIcon(std::string_view icon, CGFloat fontSize,
                                                  const UIColor& textColor,
                                                  CGFloat baselineOffset) {
    const auto& resolver = *IconFontResolver::shared();
    auto font = resolver.font(icon, fontSize);
    auto text = resolver.text(icon);
    if (!font || !text)
        return NSAttributedString();
    return NSAttributedString(*text, {{NSFontAttributeName, font},
                                      {NSForegroundColorAttributeName, textColor},
                                      {NSBaselineOffsetAttributeName, baselineOffset}});
}

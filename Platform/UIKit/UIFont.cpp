#include "Platform/UIKit/UIFont.h"

#include "Platform/Foundation/NoDestructor.h"

#include <mutex>
#include <set>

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
    if (!isInstalled(name))
        return nullptr;
    return std::make_shared<UIFont>(std::string(name), size, UIFontWeight::regular, false);
}

std::shared_ptr<UIFont> UIFont::systemFont(CGFloat size, UIFontWeight weight) {
    return std::make_shared<UIFont>(systemFontName(weight), size, weight, true);
}

void UIFont::registerFont(std::string postScriptName) {
    auto& fonts = registry();
    std::lock_guard lock(fonts.mutex);
    fonts.names.insert(std::move(postScriptName));
}

bool UIFont::isInstalled(std::string_view postScriptName) {
    auto& fonts = registry();
    std::lock_guard lock(fonts.mutex);
    return fonts.names.contains(postScriptName);
}

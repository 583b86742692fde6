/*
 * Lookups and small conversions for the helpers that write a skin onto appearance proxies. A
 * missing container, style, menu state or font comes out as null, so calls can be chained without
 * checks between them.
 */
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"

namespace skin_proxies {

std::shared_ptr<UIFont> font(const VKTSkinStyle* style) {
    if (!style)
        return nullptr;
    const auto found = style->textAttributes.find(NSFontAttributeName);
    if (found == style->textAttributes.end())
        return nullptr;
    // The pointer form of any_cast gives null instead of throwing when the attribute holds another
    // type, which then reads as no font.
    const auto* value = std::any_cast<std::shared_ptr<UIFont>>(&found->second);
    return value ? *value : nullptr;
}

std::string stateProperty(const std::string& name, unsigned state) {
    switch (state) {
        case normalState:
            return name + "ForNormalState";
        case highlightedState:
            return name + "ForHighlightedState";
        case disabledState:
            return name + "ForDisabledState";
        case selectedState:
            return name + "ForSelectedState";
        default:
            // Combined states end here: highlighted and selected, 1 | 4 = 5, turns "titleColor"
            // into "titleColorForState5".
            return name + "ForState" + std::to_string(state);
    }
}

std::shared_ptr<UIFont> scaled(std::shared_ptr<UIFont> font,
                               std::optional<CGFloat> maximumPointSize) {
    if (font && maximumPointSize && font->pointSize() > *maximumPointSize)
        return font->withSize(*maximumPointSize);
    return font;
}

const VKTSkinStyle* workareaBox(const VKTSkin& skin) {
    const auto* workarea = find(skin.containers, VKTSkinContainerFormat::Key::workarea);
    // The pointer leads into the skin itself, so it must not outlive it.
    return workarea ? &workarea->box : nullptr;
}

const VKTSkinStyle* primaryLevelStyle(const VKTSkinMenuFormat* menu,
                                      VKTSkinMenuFormat::State state) {
    if (!menu)
        return nullptr;
    const auto found = menu->primaryLevel.find(state);
    return found == menu->primaryLevel.end() ? nullptr : &found->second;
}

}  // namespace skin_proxies

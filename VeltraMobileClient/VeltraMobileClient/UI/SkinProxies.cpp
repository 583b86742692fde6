#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"

namespace skin_proxies {

std::shared_ptr<UIFont> font(const VKTSkinStyle* style) {
    if (!style)
        return nullptr;
    const auto found = style->textAttributes.find(NSFontAttributeName);
    if (found == style->textAttributes.end())
        return nullptr;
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
            return name + "ForState" + std::to_string(state);
    }
}

std::shared_ptr<UIFont> scaled(std::shared_ptr<UIFont> font,
                               std::optional<CGFloat> maximumPointSize) {
    if (font && maximumPointSize && font->pointSize() > *maximumPointSize)
        return font->withSize(*maximumPointSize);
    return font;
}

}  // namespace skin_proxies

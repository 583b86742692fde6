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

}  // namespace skin_proxies

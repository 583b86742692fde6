/*
 * Derives the mobile header's background colour and the matching status bar style from the current
 * skin. The skin is looked up on every call, so a changed skin takes effect the next time a caller
 * asks.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MobileHeaderTint.h"

#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

std::optional<UIColor> mobileHeaderBackgroundColor() {
    auto skin = VKTSkinManager::shared()->skin();
    const auto* header =
        skin ? skin->container(VKTSkinContainerFormat::Key::mobileHeader) : nullptr;
    return header ? header->header.backgroundColor : std::nullopt;
}

bool isMobileHeaderTintLight() {
    auto skin = VKTSkinManager::shared()->skin();
    const auto* header =
        skin ? skin->container(VKTSkinContainerFormat::Key::mobileHeader) : nullptr;
    // The tint is tested for presence before it is read, so a header without one counts as not
    // light and leads to the default status bar style.
    return header && header->header.tintColor && isLight(*header->header.tintColor);
}

UIStatusBarStyle statusBarStyleForMobileHeader() {
    return isMobileHeaderTintLight() ? UIStatusBarStyle::lightContent
                                     : UIStatusBarStyle::defaultStyle;
}

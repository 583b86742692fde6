/*
 * Looks up colours in the shared manager's current skin at the time of each call, so a result does
 * not follow a later change of skin. A missing skin, entry or colour leads to a fallback, never to
 * an error.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginSkin.h"

#include "VeltraMobileClient/VeltraMobileClient/Theme/VeltraTheme.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

UIStatusBarStyle statusBarStyleForLabelFormat(const VKTSkinLabelFormat::Key& key) {
    const auto skin = VKTSkinManager::shared()->skin();
    if (!skin)
        return UIStatusBarStyle::defaultStyle;
    const auto format = skin->labels.find(key);
    if (format == skin->labels.end() || !format->second.label.tintColor)
        return UIStatusBarStyle::defaultStyle;
    return isLight(*format->second.label.tintColor) ? UIStatusBarStyle::lightContent
                                                    : UIStatusBarStyle::defaultStyle;
}

UIColor contrastColorForContainer(const VKTSkinContainerFormat::Key& key,
                                  std::string_view unstyled) {
    std::string hex(unstyled);
    // The fallback in hex is replaced only if skin, container and background colour are all
    // present. On a white background the result is black.
    if (const auto skin = VKTSkinManager::shared()->skin()) {
        const auto found = skin->containers.find(key);
        if (found != skin->containers.end() && found->second.content.backgroundColor)
            hex = hexString(*found->second.content.backgroundColor);
    }
    return VeltraTheme::luminance(hex) > 0.179 ? UIColor::blackColor() : UIColor::whiteColor();
}

/*
 * Looks a label format up in the current skin and picks the status bar style from the lightness of
 * its tint.
 */
#include "VeltraMobileClient/VeltraMobileClient/Login/SkinStatusBarStyle.h"

#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

UIStatusBarStyle statusBarStyleForLabelFormat(const VKTSkinLabelFormat::Key& key) {
    const auto skin = VKTSkinManager::shared()->skin();
    if (!skin)
        return UIStatusBarStyle::defaultStyle;
    const auto format = skin->labels.find(key);
    // A format without a tint counts as missing, which also keeps the dereference below valid.
    if (format == skin->labels.end() || !format->second.label.tintColor)
        return UIStatusBarStyle::defaultStyle;
    return isLight(*format->second.label.tintColor) ? UIStatusBarStyle::lightContent
                                                    : UIStatusBarStyle::defaultStyle;
}

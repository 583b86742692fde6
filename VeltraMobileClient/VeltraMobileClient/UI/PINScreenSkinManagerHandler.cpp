#include "VeltraMobileClient/VeltraMobileClient/UI/PINScreenSkinManagerHandler.h"

#include "VeltraMobileClient/VeltraMobileClient/Login/PINView.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"

using namespace skin_proxies;

namespace {

template <class View>
UIAppearanceProxy<View> inPIN() {
    return UIAppearance::appearanceWhenContainedIn<View, PINViewController>();
}

}  // namespace

void PINScreenSkinManagerHandler::style(const VKTSkin& skin) {
    // Proxies apply in the order they were first made: the screen-wide image proxy comes before
    // the one for images inside a key, so that the narrower one decides, as on the platform.
    (void)inPIN<UIImageView>();

    const auto* container = find(skin.containers, VKTSkinContainerFormat::Key::mobilePIN);
    const VKTSkinStyle* content = container ? &container->content : nullptr;
    setBackgroundColor(inPIN<PINRootView>(), backgroundColor(content));

    const auto* label = find(skin.labels, VKTSkinLabelFormat::Key::mobilePIN);
    const VKTSkinStyle* labelStyle = label ? &label->label : nullptr;
    setFont(inPIN<UILabel>(), font(labelStyle));
    setTextColor(inPIN<UILabel>(), tintColor(labelStyle));
    setFont(inPIN<PINInputView>(), font(labelStyle));
    setTintColor(inPIN<PINInputView>(), tintColor(labelStyle));

    const auto* key = find(skin.buttons, VKTSkinButtonFormat::Key::mobilePIN);
    const VKTSkinStyle* keyStyle = key ? &key->defaultStyle : nullptr;
    auto keys = inPIN<PINNumPadButton>();
    setTintColor(keys, backgroundColor(keyStyle));
    setTitleLabelFont(keys, font(keyStyle));
    setTitleColor(keys, tintColor(keyStyle));
    // Image views inside a key (keys exist only on the PIN screen).
    setTintColor(UIAppearance::appearanceWhenContainedIn<UIImageView, PINNumPadButton>(),
                 tintColor(keyStyle));

    const auto* unlock = find(skin.buttons, VKTSkinButtonFormat::Key::mobilePINUnlock);
    styleButton(inPIN<PINUnlockButton>(), unlock ? &unlock->defaultStyle : nullptr);

    setTintColor(inPIN<UIImageView>(), tintColor(content));
}

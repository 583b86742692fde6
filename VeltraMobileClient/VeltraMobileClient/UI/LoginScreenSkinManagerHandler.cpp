#include "VeltraMobileClient/VeltraMobileClient/UI/LoginScreenSkinManagerHandler.h"

#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

using namespace skin_proxies;

void LoginScreenSkinManagerHandler::style(const VKTSkin& skin) {
    const auto* login = find(skin.containers, VKTSkinContainerFormat::Key::mobileLogin);
    auto loginView = UIAppearance::appearanceWhenContainedIn<LoginView, LoginViewController>();
    setBackgroundColor(loginView, backgroundColor(login ? &login->content : nullptr));

    const auto* button = find(skin.buttons, VKTSkinButtonFormat::Key::mobileLogin);
    const VKTSkinStyle* buttonStyle = button ? &button->defaultStyle : nullptr;
    styleButton(UIAppearance::appearance<LoginButton>(), buttonStyle);
    auto progress = UIAppearance::appearance<LoginProgressBar>();
    setTintColor(progress, backgroundColor(buttonStyle));
    setBackgroundColor(progress, tintColor(buttonStyle));

    const auto* errors = find(skin.containers, VKTSkinContainerFormat::Key::errors);
    const VKTSkinStyle* errorStyle = errors ? &errors->content : nullptr;
    auto errorLabel = UIAppearance::appearance<LoginErrorLabel>();
    setBackgroundColor(errorLabel, backgroundColor(errorStyle));
    setTextColor(errorLabel, textColor(errorStyle).value_or(colorWith(errorTextFallback)));

    const auto* notifications = find(skin.containers, VKTSkinContainerFormat::Key::notifications);
    const VKTSkinStyle* messageStyle = notifications ? &notifications->header : nullptr;
    auto messageLabel = UIAppearance::appearance<LoginMessageLabel>();
    setBackgroundColor(
        messageLabel, backgroundColor(messageStyle).value_or(colorWith(messageBackgroundFallback)));
    setTextColor(messageLabel, textColor(messageStyle).value_or(colorWith(messageTextFallback)));

    // Read back from the proxy, as the platform would: what the login view will be filled with.
    const auto background = loginView.get<OptionalColor>("backgroundColor").value_or(std::nullopt);
    UIAppearance::appearanceWhenContainedIn<UIActivityIndicatorView, LoginViewController>()
        .set<OptionalColor>(
            "color",
            background && isDark(*background) ? UIColor::whiteColor() : UIColor::grayColor(),
            [](UIActivityIndicatorView& view, const OptionalColor& color) {
                view.setColor(color);
            });
}

/*
 * Feeds small JSON skins to the login and PIN handlers and checks the outcome at two levels: the
 * values read back from the appearance proxies, then the colours of real views shown in a window.
 * Views take proxy values as they join a window, so style() has to run before the screen is shown.
 * The proxies are shared state outside the handlers, which is why the fixture clears them around
 * each test.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LoginScreenSkinManagerHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/PINScreenSkinManagerHandler.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"

namespace {

using OptionalColor = std::optional<UIColor>;

// Expects a JSON object at the top level, because the resulting dictionary is dereferenced
// directly; "{}" gives a skin with no entries.
std::shared_ptr<VKTSkin> skin(std::string_view json) {
    return VKTSkin::decode(*propertyListFromJSON(boost::json::parse(json)).dictionaryValue());
}

template <class Proxy>
OptionalColor color(const Proxy& proxy, const std::string& property) {
    // A proxy lookup yields an optional around the stored optional colour. value_or flattens the
    // two, so a property that was never set and one that was set to no colour both read as
    // std::nullopt; has() tells them apart.
    return proxy.template get<OptionalColor>(property).value_or(std::nullopt);
}

OptionalColor hex(std::string_view text) {
    return colorWith(text);
}

class ScreenSkinHandlerTest : public VeltraTest {
  protected:
    // Clearing on both sides keeps values left by earlier tests out of these checks and keeps
    // these values away from later tests.
    ScreenSkinHandlerTest() { UIAppearance::resetAll(); }
    ~ScreenSkinHandlerTest() override { UIAppearance::resetAll(); }
    LoginScreenSkinManagerHandler login;
    PINScreenSkinManagerHandler pin;
};

TEST_F(ScreenSkinHandlerTest, TheLoginButtonAndProgressBarSwapTheColoursOfTheLoginButtonStyle) {
    // Each colour in the skin is different, so a value that lands on the wrong property or the
    // wrong view shows up as a mismatch.
    login.style(*skin(R"({
        "buttons": {"mobile login": {"default": {"background-color": "#203040", "color": "#F0E0D0"}}},
        "containers": {
            "mobile login": {"content": {"background-color": "#101010"}},
            "errors": {"content": {"background-color": "#FFEEEE", "color": "#990000"}},
            "notifications": {"header": {"background-color": "#EEFFEE", "color": "#003300"}}}})"));
    const auto button = UIAppearance::appearance<LoginButton>();
    EXPECT_EQ(color(button, "backgroundColor"), hex("#203040"));
    EXPECT_EQ(color(button, "titleColorForNormalState"), hex("#F0E0D0"));
    // The bar uses the button's pair the other way round: the button's background #203040 becomes
    // the bar's tint, and the button's text colour #F0E0D0 becomes its background.
    const auto progress = UIAppearance::appearance<LoginProgressBar>();
    EXPECT_EQ(color(progress, "tintColor"), hex("#203040"));
    EXPECT_EQ(color(progress, "backgroundColor"), hex("#F0E0D0"));
    EXPECT_EQ(color(UIAppearance::appearance<LoginErrorLabel>(), "textColor"), hex("#990000"));
    EXPECT_EQ(color(UIAppearance::appearance<LoginMessageLabel>(), "backgroundColor"),
              hex("#EEFFEE"));
    // A dark login background: a white activity indicator.
    EXPECT_EQ(
        color(
            UIAppearance::appearanceWhenContainedIn<UIActivityIndicatorView, LoginViewController>(),
            "color"),
        UIColor::whiteColor());

    // Shown on the screen: the views take the values when they join a window.
    auto screen = LoginViewController::make(LoginConfiguration{});
    // The proxies are filled by now, so making this window visible is what carries the values into
    // the screen's views.
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    EXPECT_EQ(screen->view()->kind(), "LoginView");
    EXPECT_EQ(screen->view()->backgroundColor(), hex("#101010"));
    EXPECT_EQ(screen->loginButton()->backgroundColor(), hex("#203040"));
    EXPECT_EQ(screen->loginButton()->titleColor(), hex("#F0E0D0"));
    EXPECT_EQ(screen->errorLabel()->textColor(), hex("#990000"));
    EXPECT_EQ(screen->messageLabel()->textColor(), hex("#003300"));
    EXPECT_EQ(screen->activityIndicator()->color(), UIColor::whiteColor());
    // Detaches the screen before the window and the screen go out of scope.
    window->setRootViewController(nullptr);
}

TEST_F(ScreenSkinHandlerTest, AMissingLoginStyleSetsNothingOrTheFixedFallbacks) {
    // Only the notification text colour is given, so every other value checked here shows what the
    // handler does without an entry.
    login.style(*skin(R"({"containers": {"notifications": {"header": {"color": "#123456"}}}})"));
    const auto button = UIAppearance::appearance<LoginButton>();
    // The property is present although its value is none: the handler writes an empty colour
    // instead of skipping the property, which also replaces anything an earlier skin had set.
    EXPECT_TRUE(button.has("backgroundColor"));
    EXPECT_EQ(color(button, "backgroundColor"), std::nullopt);
    EXPECT_EQ(color(button, "titleColorForNormalState"), std::nullopt);
    EXPECT_EQ(button.get<std::shared_ptr<UIFont>>("titleLabelFont").value_or(nullptr), nullptr);
    EXPECT_EQ(color(UIAppearance::appearance<LoginProgressBar>(), "tintColor"), std::nullopt);
    const auto error = UIAppearance::appearance<LoginErrorLabel>();
    EXPECT_EQ(color(error, "backgroundColor"), std::nullopt);
    // Messages do not stay uncoloured: the error text and the notification background have fixed
    // defaults, while #123456 from the skin still wins for the notification text.
    EXPECT_EQ(color(error, "textColor"), hex("#A6020D"));
    const auto message = UIAppearance::appearance<LoginMessageLabel>();
    EXPECT_EQ(color(message, "backgroundColor"), hex("#DAF2E3"));
    EXPECT_EQ(color(message, "textColor"), hex("#123456"));
    EXPECT_EQ(
        color(
            UIAppearance::appearanceWhenContainedIn<UIActivityIndicatorView, LoginViewController>(),
            "color"),
        UIColor::grayColor());

    // The spinner's colour follows the brightness of the login background: #F8F8F8 is light and
    // gives gray, as a missing background does, whereas #101010 in the test above gives white.
    login.style(
        *skin(R"({"containers": {"mobile login": {"content": {"background-color": "#F8F8F8"}}}})"));
    EXPECT_EQ(
        color(
            UIAppearance::appearanceWhenContainedIn<UIActivityIndicatorView, LoginViewController>(),
            "color"),
        UIColor::grayColor());  // light
}

TEST_F(ScreenSkinHandlerTest, ThePINScreenTakesItsContainerLabelAndButtonStyles) {
    // "mobile pin" appears under containers, labels and buttons, and each group feeds different
    // views. The unlock button has an entry of its own.
    pin.style(*skin(R"({
        "containers": {"mobile pin": {"content": {"background-color": "#0A0B0C", "color": "#FFFFFF"}}},
        "labels": {"mobile pin": {"label": {"color": "#ABCDEF"}}},
        "buttons": {"mobile pin": {"default": {"background-color": "#111111", "color": "#222222"}},
                    "mobile pin unlock": {"default": {"background-color": "#333333", "color": "#444444"}}}})"));
    EXPECT_EQ(color(UIAppearance::appearanceWhenContainedIn<PINRootView, PINViewController>(),
                    "backgroundColor"),
              hex("#0A0B0C"));
    // On the number keys the style's background colour goes to tintColor, not backgroundColor; the
    // unlock button below takes its own as a real background.
    const auto keys = UIAppearance::appearanceWhenContainedIn<PINNumPadButton, PINViewController>();
    EXPECT_EQ(color(keys, "tintColor"), hex("#111111"));
    EXPECT_EQ(color(keys, "titleColorForNormalState"), hex("#222222"));
    const auto unlock =
        UIAppearance::appearanceWhenContainedIn<PINUnlockButton, PINViewController>();
    EXPECT_EQ(color(unlock, "backgroundColor"), hex("#333333"));
    EXPECT_EQ(color(unlock, "titleColorForNormalState"), hex("#444444"));

    VKAAuthenticationConfiguration configuration;
    configuration.pinMode = VKAPINMode::app;
    auto screen = PINViewController::make(configuration);
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    EXPECT_EQ(screen->view()->kind(), "PINRootView");
    EXPECT_EQ(screen->view()->backgroundColor(), hex("#0A0B0C"));
    // The prompt and the input circles follow the label style #ABCDEF, not the text colour #FFFFFF
    // that the container style also offers.
    EXPECT_EQ(screen->pinView()->promptLabel()->textColor(), hex("#ABCDEF"));
    EXPECT_EQ(screen->pinView()->inputCirclesView()->tintColor(), hex("#ABCDEF"));
    EXPECT_EQ(screen->pinView()->numPadView()->digitButton(1)->titleColor(), hex("#222222"));
    EXPECT_EQ(screen->pinView()->numPadView()->digitButton(1)->tintColor(), hex("#111111"));
    window->setRootViewController(nullptr);
    // Runs after the screen is detached, so that work still waiting on the main queue is handled
    // within this test.
    drainMainQueue();
}

TEST_F(ScreenSkinHandlerTest, WithoutPINEntriesEveryPINProxyIsNone) {
    // An empty skin must be accepted without any of the PIN groups, and unlike the login messages
    // no fixed fallback colour appears.
    pin.style(*skin("{}"));
    EXPECT_EQ(color(UIAppearance::appearanceWhenContainedIn<PINRootView, PINViewController>(),
                    "backgroundColor"),
              std::nullopt);
    EXPECT_EQ(
        color(UIAppearance::appearanceWhenContainedIn<UILabel, PINViewController>(), "textColor"),
        std::nullopt);
    EXPECT_EQ(
        color(UIAppearance::appearanceWhenContainedIn<UIImageView, PINNumPadButton>(), "tintColor"),
        std::nullopt);
}

}  // namespace

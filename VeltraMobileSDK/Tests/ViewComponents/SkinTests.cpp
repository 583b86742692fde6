// Colour texts, the skin's decoding and merge over the bundled default skin, and the skin
// manager's application of it.

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"

namespace {

// Keeps an absent colour absent, so that one comparison covers both a refused text and a wrong
// colour.
std::optional<std::string> hex(std::optional<UIColor> color) {
    return color ? std::optional(hexString(*color)) : std::nullopt;
}

TEST(UIColorTextTest, ReadsHexadecimalAndFunctionalTexts) {
    struct Case {
        const char* text;
        std::optional<std::string> hex;
    };
    // Expected texts are red, green, blue and alpha, two digits each. Short forms double every
    // digit, so "#FFF8" becomes FF FF FF 88, and a missing alpha becomes FF. In the functional
    // form alpha runs from 0 to 1: 0.5 * 255 = 127.5, which rounds to 128, or 80 in hexadecimal.
    const Case cases[] = {
        {"#FFF", "#FFFFFFFF"},
        {"#FFFFFF", "#FFFFFFFF"},
        {"#FFF8", "#FFFFFF88"},
        {"#0076D1", "#0076D1FF"},
        {"#0076d1", "#0076D1FF"},
        {"#11223344", "#11223344"},
        {"FFFFFF", std::nullopt},
        {"#", std::nullopt},
        {"#FFFFF", std::nullopt},
        {"#GGG", std::nullopt},
        {"", std::nullopt},
        {"rgba(255, 0, 0, 0.5)", "#FF000080"},
        {"rgba(255,0,0,1)", "#FF0000FF"},
        {"rgba(255, 0, 0)", std::nullopt},
        {"RGBA(255, 0, 0, 1)", std::nullopt},
        {"rgba(255, 0, 0, 50%)", std::nullopt},
    };
    // A text without an expected colour must be refused by both parsers, since the second is tried
    // whenever the first finds nothing.
    for (const auto& [text, expected] : cases) {
        auto color = colorFromHexString(text);
        if (!color)
            color = colorFromRGBAString(text);
        EXPECT_EQ(hex(color), expected) << text;
    }
    EXPECT_EQ(colorFromHexString("#FFF")->colorSpaceModel(), UIColor::ColorSpaceModel::monochrome);
    EXPECT_EQ(colorFromHexString("#0076D1")->colorSpaceModel(), UIColor::ColorSpaceModel::rgb);
    EXPECT_FALSE(colorFromHexString(std::nullopt));
}

// Brightness is a weighted sum in which green counts 0.587 and red 0.299, so pure green is light
// and pure red is dark. The grey #808080, at 128 / 255 or about 0.502, already counts as light.
TEST(UIColorTextTest, BrightnessDecidesLightAndDark) {
    EXPECT_EQ(brightness(UIColor::blackColor()), 0);
    EXPECT_TRUE(isDark(UIColor::blackColor()));
    EXPECT_EQ(brightness(UIColor::whiteColor()), 1);
    EXPECT_TRUE(isLight(UIColor::whiteColor()));
    EXPECT_NEAR(brightness(UIColor::rgba(0, 1, 0)), 0.587, 1e-9);
    EXPECT_TRUE(isLight(UIColor::rgba(0, 1, 0)));
    EXPECT_NEAR(brightness(UIColor::rgba(1, 0, 0)), 0.299, 1e-9);
    EXPECT_TRUE(isDark(UIColor::rgba(1, 0, 0)));
    EXPECT_TRUE(isLight(*colorFromHexString("#808080")));
    // Translucent and clear are kept apart: half-transparent white is the first but not the
    // second.
    EXPECT_TRUE(isTranslucent(UIColor::white(1, 0.5)) && !isClear(UIColor::white(1, 0.5)));
    EXPECT_TRUE(isClear(UIColor::clearColor()));
    // Extended-range colours are clamped, not fatal.
    EXPECT_EQ(hexString(*colorFromRGBAString("rgba(300, -5, 0, 2)")), "#FF0000FF");
}

// Gives each test the warning level that its checks of logged messages rely on. Appearance values
// are held statically, beyond the life of a test's own objects, so the destructor resets them;
// otherwise a skin applied in one test would show in the proxies read by the next.
class SkinTest : public WebViewTest {
  protected:
    SkinTest() : WebViewTest(VKTDiagnosticLevel::warning) {}
    ~SkinTest() override { UIAppearance::resetAll(); }

    SDKResources sdkResources_;
};

TEST_F(SkinTest, StylesDecodeColoursAndFontsAndIgnoreBadValuesWithAWarning) {
    auto style = VKTSkinStyle::decode(jsonObject(
        R"json({"color": "#FFF", "background-color": "rgba(0, 118, 209, 1)", "font-size": "16px"})json"));
    // The single "color" entry feeds both the tint and the foreground colour.
    EXPECT_EQ(style.tintColor, UIColor::whiteColor());
    EXPECT_EQ(style.foregroundColor(), UIColor::whiteColor());
    EXPECT_EQ(hex(style.backgroundColor), "#0076D1FF");
    ASSERT_TRUE(style.textAttributes.contains(NSFontAttributeName));
    EXPECT_EQ(std::any_cast<std::shared_ptr<UIFont>>(style.textAttributes.at(NSFontAttributeName))
                  ->pointSize(),
              16);

    // A bad value costs only its own entry: decoding goes on without throwing and leaves the field
    // absent. Here two values have the wrong type, and "#12345" has five digits, a length no
    // colour text has.
    auto bad = VKTSkinStyle::decode(
        jsonObject(R"({"color": 16, "background-color": "#12345", "font-size": 16})"));
    EXPECT_FALSE(bad.tintColor);
    EXPECT_FALSE(bad.backgroundColor);
    EXPECT_TRUE(bad.textAttributes.empty());
    EXPECT_TRUE(logged("Ignoring the skin's \"color\": it is not a text."));
    EXPECT_TRUE(logged("Ignoring the skin's \"background-color\": #12345 is no colour."));

    // 1e308 still fits in a double, so it reads as a number and is refused for its range, not for
    // its spelling.
    auto absurd = VKTSkinStyle::decode(jsonObject(R"({"font-size": "1e308px"})"));
    EXPECT_FALSE(absurd.textAttributes.contains(NSFontAttributeName));
    EXPECT_TRUE(logged("Ignoring the skin's font size 1e308px: out of range."));
}

// Unlike a bad value inside a style, a missing required style throws, and no skin comes out at
// all.
TEST_F(SkinTest, FormatsRequireTheirStyleAndFailTheWholeSkin) {
    struct Case {
        const char* document;
        const char* message;
    };
    // A style of the wrong type is reported like a missing one, as with the text "text" and the
    // number 1. Labels need "label", so the "default" given in the last row does not help them.
    const Case cases[] = {
        {R"({"buttons": {"strong": "text"}})", "Missing `default` key in skin format."},
        {R"({"inputs": {"x": {}}})", "Missing `default` key in skin format."},
        {R"({"links": {"x": {"default": 1}}})", "Missing `default` key in skin format."},
        {R"({"labels": {"x": {"default": {}}}})", "Missing `label` key in skin format."},
    };
    for (const auto& [document, message] : cases) {
        try {
            VKTSkin::decode(jsonObject(document));
            // Reached only when decode did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << document;
        } catch (const CocoaError& error) {
            EXPECT_EQ(error.code(), CocoaError::coderValueNotFound);
            EXPECT_EQ(error.localizedDescription(), message) << document;
        }
    }
    auto skin = VKTSkin::decode(jsonObject(
        R"({"containers": {"empty": {}}, "buttons": {"danger": {"default": {"color": "#F00"}}},
            "menus": {"m": {"primary level": {"active": {}, "hover": {}}}}})"));
    // Containers have no required style: an empty one decodes, and its header and box simply carry
    // no colours.
    const auto& empty = skin->containers.at(VKTSkinContainerFormat::Key("empty"));
    EXPECT_FALSE(empty.header.backgroundColor || empty.box.tintColor);
    EXPECT_TRUE(skin->buttons.contains(VKTSkinButtonFormat::Key("danger")));
    // Two states are given under "primary level" and one is kept, without an error.
    EXPECT_EQ(skin->menus.at(VKTSkinMenuFormat::Key("m")).primaryLevel.size(), 1u);
    // The raw value is the key used in the JSON, so the primary button is looked up under
    // "strong".
    EXPECT_EQ(VKTSkinButtonFormat::Key::primary.rawValue, "strong");
    EXPECT_EQ(VKTSkinButtonFormat::Key::mobileSyncFailedIndicator.rawValue,
              "mobile syncfailed indicator");
}

TEST_F(SkinTest, TheServerSkinReplacesDefaultEntriesAsAWhole) {
    // An empty server document yields the defaults alone, which serve below as the measure for the
    // merged skin.
    auto defaults = VKTSkin::defaultSkin({});
    const auto& strong = defaults->buttons.at(VKTSkinButtonFormat::Key::primary);
    EXPECT_TRUE(strong.defaultStyle.backgroundColor);

    // The merge works per entry, not per property. "strong" brings only a colour, so the default's
    // background and font for that button are lost, while the standard button, which the document
    // does not mention, stays.
    auto skin = VKTSkin::defaultSkin(
        jsonObject(R"({"buttons": {"strong": {"default": {"color": "#000"}}}, "links": null})"));
    const auto& replaced = skin->buttons.at(VKTSkinButtonFormat::Key::primary);
    EXPECT_FALSE(replaced.defaultStyle.backgroundColor);
    EXPECT_FALSE(replaced.defaultStyle.textAttributes.contains(NSFontAttributeName));
    EXPECT_EQ(replaced.defaultStyle.tintColor, UIColor::blackColor());
    EXPECT_TRUE(skin->buttons.contains(VKTSkinButtonFormat::Key::standard));
    // A section given as null ends up empty, whereas one left out, like the containers, keeps its
    // defaults.
    EXPECT_TRUE(skin->links.empty());
    EXPECT_EQ(skin->containers.size(), defaults->containers.size());
}

TEST_F(SkinTest, ApplyingASkinPostsBothNotificationsAndSetsTheProxies) {
    auto manager = std::make_shared<VKTSkinManager>();
    std::vector<std::string> heard;
    auto center = NotificationCenter::defaultCenter();
    // Records whether the manager already holds a skin when the first notification arrives. The
    // plain "will" expected below shows that it is posted before the new skin is stored.
    auto will = center->addObserver(
        VKTSkinManager::willApplySkinNotification, manager.get(),
        [&](const Notification&) { heard.push_back(manager->skin() ? "will+skin" : "will"); });
    auto did = center->addObserver(VKTSkinManager::didApplySkinNotification, manager.get(),
                                   [&](const Notification&) { heard.push_back("did"); });

    auto skin = VKTSkin::decode(jsonObject(R"({
        "containers": {"mobile header": {"header": {"background-color": "#0076D180",
                                                    "color": "#FFFFFF", "font-size": "17px"}},
                       "workarea": {"box": {"background-color": "#000000"}}}})"));
    manager->apply(skin);
    EXPECT_EQ(heard, (std::vector<std::string>{"will", "did"}));
    EXPECT_EQ(manager->skin(), skin);

    auto bar = UIAppearance::appearanceWhenContainedIn<UINavigationBar, VKTViewController>();
    // The header's background has alpha 80, about one half, which goes with a translucent bar; the
    // skin without containers further down makes it opaque again.
    EXPECT_EQ(bar.get<UIBarStyle>("barStyle"), UIBarStyle::black);
    EXPECT_EQ(bar.get<bool>("translucent"), true);
    // value() throws if the proxy was never given these attributes, so the test fails here instead
    // of reading an empty optional.
    auto title = bar.get<TextAttributes>("titleTextAttributes").value();
    auto large = bar.get<TextAttributes>("largeTitleTextAttributes").value();
    // The large title has its own size of 34 points, not the header's 17.
    EXPECT_EQ(std::any_cast<std::shared_ptr<UIFont>>(large.at(NSFontAttributeName))->pointSize(),
              34);
    EXPECT_EQ(std::any_cast<UIColor>(title.at(NSForegroundColorAttributeName)),
              UIColor::whiteColor());
    auto spinner =
        UIAppearance::appearanceWhenContainedIn<UIActivityIndicatorView, VKTWebViewComponent>();
    // Two optionals are nested: the outer one tells whether the proxy holds a value for the
    // property, the inner one is the colour, which may itself be absent.
    EXPECT_EQ(spinner.get<std::optional<UIColor>>("color"),
              std::optional(std::optional(UIColor::whiteColor())));

    // Without containers: white page, gray spinner, an empty bar style with white text.
    manager->apply(std::make_shared<VKTSkin>());
    auto page = UIAppearance::appearanceWhenContainedIn<VKTWebView, VKTWebViewComponent>();
    EXPECT_EQ(page.get<std::optional<UIColor>>("backgroundColor"),
              std::optional(std::optional(UIColor::whiteColor())));
    // The spinner and bar proxies were fetched before this second skin, yet they read its values,
    // so there is no need to fetch them again.
    EXPECT_EQ(spinner.get<std::optional<UIColor>>("color"),
              std::optional(std::optional(UIColor::grayColor())));
    EXPECT_EQ(bar.get<UIBarStyle>("barStyle"), UIBarStyle::defaultStyle);
    EXPECT_EQ(bar.get<bool>("translucent"), false);
    EXPECT_EQ(bar.get<std::optional<UIColor>>("tintColor"),
              std::optional(std::optional(UIColor::whiteColor())));
    // Two applications, each posting one notification before and one after.
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(SkinTest, TheStatusBarFollowsTheHeaderTint) {
    auto component = VKTViewComponent::make("c");
    EXPECT_EQ(component->preferredStatusBarStyle(), UIStatusBarStyle::defaultStyle);
    // The two greys lie on either side of one half: 128 / 255 is about 0.502 and counts as light,
    // 127 / 255 is about 0.498 and counts as dark. A light header tint calls for light status bar
    // content.
    for (auto [color, style] : {std::pair{"#808080", UIStatusBarStyle::lightContent},
                                std::pair{"#7F7F7F", UIStatusBarStyle::defaultStyle}}) {
        // The first raw text ends with the opening quote of the colour and the second begins with
        // its closing quote.
        auto skin = VKTSkin::decode(
            jsonObject(std::string(R"({"containers": {"mobile header": {"header": {"color": ")") +
                       color + R"("}}}})"));
        // The component is handed no manager, so the skin has to go through the shared one for it
        // to notice.
        VKTSkinManager::shared()->apply(skin);
        EXPECT_EQ(component->preferredStatusBarStyle(), style) << color;
    }
}

// Appearance values normally reach a view as it enters a window. Here the navigation bar is on
// screen before the skin is applied, so the test shows that applying also updates views already
// there, with "#222" read as #222222FF. The window's root is the outer container, hence the status
// bar count is taken from it and not from the navigation controller.
TEST_F(SkinTest, AppliedSkinReachesViewsOnScreenAndTheRootIsAskedAgain) {
    auto window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    auto root = std::make_shared<VKTViewController>();
    auto navigation = UINavigationController::make(root);
    auto container = std::make_shared<VKTViewController>();
    container->embedChildViewController(navigation);
    window->setRootViewController(container);
    window->makeKeyAndVisible();

    auto skin = VKTSkin::decode(jsonObject(
        R"({"containers": {"mobile header": {"header": {"background-color": "#222"}}}})"));
    VKTSkinManager::shared()->apply(skin);
    EXPECT_EQ(hex(navigation->navigationBar()->barTintColor()), "#222222FF");
    EXPECT_EQ(container->statusBarAppearanceUpdateCount(), 2);  // embedding, then the skin
}

}  // namespace

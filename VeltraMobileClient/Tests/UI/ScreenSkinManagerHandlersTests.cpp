/*
 * Runs the skin handlers for placeholder, FAB, drawer, more menu, case and web screens against
 * small JSON skins, and checks which appearance proxy receives which colour, font, image or flag.
 * Many tests then put real views into a window, because joining it makes them take the proxies'
 * values. Later tests cover the layer above: a theme writing to the same proxies, the navigation
 * bar's translucency and the ordered list of default handlers. Proxies, current theme and shared
 * skin manager outlive a single handler, so the order of style, apply and show calls decides what
 * a check sees.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/UI/AppearanceTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerHeader.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MoreMenuView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LoginScreenSkinManagerHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/PINScreenSkinManagerHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

using namespace appearance_test;
using Image = std::shared_ptr<UIImage>;

// The colour of an image's top-left pixel, as bytes.
std::array<int, 4> pixel(const Image& image) {
    // No real byte is -1, so a missing image or bitmap fails the comparison with a readable value
    // instead of dereferencing null.
    if (!image || !image->bitmap())
        return {-1, -1, -1, -1};
    // Needs a bitmap of at least one pixel. One pixel is enough for the plain colour fills that
    // these tests read.
    const auto& p = image->bitmap()->at(0, 0);
    return {p.red, p.green, p.blue, p.alpha};
}

// A web view that loads nothing.
class QuietWebView : public VKTWebView {
  public:
    using VKTWebView::VKTWebView;
    // The null navigation means no request is started, so a web screen can be shown without
    // network access.
    std::shared_ptr<WKNavigation> load(const URLRequest&) override { return nullptr; }
};

class ScreenSkinManagerHandlersTest : public VeltraTest {
  protected:
    ScreenSkinManagerHandlersTest() {
        // The stylers' fonts and the base theme come from the client's resources.
        registerClientBundle();
        registerSDKBundle();
        // Starts every test with empty proxies; the destructor clears them again for whatever runs
        // next.
        UIAppearance::resetAll();
    }
    ~ScreenSkinManagerHandlersTest() override { UIAppearance::resetAll(); }

    // Shows a screen in a window so that its views take the proxies' values.
    std::shared_ptr<UIWindow> show(const std::shared_ptr<UIViewController>& screen) {
        // The caller keeps the returned window alive while it inspects the views, and detaches the
        // root controller when done.
        auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        return window;
    }
};

TEST_F(ScreenSkinManagerHandlersTest, ThePlaceholderTakesTheWorkareaWithASpinnerThatStaysVisible) {
    struct Case {
        std::string json;
        UIColor background;
        UIColor spinner;
    };
    // The spinner is chosen for contrast with the background: the dark #102030 gets white, the
    // light #F0F0E0 gets gray. Without a box background the screen is white, so the spinner is
    // gray.
    const Case cases[] = {
        {"{}", UIColor::whiteColor(), UIColor::grayColor()},
        {R"({"containers": {"workarea": {"box": {"background-color": "#102030"}}}})",
         hex("#102030"), UIColor::whiteColor()},
        {R"({"containers": {"workarea": {"box": {"background-color": "#F0F0E0"}}}})",
         hex("#F0F0E0"), UIColor::grayColor()},
        // A workarea with only a header style has no box background either.
        {R"({"containers": {"workarea": {"header": {"background-color": "#000000"}}}})",
         UIColor::whiteColor(), UIColor::grayColor()},
    };
    LayoutsSkinManagerHandler handler;
    for (const auto& c : cases) {
        // The proxies are not cleared between cases, so each call must replace what the previous
        // one wrote. In the last case the background has to return from #F0F0E0 to white.
        handler.style(*skin(c.json));
        EXPECT_EQ(color(in<UIView, PlaceholderViewController>(), "backgroundColor"), c.background)
            << c.json;
        EXPECT_EQ(color(in<UIActivityIndicatorView, PlaceholderViewController>(), "color"),
                  c.spinner)
            << c.json;
    }

    // The loop ended on the white background with a gray spinner. The dark case is applied again
    // so that the views below have to show values that differ from that fallback.
    handler.style(*skin(cases[1].json));
    auto screen = PlaceholderViewController::make();
    auto window = show(screen);
    EXPECT_EQ(screen->view()->backgroundColor(), hex("#102030"));
    EXPECT_EQ(screen->activityIndicator()->color(), UIColor::whiteColor());
    window->setRootViewController(nullptr);
    drainMainQueue();
}

TEST_F(ScreenSkinManagerHandlersTest, AFABTakesTheMobileFABButtonStyleOrNothing) {
    FABSkinManagerHandler handler;
    handler.style(*skin(
        R"({"buttons": {"mobile fab": {"default": {"background-color": "#AA0011", "color": "#00FF00"}}}})"));
    // The style's background becomes the button colour, while its text colour tints the image
    // views inside the FAB.
    EXPECT_EQ(color(UIAppearance::appearance<FABView>(), "buttonColor"), hex("#AA0011"));
    EXPECT_EQ(color(in<UIImageView, FABView>(), "tintColor"), hex("#00FF00"));

    auto fab = FABView::make();
    auto holder = UIViewController::make();
    auto window = show(holder);
    // The window is already visible, so adding the FAB here is the moment it joins and takes its
    // colour.
    holder->view()->addSubview(fab);
    EXPECT_EQ(fab->buttonColor(), hex("#AA0011"));

    handler.style(*skin("{}"));
    // An empty skin overwrites #AA0011 with none instead of leaving the old value behind; has()
    // shows that the entry itself still exists.
    EXPECT_TRUE(UIAppearance::appearance<FABView>().has("buttonColor"));
    EXPECT_EQ(color(UIAppearance::appearance<FABView>(), "buttonColor"), std::nullopt);
    EXPECT_EQ(color(in<UIImageView, FABView>(), "tintColor"), std::nullopt);
    window->setRootViewController(nullptr);
    drainMainQueue();
}

TEST_F(ScreenSkinManagerHandlersTest,
       DrawerButtonsWithoutFormatsTakeTheFixedColoursAndStateImages) {
    // The handler is a temporary. What it writes stays in the proxies after the handler is gone.
    DrawerSkinManagerHandler().style(*skin("{}"));
    const auto primary = UIAppearance::appearance<DrawerActionButton::Primary>();
    // "#0076D1"; at 20 % alpha when disabled; 20 % towards black when highlighted.
    EXPECT_EQ(pixel(primary.get<Image>("backgroundImageForNormalState").value_or(nullptr)),
              (std::array<int, 4>{0x00, 0x76, 0xD1, 255}));
    const auto disabled =
        pixel(primary.get<Image>("backgroundImageForDisabledState").value_or(nullptr));
    // 20 % of 255 is 51; the tolerance of one allows for rounding to a byte.
    EXPECT_NEAR(disabled[3], 51, 1);
    const auto highlighted =
        pixel(primary.get<Image>("backgroundImageForHighlightedState").value_or(nullptr));
    // Moving 20 % towards black keeps 80 % of each channel: 0x76 is 118 and gives about 94, 0xD1
    // is 209 and gives about 167. Alpha stays at 255, so only the disabled image is see-through.
    EXPECT_NEAR(highlighted[1], 0x76 * 0.8, 1);
    EXPECT_NEAR(highlighted[2], 0xD1 * 0.8, 1);
    EXPECT_EQ(highlighted[3], 255);
    EXPECT_EQ(color(primary, "titleColorForNormalState"), UIColor::whiteColor());
    EXPECT_EQ(color(primary, "borderColorForNormalState"), UIColor::whiteColor());
    // The disabled title and border use the normal colour at the same 20 % alpha as the disabled
    // background.
    EXPECT_EQ(color(primary, "titleColorForDisabledState"),
              UIColor::whiteColor().withAlphaComponent(0.2));
    EXPECT_EQ(color(primary, "borderColorForDisabledState"),
              UIColor::whiteColor().withAlphaComponent(0.2));
    // Stops the test on a missing font, because the following lines dereference it.
    ASSERT_TRUE(font(primary, "titleLabelFont"));
    EXPECT_EQ(font(primary, "titleLabelFont")->fontName(), "OpenSans-Regular");
    EXPECT_EQ(font(primary, "titleLabelFont")->pointSize(), 14);
    EXPECT_EQ(color(in<UIImageView, DrawerActionButton::Primary>(), "tintColor"),
              UIColor::whiteColor());

    // The secondary button reverses the pair: a white fill with #0076D1 as its title colour.
    const auto secondary = UIAppearance::appearance<DrawerActionButton::Secondary>();
    EXPECT_EQ(pixel(secondary.get<Image>("backgroundImageForNormalState").value_or(nullptr)),
              (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(color(secondary, "titleColorForNormalState"), hex("#0076D1"));
    // get() returns an optional, so comparing it with 1 also proves that the width was set.
    EXPECT_EQ(secondary.get<CGFloat>("borderWidth"), 1);
    // The primary button receives border colours but no width, so its width stays at the view's
    // own default, which the next test reads as 0.
    EXPECT_FALSE(primary.has("borderWidth"));
}

TEST_F(ScreenSkinManagerHandlersTest, DrawerButtonsAndHeaderOnScreenTakeTheSkinsFormats) {
    DrawerSkinManagerHandler().style(*skin(R"({"buttons": {
        "strong": {"default": {"background-color": "#222222", "color": "#EEEEEE"}},
        "standard": {"default": {"background-color": "#FAFAFA", "color": "#333333"}}}})"));
    // "strong" feeds the primary button and "standard" the secondary one, so #222222 must arrive
    // here and not #FAFAFA.
    const auto primary = UIAppearance::appearance<DrawerActionButton::Primary>();
    EXPECT_EQ(pixel(primary.get<Image>("backgroundImageForNormalState").value_or(nullptr)),
              (std::array<int, 4>{0x22, 0x22, 0x22, 255}));

    auto holder = UIViewController::make();
    auto window = show(holder);
    auto header = DrawerHeader::make();
    auto first = std::make_shared<DrawerActionButton::Primary>();
    auto second = std::make_shared<DrawerActionButton::Secondary>();
    // All three views are made before they have a window; adding them to the visible holder is
    // what applies the proxies.
    holder->view()->addSubview(first);
    holder->view()->addSubview(second);
    holder->view()->addSubview(header);
    EXPECT_EQ(first->titleColor(), hex("#EEEEEE"));
    // The keys are control state bits as in UIKit: 0 is normal and 2 is disabled. There is no
    // entry for highlighted, which would be 1.
    EXPECT_EQ(first->borderColors(),
              (std::map<unsigned, UIColor>{{0, hex("#EEEEEE")},
                                           {2, hex("#EEEEEE").withAlphaComponent(0.2)}}));
    EXPECT_EQ(second->titleColor(), hex("#333333"));
    EXPECT_EQ(second->borderWidth(), 1);
    EXPECT_EQ(first->borderWidth(), 0);

    // This skin contains only button styles, so the header's fonts and colours checked from here
    // on are the handler's fixed ones.
    const auto title = in<DrawerHeader::TitleLabel, DrawerHeader>();
    EXPECT_EQ(font(title)->fontName(), "OpenSans-Bold");
    EXPECT_EQ(font(title)->pointSize(), 20);
    EXPECT_EQ(color(title, "textColor"), UIColor::blackColor());
    EXPECT_EQ(color(in<DrawerHeader::ToggleLineView, DrawerHeader>(), "backgroundColor"),
              hex("#CBD3DC"));
    const auto close = in<DrawerHeader::CloseButton, DrawerHeader>();
    EXPECT_EQ(color(close, "titleColorForNormalState"), hex("#252B32"));
    // A gray with two thirds white, clearly lighter than the normal #252B32.
    EXPECT_EQ(color(close, "titleColorForHighlightedState"), UIColor::white(2.0 / 3.0));
    EXPECT_EQ(font(close, "titleLabelFont")->pointSize(), 24);
    window->setRootViewController(nullptr);
    drainMainQueue();
}

TEST_F(ScreenSkinManagerHandlersTest, StyledButtonsShowTheirStateValuesAndElseTheNormalOnes) {
    // The skin gives one pair for the normal state; the handler derives the disabled and
    // highlighted looks from it.
    DrawerSkinManagerHandler().style(*skin(R"({"buttons": {
        "strong": {"default": {"background-color": "#222222", "color": "#EEEEEE"}}}})"));
    auto holder = UIViewController::make();
    auto window = show(holder);
    auto button = std::make_shared<DrawerActionButton::Primary>();
    button->setTitle("Submit");
    auto header = DrawerHeader::make();
    holder->view()->addSubview(button);
    holder->view()->addSubview(header);

    using S = UIControlState;
    EXPECT_EQ(pixel(button->backgroundImage(S::normal)),
              (std::array<int, 4>{0x22, 0x22, 0x22, 255}));
    // The alpha is again 20 % of 255, so 51. The highlighted red below is 80 % of 0x22, which is
    // 34, so about 27.
    EXPECT_NEAR(pixel(button->backgroundImage(S::disabled))[3], 51, 1);
    EXPECT_NEAR(pixel(button->backgroundImage(S::highlighted))[0], 0x22 * 0.8, 1);
    // No selected image of its own: the normal one.
    EXPECT_EQ(button->backgroundImage(S::selected), button->backgroundImage(S::normal));
    EXPECT_EQ(button->titleColor(S::disabled), hex("#EEEEEE").withAlphaComponent(0.2));
    // Highlighting darkens the background image only; no title colour is set for that state, so
    // the normal one is returned.
    EXPECT_EQ(button->titleColor(S::highlighted), hex("#EEEEEE"));

    const auto label = button->titleLabel();
    // The label was fetched before the change, so this also shows that a state change recolours
    // the existing label.
    button->setEnabled(false);
    EXPECT_EQ(label->textColor(), hex("#EEEEEE").withAlphaComponent(0.2));
    EXPECT_EQ(pixel(button->currentBackgroundImage())[3],
              pixel(button->backgroundImage(S::disabled))[3]);
    button->setEnabled(true);
    // The button is enabled again first, so that only the highlighted state is in effect for the
    // checks below.
    button->setHighlighted(true);
    EXPECT_EQ(label->textColor(), hex("#EEEEEE"));
    // Recolouring for a state must leave the title text alone.
    EXPECT_EQ(label->text(), "Submit");
    EXPECT_EQ(button->currentBackgroundImage(), button->backgroundImage(S::highlighted));

    // The close button has a highlighted colour; the selected state falls back to normal.
    const auto& close = header->closeButton();
    EXPECT_EQ(close->titleColor(S::normal), hex("#252B32"));
    EXPECT_EQ(close->titleColor(S::highlighted), UIColor::white(2.0 / 3.0));
    EXPECT_EQ(close->titleColor(S::selected), hex("#252B32"));
    // The getters above take a state as argument; this sets the state itself and checks that the
    // visible label follows.
    close->setHighlighted(true);
    EXPECT_EQ(close->titleLabel()->textColor(), UIColor::white(2.0 / 3.0));
    window->setRootViewController(nullptr);
    drainMainQueue();
}

TEST_F(ScreenSkinManagerHandlersTest, MoreMenuRowsShareTheInactiveBackgroundAndUseTheLabelSize) {
    MoreMenuSkinManagerHandler handler;
    // The two levels differ in every colour, and the inactive one carries a font size, so the
    // checks can tell which entry each row uses.
    handler.style(*skin(R"({"menus": {"mobile bottom navigation": {"primary level": {
        "inactive": {"background-color": "#101010", "color": "#A0A0A0", "font-size": "12px"},
        "active": {"background-color": "#FF0000", "color": "#FFFFFF"}}}}})"));
    const auto inactiveLabel = in<UILabel, InactiveMoreMenuTableViewCell>();
    EXPECT_EQ(color(inactiveLabel, "textColor"), hex("#A0A0A0"));
    ASSERT_TRUE(font(inactiveLabel));
    // The skin's 12px is deliberately not expected here: the row's font has the standard label
    // size whatever the style says.
    EXPECT_EQ(font(inactiveLabel)->pointSize(), UILabel::defaultFontSize);
    EXPECT_EQ(color(in<UIImageView, InactiveMoreMenuTableViewCell>(), "tintColor"), hex("#A0A0A0"));
    EXPECT_EQ(color(in<UILabel, ActiveMoreMenuTableViewCell>(), "textColor"), hex("#FFFFFF"));
    EXPECT_EQ(color(in<UIImageView, ActiveMoreMenuTableViewCell>(), "tintColor"), hex("#FFFFFF"));
    EXPECT_EQ(color(in<MenuCellContentView, InactiveMoreMenuTableViewCell>(), "backgroundColor"),
              hex("#101010"));
    // Active rows take the inactive background as well. The active #FF0000 is not used, so rows
    // and the table behind them share #101010.
    EXPECT_EQ(color(in<MenuCellContentView, ActiveMoreMenuTableViewCell>(), "backgroundColor"),
              hex("#101010"));
    EXPECT_EQ(color(in<UITableView, MoreMenuView>(), "backgroundColor"), hex("#101010"));

    handler.style(*skin("{}"));
    // The active text colour is written as none, which removes the #FFFFFF of the first skin while
    // the entry stays present.
    EXPECT_TRUE((in<UILabel, ActiveMoreMenuTableViewCell>().has("textColor")));
    EXPECT_EQ(color(in<UILabel, ActiveMoreMenuTableViewCell>(), "textColor"), std::nullopt);
    EXPECT_EQ(font(in<UILabel, InactiveMoreMenuTableViewCell>()), nullptr);
    EXPECT_EQ(color(in<UITableView, MoreMenuView>(), "backgroundColor"), std::nullopt);
}

TEST_F(ScreenSkinManagerHandlersTest, CaseTitlesAndLinksAndTheWebScreensWebView) {
    CaseScreenSkinManagerHandler().style(*skin("{}"));
    // Without a header colour the case title in the navigation bar falls back to white, and its
    // font is set to none.
    EXPECT_EQ(color(in<CopyableLabel, UINavigationBar>(), "textColor"), UIColor::whiteColor());
    EXPECT_EQ(font(in<CopyableLabel, UINavigationBar>()), nullptr);
    CaseScreenSkinManagerHandler().style(
        *skin(R"({"containers": {"mobile header": {"header": {"color": "#123456"}}}})"));
    // A second handler object writes to the same proxy, so its #123456 replaces the white from
    // before without a reset.
    EXPECT_EQ(color(in<CopyableLabel, UINavigationBar>(), "textColor"), hex("#123456"));
    const auto links = UIAppearance::appearance<LinkButton>();
    // Link colours do not come from the header style: they have these fixed values although the
    // skin names only the mobile header.
    EXPECT_EQ(color(links, "titleColorForNormalState"), hex("#0076D1"));
    EXPECT_EQ(color(links, "titleColorForDisabledState"), UIColor::blackColor());
    EXPECT_EQ(font(links, "titleLabelFont")->fontName(), "OpenSans-Regular");

    auto holder = UIViewController::make();
    auto window = show(holder);
    auto link = LinkButton::make();
    holder->view()->addSubview(link);
    EXPECT_EQ(link->titleColor(), hex("#0076D1"));

    OrvaneCoreSkinManagerHandler().style(*skin("{}"));
    const auto webView = in<VKTWebView, WebViewController>();
    // An unset property would be an empty optional and not equal to false, so this proves that the
    // flag was written.
    EXPECT_EQ(webView.get<bool>("opaque"), false);
    EXPECT_EQ(color(webView, "backgroundColor"), UIColor::clearColor());

    auto web = WebViewController::make(WKWebViewConfiguration::make(), false, false, true,
                                       [](std::shared_ptr<WKWebViewConfiguration> configuration) {
                                           // The web screen builds its view through this factory.
                                           // The proxy is registered for VKTWebView, and the quiet
                                           // subclass must pick up its values too.
                                           return VKTWebView::makeAs<QuietWebView>(
                                               CGRectZero, std::move(configuration),
                                               VKTWebView::PluginClasses{});
                                       });
    window->setRootViewController(web);
    // Installing the web screen as root brings its web view into the window, after the handler has
    // already filled the proxy.
    EXPECT_FALSE(web->webView()->isOpaque());
    EXPECT_EQ(web->webView()->backgroundColor(), UIColor::clearColor());
    auto loose = VKTWebView::makeAs<QuietWebView>(CGRectZero, WKWebViewConfiguration::make(),
                                                  VKTWebView::PluginClasses{});
    // This web view goes straight into the window. The proxy applies only inside a
    // WebViewController, so the view keeps its own opacity.
    window->addSubview(loose);
    EXPECT_TRUE(loose->isOpaque());  // not in a web screen
    window->setRootViewController(nullptr);
    drainMainQueue();
}

TEST_F(ScreenSkinManagerHandlersTest, CaseTabsTakeTheHeadersColourForTheSelectedTabAndItsBar) {
    // Whatever the skin leaves open is expected to come from the current theme, so the expected
    // values are read from it instead of being repeated here.
    const auto theme = MobileTheme::current();
    struct Case {
        const char* skin;
        UIColor active;
    };
    const Case cases[] = {
        {R"({"containers": {"mobile header": {"header": {"background-color": "#123456"}}}})",
         hex("#123456")},
        // Without a header colour, the theme's.
        {"{}", theme->caseReview.tabFocusedColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        // Cleared for each case, so that the empty skin cannot pass or fail on the #123456 left by
        // the first one.
        UIAppearance::resetAll();
        CaseScreenSkinManagerHandler().style(*skin(c.skin));
        // The property is stored as an optional configuration and has to be read with that same
        // type; value_or then merges "not set" and "set to none".
        const auto configuration =
            in<CaseTabView, CaseViewController>()
                .get<std::optional<CaseTabView::Configuration>>("configuration")
                .value_or(std::nullopt);
        // Leaves the test at once when there is no configuration, since the checks below
        // dereference it.
        ASSERT_TRUE(configuration);
        EXPECT_EQ(configuration->activeColor, c.active);
        // Only the active colour follows the skin; unselected tabs keep the theme's text colour in
        // both cases.
        EXPECT_EQ(configuration->passiveColor, theme->caseReview.textColor);
        EXPECT_EQ(face(configuration->activeFont), face("OpenSans-Bold", 14));
        EXPECT_EQ(face(configuration->passiveFont), face("OpenSans-Semibold", 14));
        EXPECT_EQ(configuration->innerPadding, 16);
        const auto switcher = in<CaseTabSwitcherView, CaseViewController>();
        // The selection bar is drawn in the switcher's tint.
        EXPECT_EQ(color(switcher, "tintColor"), c.active);
        EXPECT_EQ(color(switcher, "bottomBarColor"), theme->caseReview.tabBottomBarColor);
    }
}

TEST_F(ScreenSkinManagerHandlersTest, TheNavigationBarIsTranslucentExactlyWithATranslucentHeader) {
    // The shared skin manager is used beyond this test, so its skin is remembered here and put
    // back at the end.
    const auto previous = VKTSkinManager::shared()->skin();
    auto screen = UIViewController::make();
    // The screen is placed on a navigation stack because the function under test receives only the
    // screen and must find the bar from there.
    auto navigation = UINavigationController::make(screen);
    struct Case {
        std::shared_ptr<VKTSkin> skin;
        bool translucent;
    };
    // Only a header background with alpha below one makes the bar translucent; no skin, an empty
    // skin and an opaque colour do not. The last literal needs the js delimiter, since the text
    // 0.5)" inside it would end a plain raw string.
    const Case cases[] = {
        {nullptr, false},
        {skin("{}"), false},
        {skin(R"({"containers": {"mobile header": {"header": {"background-color": "#102030"}}}})"),
         false},
        {skin(R"js({"containers": {"mobile header": {"header": {
            "background-color": "rgba(16, 32, 48, 0.5)"}}}})js"),
         true},
    };
    for (const auto& c : cases) {
        VKTSkinManager::shared()->apply(c.skin);
        // Starts from the opposite of the expected value, so the check passes only if the call
        // really sets the bar.
        navigation->navigationBar()->setTranslucent(!c.translucent);
        applyHeaderSkinToNavigationBar(*screen);
        EXPECT_EQ(navigation->navigationBar()->isTranslucent(), c.translucent);
    }
    // A screen outside a navigation stack has no bar to set.
    applyHeaderSkinToNavigationBar(*UIViewController::make());
    // Restores the skin saved at the start, so later tests do not inherit the half-transparent
    // header.
    VKTSkinManager::shared()->apply(previous);
    drainMainQueue();
}

TEST_F(ScreenSkinManagerHandlersTest, AnAppliedThemeSetsTheSameProxiesAndTheLaterWriterWins) {
    // The theme must be applied before current() is read, so that proxies and expected values come
    // from the same theme.
    MobileTheme::apply(std::nullopt);
    const auto theme = MobileTheme::current();
    EXPECT_EQ(color(in<UIView, PlaceholderViewController>(), "backgroundColor"),
              theme->placeholder.backgroundColor);
    EXPECT_EQ(
        color(UIAppearance::appearance<NavigationController::StatusBarView>(), "backgroundColor"),
        theme->navBar.backgroundColor);
    EXPECT_EQ(color(in<UIActivityIndicatorView, PlaceholderViewController>(), "color"),
              theme->placeholder.spinnerColor);
    EXPECT_EQ(color(UIAppearance::appearance<FABView>(), "buttonColor"), theme->fab.buttonColor);
    EXPECT_EQ(color(UIAppearance::appearance<LinkButton>(), "titleColorForDisabledState"),
              theme->caseReview.linkDisabledColor);
    // The theme fills the same proxies as the drawer handler, so whichever of the two runs last
    // decides the buttons' look.
    const auto primary = UIAppearance::appearance<DrawerActionButton::Primary>();
    EXPECT_EQ(color(primary, "titleColorForNormalState"), theme->drawer.primaryButtonTintColor);
    EXPECT_EQ(font(primary, "titleLabelFont"), theme->drawer.buttonFont);
    EXPECT_EQ(color(in<DrawerHeader::CloseButton, DrawerHeader>(), "titleColorForHighlightedState"),
              theme->drawer.closeButtonHighlightedColor);
    EXPECT_TRUE(UIAppearance::appearance<DrawerActionButton::Secondary>().has("borderWidth"));

    // A skin applied afterwards writes over the theme's values.
    FABSkinManagerHandler().style(
        *skin(R"({"buttons": {"mobile fab": {"default": {"background-color": "#010203"}}}})"));
    // Handler and theme share one proxy entry, so the skin's #010203 has replaced the theme's
    // button colour.
    EXPECT_EQ(color(UIAppearance::appearance<FABView>(), "buttonColor"), hex("#010203"));
    drainMainQueue();
}

TEST_F(ScreenSkinManagerHandlersTest, EveryAppliedSkinRunsTheDefaultHandlersInOrder) {
    const auto& handlers = ApplicationSkinManager::defaultHandlers();
    // Checked with ASSERT because the list is indexed right after.
    ASSERT_EQ(handlers.size(), 10u);
    // dynamic_cast gives null for any other type, so each line pins one handler to its position.
    // Moving a default handler into or out of these places means updating this test.
    EXPECT_TRUE(dynamic_cast<LayoutsSkinManagerHandler*>(handlers[0].get()));
    EXPECT_TRUE(dynamic_cast<LoginScreenSkinManagerHandler*>(handlers[1].get()));
    EXPECT_TRUE(dynamic_cast<PINScreenSkinManagerHandler*>(handlers[2].get()));
    EXPECT_TRUE(dynamic_cast<FABSkinManagerHandler*>(handlers.back().get()));

    // The SDK's skin manager announces on the default center.
    auto skinManager = std::make_shared<VKTSkinManager>();
    // A fresh skin manager is passed in instead of the shared one, together with the real default
    // handlers.
    auto manager = ApplicationSkinManager::make(skinManager, handlers);
    // The skin addresses both ends of the list: the workarea belongs to the first handler and the
    // FAB style to the last, so both colours arrive only if the run gets all the way through.
    manager->applySkin(
        skin(R"({"containers": {"workarea": {"box": {"background-color": "#334455"}}},
                 "buttons": {"mobile fab": {"default": {"background-color": "#556677"}}}})"));
    EXPECT_EQ(color(in<UIView, PlaceholderViewController>(), "backgroundColor"), hex("#334455"));
    EXPECT_EQ(color(UIAppearance::appearance<FABView>(), "buttonColor"), hex("#556677"));
    // The skin says nothing about the drawer, yet its button font is set: handlers run for every
    // skin and fill in their fallbacks.
    EXPECT_TRUE(UIAppearance::appearance<DrawerActionButton::Primary>().has("titleLabelFont"));
}

}  // namespace

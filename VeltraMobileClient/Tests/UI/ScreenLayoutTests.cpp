// The client's screens, built by the client's own code, laid out by the platform's constraint
// solver and drawn: where their parts land on a phone's screen, and golden pictures of a few of
// them in a light and a dark skin.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <sstream>
#include <string>

#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Shell/Offline/OfflineTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/UI/AppearanceTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/PINViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarLayoutController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LoginScreenSkinManagerHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/PINScreenSkinManagerHandler.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

using namespace std::chrono_literals;

// Tests append a picture's name to this directory, as in login-light.png.
const std::filesystem::path pictures = "VeltraMobileClient/Tests/UI/Pictures";
constexpr CGFloat screenWidth = 390, screenHeight = 844;
// The notched phone's status bar and home indicator.
constexpr CGFloat safeTop = 47, safeBottom = 34;

// The skins the pictures are drawn in: the mobile screens' containers and buttons.
constexpr const char* lightSkin = R"({
    "containers": {"mobile login": {"content": {"background-color": "#F4F6FA"}},
                   "mobile pin": {"content": {"background-color": "#F4F6FA"}},
                   "errors": {"content": {"background-color": "#FDE8E8", "color": "#9B1C1C"}}},
    "buttons": {"mobile login": {"default": {"background-color": "#1B5FCC", "color": "#FFFFFF"}},
                "mobile pin": {"default": {"background-color": "#E3E8F2", "color": "#1B2654"}}},
    "labels": {"mobile login": {"label": {"color": "#1B2654"}},
               "mobile pin": {"label": {"color": "#1B2654"}}}})";
// It has the same keys as the light skin and differs just in its colours, so both skins must
// produce the same frames. A key added to one belongs in the other too.
constexpr const char* darkSkin = R"({
    "containers": {"mobile login": {"content": {"background-color": "#101826"}},
                   "mobile pin": {"content": {"background-color": "#101826"}},
                   "errors": {"content": {"background-color": "#4A1010", "color": "#FFD6D6"}}},
    "buttons": {"mobile login": {"default": {"background-color": "#E8B339", "color": "#101826"}},
                "mobile pin": {"default": {"background-color": "#223049", "color": "#FFFFFF"}}},
    "labels": {"mobile login": {"label": {"color": "#FFFFFF"}},
               "mobile pin": {"label": {"color": "#FFFFFF"}}}})";

// A null target converts to window coordinates. The window fills the screen from (0, 0), so frames
// of views at any depth can be compared with each other and with the screen's constants.
CGRect inWindow(const std::shared_ptr<UIView>& view) {
    return view->convertRect(view->bounds(), nullptr);
}

// The y axis points down, so this is the rectangle's bottom edge.
CGFloat maxY(const CGRect& rect) {
    return rect.origin.y + rect.size.height;
}

// Every visible view of the tree has an area; the lines of those that do not.
std::string viewsWithoutArea(const std::shared_ptr<UIView>& root) {
    // The tree description marks such views with NO-AREA. Returning their lines instead of a flag
    // lets a failed comparison with "" print the views at fault.
    std::string found;
    std::istringstream lines(root->treeDescription());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("NO-AREA") != std::string::npos)
            found += line + "\n";
    }
    return found;
}

// Puts the process-wide settings that layout and drawing depend on into a known state: theme,
// appearance proxies, screen size, scale and status bar. The destructor restores the ones that
// individual tests change, such as the layout direction and the keyboard's frame, so a test that
// alters another shared setting has to put it back itself.
class ScreenLayoutTest : public VeltraTest {
  protected:
    ScreenLayoutTest() {
        registerClientBundle();
        registerSDKBundle();
        // The pictures depend on no earlier test's theme, skin or proxies.
        UIAppearance::resetAll();
        MobileTheme::apply(std::nullopt);
        UIScreen::setMainScreenBounds(CGRect::make(0, 0, screenWidth, screenHeight));
        UIScreen::setMainScreenScale(2);
        // The status bar's height becomes the top safe area, which is why the tests measure from
        // safeTop.
        UIApplication::shared()->setStatusBarFrame(CGRect::make(0, 0, screenWidth, safeTop));
        // Parts that a screen leaves transparent are drawn over this colour, which keeps the
        // golden pictures repeatable.
        window->setBackgroundColor(UIColor::whiteColor());
    }
    ~ScreenLayoutTest() override {
        // The screen leaves the window before the shared settings are reset, so it is not laid out
        // again under half-restored ones.
        window->setRootViewController(nullptr);
        UIApplication::shared()->setUserInterfaceLayoutDirection(
            UIUserInterfaceLayoutDirection::leftToRight);
        UIKeyboard::setFrameInScreen(std::nullopt);
        UIAppearance::resetAll();
        drainMainQueue();
    }

    // Call this before show(): appearance proxies take effect as a view enters a window, so a
    // screen already on display would keep its old look.
    void styleMobileScreens(const char* json) {
        const auto styled = appearance_test::skin(json);
        LoginScreenSkinManagerHandler().style(*styled);
        PINScreenSkinManagerHandler().style(*styled);
    }
    // The order matters: the controller's view joins a visible window, the work this queues is
    // run, and the layout pass comes last so that it includes the results. Anything a test changes
    // afterwards needs another layoutIfNeeded() before frames are read.
    void show(const std::shared_ptr<UIViewController>& controller) {
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        drainMainQueue();
        window->layoutIfNeeded();
    }
    std::vector<std::uint8_t> picture() { return TestPictures::picture(*window); }

    std::shared_ptr<UIWindow> window =
        UIWindow::make(CGRect::make(0, 0, screenWidth, screenHeight));
};

TEST_F(ScreenLayoutTest, LoginScreen) {
    for (const auto& [name, json] :
         {std::pair{"login-light", lightSkin}, {"login-dark", darkSkin}}) {
        SCOPED_TRACE(name);
        styleMobileScreens(json);
        auto screen = LoginViewController::make(LoginConfiguration{});
        // The error is set before the screen is shown, so the label has text and the first layout
        // already makes room for it above the button.
        screen->setError(LoginError(LoginError::Case::cancelled));
        show(screen);
        TestPictures::PictureOnFailure guard(*window, name);
        const CGRect button = inWindow(screen->loginButton());
        // Worked out from the bottom: 844 - 34 - 32 - 50 puts the button's top at 728, and margins
        // of 24 on both sides leave a width of 342. The error label then has to end 20 higher, at
        // 708.
        EXPECT_EQ(button, CGRect::make(24, screenHeight - safeBottom - 32 - 50, 342, 50));
        const CGRect error = inWindow(screen->errorLabel());
        EXPECT_EQ(maxY(error), button.origin.y - 20);
        EXPECT_GT(error.size.height, 0);
        EXPECT_EQ(viewsWithoutArea(window), "");
        EXPECT_TRUE(TestPictures::matchesGolden(picture(), pictures / (std::string(name) + ".png"),
                                                {16, 0.003}));
        // Both skins use the same window, so the first screen is removed before the second skin is
        // applied.
        window->setRootViewController(nullptr);
    }
}

TEST_F(ScreenLayoutTest, PINScreen) {
    for (const auto& [name, json] : {std::pair{"pin-light", lightSkin}, {"pin-dark", darkSkin}}) {
        SCOPED_TRACE(name);
        styleMobileScreens(json);
        VKAAuthenticationConfiguration configuration;
        configuration.pinMode = VKAPINMode::app;
        configuration.pinLength = 4;
        auto screen = PINViewController::make(configuration);
        show(screen);
        TestPictures::PictureOnFailure guard(*window, name);
        const auto& pad = screen->pinView()->numPadView();
        const CGRect padFrame = inWindow(pad);
        // The pad has a fixed size, so centring it is a matter of splitting the remaining width
        // equally, as the next check does.
        EXPECT_EQ(padFrame.size, (CGSize{PINNumPadView::width, PINNumPadView::height}));
        EXPECT_EQ(padFrame.origin.x, (screenWidth - PINNumPadView::width) / 2);
        // 5 in the middle of the second row, 0 in the middle of the last.
        const CGRect five = inWindow(pad->digitButton(5));
        EXPECT_EQ(five.origin.x + five.size.width / 2, screenWidth / 2);
        // One row lies above the key 5, so its top is one key and one gap below the top of the
        // pad.
        EXPECT_EQ(five.origin.y, padFrame.origin.y + PINNumPadView::key + PINNumPadView::gap);
        EXPECT_EQ(maxY(inWindow(pad->digitButton(0))), maxY(padFrame));
        EXPECT_LT(maxY(inWindow(screen->pinView()->promptLabel())),
                  inWindow(screen->pinView()->inputCirclesView()).origin.y);
        // The pad may end higher than this but must not reach into the home indicator's area,
        // which starts at 810.
        EXPECT_LE(maxY(padFrame), screenHeight - safeBottom);
        EXPECT_EQ(viewsWithoutArea(window), "");
        EXPECT_TRUE(TestPictures::matchesGolden(picture(), pictures / (std::string(name) + ".png"),
                                                {16, 0.003}));
        window->setRootViewController(nullptr);
    }
}

class TabBarScreenTest : public ScreenLayoutTest {
  protected:
    // Every tab gets a navigation controller of its own around a placeholder page, with titles
    // counting up from "Tab 0" and no image.
    std::vector<std::shared_ptr<NavigationController>> makeTabs(std::size_t count) {
        std::vector<std::shared_ptr<NavigationController>> tabs;
        for (std::size_t index = 0; index < count; ++index) {
            auto tab = NavigationController::make(PlaceholderViewController::make());
            tab->setTabBarItem(
                std::make_shared<UITabBarItem>("Tab " + std::to_string(index), nullptr));
            tabs.push_back(tab);
        }
        return tabs;
    }
    // Members of a derived fixture are initialised after the base constructor has run, so this
    // controller is made with the bundles registered and the theme already reset.
    std::shared_ptr<TabBarLayoutController> controller =
        TabBarLayoutController::make(UITabBarController::make());
};

TEST_F(TabBarScreenTest, TabBarLayoutWithItsMoreMenu) {
    // The status bar's backdrop takes the skin's header colour: a skin of the test's own.
    const auto previousSkin = VKTSkinManager::shared()->skin();
    // The skin manager is shared by the process, so the skin saved above is applied again at the
    // end of the test.
    VKTSkinManager::shared()->apply(appearance_test::skin(
        R"({"containers": {"mobile header": {"header": {"background-color": "#1B2654"}}}})"));
    // Shown before its tabs are set, as an owner may: the layout pass must cope.
    show(controller);
    // Seven tabs do not fit: the bar shows four of them and "More" as its fifth item, and the
    // other three become the rows of the menu checked below.
    controller->setTabs(makeTabs(7));
    window->layoutIfNeeded();
    const auto& tabBar = controller->managedTabBarController()->tabBar();
    const CGFloat barHeight = UITabBarController::barHeight + safeBottom;
    // The bar reaches the bottom of the screen, so its full height is the standard height plus the
    // home indicator's 34 points.
    EXPECT_EQ(inWindow(tabBar), CGRect::make(0, screenHeight - barHeight, screenWidth, barHeight));
    EXPECT_EQ(tabBar->items().size(), 5u);
    // The selected tab's page fills the window; its safe area ends above the bar.
    const auto page = controller->managedTabBarController()->selectedViewController()->view();
    EXPECT_EQ(inWindow(page), CGRect::make(0, 0, screenWidth, screenHeight));
    EXPECT_EQ(page->safeAreaInsets().bottom, barHeight);

    // "More" opens the menu instead of switching tabs.
    EXPECT_FALSE(controller->managedTabBarController()->tapItem(4));
    // The tap adds the menu to the hierarchy, and its frame means nothing until this layout pass
    // has run.
    window->layoutIfNeeded();
    ASSERT_TRUE(controller->moreMenu());
    const CGRect menu = inWindow(controller->moreMenu());
    EXPECT_EQ(menu.origin.y, safeTop);
    EXPECT_EQ(maxY(menu), screenHeight - barHeight);  // down to the tab bar's top
    const auto& rows = controller->moreMenu()->menuTable()->visibleCells();
    ASSERT_EQ(rows.size(), 3u);
    // Rows follow one another without a gap: the second starts exactly where the first ends.
    EXPECT_EQ(inWindow(rows[1]).origin.y, maxY(inWindow(rows[0])));
    EXPECT_EQ(inWindow(rows[0]).size.width, screenWidth);
    EXPECT_EQ(viewsWithoutArea(window), "") << window->treeDescription();
    EXPECT_TRUE(
        TestPictures::matchesGolden(picture(), pictures / "tab-bar-more-menu.png", {16, 0.003}));
    VKTSkinManager::shared()->apply(previousSkin);
}

TEST_F(TabBarScreenTest, OfflineIndicatorSitsDirectlyAboveTheTabBar) {
    // A private notification centre and fake services let the test drive the indicator by hand,
    // unaffected by what is posted elsewhere in the process.
    auto center = std::make_shared<NotificationCenter>();
    auto store = std::make_shared<FakeClientStore>();
    auto monitor = std::make_shared<FakeNetworkMonitor>();
    auto tabs = UITabBarController::make();
    tabs->setViewControllers({UIViewController::make(), UIViewController::make()});
    auto indicator =
        OfflineIndicatorViewController::make(true, store, OfflineIndicatorView::make(), monitor,
                                             center, std::make_shared<VKTSkinManager>());
    // The steps follow the platform's containment order: the parent's view is loaded, the child is
    // added, its view is inserted, and the child is told last that it has moved.
    tabs->loadViewIfNeeded();
    tabs->addChild(indicator);
    tabs->tabBar()->addSubview(indicator->view());
    indicator->didMove(tabs);
    show(tabs);
    // The indicator is switched on by portal metadata, and a deferral of 0 lets it react without
    // the clock being moved.
    const boost::json::object metadata{
        {"offline", {{"indicator", {{"enabled", true}, {"deferOngoingSyncNotificationBy", 0}}}}}};
    center->post(OfflineIndicatorViewController::portalConfigurationNotification, nullptr,
                 PortalMetadata::userInfo(pageDictionary(boost::json::serialize(metadata))));
    // The monitor must report offline before the store's events arrive. A store run that starts
    // and stops in that condition leaves the indicator in its offline state.
    monitor->event = VKTNetworkStatusChangeEvent::offline;
    FakeClientStore::postStatus(*center, FakeClientStore::status(VKDClientStoreEvent::started));
    FakeClientStore::postStatus(*center, FakeClientStore::status(VKDClientStoreEvent::stopped));
    drainMainQueue();
    ASSERT_EQ(indicator->indicatorView()->state(), OfflineIndicatorState::offline);
    window->layoutIfNeeded();
    const CGRect bar = inWindow(indicator->view());
    // The indicator is a subview of the tab bar but lies outside the bar's bounds: its bottom edge
    // is the bar's top edge.
    EXPECT_EQ(maxY(bar), inWindow(tabs->tabBar()).origin.y);
    EXPECT_EQ(bar.size.width, screenWidth);
    EXPECT_GE(bar.size.height, OfflineIndicatorView::height);
    NSLayoutConstraint::deactivateConstraints(indicator->view().get());
    NSLayoutConstraint::deactivateConstraints(indicator->indicatorView().get());
}

// The button's configuration takes a handler, but this test measures position and does not tap, so
// the handler has nothing to do.
class NoTaps : public FABEventHandling {
  public:
    void fabItemDidSelect(const std::optional<VKTJSValue>&) override {}
};

TEST_F(TabBarScreenTest, FloatingActionButtonStaysAboveTheTabBar) {
    show(controller);
    controller->setTabs(makeTabs(3));
    window->layoutIfNeeded();
    const auto& tabBar = controller->managedTabBarController()->tabBar();
    // The item is shared by the whole process, which is why the test ends by clearing its
    // configuration and detaching its view from this tab bar.
    auto& item = FABItem::shared();
    auto fab = item.view();
    fab->attach(tabBar, false);
    auto handler = std::make_shared<NoTaps>();
    item.setEnabled(true);
    item.update(FABConfiguration{std::nullopt, std::nullopt, UIImage::make({45, 45}),
                                 VKTJSValue("fab"), handler});
    // Work scheduled by the update has to run before the layout pass, or the button could still be
    // hidden when it is measured.
    clock().advance(2s);
    drainMainQueue();
    window->layoutIfNeeded();
    ASSERT_FALSE(fab->isHidden());
    const CGRect button = inWindow(fab);
    // The button's bottom right corner touches the tab bar's top edge and the right edge of the
    // screen, with no margin in its own frame.
    EXPECT_EQ(maxY(button), inWindow(tabBar).origin.y);
    EXPECT_EQ(button.origin.x + button.size.width, screenWidth);
    EXPECT_GT(inWindow(fab->circleView()).size.height, 0);
    item.update(std::nullopt);
    // Clearing the configuration can schedule work as well. It is run while the button is still
    // attached, and just then is the view detached.
    clock().advance(2s);
    drainMainQueue();
    fab->detach();
}

TEST_F(ScreenLayoutTest, DrawerExpandedAndCollapsed) {
    registerClientBundle();
    auto root = UIViewController::make();
    auto layout = makeNativeLayout<OrvaneLayout>(std::make_shared<RecordingEngine>());
    // The layout is added by hand as a child of a plain controller, so it is given the full
    // screen's frame explicitly.
    layout->view()->setFrame(CGRect::make(0, 0, screenWidth, screenHeight));
    root->addChild(layout);
    root->view()->addSubview(layout->view());
    show(root);
    auto drawer = DrawerViewController::make();
    auto content = UIViewController::make();
    content->setTitle("Details");
    // The completion is ignored. The test drains the queue and lays the window out instead, so the
    // drawer has taken its final place before it is measured.
    drawer->requestPresentation(content, true, [](bool) {});
    drainMainQueue();
    window->layoutIfNeeded();
    // Expanded: 44 below the safe area's top, its bottom on the screen's bottom.
    const CGRect expanded = inWindow(drawer->view());
    // The top edge is at 47 + 44 = 91, and the drawer covers everything from there to the bottom
    // of the screen, including the home indicator's area.
    EXPECT_EQ(expanded.origin.y, safeTop + 44);
    EXPECT_EQ(maxY(expanded), screenHeight);
    EXPECT_EQ(inWindow(content->view()).origin.y, maxY(inWindow(drawer->header())));

    // Presentation left the drawer expanded, so one toggle collapses it. Its top then lies at 844
    // - 34 - 81 = 729.
    drawer->toggle();
    window->layoutIfNeeded();
    // Collapsed: 81 above the safe area's bottom.
    EXPECT_EQ(inWindow(drawer->view()).origin.y, screenHeight - safeBottom - 81);
    drawer->close();
    drainMainQueue();
}

TEST_F(ScreenLayoutTest, ErrorViewIsCentred) {
    auto controller = std::make_shared<VKTErrorViewController>(
        "Something went wrong on the server.", VKTErrorIcon::warning);
    // The action is set before the screen is shown, so the button takes part in the first layout.
    // Its callback stays empty because nothing is tapped.
    controller->errorView()->setAction("Try again", [] {});
    show(controller);
    const auto& errorView = controller->errorView();
    // The error view ignores the safe area and fills the window, so the message is centred on the
    // full screen, at (195, 422).
    EXPECT_EQ(inWindow(errorView), CGRect::make(0, 0, screenWidth, screenHeight));
    const CGRect message = inWindow(errorView->messageLabel());
    EXPECT_NEAR(message.origin.x + message.size.width / 2, screenWidth / 2, 0.5);
    // Half a point of tolerance equals one pixel at the scale of 2 that the fixture sets.
    EXPECT_NEAR(message.origin.y + message.size.height / 2, screenHeight / 2, 0.5);
    const CGRect button = inWindow(errorView->actionButton());
    EXPECT_EQ(button.origin.x, (screenWidth - 200) / 2);
    // The message alone is centred, not the group: the button hangs 24 below it and the image ends
    // 16 above it. A longer message therefore pushes the two apart without moving its own centre.
    EXPECT_EQ(button.origin.y, maxY(message) + 24);
    EXPECT_EQ(maxY(inWindow(errorView->imageView())), message.origin.y - 16);
}

TEST_F(ScreenLayoutTest, LeadingAndTrailingSwapRightToLeft) {
    // The direction is switched before any screen is built, so all the views below are laid out
    // right to left. The fixture's destructor switches it back.
    UIApplication::shared()->setUserInterfaceLayoutDirection(
        UIUserInterfaceLayoutDirection::rightToLeft);
    auto controller = std::make_shared<VKTErrorViewController>("Offline", VKTErrorIcon::warning);
    // No frame of this screen is checked; it goes through one layout pass in this direction before
    // the next screen replaces it.
    show(controller);
    styleMobileScreens(lightSkin);
    auto screen = TabBarLayoutController::make(UITabBarController::make());
    show(screen);
    auto tabs = std::vector<std::shared_ptr<NavigationController>>{
        NavigationController::make(PlaceholderViewController::make())};
    screen->setTabs(tabs);
    // A badge pinned 16 points from the leading edge sits on the right.
    auto badge = UIView::make();
    // Without this the view's autoresizing mask would be turned into constraints of its own, which
    // would conflict with the ones activated below.
    badge->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen->view()->addSubview(badge);
    NSLayoutConstraint::activate({
        badge->leadingAnchor().constraintEqualTo(screen->view()->leadingAnchor(), 16),
        badge->topAnchor().constraintEqualTo(screen->view()->safeAreaLayoutGuide().topAnchor()),
        badge->widthAnchor().constraintEqualToConstant(40),
        badge->heightAnchor().constraintEqualToConstant(40),
    });
    window->layoutIfNeeded();
    // The leading edge is now the right one and a positive constant still points inwards, so the
    // badge starts at 390 - 16 - 40 = 334.
    EXPECT_EQ(inWindow(badge), CGRect::make(screenWidth - 16 - 40, safeTop, 40, 40));
}

TEST_F(ScreenLayoutTest, TheKeyboardMovesAFormSoTheFocusedFieldStaysAboveIt) {
    // A form: a scroll view over the safe area holding a column of fields.
    auto controller = UIViewController::make();
    show(controller);
    const auto& view = controller->view();
    auto scroll = UIScrollView::make();
    scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(scroll);
    auto column = UIStackView::make();
    column->setAxis(UILayoutConstraintAxis::vertical);
    column->setSpacing(12);
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    scroll->addSubview(column);
    std::vector<std::shared_ptr<UITextField>> fields;
    for (int i = 0; i < 12; ++i) {
        auto field = UITextField::make();
        field->setPlaceholder("Field " + std::to_string(i));
        field->heightAnchor().constraintEqualToConstant(44)->setActive(true);
        column->addArrangedSubview(field);
        fields.push_back(field);
    }
    // Kept in a variable because the keyboard's listener changes its constant later.
    auto bottom =
        scroll->bottomAnchor().constraintEqualTo(view->safeAreaLayoutGuide().bottomAnchor());
    // Pinning the column to the scroll view's edges defines the size of the content, not the
    // column's width on screen. The separate width constraint, 32 narrower for the two insets of
    // 16, stops the form from scrolling sideways.
    NSLayoutConstraint::activate({
        scroll->topAnchor().constraintEqualTo(view->safeAreaLayoutGuide().topAnchor()),
        scroll->leadingAnchor().constraintEqualTo(view->leadingAnchor()),
        scroll->trailingAnchor().constraintEqualTo(view->trailingAnchor()),
        bottom,
        column->topAnchor().constraintEqualTo(scroll->topAnchor()),
        column->bottomAnchor().constraintEqualTo(scroll->bottomAnchor()),
        column->leadingAnchor().constraintEqualTo(scroll->leadingAnchor(), 16),
        column->trailingAnchor().constraintEqualTo(scroll->trailingAnchor(), -16),
        column->widthAnchor().constraintEqualTo(scroll->widthAnchor(), -32),
    });
    window->layoutIfNeeded();
    // Twelve fields and the eleven gaps between them make 528 + 132 = 660. The scroll view is 844
    // - 47 - 34 = 763 high, so the form fits until the keyboard appears.
    EXPECT_EQ(scroll->contentSize().height, 12 * 44 + 11 * 12);

    // The focused field is the tenth; the handler's listener follows the keyboard's height.
    const auto& focused = fields[9];
    // The handler must stay in a local variable to go on listening, and its listener captures the
    // test's locals by reference, so it must not outlive them.
    auto handler = KeyboardHandler::make([&](CGFloat height) {
        // The keyboard's height counts from the bottom of the screen, but the scroll view already
        // ends 34 above it. A keyboard of 336 thus moves the edge up by 302, to 508, which is the
        // keyboard's top. A height of 0 restores the full form.
        bottom->setConstant(height > 0 ? -(height - safeBottom) : 0);
        // The scroll view has to take its reduced height first, because scrolling to a rectangle
        // depends on how much of the content is visible.
        view->layoutIfNeeded();
        // The column starts at the top of the content, so a y within the column is also a y within
        // the content. The tenth field spans 504 to 548, and only 461 points remain visible, so
        // the form has to scroll.
        scroll->scrollRectToVisible(focused->convertRect(focused->bounds(), column.get()), false);
    });
    const CGRect keyboard = CGRect::make(0, screenHeight - 336, screenWidth, 336);
    UIKeyboard::setFrameInScreen(keyboard);
    // The handler was made without a notification centre of its own, so the change is posted to
    // the default one. Setting the keyboard's frame above does not replace this post, which
    // carries the frame the listener's height is worked out from.
    NotificationCenter::defaultCenter()->post(
        UIKeyboard::willChangeFrameNotification, nullptr,
        {{UIKeyboard::frameEndUserInfoKey, keyboard},
         {UIKeyboard::animationDurationUserInfoKey, 0.25},
         {UIKeyboard::animationCurveUserInfoKey, std::uint64_t{7}}});
    drainMainQueue();
    EXPECT_GT(scroll->contentOffset().y, 0);
    const CGRect field = inWindow(focused);
    EXPECT_LE(maxY(field), keyboard.origin.y);
    // Together with the check before it, this puts the whole field between the top of the scroll
    // view and the top of the keyboard, so it was not scrolled too far either.
    EXPECT_GE(field.origin.y, inWindow(scroll).origin.y);
}

}  // namespace

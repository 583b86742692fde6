/*
 * Checks that a mobile theme reaches the screens, in two stages. The tests first read the values
 * that applying the theme left on the appearance proxies, then put real screens in a window and
 * read the same values back from their views. The fixture applies the base theme to cleared
 * proxies and keeps the resulting snapshot, which supplies most of the expected values. The last
 * two tests leave the proxies aside: one looks at the status bar style that follows from the brand
 * colour, the other at the styles picked for swipe action keys.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/UI/AppearanceTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTabbedContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextField.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"

namespace {

using namespace appearance_test;
using Configuration = CaseTabView::Configuration;

// Appearance proxies and the current theme are shared by the whole process, so each test starts by
// clearing the proxies and applying the base theme, and ends by clearing the proxies again. The
// bundles are registered before the theme is applied.
class ScreenAppearanceTest : public VeltraTest {
  protected:
    ScreenAppearanceTest() {
        registerClientBundle();
        registerSDKBundle();
        UIAppearance::resetAll();
        MobileTheme::apply(std::nullopt);
        // This is the snapshot of the base theme. A test that applies overrides later has to call
        // MobileTheme::current() again to see them.
        theme = MobileTheme::current();
    }
    ~ScreenAppearanceTest() override {
        // A test that never called show() has no window. Otherwise the screen is detached first,
        // while the proxies still hold their values, and the queue is drained last so that work
        // queued by the screen does not run during the next test.
        if (window_)
            window_->setRootViewController(nullptr);
        UIAppearance::resetAll();
        drainMainQueue();
    }
    // The window is kept in the fixture because a screen has to stay in a window while the test
    // reads its views. A second call in the same test replaces the window and with it the screen
    // shown before.
    void show(const std::shared_ptr<UIViewController>& screen) {
        window_ = UIWindow::make(CGRect::make(0, 0, 390, 844));
        window_->setRootViewController(screen);
        window_->makeKeyAndVisible();
    }

    std::shared_ptr<const MobileTheme> theme;

  private:
    std::shared_ptr<UIWindow> window_;
};

// The proxies are read in two scopes: all<T>() for a class wherever it appears, and in<T,
// Container>() for a class inside one kind of screen. Both list screens use a plain UITableView,
// so only the container tells their table colours apart from those of other tables.
TEST_F(ScreenAppearanceTest, ListsPushRowTitlesBackgroundsAndBothListTables) {
    const auto& lists = theme->lists;
    EXPECT_EQ(color(all<DefaultListCellView::TitleLabel>(), "textColor"), lists.titleColor);
    EXPECT_EQ(color(all<DefaultListCellView>(), "backgroundColor"), lists.itemsBackgroundColor);
    EXPECT_EQ(color(in<UITableView, ListViewController>(), "backgroundColor"),
              lists.backgroundColor);
    EXPECT_EQ(color(in<UITableView, OrvaneListController>(), "backgroundColor"),
              lists.backgroundColor);
    EXPECT_EQ(color(in<UITableView, OrvaneListController>(), "separatorColor"),
              lists.separatorColor);

    auto screen = ListViewController::make();
    show(screen);
    auto row = DefaultListCellView::make("Row");
    // The row is built by hand, without a data source. It takes its appearance values by joining
    // the hierarchy of a screen that is already in a window, so show() has to come first.
    screen->tableView()->addSubview(row);
    EXPECT_EQ(screen->tableView()->backgroundColor(), lists.backgroundColor);
    EXPECT_EQ(row->backgroundColor(), lists.itemsBackgroundColor);
    EXPECT_EQ(row->titleLabel()->textColor(), lists.titleColor);

    auto orvaneList = OrvaneListController::make();
    show(orvaneList);
    EXPECT_EQ(orvaneList->tableView()->separatorColor(), lists.separatorColor);
}

TEST_F(ScreenAppearanceTest, CaseReviewStylesTheCaseScreenAndItsParts) {
    const auto& review = theme->caseReview;
    // This scope is a label inside a navigation bar, so the header's title colour does not spread
    // to copyable labels elsewhere.
    const auto title = in<CopyableLabel, UINavigationBar>();
    EXPECT_EQ(color(title, "textColor"), review.headerTitleColor);
    EXPECT_EQ(font(title), review.headerMainTitleFont);
    const auto header = in<CaseHeaderView, CaseViewController>();
    EXPECT_EQ(color(header, "backgroundColor"), review.headerBackgroundColor);
    EXPECT_EQ(color(header, "textColor"), review.headerTitleColor);
    // face() reduces a font to its name and size, as the two-argument form used further down
    // shows, so these checks do not depend on the font objects being equal.
    EXPECT_EQ(face(font(header, "titleFont")), face(review.headerTitleFont));

    const auto configuration =
        in<CaseTabView, CaseViewController>().get<std::optional<Configuration>>("configuration");
    // There are two layers to unwrap: the outer one tells whether the proxy holds an entry for
    // this property, the inner one whether that entry is a configuration. Both have to be present
    // before the fields below can be read.
    ASSERT_TRUE(configuration && *configuration);
    EXPECT_EQ((*configuration)->activeColor, review.tabFocusedColor);
    EXPECT_EQ((*configuration)->passiveColor, review.textColor);
    // The selected tab differs from the others by weight as well as by colour: bold against
    // semibold, both at 14 points.
    EXPECT_EQ(face((*configuration)->activeFont), face("OpenSans-Bold", 14));
    EXPECT_EQ(face((*configuration)->passiveFont), face("OpenSans-Semibold", 14));
    EXPECT_EQ((*configuration)->innerPadding, 16);
    const auto switcher = in<CaseTabSwitcherView, CaseViewController>();
    EXPECT_EQ(color(switcher, "tintColor"), review.tabFocusedColor);
    EXPECT_EQ(color(switcher, "bottomBarColor"), review.tabBottomBarColor);

    // Each row pairs what a proxy holds with what the theme section says, first for the text
    // colour and then for the font, so that one loop can compare them all.
    struct Row {
        OptionalColor textColor, expectedText;
        Font font, expectedFont;
    };
    const Row rows[] = {
        {color(all<GadgetTitleLabel::Main>(), "textColor"), review.textColor,
         font(all<GadgetTitleLabel::Main>()), review.gadgetLabelFont},
        {color(all<GadgetTitleLabel::Field>(), "textColor"), review.fieldLabelColor,
         font(all<GadgetTitleLabel::Field>()), review.fieldLabelFont},
        {color(in<TagView, CaseViewController>(), "textColor"), review.tagTextColor,
         font(in<TagView, CaseViewController>()), review.tagFont},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.textColor, row.expectedText);
        EXPECT_EQ(face(row.font), face(row.expectedFont));
    }
    EXPECT_EQ(color(in<TagView, CaseViewController>(), "backgroundColor"),
              review.tagBackgroundColor);
    EXPECT_EQ(color(all<TextValueView>(), "backgroundColor"), review.cardBackgroundColor);
    EXPECT_EQ(face(font(all<TextValueView>())), face(review.fieldValueFont));
    // The two link button classes are separate types with separate proxies, so the theme has to
    // write both. A disabled link is titled in black, while the link colour travels as the tint.
    const auto linkRows = {
        std::pair{color(all<LinkButton>(), "titleColorForDisabledState"),
                  color(all<LinkButton>(), "tintColor")},
        std::pair{color(all<RecordListValueView::LinkButton>(), "titleColorForDisabledState"),
                  color(all<RecordListValueView::LinkButton>(), "tintColor")}};
    for (const auto& [disabled, tint] : linkRows) {
        EXPECT_EQ(disabled, UIColor::blackColor());
        EXPECT_EQ(tint, review.linkColor);
    }

    // On screen: the tabs take the configuration and the switcher its bars.
    auto screen = CaseViewController::make();
    show(screen);
    auto first = std::make_shared<CaseTabItem>("qxFirst", false);
    auto second = std::make_shared<CaseTabItem>("qxSecond", false);
    // The order matters: the items come first, then the selection among them, then the reload. The
    // tabs are read only after the layout pass, which makes the cells.
    screen->tabSwitcher()->setItems({first, second});
    screen->tabSwitcher()->setSelectedItem(first);
    screen->tabSwitcher()->collectionView()->reloadData();
    screen->layoutViewIfNeeded();
    const auto tabs = screen->tabSwitcher()->tabs();
    // This stops the test before the indexing below if the layout made fewer cells than there are
    // items.
    ASSERT_EQ(tabs.size(), 2u);
    const auto& active = tabs[0];
    const auto& passive = tabs[1];
    EXPECT_TRUE(active->isActive());
    EXPECT_EQ(active->titleLabel()->textColor(), review.tabFocusedColor);
    EXPECT_EQ(passive->titleLabel()->textColor(), review.textColor);
    EXPECT_EQ(face(passive->titleLabel()->font()), face("OpenSans-Semibold", 14));
    // The inset is the innerPadding of 16 from the proxy's configuration, now seen on a tab that
    // was laid out.
    EXPECT_EQ(active->titleInset(), 16);
    // The selection bar shows the focused colour, the same value that the proxy check above found
    // as the switcher's tint.
    EXPECT_EQ(screen->tabSwitcher()->selectionBar()->backgroundColor(), review.tabFocusedColor);
    EXPECT_EQ(screen->tabSwitcher()->bottomBarColor(), review.tabBottomBarColor);
    EXPECT_EQ(screen->headerView()->backgroundColor(), review.headerBackgroundColor);
}

// The values come from three sections of the theme: form for tabs and instructions, formField for
// the font of the inputs, and drawer for the background of the screen.
TEST_F(ScreenAppearanceTest, FormTabsInputsAndInstructionsTakeTheFormSections) {
    const auto& form = theme->form;
    const auto configuration =
        in<CaseTabView, FormTabbedContainerCell>().get<std::optional<Configuration>>(
            "configuration");
    ASSERT_TRUE(configuration && *configuration);
    EXPECT_EQ((*configuration)->activeColor, form.tabFocusedColor);
    // The unselected tabs use a near-black at 70 percent opacity rather than a solid text colour,
    // which is what sets them apart from the tabs of the case screen.
    EXPECT_EQ((*configuration)->passiveColor, colorWith("#050505").withAlphaComponent(0.7));
    EXPECT_EQ(face((*configuration)->activeFont), face("OpenSans-Bold", 14));
    // Unlike on the case screen, both states are bold here, so a selected form tab stands out by
    // colour alone and its title keeps its width.
    EXPECT_EQ(face((*configuration)->passiveFont), face("OpenSans-Bold", 14));
    EXPECT_EQ((*configuration)->innerPadding, 16);
    EXPECT_EQ(color(in<CaseTabSwitcherView, FormTabbedContainerCell>(), "bottomBarColor"),
              form.tabBottomBar);

    // The form section writes the instructions after the drawer section.
    const auto instructions = all<FormViewController::InstructionsView>();
    EXPECT_EQ(color(instructions, "textColor"), form.instructionsColor);
    EXPECT_EQ(font(instructions), form.instructionsFont);
    EXPECT_EQ(color(in<OrvaneViewController::RootView, FormViewController>(), "backgroundColor"),
              theme->drawer.backgroundColor);
    // Single-line and multi-line inputs are separate classes with separate proxies and have to
    // agree on one font.
    for (const auto& inputFont : {font(all<FormTextField>()), font(all<FormTextArea>())})
        EXPECT_EQ(face(inputFont), face(theme->formField.input.font));

    auto screen = FormViewController::make();
    show(screen);
    form_test::FormEngine engine;
    form_test::FormScreenInDrawer tabbedForm;
    // The cell is built from a widget tree with two tabs, so the strip has one tab to show as
    // selected and one to show as passive.
    auto cell = FormTabbedContainerCell::make(
        engine.makeWidget<orvane::view::ViewWidget>(engine.tabbedTree({"One", "Two"})),
        tabbedForm.factory);
    auto field =
        FormTextField::make(engine.makeWidget<orvane::view::FieldWidget>(engine.fieldTree(9)));
    auto area = FormTextArea::make();
    // The instructions join the screen with the form's first rendering.
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{
             cell, field, area, screen->instructionsView()})
        screen->view()->addSubview(view);
    // The tabs are the strip's cells in view, which it makes as it lays out.
    cell->setFrame(CGRect::make(0, 0, 390, 300));
    // This pass runs after the cell has its frame and its place in the screen. The tab count is
    // asserted next because the checks that follow index into the result.
    screen->view()->layoutIfNeeded();
    ASSERT_EQ(cell->tabs().size(), 2u);
    EXPECT_EQ(cell->tabs()[0]->titleLabel()->textColor(), form.tabFocusedColor);
    EXPECT_EQ(cell->tabs()[1]->titleLabel()->textColor(),
              colorWith("#050505").withAlphaComponent(0.7));
    EXPECT_EQ(cell->tabSwitcher()->tintColor(), form.tabFocusedColor);
    EXPECT_EQ(face(field->font()), face(theme->formField.input.font));
    EXPECT_EQ(face(area->font()), face(theme->formField.input.font));
    EXPECT_EQ(screen->instructionsView()->textColor(), form.instructionsColor);
    EXPECT_EQ(screen->view()->backgroundColor(), theme->drawer.backgroundColor);

    // The case screen's tab configuration does not reach the form's tabs.
    EXPECT_NE((*configuration)->passiveColor, theme->caseReview.textColor);
}

// A dark brand colour calls for a white title and light status bar content, a pale one for a black
// title and dark content. #102030 and #FFEE88 stand well apart on either side of that choice.
TEST_F(ScreenAppearanceTest, TheBrandDecidesTheStatusBarsOfNativeAndPlaceholderScreens) {
    struct Case {
        std::optional<std::string> overrides;
        UIColor title;
        UIStatusBarStyle style;
    };
    const Case cases[] = {
        {R"({"base": {"palette": {"brand-primary": "#102030"}}})", UIColor::whiteColor(),
         UIStatusBarStyle::lightContent},
        {R"({"base": {"palette": {"brand-primary": "#FFEE88"}}})", UIColor::blackColor(),
         UIStatusBarStyle::darkContent},
    };
    for (const auto& c : cases) {
        // Each case replaces the current theme, so the title is read from a fresh current() and
        // not from the fixture's snapshot. The screens are also made after this call.
        MobileTheme::apply(c.overrides);
        EXPECT_EQ(MobileTheme::current()->navBar.titleColor, c.title) << *c.overrides;
        EXPECT_EQ(OrvaneViewController::make()->preferredStatusBarStyle(), c.style);
        EXPECT_EQ(PlaceholderViewController::make()->preferredStatusBarStyle(), c.style);
    }
    // The style is static state of the two classes, which clearing the appearance proxies does not
    // cover. Without this reset the last case's dark content would carry over into later tests.
    OrvaneViewController::setThemeStatusBarStyle(std::nullopt);
    PlaceholderViewController::setThemeStatusBarStyle(std::nullopt);
}

// Three keys name swipe actions and get a style with their own background. An ordinary button key
// and an empty key get no style at all, rather than a default one.
TEST_F(ScreenAppearanceTest, SwipeActionKeysPickTheirBackgrounds) {
    const auto& actions = theme->lists.swipeActions;
    struct Case {
        VKTSkinButtonFormat::Key key;
        OptionalColor background;
    };
    // A background of nullopt stands for a key that must yield no style. The third key is built
    // from its text, which shows that the lookup goes by the raw value.
    const Case cases[] = {
        {VKTSkinButtonFormat::Key::primarySwipeAction, actions.primaryBackgroundColor},
        {VKTSkinButtonFormat::Key::secondarySwipeAction, actions.secondaryBackgroundColor},
        {VKTSkinButtonFormat::Key("tertiary swipe action"), actions.tertiaryBackgroundColor},
        {VKTSkinButtonFormat::Key::primary, std::nullopt},
        {VKTSkinButtonFormat::Key(""), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto style = actions.style(c.key);
        EXPECT_EQ(style.has_value(), c.background.has_value()) << c.key.rawValue;
        // The absence of a style was already checked above, and there is nothing to read from it.
        if (!style)
            continue;
        EXPECT_EQ(style->backgroundColor, c.background);
        // The style leaves the tint unset and still reports a white foreground, so callers should
        // ask foregroundColor() for the colour to draw with.
        EXPECT_EQ(style->tintColor, std::nullopt);
        EXPECT_EQ(style->foregroundColor(), UIColor::whiteColor());
        // A missing attribute makes at() throw and a value of another type makes any_cast throw,
        // so either one fails the test and does not pass unnoticed.
        EXPECT_EQ(face(std::any_cast<Font>(style->textAttributes.at(NSFontAttributeName))),
                  face("OpenSans-Regular", 16));
    }
}

}  // namespace

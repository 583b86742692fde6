#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Orvane/Tests/Widgets/Model/WidgetHarness.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/UI/AppearanceTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/TextValueViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/OrvaneSearchController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationSkinManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LoginScreenSkinManagerHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchListSkinManagerHandlers.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

using namespace appearance_test;

constexpr std::string_view searchSkin = R"({
    "containers": {
        "workarea": {"box": {"background-color": "#203040"}},
        "mobile header": {"header": {"background-color": "#F0F0F0", "color": "#FAFAFA"}}},
    "menus": {"mobile search categories": {"primary level": {
        "active": {"background-color": "#111111", "color": "#AA0000"},
        "inactive": {"background-color": "#222222", "color": "#00AA00"}}}},
    "buttons": {"strong": {"default": {"background-color": "#0000CC", "color": "#FFFF00",
                                       "font-size": "11px"}}}})";

class SearchListSkinHandlersTest : public VeltraTest {
  protected:
    SearchListSkinHandlersTest() : nativeUI_(VKTVeltra::shared()->orvaneUIMode()) {
        registerClientBundle();
        registerSDKBundle();
        UIAppearance::resetAll();
    }
    ~SearchListSkinHandlersTest() override {
        VKTVeltra::shared()->setOrvaneUIMode(nativeUI_);
        UIAppearance::resetAll();
        drainMainQueue();
    }
    void show(const std::shared_ptr<UIViewController>& screen) {
        TearDown();
        window_ = UIWindow::make(CGRect::make(0, 0, 390, 844));
        window_->setRootViewController(screen);
        window_->makeKeyAndVisible();
    }
    void TearDown() override {
        if (window_)
            window_->setRootViewController(nullptr);
    }

  private:
    bool nativeUI_;
    std::shared_ptr<UIWindow> window_;
};

TEST_F(SearchListSkinHandlersTest, TheSearchBarFollowsTheHeaderAndTheUIMode) {
    struct Case {
        bool nativeUI;
        std::string json;
        UIBarStyle barStyle;
        OptionalColor tint, barTint, text, fieldTint;
        std::optional<bool> roundsCorners;
    };
    const auto header = [](std::string style) {
        return R"({"containers": {"mobile header": {"header": )" + style + "}}}";
    };
    const UIColor light = hex("#F0F0F0");
    const Case cases[] = {
        // Native screens: a white pill on the header's colour; a light tint gives a black bar.
        {true, header(R"({"background-color": "#F0F0F0", "color": "#FAFAFA"})"), UIBarStyle::black,
         hex("#FAFAFA"), UIColor::whiteColor(), UIColor::blackColor(), light, true},
        {true, "{}", UIBarStyle::defaultStyle, std::nullopt, UIColor::whiteColor(),
         UIColor::blackColor(), std::nullopt, true},
        // Web screens: the header moved a tenth towards black (light) or white (dark).
        {false, header(R"({"background-color": "#F0F0F0", "color": "#101010"})"),
         UIBarStyle::defaultStyle, hex("#101010"), blended(light, UIColor::blackColor(), 0.1),
         UIColor::blackColor(), std::nullopt, std::nullopt},
        {false, header(R"({"background-color": "#102030"})"), UIBarStyle::defaultStyle,
         std::nullopt, blended(hex("#102030"), UIColor::whiteColor(), 0.1), UIColor::whiteColor(),
         std::nullopt, std::nullopt},
        {false, "{}", UIBarStyle::defaultStyle, std::nullopt, std::nullopt, UIColor::whiteColor(),
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        UIAppearance::resetAll();
        VKTVeltra::shared()->setOrvaneUIMode(c.nativeUI);
        SearchScreenSkinManagerHandler().style(*skin(c.json));
        const auto bar = all<SearchBar>();
        EXPECT_EQ(bar.get<UISearchBarStyle>("searchBarStyle"), UISearchBarStyle::defaultStyle);
        EXPECT_EQ(bar.get<UIBarStyle>("barStyle"), c.barStyle) << c.json;
        EXPECT_EQ(color(bar, "tintColor"), c.tint) << c.json;
        EXPECT_EQ(color(bar, "barTintColor"), c.barTint) << c.json;
        EXPECT_EQ(color(bar, "textColor"), c.text) << c.json;
        EXPECT_EQ(color(bar, "textFieldTint"), c.fieldTint) << c.json;
        EXPECT_EQ(bar.get<bool>("roundsCorners"), c.roundsCorners) << c.json;
    }
}

TEST_F(SearchListSkinHandlersTest, TheSearchScreensViewsTakeTheCategoriesAndTheWorkarea) {
    struct Case {
        std::string json;
        UIColor workarea;
        OptionalColor activeTint, inactiveTint, inactiveBackground;
    };
    const Case cases[] = {
        {std::string(searchSkin), hex("#203040"), hex("#AA0000"), hex("#00AA00"), hex("#222222")},
        {"{}", hex("#E6EAED"), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SearchScreenSkinManagerHandler().style(*skin(c.json));
        const auto bar = in<CategoryBar, SearchViewController>();
        EXPECT_EQ(color(bar, "backgroundColor"), c.inactiveBackground);
        EXPECT_EQ(color(bar, "barTintColor"), c.activeTint);
        EXPECT_EQ(bar.get<bool>("translucent"), false);
        EXPECT_EQ(color(in<CategoryBarControllerView, SearchViewController>(), "backgroundColor"),
                  c.workarea);
        const auto cell = in<CategoryBarCell, SearchViewController>();
        EXPECT_EQ(color(cell, "unselectedItemTintColor"), c.inactiveTint);
        EXPECT_EQ(color(cell, "tintColor"), c.activeTint);
        EXPECT_EQ(color(in<UITableView, SearchViewComponent>(), "backgroundColor"), c.workarea);
        EXPECT_EQ(color(in<UITableView, SearchViewController>(), "backgroundColor"), c.workarea);
        EXPECT_EQ(color(in<UITableView, OrvaneSearchController>(), "backgroundColor"), c.workarea);
        EXPECT_EQ(color(all<SearchEmptyCell>(), "backgroundColor"), c.workarea);
    }
    EXPECT_EQ(color(all<SearchHeaderView::SearchHeaderBackgroundView>(), "backgroundColor"),
              hex("#F1F2F3"));
    EXPECT_EQ(color(in<UILabel, UITableViewHeaderFooterView>(), "textColor"), hex("#123368"));
    EXPECT_EQ(color(in<UILabel, SearchViewController>(), "textColor"), hex("#123368"));
    EXPECT_EQ(color(all<SearchEmptyCell>(), "labelTextColor"), hex("#6F758F"));
    EXPECT_EQ(color(all<SearchPhraseCell>(), "backgroundColor"), UIColor::whiteColor());
    EXPECT_EQ(color(all<SearchPhraseCell>(), "labelTextColor"), hex("#6F758F"));
    EXPECT_EQ(color(all<SearchResultCell>(), "backgroundColor"), hex("#FFFFFF"));
    EXPECT_EQ(color(all<SearchResultCell>(), "titleColor"), hex("#000000"));
    EXPECT_EQ(color(all<SearchResultCell>(), "subtitleColor"), hex("#000000"));
}

TEST_F(SearchListSkinHandlersTest, SearchViewsOnScreenTakeTheirValues) {
    VKTVeltra::shared()->setOrvaneUIMode(true);
    SearchScreenSkinManagerHandler().style(*skin(searchSkin));
    auto screen = SearchViewController::make();
    show(screen);
    screen->switchContent(nullptr, screen->historyController());
    const auto historyHeader = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(
        screen->historyController()->tableView()->headerViewInSection(0));
    ASSERT_TRUE(historyHeader);
    EXPECT_EQ(historyHeader->textLabel()->textColor(), hex("#123368"));
    screen->switchContent(screen->historyController(), screen->categoryController());
    EXPECT_EQ(screen->tableView()->backgroundColor(), hex("#203040"));
    EXPECT_EQ(screen->categoryBar()->barTintColor(), hex("#AA0000"));
    EXPECT_FALSE(screen->categoryBar()->isTranslucent());
    EXPECT_EQ(screen->categoryBarControllerView()->backgroundColor(), hex("#203040"));

    // Labels in the search screen are written over by its label colour; a category's selection
    // brings its own colours back.
    auto category = CategoryBarCell::make();
    screen->categoryBar()->addSubview(category);
    EXPECT_EQ(category->unselectedItemTintColor(), hex("#00AA00"));
    category->setSelected(true);
    EXPECT_EQ(category->label()->textColor(), hex("#AA0000"));
    category->setSelected(false);
    EXPECT_EQ(category->label()->textColor(), hex("#00AA00"));

    auto bar = SearchBar::make();
    bar->searchTextField()->setFrame(CGRect::make(0, 0, 300, 36));
    screen->view()->addSubview(bar);
    EXPECT_EQ(bar->barTintColor(), UIColor::whiteColor());
    EXPECT_EQ(bar->searchTextField()->backgroundColor(), UIColor::whiteColor());
    EXPECT_EQ(bar->searchTextField()->tintColor(), hex("#F0F0F0"));
    EXPECT_EQ(bar->searchTextField()->layer().cornerRadius, 18);
    EXPECT_EQ(bar->searchTextField()->leftView()->tintColor(),
              UIColor::blackColor().withAlphaComponent(0.75));

    // The rows of the case search, where no label colour of a screen applies.
    orvane::testing::WidgetHarness harness;
    auto tree = std::make_shared<orvane::widgets::WidgetTree>();
    tree->id = harness.nextId();
    tree->state = std::make_shared<OrvaneSearchViewState>();
    auto caseSearch = OrvaneSearchController::make(OrvaneSearchModel::make(
        std::dynamic_pointer_cast<orvane::view::SearchViewWidget>(harness.open(tree))));
    show(caseSearch);
    EXPECT_EQ(caseSearch->tableView()->backgroundColor(), hex("#203040"));
    auto header = SearchHeaderView::make("Header");
    auto result = SearchResultCell::make();
    auto empty = SearchEmptyCell::make();
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{header, result, empty})
        caseSearch->tableView()->addSubview(view);
    EXPECT_EQ(header->backgroundView()->backgroundColor(), hex("#F1F2F3"));
    EXPECT_EQ(header->textLabel()->textColor(), hex("#123368"));
    EXPECT_EQ(result->titleLabel()->textColor(), hex("#000000"));
    EXPECT_EQ(result->subtitleLabel()->textColor(), hex("#000000"));
    EXPECT_EQ(empty->label()->textColor(), hex("#6F758F"));
    EXPECT_EQ(empty->backgroundColor(), hex("#203040"));
}

TEST_F(SearchListSkinHandlersTest, TypedTextTakesTheBarsTextColourOnceEditingBegins) {
    const auto header = [](std::string background) {
        return R"({"containers": {"mobile header": {"header": {"background-color": ")" +
               background + R"(", "color": "#FFFFFF"}}}})";
    };
    struct Case {
        bool nativeUI;
        std::string json;
        UIColor text;
    };
    const Case cases[] = {
        // The demo's dark header: the field is a shade lighter, and the text white on it.
        {false, header("#1F2933"), UIColor::whiteColor()},
        {false, header("#F0F0F0"), UIColor::blackColor()},
        {true, header("#1F2933"), UIColor::blackColor()},
    };
    for (const auto& c : cases) {
        UIAppearance::resetAll();
        VKTVeltra::shared()->setOrvaneUIMode(c.nativeUI);
        SearchScreenSkinManagerHandler().style(*skin(c.json));
        auto screen = UIViewController::make();
        auto bar = SearchBar::make();
        bar->setFrame(CGRect::make(0, 100, 390, 52));
        screen->view()->addSubview(bar);
        show(screen);
        const auto& field = bar->searchTextField();
        ASSERT_TRUE(field->becomeFirstResponder()) << c.json;
        field->insertText("qx");
        EXPECT_EQ(field->textColor(), std::optional<UIColor>(c.text)) << c.json;
        EXPECT_EQ(field->textColor(), bar->textColor()) << c.json;
        field->resignFirstResponder();
    }
}

TEST_F(SearchListSkinHandlersTest, ListScreensTakeTheWorkareaAndTheStrongTags) {
    struct Case {
        bool nativeUI;
        std::string json;
        OptionalColor workarea, tagBackground, tagText;
        std::pair<std::string, CGFloat> tagFont;
        bool descriptionFont;
    };
    const Case cases[] = {
        {true,
         std::string(searchSkin),
         hex("#203040"),
         hex("#0000CC"),
         hex("#FFFF00"),
         {"OpenSans-Bold", 12},
         false},
        {false,
         std::string(searchSkin),
         hex("#203040"),
         hex("#0000CC"),
         hex("#FFFF00"),
         {"", 11},
         true},
        // No workarea: the tables keep the platform's background.
        {false, "{}", std::nullopt, std::nullopt, std::nullopt, {"", 0}, true},
    };
    for (const auto& c : cases) {
        UIAppearance::resetAll();
        VKTVeltra::shared()->setOrvaneUIMode(c.nativeUI);
        ListScreenSkinManagerHandler().style(*skin(c.json));
        EXPECT_EQ(color(in<UITableView, ListViewController>(), "backgroundColor"), c.workarea);
        EXPECT_EQ(color(in<UITableView, OrvaneListController>(), "backgroundColor"), c.workarea);
        EXPECT_EQ(color(in<UILabel, EmptyListControllerView>(), "textColor"), hex("#6F758F"));
        EXPECT_EQ(face(font(in<UILabel, EmptyListControllerView>())),
                  (std::pair<std::string, CGFloat>{"OpenSans-Regular", 14}));
        EXPECT_EQ(color(in<UIImageView, EmptyListControllerView>(), "tintColor"), hex("#6F758F"));
        EXPECT_EQ(face(font(all<DefaultListCellView::TitleLabel>())),
                  (std::pair<std::string, CGFloat>{"OpenSans-Semibold", 14}));
        EXPECT_EQ(all<DefaultListCellView::DescriptionLabel>().has("font"), c.descriptionFont);
        for (const auto& tags :
             {in<TagView, ListViewController>(), in<TagView, OrvaneListController>()}) {
            EXPECT_EQ(color(tags, "backgroundColor"), c.tagBackground) << c.json;
            EXPECT_EQ(color(tags, "textColor"), c.tagText) << c.json;
            // A web-mode tag takes the format's font whatever its face.
            const auto tagFont = face(font(tags));
            EXPECT_EQ(tagFont.second, c.tagFont.second) << c.json;
            if (!c.tagFont.first.empty()) {
                EXPECT_EQ(tagFont.first, c.tagFont.first);
            }
        }
    }

    auto screen = OrvaneListController::make();
    show(screen);
    auto empty = EmptyListControllerView::make();
    auto tag = TagView::make(false);
    screen->view()->addSubview(empty);
    screen->view()->addSubview(tag);
    EXPECT_EQ(screen->tableView()->backgroundColor(), std::nullopt);
    EXPECT_EQ(empty->messageLabel()->textColor(), hex("#6F758F"));
    EXPECT_EQ(empty->imageView()->tintColor(), hex("#6F758F"));
    EXPECT_EQ(face(empty->messageLabel()->font()),
              (std::pair<std::string, CGFloat>{"OpenSans-Regular", 14}));

    // A tag showing a status keeps the status's colours, also when it joins the window again.
    tag->setText("Resolved");
    tag->removeFromSuperview();
    screen->view()->addSubview(tag);
    const auto [background, foreground] = TagView::colors("RESOLVED");
    EXPECT_EQ(tag->backgroundColor(), colorWith(background));
    EXPECT_EQ(tag->textColor(), colorWith(foreground));
}

TEST_F(SearchListSkinHandlersTest, TheCaseScreenTakesTheHeaderStyleAndFixedValues) {
    CaseScreenSkinManagerHandler handler;
    handler.style(*skin(R"({"containers": {"mobile header": {"header": {
        "background-color": "#102030", "color": "#EEDDCC"}}}})"));
    const auto header = in<CaseHeaderView, CaseViewController>();
    EXPECT_EQ(color(header, "backgroundColor"), hex("#102030"));
    EXPECT_EQ(color(header, "textColor"), hex("#EEDDCC"));
    EXPECT_EQ(face(font(header, "titleFont")),
              (std::pair<std::string, CGFloat>{"OpenSans-Semibold", 18}));
    EXPECT_EQ(face(font(all<GadgetTitleLabel::Main>())),
              (std::pair<std::string, CGFloat>{"OpenSans-Semibold", 16}));
    EXPECT_EQ(face(font(all<GadgetTitleLabel::Field>())),
              (std::pair<std::string, CGFloat>{"OpenSans-Semibold", 13}));
    EXPECT_EQ(color(all<GadgetTitleLabel::Field>(), "textColor"),
              UIColor::blackColor().withAlphaComponent(0.6));
    EXPECT_EQ(face(font(all<TextValueView>())),
              (std::pair<std::string, CGFloat>{"OpenSans-Regular", 14}));
    const auto recordLinks = all<RecordListValueView::LinkButton>();
    EXPECT_EQ(color(recordLinks, "titleColorForNormalState"), hex("#0076D1"));
    EXPECT_EQ(color(recordLinks, "titleColorForDisabledState"), UIColor::blackColor());
    EXPECT_EQ(face(font(recordLinks, "titleLabelFont")),
              (std::pair<std::string, CGFloat>{"OpenSans-Regular", 14}));
    const auto tags = in<TagView, CaseViewController>();
    EXPECT_EQ(color(tags, "backgroundColor"), hex("#E9EEF3"));
    EXPECT_EQ(color(tags, "textColor"), hex("#4C5A67"));
    EXPECT_EQ(face(font(tags)), (std::pair<std::string, CGFloat>{"OpenSans-Bold", 12}));

    // Without a header style: no background, a white title.
    handler.style(*skin("{}"));
    EXPECT_EQ(color(header, "backgroundColor"), std::nullopt);
    EXPECT_EQ(color(header, "textColor"), UIColor::whiteColor());

    auto screen = CaseViewController::make();
    show(screen);
    EXPECT_EQ(screen->headerView()->titleLabel()->textColor(), UIColor::whiteColor());
    EXPECT_EQ(face(screen->headerView()->titleFont()),
              (std::pair<std::string, CGFloat>{"OpenSans-Semibold", 18}));
    auto field = std::make_shared<GadgetTitleLabel::Field>();
    auto value = RecordListValueView::make();
    screen->view()->addSubview(field);
    screen->view()->addSubview(value);
    EXPECT_EQ(field->textColor(), UIColor::blackColor().withAlphaComponent(0.6));
    EXPECT_EQ(value->linkButton()->titleColor(), hex("#0076D1"));
}

TEST_F(SearchListSkinHandlersTest, RootViewsTakeTheWorkareaAndTheFormIsWhiteWithInstructions) {
    const auto previous = VKTSkinManager::shared()->skin();
    // The core handler reads the shared manager's skin, not its argument.
    VKTSkinManager::shared()->apply(
        skin(R"({"containers": {"workarea": {"box": {"background-color": "#405060"}}}})"));
    OrvaneCoreSkinManagerHandler().style(*skin("{}"));
    EXPECT_EQ(color(in<OrvaneViewController::RootView, OrvaneViewController>(), "backgroundColor"),
              hex("#405060"));
    VKTSkinManager::shared()->apply(previous);

    DrawerSkinManagerHandler().style(*skin("{}"));
    EXPECT_EQ(color(in<OrvaneViewController::RootView, FormViewController>(), "backgroundColor"),
              UIColor::whiteColor());
    const auto instructions = all<FormViewController::InstructionsView>();
    EXPECT_EQ(color(instructions, "textColor"), UIColor::blackColor().withAlphaComponent(0.7));
    EXPECT_EQ(face(font(instructions)), (std::pair<std::string, CGFloat>{"OpenSans-Regular", 14}));

    auto form = FormViewController::make();
    show(form);
    // The instructions join the screen with the form's first rendering.
    form->view()->addSubview(form->instructionsView());
    EXPECT_EQ(form->view()->kind(), "OrvaneViewController.RootView");
    EXPECT_EQ(form->view()->backgroundColor(), UIColor::whiteColor());
    EXPECT_EQ(form->instructionsView()->textColor(), UIColor::blackColor().withAlphaComponent(0.7));
}

TEST_F(SearchListSkinHandlersTest, TheSearchAndListHandlersRunFourthAndFifth) {
    const auto& handlers = ApplicationSkinManager::defaultHandlers();
    ASSERT_EQ(handlers.size(), 10u);
    EXPECT_TRUE(dynamic_cast<LoginScreenSkinManagerHandler*>(handlers[1].get()));
    EXPECT_TRUE(dynamic_cast<SearchScreenSkinManagerHandler*>(handlers[3].get()));
    EXPECT_TRUE(dynamic_cast<ListScreenSkinManagerHandler*>(handlers[4].get()));
    EXPECT_TRUE(dynamic_cast<OrvaneCoreSkinManagerHandler*>(handlers[5].get()));
    EXPECT_TRUE(dynamic_cast<CaseScreenSkinManagerHandler*>(handlers[6].get()));
    EXPECT_TRUE(dynamic_cast<DrawerSkinManagerHandler*>(handlers[7].get()));
    EXPECT_TRUE(dynamic_cast<MoreMenuSkinManagerHandler*>(handlers[8].get()));
    EXPECT_TRUE(dynamic_cast<FABSkinManagerHandler*>(handlers[9].get()));

    // An applied skin reaches the search and list screens.
    auto manager = ApplicationSkinManager::make(std::make_shared<VKTSkinManager>(), handlers);
    manager->applySkin(skin(searchSkin));
    EXPECT_EQ(color(in<UITableView, SearchViewController>(), "backgroundColor"), hex("#203040"));
    EXPECT_EQ(color(in<UITableView, ListViewController>(), "backgroundColor"), hex("#203040"));
    EXPECT_EQ(color(in<TagView, OrvaneListController>(), "backgroundColor"), hex("#0000CC"));
}

}  // namespace

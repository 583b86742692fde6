#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <any>

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/UI/AppearanceTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListCellSkin.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordLists.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchBarTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SearchListSkinManagerHandlers.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

using appearance_test::skin;

class Updater : public SearchControllerUpdating {
  public:
    void updateSearchResults(UISearchController&) override { ++updates; }
    int updates = 0;
};

// A list over a page nobody serves: its preparation fails, which these tests do not wait for.
ListComponentConfiguration orders() {
    ListComponentConfiguration configuration;
    configuration.source.id = "qxOrders";
    configuration.content.title.source = "qxName";
    return configuration;
}

class SearchControllerSetUpTest : public VeltraTest {
  protected:
    SearchControllerSetUpTest() {
        registerClientBundle();
        registerSDKBundle();
    }
    ~SearchControllerSetUpTest() override { drainMainQueue(); }
};

TEST_F(SearchControllerSetUpTest, ANewControllerServesTheUpdaterAndNamesTheTitle) {
    struct Case {
        std::optional<std::string> title;
        std::string placeholder;
    };
    const Case cases[] = {{"Cases", "Search Cases"}, {std::nullopt, "Search..."}};
    for (const auto& c : cases) {
        UINavigationItem item;
        item.setTitle(c.title);
        auto updater = std::make_shared<Updater>();
        setUpSearchController(item, updater);
        const auto controller =
            std::dynamic_pointer_cast<SearchController>(item.searchController());
        ASSERT_TRUE(controller);
        EXPECT_FALSE(controller->definesPresentationContext());
        EXPECT_FALSE(controller->obscuresBackgroundDuringPresentation());
        EXPECT_EQ(controller->searchResultsUpdater(), updater);
        EXPECT_EQ(controller->delegate(), updater);
        EXPECT_EQ(controller->searchBar()->placeholder(), c.placeholder);
        EXPECT_FALSE(item.hidesSearchBarWhenScrolling());
        // Held weakly: the screen owns its updater.
        const std::weak_ptr<Updater> weak = updater;
        updater.reset();
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(SearchControllerSetUpTest, AListComponentSetsUpOnceWithItsListController) {
    auto component = ListComponent::make();
    component->apply(orders());
    component->navigationItem()->setTitle("Orders");
    component->showList();
    const auto first = std::dynamic_pointer_cast<SearchController>(
        component->navigationItem()->searchController());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->searchResultsUpdater(), component->listController());
    EXPECT_EQ(first->delegate(), component->listController());
    EXPECT_EQ(first->searchBar()->placeholder(), "Search Orders");
    EXPECT_EQ(component->listController()->parentViewController(), component);

    // Shown again: the item keeps its controller.
    component->showList();
    EXPECT_EQ(component->navigationItem()->searchController(), first);
}

TEST_F(SearchControllerSetUpTest, ANativeListSearchesThroughItsParentsItemOrItsOwn) {
    auto alone = OrvaneListController::make();
    alone->loadViewIfNeeded();
    auto own =
        std::dynamic_pointer_cast<SearchController>(alone->navigationItem()->searchController());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->searchResultsUpdater(), alone);

    auto parent = UIViewController::make();
    auto child = OrvaneListController::make();
    parent->addChild(child);
    child->loadViewIfNeeded();
    EXPECT_FALSE(child->navigationItem()->searchController());
    auto shared =
        std::dynamic_pointer_cast<SearchController>(parent->navigationItem()->searchController());
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->delegate(), child);
}

// Pixels much lighter than the bar's dark tint: the placeholder's.
std::size_t lightPixels(const UIImage& picture) {
    const auto& pixels = picture.bitmap()->pixels;
    return std::size_t(std::count_if(pixels.begin(), pixels.end(),
                                     [](const UIImagePixel& pixel) { return pixel.red > 110; }));
}

TEST_F(SearchControllerSetUpTest, OutsideTheThemeThePlaceholderShowsInHalfTheTextColourOnTheBar) {
    auto controller = SearchController::make();
    auto bar = controller->searchBar();
    bar->setFrame(CGRect::make(0, 0, 390, UISearchBar::barHeight));
    bar->setBarTintColor(appearance_test::hex("#373E47"));
    bar->layoutIfNeeded();
    const auto plain = UIGraphicsImageRenderer(bar->bounds().size).image(*bar);
    EXPECT_EQ(lightPixels(*plain), 0u);  // a grey placeholder does not show on a dark bar

    bar->setTextColor(UIColor::whiteColor());
    bar->setPlaceholder("Search Home");
    // Read again, as the navigation bar does: styled.
    const auto& field = *controller->searchBar()->searchTextField();
    ASSERT_TRUE(field.attributedPlaceholder());
    EXPECT_EQ(field.attributedPlaceholder()->string(), "Search Home");
    const auto& attributes = field.attributedPlaceholder()->attributes();
    const auto colour = attributes.find(NSForegroundColorAttributeName);
    ASSERT_NE(colour, attributes.end());
    EXPECT_EQ(std::any_cast<UIColor>(colour->second),
              UIColor::whiteColor().withAlphaComponent(0.5));
    const auto styled = UIGraphicsImageRenderer(bar->bounds().size).image(*bar);
    EXPECT_GT(lightPixels(*styled), 50u);

    // Without a text colour the placeholder is plain again.
    bar->setTextColor(std::nullopt);
    EXPECT_FALSE(controller->searchBar()->searchTextField()->attributedPlaceholder());
    EXPECT_EQ(controller->searchBar()->placeholder(), "Search Home");
}

TEST_F(SearchControllerSetUpTest, ASearchBarWearsTheThemesSearchInput) {
    MobileTheme::apply(std::nullopt);
    const auto& input = MobileTheme::current()->search.input;
    auto bar = SearchBar::make();
    auto& field = *bar->searchTextField();
    field.setRightView(UIView::make());
    applySearchTheme(*bar);
    ASSERT_TRUE(bar->backgroundImage());
    EXPECT_EQ(bar->backgroundImage()->size().width, 0);
    const auto fieldImage = bar->searchFieldBackgroundImage(0);
    ASSERT_TRUE(fieldImage);
    EXPECT_EQ(fieldImage->size().width, 1);
    EXPECT_EQ(fieldImage->size().height, 44);
    EXPECT_EQ(field.backgroundColor(), input.backgroundColor);
    EXPECT_EQ(field.layer().borderColor, input.borderColor);
    EXPECT_EQ(field.layer().borderWidth, input.borderWidth);
    EXPECT_EQ(field.layer().cornerRadius, 22);
    EXPECT_TRUE(field.clipsToBounds());
    EXPECT_EQ(field.clearButtonMode(), UITextFieldViewMode::whileEditing);
    EXPECT_EQ(field.font(), input.textFont);
    EXPECT_EQ(field.textColor(), input.textColor);
    EXPECT_EQ(field.leftView()->tintColor(), input.textColor);
    EXPECT_EQ(field.rightView()->tintColor(), input.textColor);

    // The record list themes its own bar.
    auto records = RecordListView::make();
    EXPECT_EQ(records->searchBar()->searchTextField()->layer().cornerRadius, 22);
}

// The record list's bar is the platform's, which the search screens' skin for the client's own
// bars does not reach: in a window it is drawn as the search theme made it, its placeholder in the
// theme's colour.
TEST_F(SearchControllerSetUpTest, TheRecordListsSearchBarIsDrawnInTheSearchTheme) {
    MobileTheme::apply(std::nullopt);
    const auto& input = MobileTheme::current()->search.input;
    SearchScreenSkinManagerHandler().style(
        *skin(R"({"containers": {"mobile header": {"header": {"background-color": "#1F2732"}}}})"));
    auto records = RecordListView::make();
    records->setFrame(CGRect::make(0, 0, 390, 400));
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    auto root = UIViewController::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(records);
    window->layoutIfNeeded();

    const auto& bar = *records->searchBar();
    EXPECT_FALSE(bar.barTintColor());
    EXPECT_EQ(bar.searchTextField()->backgroundColor(), input.backgroundColor);
    const auto& placeholder = bar.searchTextField()->attributedPlaceholder();
    ASSERT_TRUE(placeholder);
    const auto color = placeholder->attributes().find(NSForegroundColorAttributeName);
    ASSERT_NE(color, placeholder->attributes().end());
    EXPECT_EQ(std::any_cast<UIColor>(color->second), input.placeholderColor);

    const auto pixel = [](UIView& view, CGFloat x, CGFloat y) {
        const auto image = UIGraphicsImageRenderer(view.bounds().size).image(view);
        return image->bitmap()->at(std::size_t(x * image->scale()),
                                   std::size_t(y * image->scale()));
    };
    auto swatch = UIView::make(CGRect::make(0, 0, 4, 4));
    swatch->setBackgroundColor(input.backgroundColor);
    const CGRect field = bar.searchTextField()->frame();
    EXPECT_EQ(pixel(*records->searchBar(), field.origin.x + field.size.width - 30,
                    field.origin.y + field.size.height / 2),
              pixel(*swatch, 2, 2));
    UIAppearance::resetAll();
}

TEST_F(SearchControllerSetUpTest, AListCellSkinTakesTheFormatsTheLayoutNames) {
    const auto fixture = skin(R"({
        "labels": {"qx title": {"label": {"color": "#112233"}},
                   "qx text": {"label": {"color": "#445566"}}},
        "buttons": {"qx status": {"default": {"background-color": "#778899"}}}})");
    using E = ListContentElement;
    struct Case {
        std::map<E, std::string> formats;
        bool title, subtitle, status;
    };
    const Case cases[] = {
        {{{E::title, "qx title"}, {E::description, "qx text"}, {E::status, "qx status"}},
         true,
         true,
         true},
        // No description format: no subtitle, although the skin has label formats.
        {{{E::title, "qx title"}}, true, false, false},
        // Names the skin lacks, or a label name used for the status button.
        {{{E::title, "qx missing"}, {E::status, "qx title"}}, false, false, false},
        {{}, false, false, false},
    };
    for (const auto& c : cases) {
        const ListCellSkin cellSkin(ListLayoutConfiguration{c.formats}, *fixture);
        EXPECT_EQ(cellSkin.title.has_value(), c.title);
        EXPECT_EQ(cellSkin.subtitle.has_value(), c.subtitle);
        EXPECT_EQ(cellSkin.status.has_value(), c.status);
    }
    const ListCellSkin full(ListLayoutConfiguration{cases[0].formats}, *fixture);
    EXPECT_EQ(full.subtitle->label.foregroundColor(), colorWith("#445566"));
    EXPECT_EQ(full.status->defaultStyle.backgroundColor, colorWith("#778899"));

    // The component hands the current skin's row styles to its list.
    const auto previous = VKTSkinManager::shared()->skin();
    VKTSkinManager::shared()->apply(fixture);
    auto component = ListComponent::make();
    auto configuration = orders();
    configuration.content.title.format = "qx title";
    configuration.content.status = {"qxCity", "qx status", std::nullopt};
    component->apply(configuration);
    ASSERT_TRUE(component->listController()->cellSkin());
    EXPECT_TRUE(component->listController()->cellSkin()->status);
    VKTSkinManager::shared()->apply(nullptr);
    component->apply(configuration);
    EXPECT_FALSE(component->listController()->cellSkin());
    VKTSkinManager::shared()->apply(previous);
}

TEST_F(SearchControllerSetUpTest, TheSearchComponentInstallsItsControllerAndSetsTheBar) {
    const auto previous = VKTSkinManager::shared()->skin();
    VKTSkinManager::shared()->apply(skin(R"js({"containers": {"mobile header": {"header": {
        "background-color": "rgba(16, 32, 48, 0.5)"}}}})js"));
    auto component = SearchViewComponent::make("qxSearch");
    auto navigation = UINavigationController::make(component);
    component->loadViewIfNeeded();
    EXPECT_EQ(component->navigationItem()->searchController(), component->searchController());
    EXPECT_FALSE(component->navigationItem()->hidesSearchBarWhenScrolling());

    navigation->navigationBar()->setTranslucent(false);
    component->sendViewWillAppear(false);
    EXPECT_TRUE(navigation->navigationBar()->isTranslucent());
    VKTSkinManager::shared()->apply(previous);
}

}  // namespace

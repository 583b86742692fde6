#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/DataPageServerModule.h"
#include "TestSupport/LocalServer.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Lists/ListTestSupport.h"
#include "VeltraMobileClient/Tests/Shell/ClientPluginLaunchReset.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/UI/AppearanceTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/ApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

constexpr const char* customers = R"({
    "header": {"title": {"value": "Home"}},
    "source": {"type": "datapage", "id": "qxCustomers"},
    "content": {"title": {"source": "qxName"},
                "description": [{"source": "qxCity"}],
                "status": {"source": "qxCity", "format": "qx status"}},
    "actions": {
        "click": [{"userInfo": {"qxOpen": "case"}}, {"userInfo": {"qxOpen": "never"}}],
        "swipeLeft": [{"label": "Call", "format": "Primary Swipe Action",
                       "userInfo": {"qxDo": "call"}}],
        "swipeRight": [{"label": "Mail", "format": "qx missing"}, {"label": "Note"}]}})";

VKTJSValue::Dictionary dictionary(const std::string& json) {
    return VKTJSValue::fromPage(propertyListFromJSON(boost::json::parse(json))).dictionaryValue();
}

class ListComponentTest : public VeltraTest {
  protected:
    ListComponentTest() : sink(CapturingOSLogSink::install()) {
        registerClientBundle();
        registerSDKBundle();
        server.install(pages);
        VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
        // The plug-in's launch is what makes "list" a component a page can open.
        launched = plugin->applicationWillFinishLaunching(*UIApplication::shared(), {});
        window->makeKeyAndVisible();
    }
    ~ListComponentTest() override {
        window->setRootViewController(nullptr);
        drainMainQueue();
        resetClientPluginLaunch();
        auto& coordinator = ListsDatabaseCoordinator::shared();
        coordinator.queue()->sync([&coordinator] { coordinator.removeStorage(); });
        VKTVeltra::shared()->setServerURL(std::nullopt);
        sink->uninstall();
    }

    // Opens the component as a page would, on screen inside a navigation controller.
    std::shared_ptr<ListComponent> open(const std::string& json) {
        auto component = std::dynamic_pointer_cast<ListComponent>(
            VKTViewComponent::makeComponent("list", "qxHome", dictionary(json)));
        if (component) {
            window->setRootViewController(UINavigationController::make(component));
            window->layoutIfNeeded();
        }
        return component;
    }
    static bool showsList(const ListComponent& component) {
        const auto& list = component.listController();
        return list && list->parentViewController().get() == &component &&
               list->tableView()->numberOfRowsInSection(0) > 0;
    }
    static std::shared_ptr<DefaultListCellView> row(const ListComponent& component,
                                                    std::size_t index) {
        return std::dynamic_pointer_cast<DefaultListCellView>(
            component.listController()->tableView()->cellForRow(index));
    }
    // Whether a line holding this text was logged.
    bool logged(const std::string& text) {
        return sink->waitForEntry(
            [&](const OSLogEntry& entry) { return entry.message.find(text) != std::string::npos; },
            std::chrono::seconds(2));
    }
    void type(ListComponent& component, const std::string& text) {
        auto search = std::dynamic_pointer_cast<SearchController>(
            component.navigationItem()->searchController());
        ASSERT_TRUE(search);
        auto field = search->searchBar()->searchTextField();
        for (auto left = field->text().size(); left > 0; --left)
            field->deleteBackward();
        for (const char c : text)
            field->insertText(std::string(1, c));
    }

    std::shared_ptr<CapturingOSLogSink> sink;
    LocalServer server;
    std::shared_ptr<DataPageServerModule> pages =
        std::make_shared<DataPageServerModule>("/kx/KXRestService");
    std::shared_ptr<VeltraMobileClient::ApplicationPlugin> plugin =
        std::make_shared<VeltraMobileClient::ApplicationPlugin>();
    bool launched = false;
    // 568 points high: a first page of 17 rows.
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 568));
};

TEST_F(ListComponentTest, APageOpensTheListAndTypingNarrowsItsRows) {
    ASSERT_TRUE(launched);
    pages->setRows("qxCustomers", 300);
    const auto component = open(customers);
    ASSERT_TRUE(component);
    EXPECT_TRUE(isPlaceholder(component->children().front()));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return showsList(*component); }));
    EXPECT_EQ(component->navigationItem()->title(), "Home");
    EXPECT_FALSE(component->placeholderController()->parentViewController());
    const auto& table = component->listController()->tableView();
    EXPECT_EQ(table->numberOfRowsInSection(0), 300u);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return row(*component, 16)->hasData(); }));
    // The first page is the window's height in 32-point rows, in the server's order.
    EXPECT_EQ(component->listDataSource()->items().size(), 17u);
    for (std::size_t i : {0u, 16u}) {
        EXPECT_EQ(row(*component, i)->titleLabel()->text(), "qx item " + std::to_string(i));
        EXPECT_EQ(row(*component, i)->descriptionLabel()->text(), "qxCity" + std::to_string(i % 7));
    }
    EXPECT_FALSE(row(*component, 17)->hasData());
    EXPECT_EQ(component->listController()->cellLayout(), CellLayout::titleAndSubtitleWithImage);

    // Each keystroke narrows the rows to titles with those words' prefixes, a quote too.
    type(*component, "qx item 29");
    EXPECT_EQ(table->numberOfRowsInSection(0), 11u);
    EXPECT_EQ(row(*component, 0)->titleLabel()->text(), "qx item 29");
    EXPECT_EQ(row(*component, 1)->titleLabel()->text(), "qx item 290");
    type(*component, "item 1");
    EXPECT_EQ(table->numberOfRowsInSection(0), 111u);
    type(*component, "qx item \"29");
    EXPECT_EQ(table->numberOfRowsInSection(0), 11u);
    type(*component, "qx nobody");
    EXPECT_EQ(table->numberOfRowsInSection(0), 0u);
    const auto empty = std::dynamic_pointer_cast<EmptyListControllerView>(table->backgroundView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->messageLabel()->text(), "No results found");
    type(*component, "");
    EXPECT_EQ(table->numberOfRowsInSection(0), 300u);
    EXPECT_FALSE(table->backgroundView());
}

TEST_F(ListComponentTest, TapsAndSwipeButtonsReachThePageAsUserSelect) {
    const auto previous = VKTSkinManager::shared()->skin();
    VKTSkinManager::shared()->apply(appearance_test::skin(R"({"buttons": {
        "primary swipe action": {"default": {"background-color": "#112233", "color": "#FFFFFF"}},
        "qx status": {"default": {"background-color": "#445566"}}}})"));
    pages->setRows("qxCustomers", 40);
    const auto component = open(customers);
    ASSERT_TRUE(component);
    std::vector<VKTJSValue> selected;
    listenForUserSelect(*component, selected);
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return showsList(*component) && row(*component, 3)->hasData(); }));
    // The status tag wears the skin's button style.
    EXPECT_EQ(row(*component, 3)->tagView()->backgroundColor(), colorWith("#445566"));

    const auto& table = component->listController()->tableView();
    table->tapRow(3);
    ASSERT_EQ(selected.size(), 1u);
    const auto& tap = selected.back().dictionaryValue();
    EXPECT_EQ(tap.at("item").dictionaryValue().at("qxName").stringValue(), "qx item 3");
    EXPECT_EQ(tap.at("userInfo").dictionaryValue().at("qxOpen").stringValue(), "case");

    // Leading takes "swipeLeft", trailing "swipeRight"; formats match whatever their case.
    const auto leading = table->swipeActions({0, 5}, false);
    ASSERT_TRUE(leading);
    EXPECT_FALSE(leading->performsFirstActionWithFullSwipe);
    ASSERT_EQ(leading->actions.size(), 1u);
    EXPECT_EQ(leading->actions[0]->title(), "Call");
    EXPECT_EQ(leading->actions[0]->backgroundColor(), colorWith("#112233"));
    const auto trailing = table->swipeActions({0, 5}, true);
    ASSERT_TRUE(trailing);
    ASSERT_EQ(trailing->actions.size(), 2u);
    // No such format, no format: the clear fill.
    for (const auto& action : trailing->actions)
        EXPECT_EQ(action->backgroundColor(), UIColor::white(1, 0));
    // A row not loaded yet offers nothing.
    EXPECT_FALSE(table->swipeActions({0, 30}, false));

    EXPECT_TRUE(table->tapSwipeAction({0, 5}, false, "Call"));
    EXPECT_EQ(table->lastSwipeActionPerformed(), true);
    ASSERT_EQ(selected.size(), 2u);
    const auto& swipe = selected.back().dictionaryValue();
    EXPECT_EQ(swipe.at("item").dictionaryValue().at("qxName").stringValue(), "qx item 5");
    EXPECT_EQ(swipe.at("userInfo").dictionaryValue().at("qxDo").stringValue(), "call");
    EXPECT_TRUE(table->tapSwipeAction({0, 5}, true, "Note"));
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_TRUE(selected.back().dictionaryValue().at("userInfo").isNull());
    EXPECT_FALSE(table->tapSwipeAction({0, 5}, true, "Call"));
    VKTSkinManager::shared()->apply(previous);
}

TEST_F(ListComponentTest, AFailedDownloadShowsItsErrorAndTryAgainRecovers) {
    struct Case {
        int status;
        std::string message;
    };
    for (const auto& c : {Case{503, "Network error"}, Case{404, "No available connection"}}) {
        SCOPED_TRACE(c.status);
        pages->setPage("qxCustomers", "{}", c.status);
        const auto component = open(customers);
        ASSERT_TRUE(component);
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] { return component->errorView() && component->errorView()->superview(); }));
        const auto errorView = component->errorView();
        EXPECT_EQ(errorView->message(), c.message);
        EXPECT_EQ(errorView->icon(), VKTErrorIcon::connectionNotAvailable);
        EXPECT_FALSE(component->navigationItem()->searchController());
        EXPECT_TRUE(logged("Loading data for ListComponent<qxHome> failed with error: "));

        pages->setRows("qxCustomers", 20);
        ASSERT_TRUE(errorView->action());
        EXPECT_EQ(errorView->action()->name(), "Try again");
        errorView->invokeAction();
        clock().advance(std::chrono::milliseconds(250));
        ASSERT_TRUE(
            pumpMainQueueUntil([&] { return showsList(*component) && !errorView->superview(); }));
        EXPECT_EQ(component->listController()->tableView()->numberOfRowsInSection(0), 20u);
        EXPECT_TRUE(component->navigationItem()->searchController());
    }
}

TEST_F(ListComponentTest, AListWithRowsDrawsBelowItsBarInTheTheme) {
    UIAppearance::resetAll();
    MobileTheme::apply(std::nullopt);
    pages->setRows("qxCustomers", 40);
    const auto component = open(customers);
    ASSERT_TRUE(component);
    TestPictures::PictureOnFailure guard(*window, "list-with-rows");
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return showsList(*component) && row(*component, 16)->hasData(); }));
    window->layoutIfNeeded();
    // The first row starts below the navigation bar.
    const auto first = row(*component, 0);
    const auto bar = component->navigationController()->navigationBar();
    EXPECT_GE(first->convertRect(first->bounds(), nullptr).origin.y,
              bar->convertRect(bar->bounds(), nullptr).origin.y + bar->bounds().size.height);
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window),
        "VeltraMobileClient/Tests/Lists/Pictures/list-with-rows.png", {16, 0.003}));
    UIAppearance::resetAll();
}

TEST_F(ListComponentTest, AnUndecodableConfigurationIsOnlyLogged) {
    const auto component = open(R"({"source": {"type": "datapage", "id": "qxCustomers"}})");
    ASSERT_TRUE(component);
    EXPECT_TRUE(logged("Error while reading configuration of ListComponent<qxHome>"));
    EXPECT_FALSE(component->configuration());
    EXPECT_FALSE(component->listController());
    component->sendViewWillAppear(false);
    EXPECT_TRUE(logged("Presenting ListComponent<qxHome> but it was not configured properly."));
    EXPECT_TRUE(pages->requestedNames().empty());
}

}  // namespace

/*
 * Runs the list component against a loopback server, from the page's JSON to rows, search, swipes,
 * errors and bars on a window. The fixture starts the server and launches the plug-in, and its
 * helpers open a component, pump the main queue until rows show, and send touches and keys.
 * Loading is asynchronous, so a test sets the server's answer first, opens the list, and reads
 * rows or errors after a pump. Two groups of plain tests lay out swipe-button pictures and row
 * cells with no server. The skin, appearance, authenticator, failure hook and bar setting are
 * shared by the process, so the tests that change them also set them back.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>

#include "LoopbackServer/DataPageServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIKeyInput.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLResponse.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Lists/ListTestSupport.h"
#include "VeltraMobileClient/Tests/Shell/ClientPluginLaunchReset.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/Tests/UI/AppearanceTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageOperations.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/StatusViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/DefaultListCellView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListContextualActionImageRenderer.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Plugins/ApplicationPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionAuthenticating.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/UIColorText.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

namespace {

// The tests lean on details here. "click" has two entries, to show which one a tap uses. "Primary
// Swipe Action" is spelled with capitals, to be matched against a lower-case skin name. "qx
// missing" is a format the tests' skin lacks, and "Note" has neither format nor userInfo. The icon
// test also searches this text for the title's exact spelling.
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

// Turns JSON text into the value type a page hands over, by way of a property list. The text must
// be valid JSON, as boost::json::parse throws otherwise. The result is returned by value, so it
// outlives the temporary it is taken from.
VKTJSValue::Dictionary dictionary(const std::string& json) {
    return VKTJSValue::fromPage(propertyListFromJSON(boost::json::parse(json))).dictionaryValue();
}

// Gives each test its own server, window and plug-in, with the process-wide pieces set up in the
// constructor and taken down in the destructor. Tests change the server's answers through `pages`
// and watch the effect through the component and `sink`.
class ListComponentTest : public VeltraTest {
  protected:
    // The log sink is installed before anything else, so lines logged during the launch are caught
    // as well. The server's address is set before the plug-in launches and before any component
    // could ask for data.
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
        // Order matters here. Letting go of the root controller first releases the window's hold
        // on the list, and draining then runs what is still queued while the server and the
        // database are there. The launch is reset and the storage removed only after that, and the
        // sink goes last so it hears all of it.
        window->setRootViewController(nullptr);
        drainMainQueue();
        resetClientPluginLaunch();
        auto& coordinator = ListsDatabaseCoordinator::shared();
        // The storage is removed on the coordinator's own queue, so it cannot cut into database
        // work running there; the call returns once that is done, and the next test starts with no
        // rows left over.
        coordinator.queue()->sync([&coordinator] { coordinator.removeStorage(); });
        VKTVeltra::shared()->setServerURL(std::nullopt);
        sink->uninstall();
    }

    // Opens the component as a page would, on screen inside a navigation controller.
    std::shared_ptr<ListComponent> open(const std::string& json) {
        // The cast gives null both when no component was made and when it is of another type, so
        // callers check the result before using it.
        auto component = std::dynamic_pointer_cast<ListComponent>(
            VKTViewComponent::makeComponent("list", "qxHome", dictionary(json)));
        if (component) {
            window->setRootViewController(UINavigationController::make(component));
            // Lays out at once, so the list has its real size before the first data arrives.
            window->layoutIfNeeded();
        }
        return component;
    }
    // The customers list of that many rows, heard by `selected`, once row `loaded` shows data;
    // null when it does not.
    std::shared_ptr<ListComponent> openListening(std::size_t rows,
                                                 std::vector<VKTJSValue>& selected,
                                                 std::size_t loaded) {
        // The rows are set before the component opens, because opening starts the download.
        pages->setRows("qxCustomers", rows);
        auto component = open(customers);
        if (!component)
            return nullptr;
        // Listening starts before the queue is pumped, so no selection can be missed. `selected`
        // is the caller's and has to outlive the component's use of it.
        listenForUserSelect(*component, selected);
        // showsList comes first in the condition: row() goes straight through the list controller,
        // which is null until the download has finished.
        if (!pumpMainQueueUntil(
                [&] { return showsList(*component) && row(*component, loaded)->hasData(); }))
            return nullptr;
        return component;
    }
    // True once the list controller exists, is a child of the component and has at least one row.
    // A list that loaded no rows therefore counts as not shown, and waiting for one with this
    // would time out.
    static bool showsList(const ListComponent& component) {
        const auto& list = component.listController();
        return list && list->parentViewController().get() == &component &&
               list->tableView()->numberOfRowsInSection(0) > 0;
    }
    // The row's cell, scrolled into view first when it shows none, in the laid-out window.
    static std::shared_ptr<DefaultListCellView> row(const ListComponent& component,
                                                    std::size_t index) {
        // Gives null for an index past the end. For a row out of view it moves the scroll
        // position, so a test that measures offsets must not call it in between.
        const auto& table = component.listController()->tableView();
        if (const auto window = table->window())
            window->layoutIfNeeded();
        // The scroll is not animated, so the cell can be fetched on the next line without waiting.
        if (!table->cellForRow(index) && index < table->numberOfRowsInSection(0))
            table->scrollToRowAt({0, index}, UITableView::ScrollPosition::middle, false);
        return std::dynamic_pointer_cast<DefaultListCellView>(table->cellForRow(index));
    }
    // A finger that lands, moves and lifts, as the screen's commands send it.
    void drag(CGPoint from, CGPoint to) {
        // The same touch object goes through all phases, as the window has to see one finger and
        // not three.
        auto touch = std::make_shared<UITouch>();
        const auto send = [&](UITouchPhase phase, CGPoint at, double time) {
            touch->setPhase(phase);
            touch->setLocationInWindow(at);
            touch->setTimestamp(time);
            window->sendEvent(UIEvent{{touch}});
        };
        send(UITouchPhase::began, from, 0);
        // Equal points send no move, which makes the gesture a tap: drag(p, p) is how the tests
        // tap.
        if (from.x != to.x || from.y != to.y)
            send(UITouchPhase::moved, to, 0.1);
        send(UITouchPhase::ended, to, 0.2);
    }
    // Converting to a null view gives window coordinates, the space in which drag() places its
    // touch. The view must already be laid out, or the point is that of an old frame.
    static CGPoint middle(const UIView& view) {
        const CGRect frame = view.convertRect(view.bounds(), nullptr);
        return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    }
    // Whether a line holding this text was logged.
    bool logged(const std::string& text) {
        // Waits up to two seconds, since a line may be logged from another thread a little later
        // than the effect a test has seen.
        return sink->waitForEntry(
            [&](const OSLogEntry& entry) { return entry.message.find(text) != std::string::npos; },
            std::chrono::seconds(2));
    }
    // What the log holds, one entry a line, for a failure's message.
    std::string loggedText() const {
        std::string text;
        for (const auto& entry : sink->entries())
            text += entry.message + "\n";
        return text;
    }
    // Replaces the field's text the way a keyboard would, one key at a time, so the list filters
    // after each. The text goes in one char at a time, so it should be ASCII: a longer UTF-8
    // character would be split.
    void type(ListComponent& component, const std::string& text) {
        auto search = std::dynamic_pointer_cast<SearchController>(
            component.navigationItem()->searchController());
        // A failed assertion in a helper leaves the helper alone; the calling test carries on and
        // fails at its own checks.
        ASSERT_TRUE(search);
        auto field = search->searchBar()->searchTextField();
        // The length is read once up front, because the text shrinks with each deletion.
        for (auto left = field->text().size(); left > 0; --left)
            field->deleteBackward();
        for (const char c : text)
            field->insertText(std::string(1, c));
    }

    // Declared first, so it is built before the other members and destroyed after them.
    std::shared_ptr<CapturingOSLogSink> sink;
    LocalServer server;
    // Its path lies under the "/kx" address that the constructor gives the client; the two have to
    // agree or no request reaches the module.
    std::shared_ptr<DataPageServerModule> pages =
        std::make_shared<DataPageServerModule>("/kx/KXRestService");
    std::shared_ptr<VeltraMobileClient::ApplicationPlugin> plugin =
        std::make_shared<VeltraMobileClient::ApplicationPlugin>();
    // Kept for a test to check, as a constructor cannot use a fatal assertion to stop the test.
    bool launched = false;
    // 568 points high: a first page of 17 rows.
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 568));
};
VELTRA_FIXTURE_STARTS_SERVERS(ListComponentTest);

TEST_F(ListComponentTest, APageOpensTheListAndTypingNarrowsItsRows) {
    ASSERT_TRUE(launched);
    pages->setRows("qxCustomers", 300);
    const auto component = open(customers);
    ASSERT_TRUE(component);
    // Nothing has been pumped yet, so the answer cannot have been handled and the placeholder is
    // still the component's first child.
    EXPECT_TRUE(isPlaceholder(component->children().front()));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return showsList(*component); }));
    EXPECT_EQ(component->navigationItem()->title(), "Home");
    EXPECT_FALSE(component->placeholderController()->parentViewController());
    const auto& table = component->listController()->tableView();
    // The table knows all 300 rows from the start, though it has the contents of just the first
    // few; the others fill in when they are scrolled to.
    EXPECT_EQ(table->numberOfRowsInSection(0), 300u);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return row(*component, 0)->hasData(); }));
    // The first page is the window's height in 32-point rows, in the server's order; the rows a
    // screen below the view are among them.
    EXPECT_EQ(component->listDataSource()->items().size(), 17u);
    EXPECT_FALSE(component->listDataSource()->items().count(17));
    // The two ends of the first page. The server's city repeats every seven rows, so row 16 shows
    // "qxCity2".
    for (std::size_t i : {0u, 16u}) {
        EXPECT_EQ(row(*component, i)->titleLabel()->text(), "qx item " + std::to_string(i));
        EXPECT_EQ(row(*component, i)->descriptionLabel()->text(), "qxCity" + std::to_string(i % 7));
    }
    EXPECT_EQ(component->listController()->cellLayout(), CellLayout::titleAndSubtitleWithImage);

    // Each keystroke narrows the rows to titles with those words' prefixes, a quote too.
    type(*component, "qx item 29");
    // Items 29 and 290 to 299 match, which makes 11.
    EXPECT_EQ(table->numberOfRowsInSection(0), 11u);
    EXPECT_EQ(row(*component, 0)->titleLabel()->text(), "qx item 29");
    EXPECT_EQ(row(*component, 1)->titleLabel()->text(), "qx item 290");
    type(*component, "item 1");
    // Item 1, items 10 to 19 and items 100 to 199 match: 1 + 10 + 100 = 111. The leading "qx" is
    // not needed, so a word may match anywhere in the title. Most of these rows were never loaded,
    // so the search is not limited to the loaded ones.
    EXPECT_EQ(table->numberOfRowsInSection(0), 111u);
    type(*component, "qx item \"29");
    // The stray quote is neither an error nor a word to match: the result is the same 11 rows as
    // without it.
    EXPECT_EQ(table->numberOfRowsInSection(0), 11u);
    type(*component, "qx nobody");
    EXPECT_EQ(table->numberOfRowsInSection(0), 0u);
    // With no rows left, the message takes the table's background; emptying the field below must
    // remove it again.
    const auto empty = std::dynamic_pointer_cast<EmptyListControllerView>(table->backgroundView());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->messageLabel()->text(), "No results found");
    type(*component, "");
    EXPECT_EQ(table->numberOfRowsInSection(0), 300u);
    EXPECT_FALSE(table->backgroundView());
}

TEST_F(ListComponentTest, RowsPastTheFirstPageLoadAsTheListScrollsWithFewCells) {
    pages->setRows("qxCustomers", 300);
    const auto component = open(customers);
    ASSERT_TRUE(component);
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return showsList(*component) && row(*component, 0)->hasData(); }));
    const auto& table = component->listController()->tableView();
    window->layoutIfNeeded();
    // The baseline for the count at the end: cells that filled the first screen, before any
    // scrolling.
    const auto made = table->cellsMade();
    // A finger's scroll moves the offset; the rows it brings in load before they show.
    for (int step = 0; step < 8; ++step) {
        // Each step of 400 points is less than the window's height, so the list passes through its
        // rows as under a finger and does not jump over them. Laying out after each step is what
        // makes the table bring in cells at that position.
        table->setContentOffset({0, table->contentOffset().y + 400});
        window->layoutIfNeeded();
    }
    const auto& items = component->listDataSource()->items();
    for (const auto& path : table->indexPathsForVisibleRows()) {
        // There is no pump between the last scroll and this check, so a visible row has to be
        // loaded by the time it is laid out. The assertion also guards the label read that
        // follows.
        ASSERT_TRUE(items.count(path.row)) << path.row;
        EXPECT_EQ(row(*component, path.row)->titleLabel()->text(),
                  "qx item " + std::to_string(path.row));
    }
    EXPECT_GT(table->indexPathsForVisibleRows().front().row, 17u);
    // Row 40 of 300, scrolled to: it shows its row, and rows far below are not read.
    const auto forty = row(*component, 40);
    ASSERT_TRUE(forty);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return row(*component, 40)->hasData(); }));
    EXPECT_EQ(row(*component, 40)->titleLabel()->text(), "qx item 40");
    const CGRect shown = forty->convertRect(forty->bounds(), nullptr);
    // The cell's frame in window coordinates must lie wholly between the window's top and bottom.
    EXPECT_GT(shown.origin.y, 0);
    EXPECT_LT(shown.origin.y + shown.size.height, window->bounds().size.height);
    // Row 200 was never near the view. Finding it loaded would mean that the list reads everything
    // and not just what is close.
    EXPECT_FALSE(items.count(200));
    // The cells of the first screen served the rest.
    EXPECT_LE(table->cellsMade(), made + 2);
}

TEST_F(ListComponentTest, TheSearchBarShowsUnderTheTitleAndTypingIntoItNarrowsTheRows) {
    pages->setRows("qxCustomers", 300);
    const auto component = open(customers);
    ASSERT_TRUE(component);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return showsList(*component); }));
    window->layoutIfNeeded();
    auto search = std::dynamic_pointer_cast<SearchController>(
        component->navigationItem()->searchController());
    ASSERT_TRUE(search);
    const auto bar = search->searchBar();
    // A search bar can exist without being on screen; having a window shows that it is installed.
    ASSERT_TRUE(bar->window());
    const CGRect field =
        bar->searchTextField()->convertRect(bar->searchTextField()->bounds(), nullptr);
    EXPECT_GT(field.size.width, 0);
    EXPECT_GT(field.size.height, 0);
    const auto navigationBar = component->navigationController()->navigationBar();
    const CGRect title = navigationBar->convertRect(navigationBar->bounds(), nullptr);
    // The field must start below the title's own strip, whose height is barHeight, and not on top
    // of it.
    EXPECT_GE(field.origin.y, title.origin.y + UINavigationController::barHeight);
    // The rows start below the search bar.
    const auto first = row(*component, 0);
    EXPECT_GE(first->convertRect(first->bounds(), nullptr).origin.y,
              field.origin.y + field.size.height);

    // A tap on the field and typed text, as the screen's commands give them.
    drag(middle(*bar->searchTextField()), middle(*bar->searchTextField()));
    // The tap has to move the keyboard focus to the field, because the text below goes to whatever
    // holds the focus.
    ASSERT_EQ(window->firstResponder(), bar->searchTextField());
    auto* input = dynamic_cast<UIKeyInput*>(window->firstResponder().get());
    ASSERT_TRUE(input);
    // The whole text arrives in one call here, where type() sends single characters; the filter
    // must handle both and give the same 11 rows.
    input->insertText("qx item 29");
    EXPECT_EQ(component->listController()->tableView()->numberOfRowsInSection(0), 11u);
    EXPECT_EQ(row(*component, 1)->titleLabel()->text(), "qx item 290");
}

TEST_F(ListComponentTest, ASwipedRowShowsItsButtonsWithPicturesAndATapOnOneReachesThePage) {
    std::vector<VKTJSValue> selected;
    const auto component = openListening(40, selected, 2);
    ASSERT_TRUE(component);
    const auto& table = component->listController()->tableView();
    const CGPoint at = middle(*row(*component, 2));
    // Moving 150 points to the left uncovers the trailing buttons, which come from "swipeRight":
    // "Mail" and "Note".
    drag(at, {at.x - 150, at.y});
    const auto revealed = table->revealedSwipeActions();
    ASSERT_TRUE(revealed);
    std::shared_ptr<UISwipeActionButton> mail;
    for (const auto& view : revealed->subviews()) {
        auto button = std::dynamic_pointer_cast<UISwipeActionButton>(view);
        ASSERT_TRUE(button);
        // Each button shows its picture: the title drawn at the row's height.
        ASSERT_TRUE(button->imageView()->image());
        // The picture is 60 points wide and as high as the row, so it fills the button; half a
        // point is left for rounding to whole pixels.
        EXPECT_NEAR(button->imageView()->image()->size().width, 60, 0.5);
        EXPECT_NEAR(button->imageView()->image()->size().height,
                    row(*component, 2)->frame().size.height, 0.5);
        if (button->accessibilityLabel() == "Mail")
            mail = button;
    }
    ASSERT_TRUE(mail);
    // A real tap at the button's place on screen, so this also checks that the button lies where
    // touches reach it.
    drag(middle(*mail), middle(*mail));
    ASSERT_EQ(selected.size(), 1u);
    // The selection carries the row that was swiped, row 2, so the button knows its row.
    EXPECT_EQ(
        selected.back().dictionaryValue().at("item").dictionaryValue().at("qxName").stringValue(),
        "qx item 2");
    // Performing an action closes the row again.
    EXPECT_FALSE(table->revealedSwipeActions());
}

TEST_F(ListComponentTest, TapsAndSwipeButtonsReachThePageAsUserSelect) {
    // The skin belongs to the whole process, so the one in place is kept and put back as the
    // test's last step.
    const auto previous = VKTSkinManager::shared()->skin();
    // Applied before the list opens, so its cells are styled with this skin from the start. The
    // names are in lower case, while the configuration writes "Primary Swipe Action".
    VKTSkinManager::shared()->apply(appearance_test::skin(R"({"buttons": {
        "primary swipe action": {"default": {"background-color": "#112233", "color": "#FFFFFF"}},
        "qx status": {"default": {"background-color": "#445566"}}}})"));
    std::vector<VKTJSValue> selected;
    const auto component = openListening(40, selected, 3);
    ASSERT_TRUE(component);
    // The status tag wears the skin's button style.
    EXPECT_EQ(row(*component, 3)->tagView()->backgroundColor(), colorWith("#445566"));

    const auto& table = component->listController()->tableView();
    table->tapRow(3);
    ASSERT_EQ(selected.size(), 1u);
    const auto& tap = selected.back().dictionaryValue();
    EXPECT_EQ(tap.at("item").dictionaryValue().at("qxName").stringValue(), "qx item 3");
    // "click" lists two actions, and the value is the first one's "case"; the single selection
    // counted above shows that the second was not sent as well.
    EXPECT_EQ(tap.at("userInfo").dictionaryValue().at("qxOpen").stringValue(), "case");

    // Leading takes "swipeLeft", trailing "swipeRight"; formats match whatever their case.
    ASSERT_TRUE(row(*component, 5));  // in view, where a finger reaches it
    // The flag picks the side: false asks for the leading buttons, true for the trailing ones.
    const auto leading = table->swipeActions({0, 5}, false);
    ASSERT_TRUE(leading);
    // A long swipe must not fire "Call" by itself; the user has to tap the button.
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
    EXPECT_FALSE(component->listController()->swipeActionsConfiguration(*table, {0, 30}, false));

    EXPECT_TRUE(table->tapSwipeAction({0, 5}, false, "Call"));
    // Beyond the button being found, its handler has to report that the action was carried out.
    EXPECT_EQ(table->lastSwipeActionPerformed(), true);
    ASSERT_EQ(selected.size(), 2u);
    const auto& swipe = selected.back().dictionaryValue();
    EXPECT_EQ(swipe.at("item").dictionaryValue().at("qxName").stringValue(), "qx item 5");
    EXPECT_EQ(swipe.at("userInfo").dictionaryValue().at("qxDo").stringValue(), "call");
    EXPECT_TRUE(table->tapSwipeAction({0, 5}, true, "Note"));
    ASSERT_EQ(selected.size(), 3u);
    // "Note" has no userInfo, and the selection still has that member, as null, so a page can read
    // it without checking for it first.
    EXPECT_TRUE(selected.back().dictionaryValue().at("userInfo").isNull());
    // "Call" is a leading button, so looking for it among the trailing ones finds nothing and
    // sends nothing.
    EXPECT_FALSE(table->tapSwipeAction({0, 5}, true, "Call"));
    VKTSkinManager::shared()->apply(previous);
}

TEST_F(ListComponentTest, AFailedDownloadShowsItsErrorAndTryAgainRecovers) {
    struct Case {
        int status;
        std::string message;
    };
    // A server that answered says what it answered: it is no missing connection.
    for (const auto& c :
         {Case{503, "Network error"}, Case{404, "The server answered 404 (not found)."},
          Case{500, "The server answered 500 (internal server error)."}}) {
        SCOPED_TRACE(c.status);
        pages->setPage("qxCustomers", "{}", c.status);
        const auto component = open(customers);
        ASSERT_TRUE(component);
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] { return component->errorView() && component->errorView()->superview(); }));
        // A copy of the pointer, not a reference, so the view can still be asked for its superview
        // after the component has recovered.
        const auto errorView = component->errorView();
        EXPECT_EQ(errorView->message(), c.message);
        EXPECT_EQ(errorView->icon(), VKTErrorIcon::connectionNotAvailable);
        // With no rows there is nothing to search; the search controller has to come back with
        // them, as checked at the end of the loop.
        EXPECT_FALSE(component->navigationItem()->searchController());
        EXPECT_TRUE(logged("Loading data for ListComponent<qxHome> failed with error: "));

        // The server is mended before the retry is invoked, otherwise the second download could
        // still meet the old answer.
        pages->setRows("qxCustomers", 20);
        ASSERT_TRUE(errorView->action());
        EXPECT_EQ(errorView->action()->name(), "Try again");
        errorView->invokeAction();
        // The fixture's clock is moved by hand, so time that has to pass after the tap costs the
        // test no real wait.
        clock().advance(std::chrono::milliseconds(250));
        // Both parts are needed: rows could already be there with the error still covering them.
        ASSERT_TRUE(
            pumpMainQueueUntil([&] { return showsList(*component) && !errorView->superview(); }));
        EXPECT_EQ(component->listController()->tableView()->numberOfRowsInSection(0), 20u);
        EXPECT_TRUE(component->navigationItem()->searchController());
    }
}

// A failure delivered only after the preparation's own end (its delivery held until the group
// finished and its observers' main-queue work ran) still reaches the list: at the first load, at
// "Try again" and at a pull to refresh.
TEST_F(ListComponentTest, AFailureDeliveredAfterThePreparationEndedStillReachesTheList) {
    // Shared by pointer because the hook and the blocks it queues hold on to the counter beyond
    // the scope that made it; atomic because a completion block may run on another thread than the
    // test.
    auto delivered = std::make_shared<std::atomic<int>>(0);
    // Replaces the immediate delivery with a late one in two hops: first the operation has to
    // complete, then a block queued on the main queue has to get its turn. Work queued there
    // before that block runs ahead of the failure, which is the order under test.
    PrepareRemoteDatapageOperation::setFailureDeliveryForTesting(
        [delivered](PrepareRemoteDatapageOperation& operation, UniqueFunction<void()> deliver) {
            operation.addCompletionBlock([delivered, deliver = std::move(deliver)]() mutable {
                DispatchQueue::main()->async([delivered, deliver = std::move(deliver)]() mutable {
                    deliver();
                    // Counted after the delivery, so a waiting test that sees the new count knows
                    // that deliver() has returned.
                    ++*delivered;
                });
            });
        });
    // Clears the hook on every way out, including an assertion that returns early; left in place,
    // it would delay the failures of later tests.
    struct Restore {
        ~Restore() { PrepareRemoteDatapageOperation::setFailureDeliveryForTesting(nullptr); }
    } restore;
    // The view has to be on screen and not merely exist, carry the expected message and offer the
    // retry. A leftover view that was taken down does not pass.
    const auto showsError = [](const ListComponent& component, const std::string& message) {
        const auto& errorView = component.errorView();
        return errorView && errorView->superview() && errorView->message() == message &&
               errorView->action() && errorView->action()->name() == "Try again";
    };
    struct Case {
        int status;
        std::string message;
    };
    for (const auto& c :
         {Case{503, "Network error"}, Case{404, "The server answered 404 (not found)."}}) {
        SCOPED_TRACE(c.status);
        *delivered = 0;
        pages->setPage("qxCustomers", "{}", c.status);
        const auto component = open(customers);
        ASSERT_TRUE(component);
        ASSERT_TRUE(pumpMainQueueUntil([&] { return *delivered == 1; }));
        // The count says that the failure was handed over; draining also runs what that handover
        // queued on the main queue.
        ASSERT_TRUE(drainMainQueue());
        ASSERT_TRUE(showsError(*component, c.message));

        // Tried again and failing again: the error comes back after the old one went.
        component->errorView()->invokeAction();
        clock().advance(std::chrono::milliseconds(250));
        // The count goes on from the first load, hence 2 for the second failure.
        ASSERT_TRUE(pumpMainQueueUntil([&] { return *delivered == 2; }));
        ASSERT_TRUE(drainMainQueue());
        EXPECT_TRUE(showsError(*component, c.message));
    }

    // A pull on a list with rows whose reload fails stops spinning and shows its error over the
    // rows it kept.
    pages->setRows("qxCustomers", 20);
    // The hook delays failures alone, so this successful load shows its rows as usual.
    const auto component = open(customers);
    ASSERT_TRUE(component);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return showsList(*component); }));
    // The answer changes once the rows are on screen, so just the reload fails.
    pages->setPage("qxCustomers", "{}", 503);
    const auto& refresh = component->listController()->tableView()->refreshControl();
    ASSERT_TRUE(refresh);
    *delivered = 0;
    refresh->pullToRefresh();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return *delivered == 1; }));
    ASSERT_TRUE(drainMainQueue());
    // The end of the refresh has to come with the failure as well, or the spinner would turn for
    // ever.
    EXPECT_FALSE(refresh->isRefreshing());
    EXPECT_TRUE(showsError(*component, "Network error"));
    EXPECT_EQ(component->listController()->tableView()->numberOfRowsInSection(0), 20u);
}

// A list whose download met a 401 and a renewal of the sign-in that failed says how the renewal
// failed, not that there is no connection: neither its picture nor its log line (which keeps the
// status).
TEST_F(ListComponentTest, AFailedRenewalOfTheSignInSaysHowItFailed) {
    // An authenticator that has a token, which the server refuses, and whose renewal fails at
    // once. The list meets the 401 first, and the error it ends up with is the renewal's.
    class FailingRefresh : public VKTHTTPSessionAuthenticating {
      public:
        std::optional<std::string> accessToken() const override { return "qx-ran-out"; }
        // Hands the task back to the session together with the error. Without this call the
        // waiting task would never finish and the list would show nothing.
        void refreshTokens(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                           std::shared_ptr<VKTHTTPSession> session) override {
            // The provider answered the refresh 502, as the session converts it.
            session->continueAfterReauthentication(
                std::move(task),
                VKTAuthenticationError::converting(std::make_shared<VKTHTTPError>(
                    VKTHTTPError::StatusCode{502}, HTTPURLResponse::localizedString(502))));
        }
        // Says of no error that it ends the session, so the failed renewal stays an ordinary error
        // that reaches the list.
        bool isSessionExpiredError(const Error&) const override { return false; }
        void invalidate(ErrorPtr) override {}
    };
    // The default authenticator is global and has to be in place before the component opens and
    // sends its request.
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(std::make_shared<FailingRefresh>());
    pages->setPage("qxCustomers", R"({"error":"invalid_token"})", 401);
    const auto component = open(customers);
    ASSERT_TRUE(component);
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return component->errorView() && component->errorView()->superview();
    })) << loggedText();
    // Unset before the message is checked, as the error on screen no longer needs it and later
    // tests must not inherit it.
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(nullptr);
    const auto message = component->errorView()->message().value_or("");
    // Start and end are compared separately, so what stands between them is left open; the end has
    // to carry the renewal's 502 and not the download's 401.
    EXPECT_TRUE(message.starts_with("The sign-in server")) << message;
    EXPECT_TRUE(message.ends_with(" answered 502 (bad gateway).")) << message;
    // The server was reached, so the icon is the warning and not the missing connection shown for
    // a failed download.
    EXPECT_EQ(component->errorView()->icon(), VKTErrorIcon::warning);
    EXPECT_TRUE(logged("Prepare failed with error: " + message)) << loggedText();
}

TEST_F(ListComponentTest, AListWithRowsDrawsBelowItsBarInTheTheme) {
    // Appearance settings outlive a test. They are cleared first so nothing from an earlier test
    // colours the picture, and again at the end so this theme does not leak into the next.
    UIAppearance::resetAll();
    MobileTheme::apply(std::nullopt);
    // Each row's person icon, in the font the program's bundle maps it to.
    ProgramIcons icons;
    std::string withIcons = customers;
    // Replacing zero characters is an insertion in front of the title. The searched text has to
    // match `customers` exactly: if it is not found, the position is npos and replace throws.
    withIcons.replace(withIcons.find(R"("title": {"source": "qxName"},)"), 0,
                      R"("icon": {"source": "qxIcon"}, )");
    pages->setRows("qxCustomers", 40);
    const auto component = open(withIcons);
    ASSERT_TRUE(component);
    TestPictures::PictureOnFailure guard(*window, "list-with-rows");
    // Row 16 is the last of the first page, so once it has data the whole page is there. Looking
    // it up may scroll the list; asking for row 0 below scrolls back if that row went out of view,
    // which has to happen before the picture is taken.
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
    // The icon keeps the texts beside it at their width.
    const auto title = first->titleLabel();
    EXPECT_FALSE(first->iconView()->isHidden());
    // An icon that took too much room would squeeze the title below the width of its text; half a
    // point is allowed for rounding.
    EXPECT_GE(title->bounds().size.width + 0.5, title->intrinsicContentSize().width);
    UIAppearance::resetAll();
}

// A swipe button's picture: the icon over the title, either alone centred, neither an empty view.
TEST(ListContextualActionImageRenderer, PlacesTheIconAboveTheTitleOrEitherAloneInTheMiddle) {
    struct Case {
        std::optional<std::string> title, icon;
        std::optional<CGRect> iconFrame, titleFrame;
    };
    const auto& renderer = ListContextualActionImageRenderer::shared();
    // The numbers follow from a view of 60 by 88 points and an icon of 32. Across, (60 - 32) / 2 =
    // 14. With a title the icon starts at 12 and ends at 44, where the title takes the remaining
    // 44. Alone, the icon starts at (88 - 32) / 2 = 28, and a title alone fills the view. An empty
    // title counts as none.
    for (const auto& c : {
             Case{"Mail", "pi pi-envelope", CGRect::make(14, 12, 32, 32),
                  CGRect::make(0, 44, 60, 44)},
             Case{"Mail", std::nullopt, std::nullopt, CGRect::make(0, 0, 60, 88)},
             Case{"", "pi pi-envelope", CGRect::make(14, 28, 32, 32), std::nullopt},
             Case{std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.title.value_or("none") + " / " + c.icon.value_or("none"));
        const auto view = renderer.view({c.title, c.icon, 60, 88, std::nullopt});
        std::optional<CGRect> icon, title;
        // A part that is missing leaves its optional empty, so the comparisons below check that it
        // is absent as well as where it is.
        for (const auto& subview : view->subviews()) {
            if (std::dynamic_pointer_cast<UIImageView>(subview)) {
                icon = subview->frame();
                EXPECT_EQ(subview->accessibilityLabel(), c.title.value_or(""));
            } else if (auto label = std::dynamic_pointer_cast<UILabel>(subview)) {
                title = subview->frame();
                EXPECT_EQ(label->numberOfLines(), 1);
            }
        }
        EXPECT_EQ(icon, c.iconFrame);
        EXPECT_EQ(title, c.titleFrame);
        // Asked for in all cases, including the one with neither icon nor title, which still has
        // to give a picture of the full width.
        const auto image = renderer.image({c.title, c.icon, 60, 88, std::nullopt});
        ASSERT_TRUE(image);
        EXPECT_NEAR(image->size().width, 60, 0.5);
    }
}

// The status tag keeps its whole text inside it, in both variants of the row and for a large font:
// the tag's label is at least as high as its text and lies within the tag and the row.
TEST(DefaultListCellView, TheStatusTagHoldsItsWholeText) {
    struct Case {
        std::optional<std::string> subtitle;
        CGFloat fontSize;
    };
    // The cases vary where the tag sits and how much room it has: beside a description at a small
    // and a large font, without a description, and beside one that may wrap.
    for (const auto& c : {Case{"qxCity1", 12}, Case{"qxCity1", 22}, Case{std::nullopt, 22},
                          Case{"a description long enough to wrap onto a second line", 22}}) {
        SCOPED_TRACE(c.subtitle.value_or("no subtitle") + " " + std::to_string(c.fontSize));
        auto window = UIWindow::make(CGRect::make(0, 0, 320, 568));
        auto cell = DefaultListCellView::make("titleAndSubtitleWithImage");
        const auto content =
            ListItemContent::make("qx item 1", c.subtitle, "qx open", std::nullopt, std::nullopt);
        cell->configure(&content);
        // The font is set after configuring and before measuring, so the row's height already
        // allows for the larger text.
        cell->tagView()->setFont(UIFont::systemFont(c.fontSize));
        // Asks for the smallest height at a fixed width: 320 is required, while the height of 0 is
        // a weak wish that the contents push up. A table sizes its rows in this way.
        const CGSize fitting = cell->contentView()->systemLayoutSizeFitting(
            {320, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
        cell->setFrame(CGRect::make(0, 0, 320, fitting.height));
        window->addSubview(cell);
        window->layoutIfNeeded();
        auto& tag = *cell->tagView();
        auto& label = *tag.valueView();
        const CGSize text = label.intrinsicContentSize();
        const CGRect inTag = label.frame();
        EXPECT_GE(inTag.size.height + 0.5, text.height);
        // Checking the top padding as well as the height rules out a label that is tall enough but
        // pushed out of its place.
        EXPECT_NEAR(inTag.origin.y, TagView::verticalPadding, 0.5);
        EXPECT_LE(inTag.origin.y + inTag.size.height, tag.bounds().size.height + 0.5);
        // From the tag's own coordinates to the cell's, so it can be compared with the row's
        // bounds.
        const CGRect inRow = tag.convertRect(tag.bounds(), cell.get());
        EXPECT_GE(inRow.origin.y, 0);
        EXPECT_LE(inRow.origin.y + inRow.size.height, cell->bounds().size.height + 0.5);
    }
}

// Beside its icon a row's texts take the rest of the row: the icon is 32 points square at the
// leading edge, the title starts 12 points after it and is as wide as its text, and the texts
// reach the row's trailing inset; without an icon they start at the leading inset.
TEST(DefaultListCellView, TheTextsKeepTheirWidthBesideTheIcon) {
    struct Case {
        bool icon;
        std::optional<std::string> subtitle;
    };
    for (const auto& c : {Case{true, "qxCity1"}, Case{true, std::nullopt}, Case{false, "qxCity1"},
                          Case{false, std::nullopt}}) {
        SCOPED_TRACE(std::string(c.icon ? "icon" : "no icon") + ", " +
                     c.subtitle.value_or("no subtitle"));
        auto window = UIWindow::make(CGRect::make(0, 0, 320, 568));
        auto cell = DefaultListCellView::make("titleAndSubtitleWithImage");
        auto content =
            ListItemContent::make("qx item 1", c.subtitle, "qx open", std::nullopt, std::nullopt);
        // The image is 70 points square, larger than the icon's place, so the 32 checked below
        // comes from the layout and not from the picture's own size.
        if (c.icon)
            content.image = UIImage::make({70, 70});
        cell->configure(&content);
        const CGSize fitting = cell->contentView()->systemLayoutSizeFitting(
            {320, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel);
        cell->setFrame(CGRect::make(0, 0, 320, fitting.height));
        window->addSubview(cell);
        window->layoutIfNeeded();
        const auto inRow = [&](const UIView& view) {
            return view.convertRect(view.bounds(), cell.get());
        };
        // The inset of 20, the icon's 32 and the gap of 12 make 64; without an icon no room is
        // kept for it and the texts start at 20.
        const CGFloat textsStart = c.icon ? 20 + 32 + 12 : 20;
        if (c.icon) {
            const CGRect icon = inRow(*cell->iconView());
            EXPECT_EQ(icon.origin.x, 20);
            EXPECT_EQ(icon.size, (CGSize{32, 32}));
        }
        const CGRect title = inRow(*cell->titleLabel());
        EXPECT_NEAR(title.origin.x, textsStart, 0.5);
        EXPECT_GE(title.size.width + 0.5, cell->titleLabel()->intrinsicContentSize().width);
        // The tag ends the line it shares with the title or the description.
        const CGRect tag = inRow(*cell->tagView());
        // 320 less the trailing inset of 20.
        EXPECT_NEAR(tag.origin.x + tag.size.width, 300, 0.5);
        // The tag shares its line with the description when there is one and with the title
        // otherwise, so that text is the one it must not overlap.
        CGRect beside = title;
        if (c.subtitle) {
            beside = inRow(*cell->descriptionLabel());
            EXPECT_NEAR(beside.origin.x, textsStart, 0.5);
            EXPECT_GE(beside.size.width + 0.5,
                      cell->descriptionLabel()->intrinsicContentSize().width);
        }
        EXPECT_GE(tag.origin.x + 0.5, beside.origin.x + beside.size.width);
    }
}

// A status-bar tap scrolls the rows up only under the collapsing bars of a tab bar with two tabs
// or more, which come back first; alone in a navigation controller the rows stay where they are.
TEST_F(ListComponentTest, AStatusBarTapScrollsTheRowsUpOnlyUnderCollapsingBarsWhichComeBackFirst) {
    // The setting is static, so it is switched back on every way out of the test, a failed
    // assertion included. It is on before any component is opened.
    struct HidingBars {
        HidingBars() { NavigationController::setShouldHideBarsOnScroll(true); }
        ~HidingBars() { NavigationController::setShouldHideBarsOnScroll(false); }
    } hiding;
    pages->setRows("qxCustomers", 300);
    const auto alone = open(customers);
    ASSERT_TRUE(alone);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return showsList(*alone); }));
    EXPECT_FALSE(alone->collapsingBarController()) << "no tab bar";
    alone->listController()->tableView()->setContentOffset({0, 400});
    // False means that no scroll view took the tap, so the offset set above has to stay.
    EXPECT_FALSE(UIScrollView::scrollToTopInWindow(*window));
    EXPECT_EQ(alone->listController()->tableView()->contentOffset().y, 400);

    struct Case {
        std::size_t tabs;
        bool collapses;
    };
    for (const auto& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.tabs);
        // Built by hand, as open() would put the component in a plain navigation controller with
        // no tab bar around it.
        auto component = std::dynamic_pointer_cast<ListComponent>(
            VKTViewComponent::makeComponent("list", "qxHome", dictionary(customers)));
        ASSERT_TRUE(component);
        auto tabs = UITabBarController::make();
        std::vector<std::shared_ptr<UIViewController>> stacks{
            NavigationController::make(component)};
        // The second tab has an empty controller: what matters is the number of tabs, not what
        // they show.
        if (c.tabs > 1)
            stacks.push_back(NavigationController::make(UIViewController::make()));
        tabs->setViewControllers(stacks);
        window->setRootViewController(tabs);
        window->layoutIfNeeded();
        ASSERT_TRUE(pumpMainQueueUntil([&] { return showsList(*component); }));
        window->layoutIfNeeded();
        const auto& table = component->listController()->tableView();
        // The bars follow the scrolling through this delegate, so it has to stay the list
        // controller once the tab bar is there.
        EXPECT_EQ(table->scrollDelegate(), component->listController());
        const auto bars = component->collapsingBarController();
        // Fatal, because a mismatch would either dereference null further down or skip the checks
        // of the second case.
        ASSERT_EQ(bool(bars), c.collapses);
        table->setContentOffset({0, 400});
        if (!bars) {
            EXPECT_FALSE(UIScrollView::scrollToTopInWindow(*window));
            EXPECT_EQ(table->contentOffset().y, 400);
            continue;
        }
        // Contracts the bars directly, with no drag, and the next line makes sure of it: without
        // that the expanded state after the tap would prove nothing.
        bars->tabBarContainer().animate(true);
        ASSERT_TRUE(bars->tabBarContainer().isContracted());
        // One tap does both: the bars expand and the rows go up.
        EXPECT_TRUE(UIScrollView::scrollToTopInWindow(*window));
        EXPECT_TRUE(bars->tabBarContainer().isExpanded());
        // Compared with the table's own minimum and not with 0, since the insets for the bars can
        // put the top at a negative offset.
        EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y);
    }
}

TEST_F(ListComponentTest, AnUndecodableConfigurationIsOnlyLogged) {
    // The header, content and actions are missing, and the decoder requires all three.
    const auto component = open(R"({"source": {"type": "datapage", "id": "qxCustomers"}})");
    // The component is still made, so a page with a bad configuration gets an empty screen and not
    // a null component.
    ASSERT_TRUE(component);
    EXPECT_TRUE(logged("Error while reading configuration of ListComponent<qxHome>"));
    EXPECT_FALSE(component->configuration());
    EXPECT_FALSE(component->listController());
    // Calls the appearance step directly; with no configuration it has to log and go no further,
    // leaving the missing list controller alone.
    component->sendViewWillAppear(false);
    EXPECT_TRUE(logged("Presenting ListComponent<qxHome> but it was not configured properly."));
    // The source could be read, yet nothing was requested: a configuration is used whole or not at
    // all.
    EXPECT_TRUE(pages->requestedNames().empty());
}

}  // namespace

/*
 * Drives the search screens as a web page or a native container would and checks what they hand
 * back. The plugin tests call show with a promise, act on the search controller and compare the
 * recorded outcomes; the component test does the same with a select event in place of the promise.
 * Indexes come from the shared SearchIndexCoordinator, which outlives a test, so the fixture
 * empties the recent items and resets the defaults when it is done. A choice settles its promise
 * through the main queue, so that queue must be drained before the outcomes are read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKWebViewConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RecentsSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewPluginContext.h"

namespace {

// Turns each settlement into one line of text, "ok:" with the JSON value or the error's name and
// message. Comparing the list then checks the order and the number of settlements together.
class SearchPromises : public VKTJSPromiseHandling {
  public:
    void resolve(const VKTJSPromise&, const std::optional<VKTJSValue>& value) override {
        outcomes.push_back("ok:" + (value ? value->jsonText() : std::string("null")));
    }
    void reject(const VKTJSPromise&, const VKTJSError& error) override {
        outcomes.push_back(error.name() + ":" + error.message());
    }
    std::vector<std::string> outcomes;
};

// Loading does nothing and returns null, so a test can use a real web view without any page being
// fetched.
class SearchPageView : public VKTWebView {
  public:
    using VKTWebView::VKTWebView;
    std::shared_ptr<WKNavigation> load(const URLRequest&) override { return nullptr; }
};

class PageContext final : public VKTWebViewPluginContext {
  public:
    explicit PageContext(std::shared_ptr<VKTWebView> view) : view_(std::move(view)) {}
    std::shared_ptr<VKTWebView> webView() const override { return view_; }

  private:
    std::shared_ptr<VKTWebView> view_;
};

class SearchWebViewPluginTest : public VeltraTest {
  protected:
    SearchWebViewPluginTest() {
        // A choice stores its phrase: in the standard defaults of this test's own home.
        UserDefaults::resetStandardUserDefaults();
        window->setRootViewController(page);
        window->makeKeyAndVisible();
        // The plugin is given just the web view, yet the search is presented by this page
        // controller. That is why the view has to sit in the page's tree, inside a visible window.
        page->view()->addSubview(webView);
    }
    ~SearchWebViewPluginTest() override {
        window->setRootViewController(nullptr);
        // Lets queued work such as dismissals run while the window, the page and the plugin still
        // exist.
        drainMainQueue();
        SearchIndexCoordinator::shared()->firstIndex<RecentsSearchIndex>()->replace({});
        UserDefaults::resetStandardUserDefaults();
    }

    // All promises have the same id and report to the same recorder, so outcomes are told apart by
    // their order.
    std::shared_ptr<VKTJSPromise> promise() { return std::make_shared<VKTJSPromise>(1, promises); }
    void show(VKTJSValue::Dictionary options = {}) {
        plugin->show(VKTJSValue(std::move(options)), promise());
    }
    // Returns all outcomes since the test began, not just the new ones, which is why later checks
    // look at the last entry or the size.
    std::vector<std::string> settled() {
        drainMainQueue();
        return promises->outcomes;
    }
    // No index knows this result, so its item is reported as null, while the category brings its
    // user info along.
    static std::shared_ptr<SearchResult> result() {
        auto category = std::make_shared<SearchCategory>(
            "qxClaims", "Claims", std::nullopt, PropertyList::Dictionary{{"qxKind", "claims"}});
        return std::make_shared<SearchResult>("qx-1", category, "Qx claim", "QX-1");
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    std::shared_ptr<UIViewController> page = UIViewController::make();
    // Must be declared before the plugin, whose initializer reads it. The empty plugin list leaves
    // the test's own plugin as the one in use.
    std::shared_ptr<VKTWebView> webView = VKTWebView::makeAs<SearchPageView>(
        CGRectZero, WKWebViewConfiguration::make(), VKTWebView::PluginClasses{});
    std::shared_ptr<SearchPromises> promises = std::make_shared<SearchPromises>();
    std::shared_ptr<SearchWebViewPlugin> plugin =
        std::make_shared<SearchWebViewPlugin>(std::make_shared<PageContext>(webView));
};

TEST_F(SearchWebViewPluginTest, AChoiceResolvesOnceTheSearchHasGoneAndASecondShowIsRefused) {
    show({{"categories", VKTJSValue(VKTJSValue::Array{"qxClaims"})}});
    const auto search = plugin->searchController();
    ASSERT_TRUE(search);
    EXPECT_EQ(page->presentedViewController(), search);
    EXPECT_FALSE(search->hidesNavigationBarDuringPresentation());

    // The first promise is still open at this point, so the refusal of this second call is the
    // sole outcome, and the first search stays in place.
    show();
    EXPECT_EQ(settled(), std::vector<std::string>{"Error:Search control already in use."});
    EXPECT_EQ(plugin->searchController(), search);

    search->choose(result());
    EXPECT_EQ(settled().back(), R"(ok:{"category":{"qxKind":"claims"},"item":null})");
    EXPECT_FALSE(page->presentedViewController());
    // The refusal and the choice make two. A third entry would mean that the dismissal had settled
    // a promise again.
    EXPECT_EQ(settled().size(), 2U);
}

TEST_F(SearchWebViewPluginTest, CancellingRejectsAndAnEarlyDismissalNeverCancelsAChoice) {
    show();
    plugin->searchController()->cancel();
    EXPECT_EQ(settled(), std::vector<std::string>{"CancelledError:User cancelled the operation."});

    // The platform may report the dismissal before the dismissal's own completion.
    show();
    const auto search = plugin->searchController();
    search->choose(result());
    // Reports the dismissal by hand while the choice has not yet been delivered, the moment at
    // which it could be mistaken for a cancellation.
    search->delegate()->didDismissSearchController(*search);
    const auto outcomes = settled();
    ASSERT_EQ(outcomes.size(), 2U);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(outcomes.back().rfind("ok:", 0), 0U) << outcomes.back();
}

// Answers only its own phrase, so other searches of the process see nothing of it.
class ScreenIndex final : public SearchIndex {
  public:
    static constexpr const char* phrase = "qxscreen";
    // Answers inside the call. For any other phrase the results stay null and there is no error.
    void find(const std::string& asked, const std::vector<std::shared_ptr<SearchCategory>>&,
              Completion completion) override {
        Results results;
        if (asked == phrase) {
            auto category = std::make_shared<SearchCategory>("qxClaims", "Claims", std::nullopt);
            results = {std::make_shared<SearchResult>("qx-7", category, "Qx screen", "QX-7"),
                       std::make_shared<SearchResult>("qx-8", category, "Qx other", "QX-8")};
        }
        completion(std::move(results), nullptr);
    }
    std::optional<PropertyList> userInfo(const SearchResult& result) override {
        // Only the first of the two results has user info, so the value the tap delivers also
        // tells which row was chosen.
        if (result.id != "qx-7")
            return std::nullopt;
        return PropertyList(PropertyList::Dictionary{{"qxCase", "QX-7"}});
    }
};

TEST_F(SearchWebViewPluginTest, TypingShowsTheIndexesResultsAndATapResolvesTheShow) {
    SearchIndexCoordinator::shared()->registerIndex(std::make_shared<ScreenIndex>());
    show();
    const auto search = plugin->searchController();
    const auto& table = search->searchResultsController()->tableView();
    ASSERT_TRUE(table);

    auto field = search->searchBar()->searchTextField();
    field->insertText(ScreenIndex::phrase);
    EXPECT_TRUE(table->isDescendant(*search->searchResultsController()->view()));
    // Results arrive through the main queue. The wait is on the list, and the table is laid out
    // afterwards so that its cells match it.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return search->searchResultsController()->resultList().results().size() == 2; }));
    drainMainQueue();
    table->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<SearchResultCell>(table->cellForRow(0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), std::optional<std::string>("Qx screen"));

    // Another phrase empties the list to its placeholder row.
    field->deleteBackward();
    // The phrase is now qxscree, which the index does not answer, so row 0 must change from a
    // result to the placeholder.
    drainMainQueue();
    table->layoutIfNeeded();
    EXPECT_TRUE(std::dynamic_pointer_cast<SearchEmptyCell>(table->cellForRow(0)));
    // Completes the phrase to qxscreen again, which brings both results back for the tap.
    field->insertText("n");
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return search->searchResultsController()->resultList().results().size() == 2; }));
    drainMainQueue();
    table->layoutIfNeeded();
    table->tapRow(0);
    // The category was made without user info and gives an empty object, not null. The item comes
    // from the index's userInfo for qx-7.
    EXPECT_EQ(settled(),
              std::vector<std::string>{R"(ok:{"category":{},"item":{"qxCase":"QX-7"}})"});
}

TEST_F(SearchWebViewPluginTest, RecentlyOpenedReplacesTheRecentItemsOnlyWithAFullList) {
    const auto recents = SearchIndexCoordinator::shared()->firstIndex<RecentsSearchIndex>();
    ASSERT_TRUE(recents);
    // Builds an item as a page would send it, with the user info as JSON text and not as an
    // object. An item made with false lacks the title.
    auto item = [](const char* id, bool titled) {
        VKTJSValue::Dictionary object{{"id", id},
                                      {"categoryId", "qxClaims"},
                                      {"description", "QX"},
                                      {"userInfo", R"({"qxCase":"QX-1"})"}};
        if (titled)
            object["title"] = "Qx claim";
        return VKTJSValue(std::move(object));
    };
    // An entry that is not an object is passed over and the valid one is still taken, unlike an
    // object without a title, which rejects the list.
    plugin->setRecentlyOpened(VKTJSValue(VKTJSValue::Array{item("qx-1", true), "skipped"}));
    ASSERT_EQ(recents->recentlyOpened().size(), 1U);

    struct Case {
        const char* name;
        VKTJSValue value;
    };
    // None of these may touch the stored items. In the first case even the complete qx-2 is
    // refused because its neighbour has no title.
    const std::vector<Case> kept = {
        {"an item without title",
         VKTJSValue(VKTJSValue::Array{item("qx-2", true), item("qx-3", false)})},
        {"an empty list", VKTJSValue(VKTJSValue::Array{})},
        {"a text", VKTJSValue("qx")}};
    for (const auto& c : kept) {
        plugin->setRecentlyOpened(c.value);
        // The property reads back as it was set, although the index kept its old items.
        EXPECT_EQ(plugin->recentlyOpened().jsonText(), c.value.jsonText()) << c.name;
        ASSERT_EQ(recents->recentlyOpened().size(), 1U) << c.name;
        EXPECT_EQ(recents->recentlyOpened().front()->id, "qx-1") << c.name;
    }

    // A recent item chosen gives its own user info as item and category.
    show();
    // The recent item's one user info text is used for both halves of the answer.
    plugin->searchController()->choose(recents->recentlyOpened().front());
    EXPECT_EQ(settled().back(), R"(ok:{"category":{"qxCase":"QX-1"},"item":{"qxCase":"QX-1"}})");
}

}  // namespace

namespace {

class SearchComponentTest : public VeltraTest {};

TEST_F(SearchComponentTest, AChoiceSendsOneUserSelectEventAndTheSearchStaysOpen) {
    auto component = SearchViewComponent::make("qxSearch");
    // Set before the view is loaded. The one category named is unknown, and the search must still
    // be built.
    component->configure({{"categories", VKTJSValue(VKTJSValue::Array{"qxUnknown"})}});
    auto navigation = UINavigationController::make(component);
    component->loadViewIfNeeded();
    const auto search = component->searchController();
    ASSERT_TRUE(search);
    EXPECT_EQ(component->navigationItem()->searchController(), search);
    EXPECT_EQ(component->navigationItem()->title(), std::optional<std::string>("Search"));
    EXPECT_FALSE(search->searchViewDelegate()->searchViewControllerShouldShowHistory(
        *search->searchResultsController()));

    std::vector<std::string> events;
    component->addListener(std::make_shared<VKTBlockComponentEventListener>(
                               "qx",
                               [&](const std::optional<VKTJSValue>& payload) {
                                   events.push_back(payload ? payload->jsonText() : "none");
                               }),
                           SearchSelectEvent::eventName);
    auto category = std::make_shared<SearchCategory>("qxClaims", "Claims", std::nullopt,
                                                     PropertyList::Dictionary{{"qxKind", "c"}});
    search->choose(std::make_shared<SearchResult>("qx-1", category, "Qx claim", "QX-1"));
    // Read without draining the main queue, so the event is sent inside choose, unlike the
    // plugin's promise. The item is null because no index has user info for qx-1.
    EXPECT_EQ(events, std::vector<std::string>{R"({"category":{"qxKind":"c"},"item":null})"});
    // The component keeps its search attached after a choice, where the plugin dismisses it.
    EXPECT_EQ(component->navigationItem()->searchController(), search);
}

}  // namespace

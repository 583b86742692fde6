#pragma once
// The global search: its results screen (the history before anything is typed, then one result
// list per category in the paging container), its search controller, and the embedded search
// component. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/CategoryBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchHistoryController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchResultList.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"

class UIButton;
class UITableView;

class SearchViewControllerDelegate;

// The results screen of the global search. The owner sets the delegate, the categories and the
// default category before the view loads.
class SearchViewController : public UIViewController,
                             public UISearchResultsUpdating,
                             public SearchHistoryControllerDelegate,
                             public SearchResultsControllerDelegate {
  public:
    static std::shared_ptr<SearchViewController> make() {
        return std::make_shared<SearchViewController>();
    }
    SearchViewController();
    ~SearchViewController() override;

    std::shared_ptr<SearchViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::vector<std::shared_ptr<SearchCategory>>& displayCategories() const {
        return displayCategories_;
    }
    void setDisplayCategories(std::vector<std::shared_ptr<SearchCategory>> categories) {
        displayCategories_ = std::move(categories);
    }
    const std::shared_ptr<SearchCategory>& defaultCategory() const { return defaultCategory_; }
    void setDefaultCategory(std::shared_ptr<SearchCategory> category) {
        defaultCategory_ = std::move(category);
    }

    const std::shared_ptr<CategoryBarController>& categoryController() const {
        return categoryController_;
    }
    const std::shared_ptr<SearchHistoryController>& historyController() const {
        return historyController_;
    }
    // The result list of the page the container shows.
    std::shared_ptr<SearchResultsController> selectedResultsController();
    const SearchResultList& resultList() { return selectedResultsController()->resultList(); }
    const std::shared_ptr<UITableView>& tableView() {
        return selectedResultsController()->tableView();
    }
    std::shared_ptr<CategoryBarControllerView> categoryBarControllerView();
    const std::shared_ptr<CategoryBar>& categoryBar() const {
        return categoryController_->categoryBar();
    }

    // Shows `to` in place of `from`; false when `to` already shows.
    bool switchContent(const std::shared_ptr<UIViewController>& from,
                       const std::shared_ptr<UIViewController>& to);

    void updateSearchResults(UISearchController& controller) override;
    void searchHistoryControllerDidSelectPhrase(SearchHistoryController& controller,
                                                const std::string& phrase) override;
    void searchHistoryControllerDidSelect(SearchHistoryController& controller,
                                          const std::shared_ptr<SearchResult>& result) override;
    void searchResultsControllerFetchResults(SearchResultsController& controller,
                                             const std::shared_ptr<SearchCategory>& category,
                                             Batch completion) override;
    void searchResultsControllerDidSelect(SearchResultsController& controller,
                                          const std::shared_ptr<SearchResult>& result) override;

  protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

  private:
    std::shared_ptr<CategoryBarController> categoryController_;
    std::shared_ptr<SearchHistoryController> historyController_;
    bool viewWasShown_ = false;
    std::weak_ptr<UISearchController> searchController_;
    std::weak_ptr<SearchViewControllerDelegate> delegate_;
    std::vector<std::shared_ptr<SearchCategory>> displayCategories_;
    std::shared_ptr<SearchCategory> defaultCategory_;
};

// Told what the user picks on a search screen, and whether the screen shows its own history
// while the text is empty.
class SearchViewControllerDelegate {
  public:
    virtual ~SearchViewControllerDelegate() = default;
    virtual void searchViewControllerDidSelect(SearchViewController& controller,
                                               const std::shared_ptr<SearchResult>& result) = 0;
    virtual bool searchViewControllerShouldShowHistory(SearchViewController& controller) {
        (void)controller;
        return true;
    }
};

// The global search: the bar with its Cancel button on top, the results screen below. The
// delegates are held weakly.
class GlobalSearchController : public SearchController {
  public:
    static std::shared_ptr<GlobalSearchController> make(
        SearchPreferences preferences, std::weak_ptr<SearchViewControllerDelegate> delegate);
    explicit GlobalSearchController(std::shared_ptr<SearchViewController> resultsController);

    const std::shared_ptr<SearchViewController>& searchResultsController() const {
        return resultsController_;
    }
    std::shared_ptr<SearchViewControllerDelegate> searchViewDelegate() const {
        return resultsController_->delegate();
    }
    // The bar's own.
    const std::shared_ptr<UIButton>& cancelButton() const {
        return UISearchController::searchBar()->cancelButton();
    }

    // The user picks a result.
    void choose(const std::shared_ptr<SearchResult>& result);
    // The bar's cancel button: the search goes, and its delegate hears once it has gone.
    void cancel();
    // Presented, the cancel above; in a navigation item, the search ends there.
    void cancelSearch() override;

  protected:
    // The bar on top, the results below it.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // Typing goes to the bar while the search is on screen.
    void viewDidAppear(bool animated) override;
    // Taken away with its presenter, the search tells its delegate as a cancel would.
    void viewWillDisappear(bool animated) override;
    // In a navigation item, the active search shows its results over the content of the item's
    // controller, below the bars, as the platform's search controller does.
    void showResults(bool shown) override;

  private:
    void reportTakenAway();
    // The controller whose navigation item holds this search, found from the bar's navigation
    // controller; null when the bar is not in a navigation bar.
    std::shared_ptr<UIViewController> searchingController();

    std::shared_ptr<SearchViewController> resultsController_;
    std::weak_ptr<UIViewController> resultsContext_;
};

// The event a choice in the search component sends to the page.
class SearchSelectEvent : public VKTViewComponentEvent {
  public:
    static constexpr const char* eventName = "userselect";
    explicit SearchSelectEvent(const SearchResult& result);
};

// The component "search": its navigation item holds the global search, its body the history.
// Each choice goes to the page as a "userselect" event and the search stays open. The bar takes
// its translucency from the skin's header whenever the component is about to appear or disappear
// and when the search ends; while the search is active the bar is translucent.
class SearchViewComponent : public VKTViewComponent {
  public:
    static std::shared_ptr<SearchViewComponent> make(const std::string& identifier) {
        return std::make_shared<SearchViewComponent>(identifier);
    }
    explicit SearchViewComponent(std::string identifier);
    ~SearchViewComponent() override;

    // "categories" and "defaultCategory", as the page plug-in's "show" takes them.
    void configure(const VKTJSValue::Dictionary& configuration) override;
    const SearchPreferences& preferences() const { return preferences_; }
    // Made when the view loads.
    const std::shared_ptr<GlobalSearchController>& searchController() const {
        return searchController_;
    }
    // The embedded history, made when the view loads.
    const std::shared_ptr<SearchHistoryController>& historyController() const {
        return historyController_;
    }
    const std::shared_ptr<UITableView>& tableView() const {
        return historyController_->tableView();
    }

  protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

  private:
    class Listener;
    SearchPreferences preferences_;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<GlobalSearchController> searchController_;
    std::shared_ptr<SearchHistoryController> historyController_;
};

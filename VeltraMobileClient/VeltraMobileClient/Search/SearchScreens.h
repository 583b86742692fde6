#pragma once
// The search screens, as far as the skin reaches them: the global search screen with its
// category bar, the embedded search component and the engine's case search. Each shows its
// results in a table view inside its own view. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchResultList.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"

class CategoryBar;
class CategoryBarControllerView;
class UILabel;
class UITableView;

class SearchViewControllerDelegate;

// The results of the phrase typed last, one row each, or the list's placeholder row; a tapped
// result goes to the delegate.
class SearchViewController : public UIViewController {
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
    // Asks every registered index; answers for an earlier phrase are dropped.
    void search(const std::string& phrase,
                const std::vector<std::shared_ptr<SearchCategory>>& categories);
    const SearchResultList& resultList() const { return *list_; }
    const std::shared_ptr<CategoryBarControllerView>& categoryBarControllerView() const {
        return categoryBarControllerView_;
    }
    const std::shared_ptr<CategoryBar>& categoryBar() const { return categoryBar_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UILabel>& messageLabel() const { return messageLabel_; }

  protected:
    void viewDidLoad() override;

  private:
    std::shared_ptr<CategoryBarControllerView> categoryBarControllerView_;
    std::shared_ptr<CategoryBar> categoryBar_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UILabel> messageLabel_;
    class Rows;
    std::weak_ptr<SearchViewControllerDelegate> delegate_;
    std::unique_ptr<SearchResultList> list_;
    std::shared_ptr<Rows> rows_;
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

// The global search: a search controller whose results screen offers the preferences'
// categories. The delegates are held weakly.
class GlobalSearchController : public SearchController {
  public:
    static std::shared_ptr<GlobalSearchController> make(
        SearchPreferences preferences, std::weak_ptr<SearchViewControllerDelegate> delegate);
    GlobalSearchController(SearchPreferences preferences,
                           std::weak_ptr<SearchViewControllerDelegate> delegate);

    const SearchPreferences& preferences() const { return preferences_; }
    const std::shared_ptr<SearchViewController>& searchResultsController() const {
        return resultsController_;
    }
    std::shared_ptr<SearchViewControllerDelegate> searchViewDelegate() const {
        return searchViewDelegate_.lock();
    }

    // The user picks a result.
    void choose(const std::shared_ptr<SearchResult>& result);
    // The bar's cancel button: the search goes, and its delegate hears once it has gone.
    void cancel();

  protected:
    // The bar on top, the results below it.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // Typing goes to the bar while the search is on screen.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

  private:
    SearchPreferences preferences_;
    std::weak_ptr<SearchViewControllerDelegate> searchViewDelegate_;
    std::shared_ptr<SearchViewController> resultsController_;
};

// The event a choice in the search component sends to the page.
class SearchSelectEvent : public VKTViewComponentEvent {
  public:
    static constexpr const char* eventName = "userselect";
    explicit SearchSelectEvent(const SearchResult& result);
};

// The component "search": its navigation item holds the global search, its body the history.
// Each choice goes to the page as a "userselect" event and the search stays open. The bar takes
// its translucency from the skin's header whenever the component is about to appear or disappear.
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
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

  protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

  private:
    class Listener;
    SearchPreferences preferences_;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<GlobalSearchController> searchController_;
    std::shared_ptr<UITableView> tableView_;
};

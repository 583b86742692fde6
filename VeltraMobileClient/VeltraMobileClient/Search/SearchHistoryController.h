#pragma once
// The two tables of a search: the history (phrases searched before and items recently opened),
// shown before anything is typed, and the result list of one category, which collects the answers
// of every index for the current phrase. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchResultList.h"

class SearchCategory;
class SearchResult;
class SearchResultCell;

// The base of both lists: a plain table filling the screen, rows of 66 points, its bottom kept
// clear of the keyboard.
class SearchTableViewController : public UIViewController {
  public:
    SearchTableViewController();
    const std::shared_ptr<UITableView>& tableView() {
        loadViewIfNeeded();
        return tableView_;
    }
    // The keyboard's end frame (in window coordinates) becomes the table's bottom inset.
    void keyboardDidShow(const Notification& notification);
    void keyboardDidHide();

  protected:
    void viewDidLoad() override;
    // A result row: title, subtitle and the category's icon once the icon cache has it.
    std::shared_ptr<UITableViewCell> resultCell(const SearchResult& result, IndexPath path);

  private:
    std::shared_ptr<UITableView> tableView_;
    std::vector<ObservationToken> keyboardObservations_;
};

class SearchHistoryController;

// Told which phrase or recent item of the history the user tapped.
class SearchHistoryControllerDelegate {
  public:
    virtual ~SearchHistoryControllerDelegate() = default;
    virtual void searchHistoryControllerDidSelectPhrase(SearchHistoryController& controller,
                                                        const std::string& phrase) = 0;
    virtual void searchHistoryControllerDidSelect(SearchHistoryController& controller,
                                                  const std::shared_ptr<SearchResult>& result) = 0;
};

// "Recent Searches" over "Recently Opened", each with a "No history found" row when empty. A
// phrase swiped away leaves the stored phrases too.
class SearchHistoryController : public SearchTableViewController {
  public:
    static std::shared_ptr<SearchHistoryController> make();

    std::shared_ptr<SearchHistoryControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchHistoryControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Reads the stored phrases and the recents index again.
    void reloadHistory();
    const std::vector<std::string>& phrases() const { return phrasesCache_; }
    const std::vector<std::shared_ptr<SearchResult>>& recents() const { return recentsCache_; }
    // Removes the phrase's row and the stored phrase.
    void deletePhrase(std::size_t row);

  protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

  private:
    class Rows;
    std::vector<std::string> phrasesCache_;
    std::vector<std::shared_ptr<SearchResult>> recentsCache_;
    std::weak_ptr<SearchHistoryControllerDelegate> delegate_;
    std::shared_ptr<Rows> rows_;
};

class SearchResultsController;

// Fetches a list's results and hears which one the user tapped. The fetch's completion takes each
// index's answer on the main thread, the last with `isLast`.
class SearchResultsControllerDelegate {
  public:
    using Batch = std::function<void(const SearchResultList::Results& results, bool isLast)>;
    virtual ~SearchResultsControllerDelegate() = default;
    virtual void searchResultsControllerFetchResults(
        SearchResultsController& controller, const std::shared_ptr<SearchCategory>& category,
        Batch completion) = 0;
    virtual void searchResultsControllerDidSelect(SearchResultsController& controller,
                                                  const std::shared_ptr<SearchResult>& result) = 0;
};

// The results of one category (or of all, titled "All") for the current phrase; each appearance
// and each change of the phrase starts the list over. Batches of an earlier update are dropped.
class SearchResultsController : public SearchTableViewController {
  public:
    explicit SearchResultsController(std::shared_ptr<SearchCategory> category);
    static std::shared_ptr<SearchResultsController> make(std::shared_ptr<SearchCategory> category) {
        return std::make_shared<SearchResultsController>(std::move(category));
    }

    const std::shared_ptr<SearchCategory>& filterCategory() const { return list_.filterCategory(); }
    bool isUpdating() const { return list_.isUpdating(); }
    const SearchResultList& resultList() const { return list_; }
    std::shared_ptr<SearchResultsControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchResultsControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void updateResults();

  protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

  private:
    class Rows;
    SearchResultList list_;
    std::weak_ptr<SearchResultsControllerDelegate> delegate_;
    std::shared_ptr<Rows> rows_;
};

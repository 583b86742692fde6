/*
 * Builds the tables shown during a search and keeps them in step with their data. A shared base
 * makes the table, makes room for the keyboard and fills result cells, whose icons arrive later
 * from the icon cache. Each list has a nested rows object that answers the table from the owner's
 * cached data, so that data must change before the table is reloaded. The history reads stored
 * phrases and the recents index when it appears; the result list asks its delegate for batches and
 * reloads after each one it accepts. Taps go out through weakly held delegates.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchHistoryController.h"

#include <algorithm>
#include <any>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITableViewHeaderFooterView.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RecentsSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIconCache.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchPhraseStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

// Stands in for the rows of an empty list. The text is shown as given, so callers localize it
// first.
std::shared_ptr<SearchEmptyCell> searchListPlaceholder(const std::string& text) {
    auto cell = SearchEmptyCell::make();
    cell->label()->setText(text);
    return cell;
}

}  // namespace

// Observing starts here, before any view exists, so both handlers have to cope with a table that
// has not been made yet.
SearchTableViewController::SearchTableViewController() {
    veltra::checkOnMainThread();
    auto center = NotificationCenter::defaultCenter();
    // The tokens go with the list, so a released list hears nothing.
    keyboardObservations_.push_back(center->addObserver(
        UIKeyboard::didShowNotification, nullptr,
        [this](const Notification& notification) { keyboardDidShow(notification); }));
    keyboardObservations_.push_back(
        center->addObserver(UIKeyboard::didHideNotification, nullptr,
                            [this](const Notification&) { keyboardDidHide(); }));
}

void SearchTableViewController::keyboardDidShow(const Notification& notification) {
    veltra::checkOnMainThread();
    const auto found = notification.userInfo.find(UIKeyboard::frameEndUserInfoKey);
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // a missing and a mistyped frame are both ignored below.
    const auto* frame =
        found == notification.userInfo.end() ? nullptr : std::any_cast<CGRect>(&found->second);
    // Checking isViewLoaded and then using tableView_ directly keeps a keyboard notification from
    // loading the view, which the tableView() accessor would do.
    if (!frame || !isViewLoaded())
        return;
    // A null source view means the frame is in window coordinates. Only the height is used: a
    // keyboard 336 points high gives a bottom inset of 336, for the content and the scroll
    // indicators alike.
    const auto inView = view()->convertRect(*frame, nullptr);
    tableView_->setContentInset({0, 0, inView.size.height, 0});
    tableView_->setScrollIndicatorInsets({0, 0, inView.size.height, 0});
}

void SearchTableViewController::keyboardDidHide() {
    veltra::checkOnMainThread();
    if (!isViewLoaded())
        return;
    tableView_->setContentInset({});
    tableView_->setScrollIndicatorInsets({});
}

// Makes the table, so a subclass must call this before it sets the data source or delegate. The
// mask lets the table follow later size changes of the view.
void SearchTableViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    tableView_ = UITableView::make();
    tableView_->setFrame(view()->bounds());
    tableView_->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    tableView_->setRowHeight(66);
    tableView_->setSeparatorInset({});
    view()->addSubview(tableView_);
}

// Returns the cell at once with its texts; the icon is filled in afterwards. A result without a
// category or icon id stays without one. It relies on shared_from_this, so the controller must be
// owned by a shared_ptr.
std::shared_ptr<UITableViewCell> SearchTableViewController::resultCell(const SearchResult& result,
                                                                       IndexPath path) {
    auto cell = SearchResultCell::make();
    cell->titleLabel()->setText(result.title);
    cell->subtitleLabel()->setText(result.subtitle);
    if (!result.category || !result.category->iconID)
        return cell;
    // Weak, so that a slow download doesn't keep a closed list alive.
    std::weak_ptr<SearchTableViewController> weak =
        std::static_pointer_cast<SearchTableViewController>(shared_from_this());
    SearchIconCache::shared()->icon(
        *result.category->iconID, [weak, path](std::shared_ptr<UIImage> icon, ErrorPtr error) {
            // The cache completes on a background queue, while cells may be touched only on the
            // main thread.
            DispatchQueue::main()->async([weak, path, icon = std::move(icon), error] {
                auto self = weak.lock();
                if (!self)
                    return;
                if (error) {
                    VKTLogDebug("SearchTableViewController", [&] {
                        return "Failed to fetch icon from cache with error: " +
                               error->localizedDescription() + ".";
                    });
                    return;
                }
                // The cell is looked up again by its path rather than captured: a row that has
                // scrolled out of sight has no cell, and its icon is then skipped. The cast also
                // passes over a placeholder that has since taken the row.
                if (auto shown = std::dynamic_pointer_cast<SearchResultCell>(
                        self->tableView_->cellForRowAt(path)))
                    shown->setIcon(icon);
            });
        });
    return cell;
}

// Answers the history table from the owner's two caches: section 0 holds the phrases, section 1
// the recents. It keeps a plain reference, as the owner holds it and outlives its use.
class SearchHistoryController::Rows final : public UITableViewDataSource,
                                            public UITableViewDelegate {
  public:
    explicit Rows(SearchHistoryController& owner) : owner_(owner) {}
    std::size_t numberOfSections(UITableView&) override { return 2; }
    std::size_t numberOfRowsInSection(UITableView& table, std::size_t section) override {
        // At least one row, for the placeholder: 0 phrases give 1 row, 3 phrases give 3. So a row
        // number alone doesn't prove that there is an entry behind it.
        if (section == 0)
            return std::max<std::size_t>(owner_.phrasesCache_.size(), 1);
        // The separator style belongs to the whole table, so the recents decide it for the phrases
        // above them too.
        table.setSeparatorStyle(owner_.recentsCache_.empty()
                                    ? UITableViewCellSeparatorStyle::none
                                    : UITableViewCellSeparatorStyle::singleLine);
        return std::max<std::size_t>(owner_.recentsCache_.size(), 1);
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, std::size_t section) override {
        return VKTLocalizedString(section == 0 ? "Recent Searches" : "Recently Opened");
    }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table,
                                                   std::size_t section) override {
        auto header = SearchHeaderView::make("Header");
        header->textLabel()->setText(*titleForHeaderInSection(table, section));
        return header;
    }
    CGFloat heightForHeaderInSection(UITableView&, std::size_t) override { return 37; }
    CGFloat heightForRowAt(UITableView&, IndexPath path) override {
        // Takes precedence over the table's general row height of 66, giving phrases, which have
        // no subtitle, a lower row.
        return path.section == 0 ? 44 : 66;
    }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView&, IndexPath path) override {
        if (path.section == 0) {
            // This check has to come before the lookup, since row 0 exists even when there is no
            // phrase to index.
            if (owner_.phrasesCache_.empty())
                return searchListPlaceholder(VKTLocalizedString("No history found"));
            auto cell = SearchPhraseCell::make();
            cell->titleLabel()->setText(owner_.phrasesCache_[path.row]);
            return cell;
        }
        if (owner_.recentsCache_.empty())
            return searchListPlaceholder(VKTLocalizedString("No history found"));
        return owner_.resultCell(*owner_.recentsCache_[path.row], path);
    }
    std::optional<UISwipeActionsConfiguration> swipeActionsConfiguration(UITableView&,
                                                                         IndexPath path,
                                                                         bool trailing) override {
        // Only real phrases can be swiped away; the placeholder row and the recents offer no
        // action.
        if (!trailing || path.section != 0 || owner_.phrasesCache_.empty())
            return std::nullopt;
        std::weak_ptr<SearchHistoryController> weak =
            std::static_pointer_cast<SearchHistoryController>(owner_.shared_from_this());
        auto remove = UIContextualAction::make(
            UIContextualAction::Style::destructive, VKTLocalizedString("Delete"),
            [weak, row = path.row](UIContextualAction&, UIView&, std::function<void(bool)> done) {
                auto self = weak.lock();
                // The row was captured when the swipe began and the history may have been reloaded
                // since, so it is checked against the current phrases.
                if (self && row < self->phrasesCache_.size())
                    self->deletePhrase(row);
                done(static_cast<bool>(self));
            });
        return UISwipeActionsConfiguration{{remove}};
    }
    void didSelectRowAt(UITableView&, IndexPath path) override {
        auto delegate = owner_.delegate();
        if (!delegate)
            return;
        // The bounds checks also make a tap on a placeholder do nothing: with no phrases, row 0 is
        // not below size 0.
        if (path.section == 0 && path.row < owner_.phrasesCache_.size()) {
            // A copy: the delegate may reload the history.
            const auto phrase = owner_.phrasesCache_[path.row];
            delegate->searchHistoryControllerDidSelectPhrase(owner_, phrase);
        } else if (path.section == 1 && path.row < owner_.recentsCache_.size()) {
            // Copying the shared pointer keeps the result alive even if the delegate's work
            // replaces the recents.
            const auto result = owner_.recentsCache_[path.row];
            delegate->searchHistoryControllerDidSelect(owner_, result);
        }
    }

  private:
    SearchHistoryController& owner_;
};

// The way to get a working history: the rows need a finished controller to refer to, and without
// them the table would have no data source.
std::shared_ptr<SearchHistoryController> SearchHistoryController::make() {
    auto made = std::make_shared<SearchHistoryController>();
    made->rows_ = std::make_shared<Rows>(*made);
    return made;
}

void SearchHistoryController::viewDidLoad() {
    SearchTableViewController::viewDidLoad();
    tableView()->setDataSource(rows_);
    tableView()->setDelegate(rows_);
}

void SearchHistoryController::viewWillAppear(bool animated) {
    SearchTableViewController::viewWillAppear(animated);
    reloadHistory();
}

// Replaces both caches before the table reloads, so that row counts and cells come from the same
// data.
void SearchHistoryController::reloadHistory() {
    veltra::checkOnMainThread();
    phrasesCache_ = SearchPhraseStore::phrases();
    std::vector<std::shared_ptr<SearchResult>> recents;
    auto& coordinator = *SearchIndexCoordinator::shared();
    // The indices are read on the coordinator's queue, and the main thread waits for it. This must
    // therefore not be called from that queue.
    coordinator.queue()->sync([&] {
        for (const auto& index : coordinator.indices()) {
            if (auto found = std::dynamic_pointer_cast<RecentsSearchIndex>(index)) {
                recents = found->recentlyOpened();
                // Leaves only the block, with the first recents index found. If there is none, the
                // recents stay empty and the placeholder shows.
                return;
            }
        }
    });
    recentsCache_ = std::move(recents);
    tableView()->reloadData();
}

// The row must be that of an existing phrase; at() throws for any other.
void SearchHistoryController::deletePhrase(std::size_t row) {
    veltra::checkOnMainThread();
    // Copied before the erase, because the store is told by text and not by row.
    const auto phrase = phrasesCache_.at(row);
    phrasesCache_.erase(phrasesCache_.begin() + static_cast<std::ptrdiff_t>(row));
    // The placeholder row takes the place of the last phrase.
    tableView()->reloadData();
    SearchPhraseStore::remove(phrase);
}

// Answers the single-section result table from the owner's result list, which grows as batches
// arrive.
class SearchResultsController::Rows final : public UITableViewDataSource,
                                            public UITableViewDelegate {
  public:
    explicit Rows(SearchResultsController& owner) : owner_(owner) {}
    std::size_t numberOfRows(UITableView& table) override {
        const auto count = owner_.list_.results().size();
        table.setSeparatorStyle(count == 0 ? UITableViewCellSeparatorStyle::none
                                           : UITableViewCellSeparatorStyle::singleLine);
        return std::max<std::size_t>(count, 1);
    }
    std::shared_ptr<UITableViewCell> cellForRow(UITableView&, std::size_t row) override {
        const auto& results = owner_.list_.results();
        // An empty list still has one row, whose text the result list chooses.
        if (results.empty())
            return searchListPlaceholder(VKTLocalizedString(owner_.list_.placeholderText()));
        // The table has one section, so the path the icon is later looked up by is always in
        // section 0.
        return owner_.resultCell(*results[row], {0, row});
    }
    CGFloat heightForRow(UITableView&, std::size_t) override { return 66; }
    void didSelectRow(UITableView&, std::size_t row) override {
        const auto& results = owner_.list_.results();
        // Reached by a tap on the placeholder, where row 0 meets an empty list.
        if (row >= results.size())
            return;
        // A copy: the delegate may start another search.
        auto result = results[row];
        if (auto delegate = owner_.delegate())
            delegate->searchResultsControllerDidSelect(owner_, result);
    }

  private:
    SearchResultsController& owner_;
};

// The rows object only stores the reference here, so it may be made while the controller is still
// under construction.
SearchResultsController::SearchResultsController(std::shared_ptr<SearchCategory> category)
    : list_(std::move(category)), rows_(std::make_shared<Rows>(*this)) {
    veltra::checkOnMainThread();
    // The server's category titles are shown as they are; only "All" is the client's own text.
    setTitle(list_.title());
}

void SearchResultsController::viewDidLoad() {
    SearchTableViewController::viewDidLoad();
    tableView()->setDataSource(rows_);
    tableView()->setDelegate(rows_);
    auto refresh = UIRefreshControl::make();
    // The controller holds the table and the table holds the refresh control, so a strong capture
    // in its action would form a cycle.
    std::weak_ptr<SearchResultsController> weak =
        std::static_pointer_cast<SearchResultsController>(shared_from_this());
    refresh->addTarget(weak, "triggerResultsUpdate", UIControlEvent::valueChanged,
                       [weak](UIControl&) {
                           if (auto self = weak.lock())
                               self->updateResults();
                       });
    tableView()->setRefreshControl(std::move(refresh));
}

void SearchResultsController::viewWillAppear(bool animated) {
    SearchTableViewController::viewWillAppear(animated);
    updateResults();
}

// Runs on each appearance and on pull to refresh. The list is reset and the table reloaded before
// the fetch, so the rows match the new state even if the delegate answers at once.
void SearchResultsController::updateResults() {
    veltra::checkOnMainThread();
    // The number ties the batches to this update. If update 2 begins while update 1 is still
    // fetching, a late batch of update 1 still carries the old number, deliver refuses it and the
    // table is left alone.
    const auto generation = list_.beginUpdate();
    tableView()->reloadData();
    auto delegate = this->delegate();
    if (!delegate)
        return;
    std::weak_ptr<SearchResultsController> weak =
        std::static_pointer_cast<SearchResultsController>(shared_from_this());
    delegate->searchResultsControllerFetchResults(
        *this, list_.filterCategory(),
        [weak, generation](const SearchResultList::Results& batch, bool isLast) {
            auto self = weak.lock();
            if (!self || !self->list_.deliver(generation, batch, isLast))
                return;
            self->tableView()->reloadData();
            if (isLast) {
                // The spinner ends in a later turn of the main queue, after the reload above has
                // been issued. The controller may be gone by then, so it is locked again.
                DispatchQueue::main()->async([weak] {
                    auto self = weak.lock();
                    if (self && self->tableView()->refreshControl())
                        self->tableView()->refreshControl()->endRefreshing();
                });
            }
        });
}

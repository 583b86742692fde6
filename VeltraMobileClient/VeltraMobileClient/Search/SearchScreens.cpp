#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"

#include <algorithm>

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchAppPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchWebViewPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"

class SearchViewController::Rows final : public UITableViewDataSource, public UITableViewDelegate {
  public:
    explicit Rows(SearchViewController& owner) : owner_(owner) {}
    std::size_t numberOfRows(UITableView&) override {
        return std::max<std::size_t>(owner_.list_->results().size(), 1);
    }
    std::shared_ptr<UITableViewCell> cellForRow(UITableView&, std::size_t row) override {
        const auto& results = owner_.list_->results();
        if (results.empty()) {
            auto cell = SearchEmptyCell::make();
            cell->label()->setText(owner_.list_->placeholderText());
            return cell;
        }
        auto cell = SearchResultCell::make();
        cell->titleLabel()->setText(results[row]->title);
        cell->subtitleLabel()->setText(results[row]->subtitle);
        return cell;
    }
    CGFloat heightForRow(UITableView&, std::size_t) override { return 56; }
    void didSelectRow(UITableView&, std::size_t row) override {
        const auto& results = owner_.list_->results();
        if (row >= results.size())
            return;
        // A copy: the delegate may start another search.
        auto result = results[row];
        if (auto delegate = owner_.delegate())
            delegate->searchViewControllerDidSelect(owner_, result);
    }

  private:
    SearchViewController& owner_;
};

SearchViewController::SearchViewController()
    : list_(std::make_unique<SearchResultList>()), rows_(std::make_shared<Rows>(*this)) {}

SearchViewController::~SearchViewController() = default;

void SearchViewController::search(const std::string& phrase,
                                  const std::vector<std::shared_ptr<SearchCategory>>& categories) {
    loadViewIfNeeded();
    const auto generation = list_->beginUpdate();
    tableView_->reloadData();
    std::weak_ptr<SearchViewController> weakSelf =
        std::static_pointer_cast<SearchViewController>(shared_from_this());
    fetchSearchResults(SearchIndexCoordinator::shared(), phrase, categories,
                       [weakSelf, generation](const SearchResultList::Results& batch, bool isLast) {
                           auto self = weakSelf.lock();
                           if (self && self->list_->deliver(generation, batch, isLast))
                               self->tableView_->reloadData();
                       });
}

void SearchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    categoryBarControllerView_ = CategoryBarControllerView::make();
    categoryBar_ = CategoryBar::make();
    tableView_ = UITableView::make();
    messageLabel_ = UILabel::make();
    categoryBarControllerView_->addSubview(categoryBar_);
    categoryBarControllerView_->addSubview(tableView_);
    view()->addSubview(categoryBarControllerView_);
    view()->addSubview(messageLabel_);
    const auto bounds = view()->bounds();
    categoryBarControllerView_->setFrame(bounds);
    categoryBarControllerView_->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    tableView_->setFrame(categoryBarControllerView_->bounds());
    tableView_->setAutoresizingMask(
        {UIViewAutoresizing::flexibleWidth, UIViewAutoresizing::flexibleHeight});
    tableView_->setDataSource(rows_);
    tableView_->setDelegate(rows_);
}

std::shared_ptr<GlobalSearchController> GlobalSearchController::make(
    SearchPreferences preferences, std::weak_ptr<SearchViewControllerDelegate> delegate) {
    auto made =
        std::make_shared<GlobalSearchController>(std::move(preferences), std::move(delegate));
    std::weak_ptr<GlobalSearchController> weak = made;
    made->searchBar()->searchTextField()->addTarget(
        weak, "textDidChange", UIControlEvent::editingChanged, [weak](UIControl&) {
            if (auto self = weak.lock())
                self->resultsController_->search(self->searchBar()->searchTextField()->text(),
                                                 self->preferences_.categories);
        });
    return made;
}

void GlobalSearchController::viewDidLoad() {
    SearchController::viewDidLoad();
    view()->addSubview(searchBar());
    addChild(resultsController_);
    view()->addSubview(resultsController_->view());
    resultsController_->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
}

GlobalSearchController::GlobalSearchController(SearchPreferences preferences,
                                               std::weak_ptr<SearchViewControllerDelegate> delegate)
    : preferences_(std::move(preferences)),
      searchViewDelegate_(std::move(delegate)),
      resultsController_(SearchViewController::make()) {
    resultsController_->setDelegate(searchViewDelegate_);
    // One category names itself in the bar.
    if (preferences_.categories.size() == 1)
        searchBar()->setPlaceholder("Search " + preferences_.categories.front()->title);
    else
        searchBar()->setPlaceholder("Search");
}

void GlobalSearchController::viewDidLayoutSubviews() {
    SearchController::viewDidLayoutSubviews();
    constexpr CGFloat barHeight = 56;
    const auto bounds = view()->bounds();
    searchBar()->setFrame(CGRect::make(0, 0, bounds.size.width, barHeight));
    searchBar()->searchTextField()->setFrame(
        CGRect::make(8, 10, std::max<CGFloat>(bounds.size.width - 16, 0), barHeight - 20));
    resultsController_->view()->setFrame(CGRect::make(
        0, barHeight, bounds.size.width, std::max<CGFloat>(bounds.size.height - barHeight, 0)));
}

void GlobalSearchController::viewDidAppear(bool animated) {
    SearchController::viewDidAppear(animated);
    searchBar()->searchTextField()->becomeFirstResponder();
}

void GlobalSearchController::viewWillDisappear(bool animated) {
    SearchController::viewWillDisappear(animated);
    searchBar()->searchTextField()->resignFirstResponder();
}

void GlobalSearchController::choose(const std::shared_ptr<SearchResult>& result) {
    if (auto delegate = searchViewDelegate())
        delegate->searchViewControllerDidSelect(*resultsController_, result);
}

void GlobalSearchController::cancel() {
    std::weak_ptr<GlobalSearchController> weakSelf =
        std::static_pointer_cast<GlobalSearchController>(shared_from_this());
    dismiss(true, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto delegate = self->delegate())
            delegate->didDismissSearchController(*self);
    });
}

SearchSelectEvent::SearchSelectEvent(const SearchResult& result)
    : VKTViewComponentEvent(eventName, searchChoicePayload(result)) {}

class SearchViewComponent::Listener final : public SearchViewControllerDelegate {
  public:
    explicit Listener(SearchViewComponent& owner) : owner_(owner) {}
    void searchViewControllerDidSelect(SearchViewController&,
                                       const std::shared_ptr<SearchResult>& result) override {
        owner_.dispatch(SearchSelectEvent(*result));
    }
    // Empty text uncovers the component's own history.
    bool searchViewControllerShouldShowHistory(SearchViewController&) override { return false; }

  private:
    SearchViewComponent& owner_;
};

SearchViewComponent::SearchViewComponent(std::string identifier)
    : VKTViewComponent(std::move(identifier)), listener_(std::make_shared<Listener>(*this)) {}

SearchViewComponent::~SearchViewComponent() = default;

void SearchViewComponent::configure(const VKTJSValue::Dictionary& configuration) {
    VKTViewComponent::configure(configuration);
    PropertyList::Dictionary options;
    auto list = propertyListFromJSON(VKTJSValueToJSON(VKTJSValue(configuration)));
    if (auto* dictionary = list.dictionaryValue())
        options = *dictionary;
    preferences_ = SearchPreferences::make(options, SearchAppPlugin::currentConfiguration());
}

void SearchViewComponent::viewDidLoad() {
    VKTViewComponent::viewDidLoad();
    setDefinesPresentationContext(true);
    navigationItem()->setTitle("Search");
    searchController_ = GlobalSearchController::make(preferences_, listener_);
    installSearchController(*navigationItem(), searchController_);
    tableView_ = UITableView::make();
    view()->addSubview(tableView_);
}

void SearchViewComponent::viewWillAppear(bool animated) {
    VKTViewComponent::viewWillAppear(animated);
    applyHeaderSkinToNavigationBar(*this);
}

void SearchViewComponent::viewWillDisappear(bool animated) {
    VKTViewComponent::viewWillDisappear(animated);
    applyHeaderSkinToNavigationBar(*this);
}

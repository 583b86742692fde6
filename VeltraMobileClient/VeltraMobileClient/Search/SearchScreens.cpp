#include "VeltraMobileClient/VeltraMobileClient/Search/SearchScreens.h"

#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchViews.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/FormHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/ScreenSkinManagerHandlers.h"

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
}

std::shared_ptr<GlobalSearchController> GlobalSearchController::make(
    SearchPreferences preferences, std::weak_ptr<SearchViewControllerDelegate> delegate) {
    return std::make_shared<GlobalSearchController>(std::move(preferences), std::move(delegate));
}

GlobalSearchController::GlobalSearchController(SearchPreferences preferences,
                                               std::weak_ptr<SearchViewControllerDelegate> delegate)
    : preferences_(std::move(preferences)),
      searchViewDelegate_(std::move(delegate)),
      resultsController_(SearchViewController::make()) {
    // One category names itself in the bar; several open on the default one.
    if (preferences_.categories.size() == 1)
        searchBar()->setPlaceholder("Search " + preferences_.categories.front()->title);
    else
        searchBar()->setPlaceholder("Search");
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

SearchViewComponent::SearchViewComponent() : searchController_(SearchController::make()) {}

void SearchViewComponent::viewDidLoad() {
    UIViewController::viewDidLoad();
    tableView_ = UITableView::make();
    view()->addSubview(tableView_);
    installSearchController(*navigationItem(), searchController_);
}

void SearchViewComponent::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    applyHeaderSkinToNavigationBar(*this);
}

void SearchViewComponent::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    applyHeaderSkinToNavigationBar(*this);
}

void OrvaneSearchController::viewDidLoad() {
    UIViewController::viewDidLoad();
    tableView_ = UITableView::make();
    view()->addSubview(tableView_);
}

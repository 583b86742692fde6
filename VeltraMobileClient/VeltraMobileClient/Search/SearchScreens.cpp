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

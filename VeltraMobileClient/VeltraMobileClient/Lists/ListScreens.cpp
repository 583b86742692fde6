#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"

#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"

void ListViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    tableView_ = UITableView::make();
    view()->addSubview(tableView_);
}

void ListComponent::configure(const ListLayoutConfiguration& layoutConfiguration) {
    listController_ = ListViewController::make();
    if (const auto skin = VKTSkinManager::shared()->skin())
        listController_->setCellSkin(ListCellSkin(layoutConfiguration, *skin));
}

void ListComponent::showList() {
    if (!listController_)
        return;
    auto item = navigationItem();
    if (!item->searchController())
        setUpSearchController(*item, listController_);
    if (!listController_->parentViewController()) {
        auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
        addChild(listController_);
        view()->addSubview(listController_->view());
        listController_->didMove(self);
    }
}

void OrvaneListController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const auto parent = parentViewController();
    auto self = std::static_pointer_cast<OrvaneListController>(shared_from_this());
    setUpSearchController(*(parent ? parent : self)->navigationItem(), self);
    tableView_ = UITableView::make();
    view()->addSubview(tableView_);
}

std::shared_ptr<EmptyListControllerView> EmptyListControllerView::make() {
    auto view = std::make_shared<EmptyListControllerView>();
    view->imageView_ = UIImageView::make();
    view->messageLabel_ = UILabel::make();
    view->addSubview(view->imageView_);
    view->addSubview(view->messageLabel_);
    return view;
}

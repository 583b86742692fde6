#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"

#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"

std::shared_ptr<CaseHeaderView> CaseHeaderView::make() {
    auto header = std::make_shared<CaseHeaderView>();
    header->titleLabel_->setNumberOfLines(0);
    header->addSubview(header->titleLabel_);
    return header;
}

void CaseViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    headerView_ = CaseHeaderView::make();
    tabSwitcher_ = CaseTabSwitcherView::make();
    view()->addSubview(headerView_);
    view()->addSubview(tabSwitcher_);
}

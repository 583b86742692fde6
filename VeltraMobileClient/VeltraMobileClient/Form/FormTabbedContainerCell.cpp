#include "VeltraMobileClient/VeltraMobileClient/Form/FormTabbedContainerCell.h"

#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"

std::shared_ptr<FormTabbedContainerCell> FormTabbedContainerCell::make() {
    auto cell = std::make_shared<FormTabbedContainerCell>();
    cell->tabSwitcher_ = CaseTabSwitcherView::make();
    cell->addSubview(cell->tabSwitcher_);
    return cell;
}

void FormTabbedContainerCell::setTabTitles(const std::vector<std::string>& titles) {
    for (const auto& tab : tabs_)
        tab->removeFromSuperview();
    tabs_.clear();
    for (const auto& title : titles) {
        auto tab = CaseTabView::make();
        tab->titleLabel()->setText(title);
        tab->setActive(tabs_.empty());
        tabSwitcher_->addTab(tab);
        tabs_.push_back(std::move(tab));
    }
}

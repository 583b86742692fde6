#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"

std::shared_ptr<CaseTabView> CaseTabView::make() {
    auto tab = std::make_shared<CaseTabView>();
    tab->addSubview(tab->titleLabel_);
    return tab;
}

void CaseTabView::setConfiguration(std::optional<Configuration> configuration) {
    configuration_ = std::move(configuration);
    applyAppearance();
}

void CaseTabView::applyAppearance() {
    if (!configuration_)
        return;
    titleLabel_->setTextColor(active_ ? configuration_->activeColor : configuration_->passiveColor);
    titleLabel_->setFont(active_ ? configuration_->activeFont : configuration_->passiveFont);
}

std::shared_ptr<CaseTabSwitcherView> CaseTabSwitcherView::make() {
    auto switcher = std::make_shared<CaseTabSwitcherView>();
    switcher->addSubview(switcher->tabs_);
    switcher->addSubview(switcher->bottomBar_);
    switcher->addSubview(switcher->selectionBar_);
    switcher->setAccessibilityIdentifier("vka_case_tab_switcher");
    return switcher;
}

void CaseTabSwitcherView::setTintColor(std::optional<UIColor> color) {
    UIView::setTintColor(color);
    selectionBar_->setBackgroundColor(std::move(color));
}

UIColor CaseTabSwitcherView::bottomBarColor() const {
    return bottomBar_->backgroundColor().value_or(UIColor::clearColor());
}

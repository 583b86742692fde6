#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"

#include <atomic>

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

namespace {

std::string nextTabIdentifier() {
    static std::atomic<unsigned> counter{0};
    return "tab-" + std::to_string(++counter);
}

constexpr CGFloat markSide = 6;

}  // namespace

CaseTabItem::CaseTabItem(std::string title, bool hasError)
    : title(std::move(title)), hasError(hasError), uuid_(nextTabIdentifier()) {}

std::shared_ptr<CaseTabView> CaseTabView::make() {
    auto tab = std::make_shared<CaseTabView>();
    ::addSubview(*tab, tab->titleLabel_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 12),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    tab->errorMark_->setBackgroundColor(MobileTheme::current()->formField.errorColor);
    tab->errorMark_->layer().cornerRadius = markSide / 2;
    tab->errorMark_->setHidden(true);
    ::addSubview(*tab, tab->errorMark_, markSide, markSide,
                 {Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*tab->titleLabel_, NSLayoutAttribute::trailing), 4),
                  Constraint::equal(NSLayoutAttribute::trailing, -12),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*tab->titleLabel_, NSLayoutAttribute::top))});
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
    switcher->tabs_->setAxis(UILayoutConstraintAxis::horizontal);
    switcher->tabs_->setDistribution(UIStackViewDistribution::fill);
    switcher->tabs_->setAlignment(UIStackViewAlignment::fill);
    ::addSubview(
        *switcher, switcher->tabs_, {}, {},
        {Constraint::equal(NSLayoutAttribute::leading),
         Constraint::lessThanOrEqual(NSLayoutAttribute::trailing),
         Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom)});
    ::addSubview(*switcher, switcher->bottomBar_, {}, 1,
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::bottom)});
    switcher->selectionBar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    switcher->addSubview(switcher->selectionBar_);
    switcher->selectionBar_->setHidden(true);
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

void CaseTabSwitcherView::addTab(const std::shared_ptr<CaseTabView>& tab) {
    tabs_->addArrangedSubview(tab);
}

std::vector<std::shared_ptr<CaseTabView>> CaseTabSwitcherView::tabs() const {
    std::vector<std::shared_ptr<CaseTabView>> tabs;
    for (const auto& view : tabs_->arrangedSubviews())
        if (auto tab = std::dynamic_pointer_cast<CaseTabView>(view))
            tabs.push_back(std::move(tab));
    return tabs;
}

void CaseTabSwitcherView::reloadItems() {
    const auto selected = selectedItem();
    for (const auto& tab : tabs()) {
        tabs_->removeArrangedSubview(tab);
        tab->removeFromSuperview();
    }
    std::weak_ptr<CaseTabSwitcherView> weak =
        std::static_pointer_cast<CaseTabSwitcherView>(shared_from_this());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto tab = CaseTabView::make();
        tab->titleLabel()->setText(items_[i]->title);
        tab->setHasError(items_[i]->hasError);
        tab->setActive(items_[i] == selected);
        tab->setAccessibilityIdentifier("vka_tab_" + std::to_string(i));
        tab->addGestureRecognizer(
            std::make_shared<UITapGestureRecognizer>([weak, i](UIGestureRecognizer& tap) {
                if (tap.state() != UIGestureRecognizerState::ended)
                    return;
                if (auto switcher = weak.lock())
                    switcher->tapTab(i);
            }));
        addTab(tab);
    }
    updateSelection();
}

void CaseTabSwitcherView::updateSelection() {
    const auto selected = selectedItem();
    std::size_t index = 0;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == selected)
            index = i;
    const auto tabViews = tabs();
    NSLayoutConstraint::deactivate(selectionConstraints_);
    selectionConstraints_.clear();
    selectionBar_->setHidden(tabViews.empty());
    for (std::size_t i = 0; i < tabViews.size(); ++i)
        tabViews[i]->setActive(i == index && selected != nullptr);
    if (tabViews.empty())
        return;
    const auto& tab = tabViews[std::min(index, tabViews.size() - 1)];
    selectionConstraints_ = {
        selectionBar_->leadingAnchor().constraintEqualTo(tab->leadingAnchor()),
        selectionBar_->trailingAnchor().constraintEqualTo(tab->trailingAnchor()),
        selectionBar_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        selectionBar_->heightAnchor().constraintEqualToConstant(2),
    };
    NSLayoutConstraint::activate(selectionConstraints_);
    setNeedsLayout();
}

void CaseTabSwitcherView::tapTab(std::size_t index) {
    if (auto delegate = this->delegate())
        delegate->tabSwitcherDidSelectTabAt(*this, index);
}

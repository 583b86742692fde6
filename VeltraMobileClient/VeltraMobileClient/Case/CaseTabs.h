#pragma once
// The tabs of the case screen and of tabbed form containers: each tab shows its title in the
// active or passive colour and font of its configuration; the switcher's tint colours the
// selection bar and `bottomBarColor` the line along its bottom. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIControl.h"

class CaseTabView : public UIView {
  public:
    struct Configuration {
        UIColor activeColor, passiveColor;
        std::shared_ptr<UIFont> activeFont, passiveFont;
        // The title's horizontal inset inside the tab, in points.
        CGFloat innerPadding = 0;
    };

    static std::shared_ptr<CaseTabView> make();
    std::string kind() const override { return "CaseTabView"; }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    bool isActive() const { return active_; }
    void setActive(bool active) {
        active_ = active;
        applyAppearance();
    }
    const std::optional<Configuration>& configuration() const { return configuration_; }
    void setConfiguration(std::optional<Configuration> configuration);
    // The title's horizontal inset: the configuration's padding, else none.
    CGFloat titleInset() const { return configuration_ ? configuration_->innerPadding : 0; }

    // The title takes the active or passive colour and font; nothing without a configuration.
    void applyAppearance();

  private:
    std::shared_ptr<UILabel> titleLabel_ = UILabel::make();
    bool active_ = false;
    std::optional<Configuration> configuration_;
};

class CaseTabSwitcherView : public UIView {
  public:
    static std::shared_ptr<CaseTabSwitcherView> make();
    std::string kind() const override { return "CaseTabSwitcherView"; }

    const std::shared_ptr<UIView>& selectionBar() const { return selectionBar_; }
    const std::shared_ptr<UIView>& bottomBar() const { return bottomBar_; }
    // The selection bar follows the tint.
    void setTintColor(std::optional<UIColor> color);
    // The bottom line's colour; clear when it has none.
    UIColor bottomBarColor() const;
    void setBottomBarColor(std::optional<UIColor> color) { bottomBar_->setBackgroundColor(color); }

    // Adds a tab to the switcher.
    void addTab(const std::shared_ptr<CaseTabView>& tab) { tabs_->addSubview(tab); }

  private:
    std::shared_ptr<UIView> tabs_ = UIView::make();
    std::shared_ptr<UIView> selectionBar_ = UIView::make();
    std::shared_ptr<UIView> bottomBar_ = UIView::make();
};

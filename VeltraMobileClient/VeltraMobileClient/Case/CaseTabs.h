#pragma once
// The tabs of the case screen and of tabbed form containers: a horizontal switcher of tabs, each
// showing its title in the active or passive colour and font of its configuration and an error
// mark while its item has an error; the switcher's tint colours the selection bar under the
// selected tab and `bottomBarColor` the line along its bottom. The owner sets the items and the
// selected one; a tap on a tab tells the delegate. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIStackView.h"

class CaseTabSwitcherView;

// One tab: a title and whether something in it has an error.
class CaseTabItem {
  public:
    CaseTabItem(std::string title, bool hasError);
    virtual ~CaseTabItem() = default;
    const std::string& uuid() const { return uuid_; }
    std::string title;
    bool hasError = false;

  private:
    std::string uuid_;
};

class CaseTabSwitcherViewDelegate {
  public:
    virtual ~CaseTabSwitcherViewDelegate() = default;
    // The delegate selects the tab (selectedItem, then updateSelection()).
    virtual void tabSwitcherDidSelectTabAt(CaseTabSwitcherView& switcher, std::size_t index) = 0;
};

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
    const std::shared_ptr<UIView>& errorMark() const { return errorMark_; }
    bool isActive() const { return active_; }
    void setActive(bool active) {
        active_ = active;
        applyAppearance();
    }
    void setHasError(bool hasError) { errorMark_->setHidden(!hasError); }
    const std::optional<Configuration>& configuration() const { return configuration_; }
    void setConfiguration(std::optional<Configuration> configuration);
    // The title's horizontal inset: the configuration's padding, else none.
    CGFloat titleInset() const { return configuration_ ? configuration_->innerPadding : 0; }
    // The title takes the active or passive colour and font; nothing without a configuration.
    void applyAppearance();

  private:
    std::shared_ptr<UILabel> titleLabel_ = UILabel::make();
    std::shared_ptr<UIView> errorMark_ = UIView::make();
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
    void addTab(const std::shared_ptr<CaseTabView>& tab);
    std::vector<std::shared_ptr<CaseTabView>> tabs() const;

    std::shared_ptr<CaseTabSwitcherViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CaseTabSwitcherViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::vector<std::shared_ptr<CaseTabItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<CaseTabItem>> items) { items_ = std::move(items); }
    std::shared_ptr<CaseTabItem> selectedItem() const { return selectedItem_.lock(); }
    void setSelectedItem(std::weak_ptr<CaseTabItem> item) { selectedItem_ = std::move(item); }
    // Makes one tab per item, with its title and error mark.
    void reloadItems();
    // Moves the selection to the selected item (the first when it is not among the items).
    void updateSelection();
    // A tap on the tab at `index`.
    void tapTab(std::size_t index);

  private:
    std::shared_ptr<UIStackView> tabs_ = UIStackView::make();
    std::shared_ptr<UIView> selectionBar_ = UIView::make();
    std::shared_ptr<UIView> bottomBar_ = UIView::make();
    std::vector<std::shared_ptr<NSLayoutConstraint>> selectionConstraints_;
    std::weak_ptr<CaseTabSwitcherViewDelegate> delegate_;
    std::vector<std::shared_ptr<CaseTabItem>> items_;
    std::weak_ptr<CaseTabItem> selectedItem_;
};

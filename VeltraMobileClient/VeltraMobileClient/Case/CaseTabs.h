#pragma once
// The tabs of the case screen and of tabbed form containers: a horizontally scrolling strip of
// tabs in a collection view, each showing its title in the active or passive colour and font of
// its configuration, behind an error icon while its item has an error; the switcher's tint colours
// the selection bar under the selected tab and `bottomBarColor` the line along its bottom. While
// the owner's pages are dragged the bar slides towards the neighbouring tab. The owner sets the
// items and the selected one; a tap on a tab tells the delegate. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UICollectionView.h"
#include "Platform/UIKit/UIControl.h"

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
    // The delegate selects the tab (setSelectedItem).
    virtual void tabSwitcherDidSelectTabAt(CaseTabSwitcherView& switcher, std::size_t index) = 0;
};

// Told of each move of the owner's paging scroll view.
class CaseTabsContainerDelegate {
  public:
    virtual ~CaseTabsContainerDelegate() = default;
    virtual void tabsContainerDidScroll(UIScrollView& scrollView) = 0;
};

class CaseTabView : public UICollectionViewCell {
  public:
    struct Configuration {
        UIColor activeColor, passiveColor;
        std::shared_ptr<UIFont> activeFont, passiveFont;
        // The title's horizontal inset inside the tab, in points.
        CGFloat innerPadding = 0;
    };
    explicit CaseTabView(CGRect frame = CGRectZero);
    static std::shared_ptr<CaseTabView> make() { return std::make_shared<CaseTabView>(); }
    std::string kind() const override { return "CaseTabView"; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    // Whether the title starts with the error icon.
    bool hasErrorMark() const;
    // Shows the item's title, behind the error icon when the item has an error; the title joins
    // the content view the first time.
    void configure(const CaseTabItem& item);
    // The title behind the theme's form-field error icon (16 points, in the required colour) and
    // a space.
    void setTitleWithErrorMark(const std::string& title);
    bool isActive() const { return active_; }
    void setActive(bool active) {
        active_ = active;
        applyAppearance();
    }
    const std::optional<Configuration>& configuration() const { return configuration_; }
    // Applies the appearance and gives both horizontal insets the new padding.
    void setConfiguration(std::optional<Configuration> configuration);
    // The title's horizontal inset: the configuration's padding, else none.
    CGFloat titleInset() const { return configuration_ ? configuration_->innerPadding : 0; }
    // The title takes the active or passive colour and font; nothing without a configuration.
    void applyAppearance();

  private:
    std::shared_ptr<UILabel> titleLabel_ = UILabel::make();
    bool active_ = false;
    std::optional<Configuration> configuration_;
    std::vector<std::shared_ptr<NSLayoutConstraint>> labelConstraints_;
};

// The strip's layout: one row of tabs that size themselves, mirrored right to left.
class CaseTabSwitcherViewFlowLayout : public UICollectionViewFlowLayout {
  public:
    void prepare() override;
    bool flipsHorizontallyInOppositeLayoutDirection() const override { return true; }
};

class CaseTabSwitcherView : public UIView,
                            public UICollectionViewDataSource,
                            public UICollectionViewDelegate,
                            public CaseTabsContainerDelegate {
  public:
    static std::shared_ptr<CaseTabSwitcherView> make();
    std::string kind() const override { return "CaseTabSwitcherView"; }
    const std::shared_ptr<UIView>& selectionBar() const { return selectionBar_; }
    const std::shared_ptr<UIView>& bottomBar() const { return bottomBar_; }
    const std::shared_ptr<UICollectionView>& collectionView() const { return collectionView_; }
    // The selection bar follows the tint.
    void setTintColor(std::optional<UIColor> color);
    // The bottom line's colour; clear when it has none.
    UIColor bottomBarColor() const;
    void setBottomBarColor(std::optional<UIColor> color) { bottomBar_->setBackgroundColor(color); }
    // The tab cells in view, in order.
    std::vector<std::shared_ptr<CaseTabView>> tabs() const;

    std::shared_ptr<CaseTabSwitcherViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CaseTabSwitcherViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // After setting them the owner reloads the collection view (or calls reloadTabs()).
    const std::vector<std::shared_ptr<CaseTabItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<CaseTabItem>> items) { items_ = std::move(items); }
    // Reloads the collection view and refreshes the tabs in view on the next turn.
    void reloadTabs();
    std::shared_ptr<CaseTabItem> selectedItem() const { return selectedItem_.lock(); }
    // Moves the selection to the item (the first when it is not among the items) and slides the
    // bar under it.
    void setSelectedItem(std::weak_ptr<CaseTabItem> item);
    IndexPath lastSelectedIndexPath() const { return lastSelectedIndexPath_; }
    // How far the pages moved from the selected tab towards a neighbour, from -1 to 1.
    double partialScrollProgress() const { return partialScrollProgress_; }
    bool isPerformingPostSelectionAnimation() const { return postSelectionAnimation_; }
    const std::shared_ptr<NSLayoutConstraint>& selectionBarLeftConstraint() const {
        return selectionBarLeft_;
    }
    const std::shared_ptr<NSLayoutConstraint>& selectionBarWidthConstraint() const {
        return selectionBarWidth_;
    }
    // A tap on the tab at `index`.
    void tapTab(std::size_t index);
    // Marks the tabs in view active or passive and places the bar under the active one, moved
    // towards its neighbour by the progress.
    void updateVisibleTabs();

    void tabsContainerDidScroll(UIScrollView& scrollView) override;
    std::size_t numberOfItemsInSection(UICollectionView& collectionView,
                                       std::size_t section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                        IndexPath path) override;
    void didSelectItemAt(UICollectionView& collectionView, IndexPath path) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) override;
    void layoutSubviews() override;
    void didMoveToWindow() override;

  private:
    void animateSelection();
    // Lays the switcher out at once, the bar included.
    void layOutNow();

    std::weak_ptr<CaseTabSwitcherViewDelegate> delegate_;
    std::vector<std::shared_ptr<CaseTabItem>> items_;
    double partialScrollProgress_ = 0;
    bool postSelectionAnimation_ = false;
    std::shared_ptr<UIView> selectionBar_ = UIView::make();
    std::shared_ptr<UIView> bottomBar_ = UIView::make();
    std::weak_ptr<CaseTabItem> selectedItem_;
    IndexPath lastSelectedIndexPath_{};
    std::shared_ptr<NSLayoutConstraint> selectionBarLeft_;
    std::shared_ptr<NSLayoutConstraint> selectionBarWidth_;
    std::shared_ptr<UICollectionView> collectionView_;
    bool updatingTabs_ = false;
};

#pragma once
// The case screen: its header, the tab switcher over its pages, and the titles of gadgets and
// fields. Main thread only.

#include <memory>
#include <optional>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIPageViewController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseChildHeightTracker.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ScrollableContentViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"

class CaseAssignmentsViewController;
class CaseChildHeightTracker;
class CollapsingBarController;
class CaseKeyboardTracker;
// The case's title over the brand colour, in a label whose text a long press copies.
class CaseHeaderView : public UIView {
  public:
    static constexpr CGFloat labelHeight = 28;
    static constexpr CGFloat spacing = 8;
    static constexpr CGFloat margin = 16;
    static std::shared_ptr<CaseHeaderView> make();
    std::string kind() const override { return "CaseHeaderView"; }

    const std::shared_ptr<CopyableLabel>& titleLabel() const { return titleLabel_; }
    const std::optional<std::string>& title() const { return titleLabel_->text(); }
    void setTitle(std::optional<std::string> title) { titleLabel_->setText(std::move(title)); }
    const std::shared_ptr<UIFont>& titleFont() const { return titleLabel_->font(); }
    void setTitleFont(std::shared_ptr<UIFont> font) { titleLabel_->setFont(std::move(font)); }
    const std::optional<UIColor>& textColor() const { return titleLabel_->textColor(); }
    void setTextColor(std::optional<UIColor> color) { titleLabel_->setTextColor(std::move(color)); }

  private:
    std::shared_ptr<CopyableLabel> titleLabel_ = CopyableLabel::make(std::nullopt);
};

// The title of a gadget (`Main`) or of a field (`Field`).
class GadgetTitleLabel : public UILabel {
  public:
    class Main;
    class Field;
};
class GadgetTitleLabel::Main : public GadgetTitleLabel {
  public:
    std::string kind() const override { return "GadgetTitleLabel.Main"; }
};
class GadgetTitleLabel::Field : public GadgetTitleLabel {
  public:
    std::string kind() const override { return "GadgetTitleLabel.Field"; }
};

// What the case screen tells its owner: the tab that became the selected one, and the user's
// pull to refresh.
class CaseViewControllerDelegate {
  public:
    virtual ~CaseViewControllerDelegate() = default;
    virtual void didSelectTab(std::size_t index) = 0;
    virtual void refreshCase() = 0;
};

// The native case screen: the sub-header fixed on top of a scroll view holding the assignments,
// the tab strip and a paging container with one child controller per tab, whose height follows
// the selected tab's content (at least the area left under the strip); the assignments area
// takes its content's height. Two height trackers apply those heights on the turn after the
// layout that measured them: the assignments' animated once the screen has appeared, the pages'
// animated only after a swipe. Without tabs the page area is empty. A focused input of a web tab
// is kept above the keyboard.
class CaseViewController : public OrvaneViewController,
                           public CaseTabSwitcherViewDelegate,
                           public ScrollableContentViewController,
                           public UIPageViewControllerDataSource,
                           public UIPageViewControllerDelegate,
                           public CaseChildHeightTrackerDelegate,
                           public CaseTransitionParticipant,
                           public UIScrollViewDelegate {
  public:
    static std::shared_ptr<CaseViewController> make() {
        return std::make_shared<CaseViewController>();
    }
    CaseViewController();
    ~CaseViewController() override;

    const std::shared_ptr<CaseHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<CaseTabSwitcherView>& tabSwitcher() const { return tabSwitcher_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIRefreshControl>& refreshControl() const { return refreshControl_; }
    const std::shared_ptr<UIPageViewController>& tabsContainer();
    const std::shared_ptr<NSLayoutConstraint>& tabsHeight() const { return tabsHeight_; }
    const std::shared_ptr<CaseAssignmentsViewController>& assignments() const {
        return assignments_;
    }
    const std::shared_ptr<NSLayoutConstraint>& assignmentsHeight() const {
        return assignmentsHeight_;
    }
    // Made when the view loads.
    const std::shared_ptr<CaseChildHeightTracker>& assignmentsHeightTracker() const {
        return assignmentsHeightTracker_;
    }
    const std::shared_ptr<CaseChildHeightTracker>& tabsHeightTracker() const {
        return tabsHeightTracker_;
    }
    // Made on first use; the scroll view then no longer adjusts its insets by itself.
    const std::shared_ptr<CaseKeyboardTracker>& keyboardTracker();
    CaseTransitionRole caseTransitionRole() const override { return CaseTransitionRole::caseView; }

    std::shared_ptr<CaseViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CaseViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::optional<std::string>& subtitle() const { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle);

    // One placeholder page per name; the page at `selectedIndex` is selected.
    void setTabs(const std::vector<std::string>& names, std::size_t selectedIndex);
    // The controllers in place of the pages, index by index.
    void setTabControllers(const std::vector<std::shared_ptr<UIViewController>>& controllers);
    void replaceTab(std::size_t index, const std::shared_ptr<UIViewController>& controller);
    const std::vector<std::shared_ptr<UIViewController>>& tabs() const { return tabs_; }
    std::optional<std::size_t> selectedIndex() const {
        return tabs_.empty() ? std::nullopt : std::optional(selectedIndex_);
    }
    std::shared_ptr<UIViewController> selectedViewController() const;

    void tabSwitcherDidSelectTabAt(CaseTabSwitcherView& switcher, std::size_t index) override;
    CGFloat bottomInset() const override { return bottomInset_; }
    void setBottomInset(CGFloat inset) override;
    // The tab bar and the header slide away while the case scrolls up, inside a tab bar only.
    std::shared_ptr<CollapsingBarController> collapsingBarController() const {
        return collapsingBarController_.lock();
    }
    // A status-bar tap scrolls the case up only under collapsing bars, which come back first.
    bool scrollViewShouldScrollToTop(UIScrollView& scrollView) override;

    std::shared_ptr<UIViewController> pageViewControllerBefore(
        UIPageViewController& pager, const std::shared_ptr<UIViewController>& page) override;
    std::shared_ptr<UIViewController> pageViewControllerAfter(
        UIPageViewController& pager, const std::shared_ptr<UIViewController>& page) override;
    void pageViewControllerWillTransitionTo(
        UIPageViewController& pager,
        const std::vector<std::shared_ptr<UIViewController>>& pending) override;
    void pageViewControllerDidFinishAnimating(UIPageViewController& pager, bool finished,
                                              bool completed) override;
    // The pages' room for the tab tracker, none for the others.
    std::optional<CGFloat> emptyHeight(CaseChildHeightTracker& tracker) override;
    void caseChildHeightTrackerDidApplyHeight(CaseChildHeightTracker& tracker) override;

    // The height the page container has with the scroll view at its top: the view's height
    // below the header less the strip and the assignments above the pages.
    CGFloat emptyHeight();
    // The part of that height the selected tab leaves blank.
    CGFloat blankHeight() const;

  protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

  private:
    void selectTab();
    void followSelectedTab(bool animated);
    void refreshInsets();
    std::optional<std::size_t> indexOf(const std::shared_ptr<UIViewController>& controller) const;

    std::weak_ptr<CaseViewControllerDelegate> delegate_;
    std::weak_ptr<CollapsingBarController> collapsingBarController_;
    std::optional<std::string> subtitle_;
    CGFloat bottomInset_ = 0;
    std::shared_ptr<CaseHeaderView> headerView_;
    std::shared_ptr<CaseTabSwitcherView> tabSwitcher_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIRefreshControl> refreshControl_;
    std::shared_ptr<UIPageViewController> tabsContainer_;
    ObservationToken pagesScrolled_;
    std::shared_ptr<NSLayoutConstraint> tabsHeight_;
    std::shared_ptr<CaseAssignmentsViewController> assignments_;
    std::shared_ptr<NSLayoutConstraint> assignmentsHeight_;
    std::shared_ptr<CaseKeyboardTracker> keyboardTracker_;
    std::shared_ptr<CaseChildHeightTracker> assignmentsHeightTracker_;
    std::shared_ptr<CaseChildHeightTracker> tabsHeightTracker_;
    std::vector<std::shared_ptr<UIViewController>> tabs_;
    // The item of each page; a page keeps its item (and its uuid) when its controller changes.
    std::vector<std::shared_ptr<CaseTabItem>> items_;
    std::size_t selectedIndex_ = 0;
    std::optional<std::size_t> pendingIndex_;
};

/*
 * Lays out the case screen, a fixed header over a scroll view that holds the assignments, the tab
 * strip and the pages, and keeps selection, heights and insets in step. Tabs start as placeholders
 * and are replaced as their controllers arrive. Taps on the strip and swipes between pages both
 * end in `selectedIndex_`, after which the pages' height tracker is pointed at the selected
 * controller. When a tracker applies a height, it calls back here, and the screen lays itself out
 * and then refreshes the insets, which depend on the new frames.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"

#include <algorithm>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseDetails.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTabs.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTransitions.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/OrvaneListController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

constexpr CGFloat tabStripHeight = 44;
constexpr CGFloat tabStripSpacing = 8;
// Taken off both sides of the strip: a scroll view 390 wide leaves 390 - 2 * 16 = 358.
constexpr CGFloat tabStripMargin = 16;

}  // namespace

// The label is pinned to the header's top and bottom, so the header is as tall as its text needs.
// The label's height is a minimum, not a fixed value, which leaves room for a second line and for
// larger text sizes.
std::shared_ptr<CaseHeaderView> CaseHeaderView::make() {
    auto header = std::make_shared<CaseHeaderView>();
    header->setTranslatesAutoresizingMaskIntoConstraints(false);
    header->titleLabel_->setNumberOfLines(2);
    header->titleLabel_->setLineBreakMode(NSLineBreakMode::byTruncatingTail);
    header->titleLabel_->setAdjustsFontForContentSizeCategory(true);
    ::addSubview(
        *header, header->titleLabel_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top, spacing),
         Constraint::equal(NSLayoutAttribute::leading, margin),
         Constraint::equal(NSLayoutAttribute::trailing, -margin),
         Constraint::equal(NSLayoutAttribute::bottom, -margin)},
        {header->titleLabel_->heightAnchor().constraintGreaterThanOrEqualToConstant(labelHeight)});
    return header;
}

// These parts exist before the view loads, so the subtitle and the tabs can be set early. The
// keyboard tracker and the page container are made on first use instead.
CaseViewController::CaseViewController()
    : headerView_(CaseHeaderView::make()),
      tabSwitcher_(CaseTabSwitcherView::make()),
      scrollView_(UIScrollView::make()),
      refreshControl_(UIRefreshControl::make()),
      assignments_(CaseAssignmentsViewController::make()) {}

CaseViewController::~CaseViewController() = default;

const std::shared_ptr<CaseKeyboardTracker>& CaseViewController::keyboardTracker() {
    veltra::checkOnMainThread();
    if (!keyboardTracker_) {
        keyboardTracker_ = std::make_shared<CaseKeyboardTracker>(view(), scrollView_);
        // The insets are set by hand in `refreshInsets`; the system's own adjustment would be
        // added on top of them.
        scrollView_->setContentInsetAdjustmentBehavior(
            UIScrollView::ContentInsetAdjustmentBehavior::never);
    }
    return keyboardTracker_;
}

const std::shared_ptr<UIPageViewController>& CaseViewController::tabsContainer() {
    veltra::checkOnMainThread();
    if (!tabsContainer_) {
        tabsContainer_ = UIPageViewController::make();
        // Gives the container a page to show even when no tabs have been set yet.
        tabsContainer_->setViewControllers({PlaceholderViewController::make()},
                                           UIPageViewController::NavigationDirection::forward,
                                           false);
    }
    return tabsContainer_;
}

void CaseViewController::setSubtitle(std::optional<std::string> subtitle) {
    veltra::checkOnMainThread();
    subtitle_ = std::move(subtitle);
    headerView_->setTitle(subtitle_);
}

void CaseViewController::viewDidLoad() {
    OrvaneViewController::viewDidLoad();
    navigationItem()->setLargeTitleDisplayMode(UINavigationItem::LargeTitleDisplayMode::never);
    auto& root = *view();
    // Below the navigation bar, which the root view extends under.
    ::addSubview(
        root, headerView_, {}, {},
        {Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing)},
        {headerView_->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor())});
    auto container = tabsContainer();
    // Weak for the closures and trackers that the screen itself keeps: a strong reference there
    // would form a cycle and the screen would never be freed.
    std::weak_ptr<CaseViewController> weak =
        std::static_pointer_cast<CaseViewController>(shared_from_this());
    container->setDataSource(std::static_pointer_cast<CaseViewController>(shared_from_this()));
    container->setDelegate(std::static_pointer_cast<CaseViewController>(shared_from_this()));
    ::addSubview(root, scrollView_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::bottom),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*headerView_, NSLayoutAttribute::bottom))});
    // The assignments above the strip, as tall as their content.
    addChild(assignments_);
    auto assignmentsView = assignments_->view();
    ::addSubview(
        *scrollView_, assignmentsView, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing),
         Constraint::equal(NSLayoutAttribute::width,
                           anchorOf(*scrollView_, NSLayoutAttribute::width))});
    // The height starts at 0 and is changed through this constraint by the tracker below. The
    // strip hangs from the bottom edge of this view, so a change here moves the strip and the
    // pages too.
    assignmentsHeight_ = assignmentsView->heightAnchor().constraintEqualToConstant(0);
    assignmentsHeight_->setActive(true);
    // UIKit's order for a child controller: `addChild`, then its view into the hierarchy, then
    // `didMove`. The page container below follows the same order.
    assignments_->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    assignmentsHeightTracker_ = CaseChildHeightTracker::make(assignmentsHeight_, weak);
    // No animation yet: heights that arrive before the screen has appeared go straight into place.
    // `viewDidAppear` turns animation on.
    assignmentsHeightTracker_->setSource(assignments_, false);
    ::addSubview(
        *scrollView_, tabSwitcher_, {}, tabStripHeight,
        {Constraint::equal(NSLayoutAttribute::top,
                           anchorOf(*assignmentsView, NSLayoutAttribute::bottom), tabStripSpacing),
         Constraint::equal(NSLayoutAttribute::leading, tabStripMargin),
         Constraint::equal(NSLayoutAttribute::width,
                           anchorOf(*scrollView_, NSLayoutAttribute::width), -2 * tabStripMargin)});
    addChild(container);
    auto pages = container->view();
    ::addSubview(*scrollView_, pages, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::width,
                                    anchorOf(*scrollView_, NSLayoutAttribute::width)),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*tabSwitcher_, NSLayoutAttribute::bottom)),
                  Constraint::equal(NSLayoutAttribute::bottom)});
    // With the pages pinned to the scroll view's bottom, this height completes the content's
    // height: assignments 120 high and pages 500 high give 120 + 8 + 44 + 500 = 672 to scroll.
    tabsHeight_ = pages->heightAnchor().constraintEqualToConstant(0);
    tabsHeight_->setActive(true);
    // Has no source yet; `followSelectedTab` sets it to the selected tab's controller.
    tabsHeightTracker_ = CaseChildHeightTracker::make(tabsHeight_, weak);
    container->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    // The selection bar follows the pages while a finger drags them.
    std::weak_ptr<UIScrollView> weakPaging = container->scrollView();
    // Holds the screen and the paging view weakly and checks both on each call, so the observer
    // keeps neither alive.
    pagesScrolled_ = container->scrollView()->observeContentOffset([weak, weakPaging] {
        auto self = weak.lock();
        if (auto paging = weakPaging.lock(); self && paging)
            self->tabSwitcher_->tabsContainerDidScroll(*paging);
    });
    setNeedsStatusBarAppearanceUpdate();
    root.setBackgroundColor(MobileTheme::current()->caseReview.backgroundColor);
    root.setAccessibilityIdentifier("vka_case_view");
    scrollView_->setRefreshControl(refreshControl_);
    // The pull only passes the request on to the delegate; without a delegate nothing happens.
    refreshControl_->addTarget(weak, "refresh", UIControlEvent::valueChanged, [weak](UIControl&) {
        auto self = weak.lock();
        if (auto delegate = self ? self->delegate() : nullptr)
            delegate->refreshCase();
    });
    tabSwitcher_->setDelegate(std::static_pointer_cast<CaseViewController>(shared_from_this()));
}

void CaseViewController::viewDidLayoutSubviews() {
    OrvaneViewController::viewDidLayoutSubviews();
    // A layout that changes the room under the strip (the first one, a new size) moves the
    // pages' height; the trackers ignore layouts that change nothing.
    if (assignmentsHeightTracker_)
        assignmentsHeightTracker_->updateHeight();
    if (tabsHeightTracker_)
        tabsHeightTracker_->updateHeight();
}

void CaseViewController::viewDidAppear(bool animated) {
    OrvaneViewController::viewDidAppear(animated);
    if (assignmentsHeightTracker_)
        assignmentsHeightTracker_->setAnimatesLayout(true);
}

// Drops the earlier tabs and their controllers and puts a titled placeholder in each place, so
// that the strip and the paging work before the real controllers come through `setTabControllers`
// or `replaceTab`.
void CaseViewController::setTabs(const std::vector<std::string>& names, std::size_t selectedIndex) {
    veltra::checkOnMainThread();
    tabs_.clear();
    items_.clear();
    for (const auto& name : names) {
        auto placeholder = PlaceholderViewController::make();
        placeholder->setTitle(name);
        tabs_.push_back(std::move(placeholder));
        items_.push_back(std::make_shared<CaseTabItem>(name, false));
    }
    // Comes before the selection, because `selectTab` passes the strip one of these same item
    // objects.
    tabSwitcher_->setItems(items_);
    // Clamps to the last tab: index 5 of three tabs becomes 2. The empty case is handled first,
    // since `size() - 1` would wrap around at zero.
    selectedIndex_ = tabs_.empty() ? 0 : std::min(selectedIndex, tabs_.size() - 1);
    selectTab();
    tabSwitcher_->collectionView()->reloadData();
    // Without tabs the page area shows an empty page.
    tabsContainer()->setViewControllers({tabs_.empty() ? std::static_pointer_cast<UIViewController>(
                                                             PlaceholderViewController::make())
                                                       : tabs_[selectedIndex_]},
                                        UIPageViewController::NavigationDirection::forward, false);
    followSelectedTab(false);
}

void CaseViewController::setTabControllers(
    const std::vector<std::shared_ptr<UIViewController>>& controllers) {
    veltra::checkOnMainThread();
    // Pairs controllers with tabs by position. Surplus controllers are ignored, and tabs without
    // one, or with a null one, keep what they have.
    for (std::size_t i = 0; i < controllers.size() && i < tabs_.size(); ++i)
        replaceTab(i, controllers[i]);
}

void CaseViewController::replaceTab(std::size_t index,
                                    const std::shared_ptr<UIViewController>& controller) {
    veltra::checkOnMainThread();
    if (index >= tabs_.size() || !controller)
        return;
    // For a tab that is not selected, storing the controller is enough: the data source methods
    // read `tabs_` when the page is asked for.
    tabs_[index] = controller;
    if (index != selectedIndex_)
        return;
    tabsContainer()->setViewControllers({controller},
                                        UIPageViewController::NavigationDirection::forward, false);
    // Lays out the new page first, so that the tracker starts from a page that already has its
    // size.
    if (isViewLoaded())
        layoutViewIfNeeded();
    followSelectedTab(false);
}

std::shared_ptr<UIViewController> CaseViewController::selectedViewController() const {
    veltra::checkOnMainThread();
    // Null without tabs. Until a tab's controller has arrived, this is its placeholder.
    return tabs_.empty() ? nullptr : tabs_[selectedIndex_];
}

void CaseViewController::selectTab() {
    if (tabs_.empty())
        return;
    // A single tab leaves the strip's selection as it is.
    if (items_.size() >= 2) {
        tabSwitcher_->setSelectedItem(items_[selectedIndex_]);
    }
}

// Finds a controller by identity. One that has been replaced, or the blank page shown without
// tabs, is not found and gives no index.
std::optional<std::size_t> CaseViewController::indexOf(
    const std::shared_ptr<UIViewController>& controller) const {
    auto it = std::find(tabs_.begin(), tabs_.end(), controller);
    if (it == tabs_.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - tabs_.begin());
}

void CaseViewController::tabSwitcherDidSelectTabAt(CaseTabSwitcherView&, std::size_t index) {
    veltra::checkOnMainThread();
    if (index >= tabs_.size())
        return;
    // Kept to choose the direction of the slide: from tab 2 to tab 0 runs in reverse, from 0 to 2
    // forward. Tapping the selected tab counts as forward.
    const auto old = selectedIndex_;
    selectedIndex_ = index;
    selectTab();
    std::weak_ptr<CaseViewController> weak =
        std::static_pointer_cast<CaseViewController>(shared_from_this());
    tabsContainer()->setViewControllers({tabs_[index]},
                                        index < old
                                            ? UIPageViewController::NavigationDirection::reverse
                                            : UIPageViewController::NavigationDirection::forward,
                                        true, [weak](bool) {
                                            // The height and the insets change only when the slide
                                            // has ended, so the page being left is not resized on
                                            // its way out.
                                            if (auto self = weak.lock()) {
                                                self->followSelectedTab(false);
                                                self->refreshInsets();
                                            }
                                        });
    // Told without waiting for the slide's completion.
    if (auto delegate = this->delegate())
        delegate->didSelectTab(index);
}

std::shared_ptr<UIViewController> CaseViewController::pageViewControllerBefore(
    UIPageViewController&, const std::shared_ptr<UIViewController>& page) {
    veltra::checkOnMainThread();
    auto index = indexOf(page);
    // Null at the first tab ends the paging there; the pages do not wrap around. The index is
    // unsigned, so it is checked before the subtraction.
    return index && *index > 0 ? tabs_[*index - 1] : nullptr;
}

std::shared_ptr<UIViewController> CaseViewController::pageViewControllerAfter(
    UIPageViewController&, const std::shared_ptr<UIViewController>& page) {
    veltra::checkOnMainThread();
    auto index = indexOf(page);
    // Compares `index + 1` with the size, so the last tab gives null: with three tabs, index 2
    // gives 3 < 3, which is false.
    return index && *index + 1 < tabs_.size() ? tabs_[*index + 1] : nullptr;
}

void CaseViewController::pageViewControllerWillTransitionTo(
    UIPageViewController&, const std::vector<std::shared_ptr<UIViewController>>& pending) {
    veltra::checkOnMainThread();
    // Only notes where the swipe is heading. The selection must not change yet, as the finger can
    // still let the page fall back.
    if (!pending.empty())
        if (auto index = indexOf(pending.front()))
            pendingIndex_ = index;
}

void CaseViewController::pageViewControllerDidFinishAnimating(UIPageViewController&, bool,
                                                              bool completed) {
    veltra::checkOnMainThread();
    // A swipe that fell back to its old page leaves the selection, the height and the delegate
    // untouched.
    if (!completed || !pendingIndex_)
        return;
    // Takes the index and clears it in one step, so a further call without a new transition
    // changes nothing.
    selectedIndex_ = *std::exchange(pendingIndex_, std::nullopt);
    selectTab();
    if (auto delegate = this->delegate())
        delegate->didSelectTab(selectedIndex_);
    // The page the finger brought grows or shrinks in sight.
    followSelectedTab(true);
    refreshInsets();
}

// The room left for the pages below the strip, never negative. A view 800 high, a header from 100
// to 160 and pages that start at 172 give 800 - 160 - 172 = 468. Taller assignments push the pages
// down and shrink this room, at the least to 0.
CGFloat CaseViewController::emptyHeight() {
    veltra::checkOnMainThread();
    if (!isViewLoaded())
        return 0;
    // The header hangs below the navigation bar: the room starts at its bottom edge.
    const auto& header = headerView_->frame();
    // Measured within the scroll view's content, so scrolling does not change it.
    const auto top = tabsContainer()->view()->frame().origin.y;
    return std::max<CGFloat>(
        0, view()->frame().size.height - (header.origin.y + header.size.height) - top);
}

// Both trackers ask through this method, but only the pages have a room to fill. The assignments
// get no value and stay as tall as their content.
std::optional<CGFloat> CaseViewController::emptyHeight(CaseChildHeightTracker& tracker) {
    veltra::checkOnMainThread();
    if (&tracker != tabsHeightTracker_.get())
        return std::nullopt;
    return emptyHeight();
}

// Counts as 0 while there is no tracker or the tracker reports no empty height.
CGFloat CaseViewController::blankHeight() const {
    veltra::checkOnMainThread();
    return tabsHeightTracker_ ? tabsHeightTracker_->emptyHeight().value_or(0) : 0;
}

void CaseViewController::caseChildHeightTrackerDidApplyHeight(CaseChildHeightTracker&) {
    veltra::checkOnMainThread();
    if (!isViewLoaded())
        return;
    // Brings the frames up to date before the insets are worked out from them. This can run
    // `viewDidLayoutSubviews`, and with it the trackers, again; it settles because they ignore a
    // layout that changes nothing.
    view()->layoutIfNeeded();
    refreshInsets();
}

// Does nothing until `viewDidLoad` has made the tracker. Without tabs the source becomes null.
void CaseViewController::followSelectedTab(bool animated) {
    if (tabsHeightTracker_)
        tabsHeightTracker_->setSource(selectedViewController(), animated);
}

void CaseViewController::setBottomInset(CGFloat inset) {
    veltra::checkOnMainThread();
    // Stored because later refreshes, after a tab change or a new height, work out the inset from
    // it again.
    bottomInset_ = inset;
    refreshInsets();
}

bool CaseViewController::scrollViewShouldScrollToTop(UIScrollView&) {
    veltra::checkOnMainThread();
    return expandCollapsingBarsToScrollToTop(collapsingBarController());
}

void CaseViewController::refreshInsets() {
    auto self = std::static_pointer_cast<CaseViewController>(shared_from_this());
    // Installed once, when the screen shows in the window of a tab bar with two tabs or more (as
    // the list's): a new controller would drop the bars' state on each of the many refreshes a
    // layout pass makes, and a lone tab's bar stays.
    const auto tabs = tabBarController();
    const auto window = isViewLoaded() ? view()->window() : nullptr;
    // The screen holds the controller weakly, so the lock tells whether one is still alive; if it
    // is gone, the next refresh that meets the conditions installs another.
    if (!collapsingBarController_.lock() && tabs && window && tabs->tabBar()->window() == window &&
        tabs->tabBar()->items().size() >= 2)
        collapsingBarController_ = installCollapsingBars(self, scrollView_, headerView_, true);
    // Lets this screen answer `scrollViewShouldScrollToTop`.
    scrollView_->setScrollDelegate(self);
    // The blank part of the pages already keeps the content clear of the bars below.
    const CGFloat blank = blankHeight();
    UIEdgeInsets insets{};
    // Only the part of the bottom inset that the blank does not cover is added: an inset of 83
    // over a blank of 30 leaves 53, while a blank of 100 leaves none. In this branch the other
    // three edges keep their current values; otherwise all four go to 0.
    if (tabsHeightTracker_ && tabsHeightTracker_->emptyHeight() && blank < bottomInset_) {
        insets = scrollView_->contentInset();
        insets.bottom = bottomInset_ - blank;
    }
    // An unchanged inset is not set again, so the frequent refreshes leave the scroll view alone.
    if (insets != scrollView_->contentInset())
        scrollView_->setContentInset(insets);
    std::shared_ptr<WKWebView> webView;
    if (auto web = std::dynamic_pointer_cast<WebViewController>(selectedViewController()))
        webView = web->webView();
    // Runs on each refresh, since the selected tab may have changed. A tab that is not a web
    // screen passes null in place of the earlier tab's web view.
    keyboardTracker()->attach(webView);
}

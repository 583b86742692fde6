/*
 * Keeps selectedIndex_, the bar's selected item and the pager's page in step. A tap arrives in
 * categoryBarDidSelect and goes on to selectViewController, which moves the pager; a swipe arrives
 * in the two transition callbacks, after the pager has moved by itself. Both end in
 * synchroniseSelection, which derives the rest from selectedIndex_. The pages must be in place
 * before the view loads, since viewDidLoad builds the bar's items and the first page from them.
 */
#include "VeltraMobileClient/VeltraMobileClient/Search/CategoryBarController.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"

void CategoryBarController::loadView() {
    auto root = CategoryBarControllerView::make();
    root->setFrame(currentWindowBounds());
    setView(std::move(root));
}

// Keyed by the page's address, so repeated calls for one page return the same object;
// categoryBarDidSelect relies on that when it compares pointers. The title is read only when the
// item is made, so a later change of the page's title does not reach it.
std::shared_ptr<CategoryBarItem> CategoryBarController::item(const UIViewController& page) {
    veltra::checkOnMainThread();
    auto& made = items_[&page];
    if (!made)
        made = std::make_shared<CategoryBarItem>(page.title().value_or(""));
    return made;
}

std::optional<std::size_t> CategoryBarController::indexOf(
    const std::shared_ptr<UIViewController>& page) const {
    const auto found = std::find(viewControllers_.begin(), viewControllers_.end(), page);
    if (found == viewControllers_.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - viewControllers_.begin());
}

void CategoryBarController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const auto bounds = view()->bounds();
    const CGFloat height = categoryBarHidden_ ? 0 : barHeight;
    categoryBar_->setFrame(CGRect::make(0, 0, bounds.size.width, height));
    categoryBar_->setHidden(categoryBarHidden_);
    std::vector<std::shared_ptr<CategoryBarItem>> items;
    for (const auto& page : viewControllers_)
        items.push_back(item(*page));
    // Has to happen before synchroniseSelection below, which picks the selected item out of the
    // bar by index.
    categoryBar_->setItems(std::move(items));
    auto self = std::static_pointer_cast<CategoryBarController>(shared_from_this());
    categoryBar_->setDelegate(self);
    view()->addSubview(categoryBar_);
    if (auto selected = selectedViewController()) {
        // A preset page that is not among viewControllers_ falls back to index 0, and
        // synchroniseSelection then replaces the preset with that first page.
        selectedIndex_ = indexOf(selected).value_or(0);
        synchroniseSelection();
    }
    pageVC_ = UIPageViewController::make();
    pageVC_->setDelegate(self);
    pageVC_->setDataSource(self);
    // A child, so that a page's appearance (which starts its list's update) follows the
    // container's.
    addChild(pageVC_);
    view()->addSubview(pageVC_->view());
    pageVC_->didMove(self);
    // The pager takes what the bar leaves: in bounds 500 high it starts at 44 and is 456 high, or
    // gets the full 500 when the bar is hidden. The max keeps the height from going negative in
    // bounds lower than the bar.
    pageVC_->view()->setFrame(CGRect::make(0, height, bounds.size.width,
                                           std::max<CGFloat>(bounds.size.height - height, 0)));
    // Without pages even index 0 fails this test, and the pager is left without a page.
    if (selectedIndex_ < viewControllers_.size())
        pageVC_->setViewControllers({viewControllers_[selectedIndex_]},
                                    UIPageViewController::NavigationDirection::forward, false);
}

void CategoryBarController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    const CGFloat height = categoryBarHidden_ ? 0 : barHeight;
    categoryBar_->setFrame(CGRect::make(0, 0, bounds.size.width, height));
    // The pager exists only once viewDidLoad has made it; a layout pass before that sizes just the
    // bar.
    if (pageVC_)
        pageVC_->view()->setFrame(CGRect::make(0, height, bounds.size.width,
                                               std::max<CGFloat>(bounds.size.height - height, 0)));
}

// Callers set selectedIndex_ first. The bar's item count is checked apart from the page count
// because the items are filled in at load and need not match a list of pages set later.
void CategoryBarController::synchroniseSelection() {
    if (selectedIndex_ >= viewControllers_.size())
        return;
    selectedViewController_ = viewControllers_[selectedIndex_];
    if (selectedIndex_ < categoryBar_->items().size())
        categoryBar_->setSelectedItem(categoryBar_->items()[selectedIndex_]);
}

void CategoryBarController::selectViewController(std::size_t index, bool animated) {
    veltra::checkOnMainThread();
    if (index >= viewControllers_.size())
        return;
    // Loading makes pageVC_ and may set selectedIndex_ from the preset page, so it has to come
    // before either is used.
    loadViewIfNeeded();
    // Going from page 0 to page 2 slides forward, from 2 to 1 in reverse. selectedIndex_ must
    // still hold the old page here.
    const auto direction = selectedIndex_ >= index
                               ? UIPageViewController::NavigationDirection::reverse
                               : UIPageViewController::NavigationDirection::forward;
    pageVC_->setViewControllers({viewControllers_[index]}, direction, animated);
    selectedIndex_ = index;
    synchroniseSelection();
}

void CategoryBarController::categoryBarDidSelect(CategoryBar&,
                                                 const std::shared_ptr<CategoryBarItem>& chosen) {
    veltra::checkOnMainThread();
    for (std::size_t index = 0; index < viewControllers_.size(); ++index) {
        if (item(*viewControllers_[index]) == chosen)
            return selectViewController(index, true);
    }
}

std::shared_ptr<UIViewController> CategoryBarController::pageViewControllerBefore(
    UIPageViewController&, const std::shared_ptr<UIViewController>& page) {
    veltra::checkOnMainThread();
    const auto index = indexOf(page);
    if (!index || *index == 0)
        return nullptr;
    return viewControllers_[*index - 1];
}

std::shared_ptr<UIViewController> CategoryBarController::pageViewControllerAfter(
    UIPageViewController&, const std::shared_ptr<UIViewController>& page) {
    veltra::checkOnMainThread();
    const auto index = indexOf(page);
    // With three pages, index 2 gives 3 >= 3 and so no next page. A page the container does not
    // hold has no neighbours either.
    if (!index || *index + 1 >= viewControllers_.size())
        return nullptr;
    return viewControllers_[*index + 1];
}

void CategoryBarController::pageViewControllerWillTransitionTo(
    UIPageViewController&, const std::vector<std::shared_ptr<UIViewController>>& pending) {
    veltra::checkOnMainThread();
    if (pending.empty())
        return;
    // Only remembered for now: the swipe may still be abandoned, so selectedIndex_ waits for
    // pageViewControllerDidFinishAnimating.
    if (const auto index = indexOf(pending.front()))
        pendingIndex_ = *index;
}

void CategoryBarController::pageViewControllerDidFinishAnimating(UIPageViewController&, bool,
                                                                 bool completed) {
    veltra::checkOnMainThread();
    // An abandoned swipe leaves the old page showing, so the selection stays as it was.
    if (!completed)
        return;
    selectedIndex_ = pendingIndex_;
    synchroniseSelection();
}

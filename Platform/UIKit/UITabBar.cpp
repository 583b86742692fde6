/*
 * Turns a finger lifted over the bar into a switch of screens: touchesEnded works out an index,
 * finds the controller that owns the bar and calls tapItem, which asks the delegate before
 * setSelectedIndex swaps the views. Selecting from code skips the delegate. The bar's items are
 * built in the order of the controllers, so one index serves both. The hooks are shared by the
 * whole process and act on each tab bar.
 */
#include "Platform/UIKit/UITabBar.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UITouch.h"

namespace {

UITabBar::Hooks& hooks() {
    static NoDestructor<UITabBar::Hooks> installed;
    return *installed;
}

}  // namespace

void UITabBar::setHooks(Hooks replacement) {
    // Replaces the whole set, so a hook left empty in the new one is switched off.
    hooks() = std::move(replacement);
}

void UITabBar::didAddSubview(const std::shared_ptr<UIView>& subview) {
    veltra::checkOnMainThread();
    UIBar::didAddSubview(subview);
    if (const auto& hook = hooks().didAddSubview)
        hook(*this, subview);
}

bool UITabBar::pointInside(CGPoint point) const {
    veltra::checkOnMainThread();
    // The hook can only enlarge the touch area: on false the inherited test still decides.
    if (const auto& hook = hooks().pointInside; hook && hook(*this, point))
        return true;
    return UIBar::pointInside(point);
}

void UITabBar::touchesEnded(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    if (touches.empty() || items_.empty())
        return;
    const CGPoint at = touches.front()->locationInView(this);
    // Asks the inherited test, not the hooked one, so a touch in the area a hook adds selects no
    // item.
    if (!UIBar::pointInside(at))
        return;
    // Four items on a width of 390 are 97.5 wide each, so x = 200 gives index 2. At x = 390 the
    // division gives 4, which is held to the last index, 3.
    const auto index = std::min(
        items_.size() - 1,
        static_cast<std::size_t>(std::max<CGFloat>(0, at.x) /
                                 (bounds().size.width / static_cast<CGFloat>(items_.size()))));
    // The comparison with this bar passes over an outer tab bar controller that has a bar of its
    // own.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto controller =
                std::dynamic_pointer_cast<UITabBarController>(view->owningViewController());
            controller && controller->tabBar().get() == this) {
            controller->tapItem(index);
            return;
        }
    }
}

const std::shared_ptr<UITabBar>& UITabBarController::tabBar() {
    veltra::checkOnMainThread();
    // Made on demand, because setViewControllers needs the bar whether or not loadView has run.
    if (!tabBar_)
        tabBar_ = std::make_shared<UITabBar>(CGRect::make(0, 0, 0, barHeight));
    return tabBar_;
}

void UITabBarController::loadView() {
    setView(UIView::make());
    view()->addSubview(tabBar());
}

void UITabBarController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers) {
    veltra::checkOnMainThread();
    // Only the selected controller's view is shown: the one shown until now leaves unless it
    // is selected again below.
    if (auto shown = selectedViewController();
        shown && shown->isViewLoaded() && shown->view()->superview() == view())
        shown->view()->removeFromSuperview();
    for (const auto& old : controllers_)
        old->removeFromParent();
    controllers_ = std::move(controllers);
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& controller : controllers_) {
        addChild(controller);
        if (!controller->tabBarItem())
            controller->setTabBarItem(std::make_shared<UITabBarItem>(std::nullopt, nullptr));
        // Each controller adds one item, an untitled one if need be, which keeps the indices of
        // items and controllers equal.
        items.push_back(controller->tabBarItem());
    }
    tabBar()->setItems(std::move(items));
    // With an empty list this returns at once and selects nothing.
    setSelectedIndex(0);
}

void UITabBarController::setSelectedViewController(
    const std::shared_ptr<UIViewController>& controller) {
    veltra::checkOnMainThread();
    auto found = std::find(controllers_.begin(), controllers_.end(), controller);
    if (found != controllers_.end())
        setSelectedIndex(static_cast<std::size_t>(found - controllers_.begin()));
}

bool UITabBarController::tapItem(std::size_t index) {
    veltra::checkOnMainThread();
    if (index >= controllers_.size() || !tabBar()->isUserInteractionEnabled())
        return false;
    auto controller = controllers_[index];
    // Without a living delegate the tap goes through.
    if (auto delegate = delegate_.lock();
        delegate && !delegate->tabBarControllerShouldSelect(*this, controller))
        return false;
    setSelectedIndex(index);
    return true;
}

void UITabBarController::setSelectedIndex(std::size_t index) {
    veltra::checkOnMainThread();
    if (index >= controllers_.size())
        return;
    // Has to be read before selected_ changes, as it is looked up by that index.
    auto previous = selectedViewController();
    const bool onScreen = isAppeared();
    selected_ = index;
    tabBar()->setSelectedItemIndex(index);
    auto next = selectedViewController();
    // Selecting the same controller again only puts its view back under the bar, with no
    // appearance calls.
    if (previous == next) {
        view()->insertSubview(next->view(), 0);
        view()->bringSubviewToFront(tabBar());
        return;
    }
    // Both transitions begin before the views are swapped and end after it; off screen neither
    // controller is told anything here.
    if (onScreen && previous)
        previous->beginAppearanceTransition(false, false);
    if (onScreen)
        next->beginAppearanceTransition(true, false);
    if (previous && previous->isViewLoaded())
        previous->view()->removeFromSuperview();
    view()->insertSubview(next->view(), 0);
    view()->bringSubviewToFront(tabBar());
    if (onScreen) {
        if (previous)
            previous->endAppearanceTransition();
        next->endAppearanceTransition();
    }
}

void UITabBarController::layoutContainerViews() {
    const CGRect bounds = view()->bounds();
    const auto& bar = tabBar();
    // Over a bottom inset of 34 the bar is 49 + 34 = 83 high.
    const CGFloat height = barHeight + view()->safeAreaInsets().bottom;
    // A view laid out by constraints keeps the frame those give it.
    if (bar->translatesAutoresizingMaskIntoConstraints())
        bar->setFrame(CGRect::make(0, bounds.size.height - height, bounds.size.width, height));
    const auto child = selectedViewController();
    if (!child || !child->isViewLoaded())
        return;
    if (child->view()->translatesAutoresizingMaskIntoConstraints())
        child->view()->setFrame(bounds);
    // Measured from the bar's real frame, so a moved bar counts: in a height of 844 with the bar
    // at 761 it covers 83. A hidden bar, or one below the bottom edge, covers nothing.
    const CGFloat covered = bar->isHidden() ? 0 : bounds.size.height - bar->frame().origin.y;
    child->setContainerCoveredInsets({0, 0, std::max<CGFloat>(0, covered), 0});
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::appearanceChildren() const {
    // Only the selected controller is reported, so the other tabs are left out of appearance
    // changes.
    if (auto selected = selectedViewController())
        return {selected};
    return {};
}

#include "Platform/UIKit/UITabBar.h"

#include <algorithm>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/SequenceChecker.h"

namespace {

constexpr CGFloat tabBarHeight = 49;

UITabBar::Hooks& hooks() {
    static NoDestructor<UITabBar::Hooks> installed;
    return *installed;
}

}  // namespace

void UITabBar::setHooks(Hooks replacement) {
    hooks() = std::move(replacement);
}

void UITabBar::didAddSubview(const std::shared_ptr<UIView>& subview) {
    UIBar::didAddSubview(subview);
    if (const auto& hook = hooks().didAddSubview)
        hook(*this, subview);
}

bool UITabBar::pointInside(CGPoint point) const {
    if (const auto& hook = hooks().pointInside; hook && hook(*this, point))
        return true;
    return UIBar::pointInside(point);
}

const std::shared_ptr<UITabBar>& UITabBarController::tabBar() {
    if (!tabBar_)
        tabBar_ = std::make_shared<UITabBar>(CGRect::make(0, 0, 0, tabBarHeight));
    return tabBar_;
}

void UITabBarController::loadView() {
    setView(UIView::make());
    view()->addSubview(tabBar());
}

void UITabBarController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers) {
    veltra::dcheckOnMainThread();
    for (const auto& old : controllers_)
        old->removeFromParent();
    controllers_ = std::move(controllers);
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const auto& controller : controllers_) {
        addChild(controller);
        if (!controller->tabBarItem())
            controller->setTabBarItem(std::make_shared<UITabBarItem>(std::nullopt, nullptr));
        items.push_back(controller->tabBarItem());
    }
    tabBar()->setItems(std::move(items));
    setSelectedIndex(0);
}

void UITabBarController::setSelectedViewController(
    const std::shared_ptr<UIViewController>& controller) {
    auto found = std::find(controllers_.begin(), controllers_.end(), controller);
    if (found != controllers_.end())
        setSelectedIndex(static_cast<std::size_t>(found - controllers_.begin()));
}

bool UITabBarController::tapItem(std::size_t index) {
    if (index >= controllers_.size() || !tabBar()->isUserInteractionEnabled())
        return false;
    auto controller = controllers_[index];
    if (auto delegate = delegate_.lock();
        delegate && !delegate->tabBarControllerShouldSelect(*this, controller))
        return false;
    setSelectedIndex(index);
    return true;
}

void UITabBarController::setSelectedIndex(std::size_t index) {
    veltra::dcheckOnMainThread();
    if (index >= controllers_.size())
        return;
    auto previous = selectedViewController();
    const bool onScreen = isAppeared();
    selected_ = index;
    auto next = selectedViewController();
    if (previous == next) {
        view()->addSubview(next->view());
        view()->addSubview(tabBar());
        return;
    }
    if (onScreen && previous)
        previous->beginAppearanceTransition(false, false);
    if (onScreen)
        next->beginAppearanceTransition(true, false);
    if (previous && previous->isViewLoaded())
        previous->view()->removeFromSuperview();
    view()->addSubview(next->view());
    view()->addSubview(tabBar());
    if (onScreen) {
        if (previous)
            previous->endAppearanceTransition();
        next->endAppearanceTransition();
    }
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::appearanceChildren() const {
    if (auto selected = selectedViewController())
        return {selected};
    return {};
}

#include "Platform/UIKit/UINavigationController.h"

#include <algorithm>

#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UISearchController.h"

void UINavigationController::loadView() {
    setView(UIView::make());
    view()->addSubview(navigationBar());
}

const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<UINavigationBar>(CGRect::make(0, 0, 0, barHeight));
        bar_->setHidden(barHidden_);
    }
    return bar_;
}

bool UINavigationBar::showsBackButton() const {
    const auto top = topItem();
    if (!top || !backItem() || top->hidesBackButton())
        return false;
    return top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton();
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    barHidden_ = hidden;
    navigationBar()->setHidden(hidden);
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void UINavigationController::layoutContainerViews() {
    const CGRect bounds = view()->bounds();
    const CGFloat top = view()->safeAreaInsets().top;
    const auto& bar = navigationBar();
    const auto child = topViewController();
    const auto& search = child ? child->navigationItem()->searchController() : nullptr;
    const std::shared_ptr<UIView> searchBar = search ? search->searchBar() : nullptr;
    if (auto shown = shownSearchBar_.lock(); shown && shown != searchBar)
        shown->removeFromSuperview();
    shownSearchBar_ = searchBar;
    const CGFloat height = barHeight + (searchBar ? UISearchBar::barHeight : 0);
    if (searchBar) {
        if (searchBar->superview() != bar)
            bar->addSubview(searchBar);
        searchBar->setFrame(CGRect::make(0, barHeight, bounds.size.width, UISearchBar::barHeight));
    }
    if (bar->translatesAutoresizingMaskIntoConstraints())
        bar->setFrame(CGRect::make(0, top, bounds.size.width, height));
    if (!child || !child->isViewLoaded())
        return;
    if (child->view()->translatesAutoresizingMaskIntoConstraints())
        child->view()->setFrame(bounds);
    child->setContainerCoveredInsets(
        {barHidden_ ? 0 : bar->frame().origin.y + bar->frame().size.height, 0, 0, 0});
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool animated) {
    veltra::precondition(controller != nullptr, "Cannot push a null controller");
    if (controller->parentViewController() || controller->presentingViewController())
        return;
    auto controllers = stack_;
    controllers.push_back(std::move(controller));
    replaceStack(std::move(controllers), animated, UINavigationControllerOperation::push);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
    veltra::dcheckOnMainThread();
    if (stack_.size() < 2)
        return nullptr;
    auto leaving = stack_.back();
    replaceStack({stack_.begin(), stack_.end() - 1}, animated,
                 UINavigationControllerOperation::pop);
    return leaving;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    auto found = std::find(stack_.begin(), stack_.end(), controller);
    if (found == stack_.end())
        return {};
    std::vector<std::shared_ptr<UIViewController>> popped(found + 1, stack_.end());
    if (!popped.empty())
        replaceStack({stack_.begin(), found + 1}, animated, UINavigationControllerOperation::pop);
    return popped;
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
    veltra::dcheckOnMainThread();
    for (const auto& controller : controllers)
        veltra::precondition(controller != nullptr, "Cannot show a null controller");
    const bool isPush = controllers.size() > stack_.size();
    replaceStack(
        std::move(controllers), animated,
        isPush ? UINavigationControllerOperation::push : UINavigationControllerOperation::pop);
}

void UINavigationController::replaceStack(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated,
    UINavigationControllerOperation operation) {
    veltra::dcheckOnMainThread();
    auto self = std::static_pointer_cast<UINavigationController>(shared_from_this());
    auto previous = topViewController();
    auto next = controllers.empty() ? nullptr : controllers.back();
    const bool onScreen = isAppeared();
    const bool topChanges = previous != next;
    auto delegate = delegate_.lock();
    if (delegate && next && topChanges) {
        delegate->navigationControllerWillShow(*this, next, animated);
        lastAnimator_ =
            previous ? delegate->animationController(*this, operation, previous, next) : nullptr;
    }
    if (onScreen && topChanges) {
        if (previous)
            previous->beginAppearanceTransition(false, animated);
        if (next)
            next->beginAppearanceTransition(true, animated);
    }
    for (const auto& old : stack_) {
        if (std::find(controllers.begin(), controllers.end(), old) != controllers.end())
            continue;
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        old->removeFromParent();
    }
    std::vector<std::shared_ptr<UIViewController>> added;
    for (const auto& controller : controllers) {
        if (controller->parentViewController() != self) {
            addChild(controller);
            added.push_back(controller);
        }
    }
    stack_ = std::move(controllers);
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (const auto& controller : stack_)
        items.push_back(controller->navigationItem());
    navigationBar()->setItems(std::move(items));
    if (topChanges) {
        if (previous && previous->isViewLoaded() && previous->parentViewController() == self)
            previous->view()->removeFromSuperview();
        // Below the bar and whatever the controller added to its view.
        if (next)
            view()->insertSubview(next->view(), 0);
    }
    for (const auto& controller : added)
        controller->didMove(self);
    if (onScreen && topChanges) {
        if (previous)
            previous->endAppearanceTransition();
        if (next)
            next->endAppearanceTransition();
    }
    if (delegate && next && topChanges)
        delegate->navigationControllerDidShow(*this, next, animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::appearanceChildren() const {
    if (stack_.empty())
        return {};
    return {stack_.back()};
}

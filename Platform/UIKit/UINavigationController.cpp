/*
 * Keeps a stack of child controllers and shows the top one's view under a shared bar. The push,
 * pop and set calls each prepare a new list and hand it to replaceStack(), the one place that
 * changes the stack, the children and the bar's items, and that tells the delegate. With an
 * animator, part of the cleanup waits for completeTransition() on the context, which runs the
 * completion made there. layoutContainerViews() sizes the bar, the search bar and the top view.
 */
#include "Platform/UIKit/UINavigationController.h"

#include <algorithm>
#include <utility>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UISearchController.h"

void UINavigationController::loadView() {
    setView(UIView::make());
    view()->addSubview(navigationBar());
}

const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar() {
    veltra::checkOnMainThread();
    if (!bar_) {
        bar_ = std::make_shared<UINavigationBar>(CGRect::make(0, 0, 0, barHeight));
        bar_->setHidden(barHidden_);
    }
    return bar_;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    veltra::checkOnMainThread();
    barHidden_ = hidden;
    navigationBar()->setHidden(hidden);
    // Layout recomputes how much of the child the bar covers; an unloaded view is not loaded just
    // for this.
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
    // The search bar belongs to one screen, so when the top screen changes the old one is taken
    // out of the bar.
    if (auto shown = shownSearchBar_.lock(); shown && shown != searchBar)
        shown->removeFromSuperview();
    shownSearchBar_ = searchBar;
    // A search that hides the bar while it is presented leaves the search bar alone at the top.
    const bool searching =
        search && search->isActive() && search->hidesNavigationBarDuringPresentation();
    bar->setShowsItems(!searching);
    // Were barHeight 44 and the search bar 56 high, the bar would be 100 high normally and 56
    // while searching.
    const CGFloat itemsHeight = searching ? 0 : barHeight;
    const CGFloat height = itemsHeight + (searchBar ? UISearchBar::barHeight : 0);
    if (searchBar) {
        if (searchBar->superview() != bar)
            bar->addSubview(searchBar);
        searchBar->setFrame(
            CGRect::make(0, itemsHeight, bounds.size.width, UISearchBar::barHeight));
    }
    if (bar->translatesAutoresizingMaskIntoConstraints())
        bar->setFrame(CGRect::make(0, top, bounds.size.width, height));
    bar->setBarPosition(top > 0 && bar->frame().origin.y == top ? UIBarPosition::topAttached
                                                                : UIBarPosition::top);
    // An unloaded child is left alone, since asking for its view here would load it.
    if (!child || !child->isViewLoaded())
        return;
    if (child->view()->translatesAutoresizingMaskIntoConstraints())
        child->view()->setFrame(bounds);
    // The child's view runs beneath the bar, so it is told how much is covered: a bar at y 47 and
    // 44 high covers 91, a hidden one 0.
    child->setContainerCoveredInsets(
        {barHidden_ ? 0 : bar->frame().origin.y + bar->frame().size.height, 0, 0, 0});
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool animated) {
    veltra::checkOnMainThread();
    veltra::precondition(controller != nullptr, "Cannot push a null controller");
    // A controller that already has a parent, one in this stack included, or that has been
    // presented is ignored without notice.
    if (controller->parentViewController() || controller->presentingViewController())
        return;
    auto controllers = stack_;
    controllers.push_back(std::move(controller));
    replaceStack(std::move(controllers), animated, UINavigationControllerOperation::push);
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
    veltra::checkOnMainThread();
    if (stack_.size() < 2)
        return nullptr;
    auto leaving = stack_.back();
    replaceStack({stack_.begin(), stack_.end() - 1}, animated,
                 UINavigationControllerOperation::pop);
    return leaving;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    veltra::checkOnMainThread();
    auto found = std::find(stack_.begin(), stack_.end(), controller);
    if (found == stack_.end())
        return {};
    // Copied before replaceStack() changes stack_, which found points into. For a stack A, B, C,
    // popping to A returns B, C; popping to C returns nothing and changes nothing.
    std::vector<std::shared_ptr<UIViewController>> popped(found + 1, stack_.end());
    if (!popped.empty())
        replaceStack({stack_.begin(), found + 1}, animated, UINavigationControllerOperation::pop);
    return popped;
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
    veltra::checkOnMainThread();
    for (const auto& controller : controllers)
        veltra::precondition(controller != nullptr, "Cannot show a null controller");
    // A list of equal length counts as a pop; the operation only matters to the delegate's choice
    // of animator.
    const bool isPush = controllers.size() > stack_.size();
    replaceStack(
        std::move(controllers), animated,
        isPush ? UINavigationControllerOperation::push : UINavigationControllerOperation::pop);
}

// The delegate's will-show and the start of the appearance changes come before views and children
// are replaced, and their ends come after. When the top stays the same, the stack and the bar's
// items still change, but the delegate and the appearance calls are skipped and the top view stays
// in place.
void UINavigationController::replaceStack(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated,
    UINavigationControllerOperation operation) {
    veltra::checkOnMainThread();
    auto self = std::static_pointer_cast<UINavigationController>(shared_from_this());
    auto previous = topViewController();
    auto next = controllers.empty() ? nullptr : controllers.back();
    const bool onScreen = isAppeared();
    const bool topChanges = previous != next;
    auto delegate = delegate_.lock();
    if (delegate && next && topChanges) {
        delegate->navigationControllerWillShow(*this, next, animated);
        // The first screen has nothing to move from, so it gets no animator.
        lastAnimator_ =
            previous ? delegate->animationController(*this, operation, previous, next) : nullptr;
    }
    // The chosen animator moves both views; the old one leaves when it says it is done.
    const auto animator = animated && topChanges && previous && next ? lastAnimator_ : nullptr;
    const CGRect fromFrame =
        previous && previous->isViewLoaded() ? previous->view()->frame() : CGRect{};
    if (onScreen && topChanges) {
        if (previous)
            previous->beginAppearanceTransition(false, animated);
        if (next)
            next->beginAppearanceTransition(true, animated);
    }
    for (const auto& old : stack_) {
        if (std::find(controllers.begin(), controllers.end(), old) != controllers.end())
            continue;
        // A popped controller stays the child its animator reads until the pop ends.
        if (animator && old == previous)
            continue;
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        old->removeFromParent();
    }
    std::vector<std::shared_ptr<UIViewController>> added;
    for (const auto& controller : controllers) {
        // Controllers that are already children are not added twice and get no didMove().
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
        // The old top is still in the stack here, as after a push; a popped one lost its view and
        // parent above. With an animator the old view stays until the completion.
        if (!animator && previous && previous->isViewLoaded() &&
            previous->parentViewController() == self)
            previous->view()->removeFromSuperview();
        // Below the bar and whatever the controller added to its view.
        if (next)
            view()->insertSubview(next->view(), 0);
    }
    for (const auto& controller : added)
        controller->didMove(self);
    if (animator) {
        // The controller keeps the context, which keeps the completion, so a strong capture here
        // would be a cycle until the transition completes.
        std::weak_ptr<UINavigationController> weak = self;
        std::weak_ptr<UIViewController> weakPrevious = previous;
        lastContext_ = std::make_shared<UIViewControllerContextTransitioning>(
            view(), previous, next, fromFrame, view()->bounds(), [weak, weakPrevious](bool) {
                auto navigation = weak.lock();
                auto old = weakPrevious.lock();
                // The old screen may be on top again by the time the animator finishes; its view
                // must then stay.
                if (!navigation || !old || old == navigation->topViewController())
                    return;
                if (old->isViewLoaded() && old->view()->superview() == navigation->view())
                    old->view()->removeFromSuperview();
                const auto& stack = navigation->viewControllers();
                // After a push the old screen is still in the stack and only its view goes; after
                // a pop it also stops being a child.
                if (std::find(stack.begin(), stack.end(), old) == stack.end() &&
                    old->parentViewController() == navigation)
                    old->removeFromParent();
            });
        // The animator adds the views it moves on top of the container; the bar and what else
        // lies over the screens stay in front of them, as over the platform's transition view.
        std::vector<std::shared_ptr<UIView>> overScreens;
        // Listed before the animator runs and raised in the same order, so their stacking among
        // themselves is kept.
        for (const auto& subview : view()->subviews()) {
            const bool isScreen =
                (previous && previous->isViewLoaded() && subview == previous->view()) ||
                subview == next->view();
            if (!isScreen)
                overScreens.push_back(subview);
        }
        animator->animateTransition(lastContext_);
        for (const auto& over : overScreens)
            if (over->superview() == view())
                view()->bringSubviewToFront(over);
    }
    // Runs as soon as animateTransition() returns, without waiting for the animator to complete,
    // and so does the did-show call below.
    if (onScreen && topChanges) {
        if (previous)
            previous->endAppearanceTransition();
        if (next)
            next->endAppearanceTransition();
    }
    if (delegate && next && topChanges)
        delegate->navigationControllerDidShow(*this, next, animated);
}

UIViewControllerContextTransitioning::UIViewControllerContextTransitioning(
    std::shared_ptr<UIView> container, std::shared_ptr<UIViewController> from,
    std::shared_ptr<UIViewController> to, CGRect fromFrame, CGRect toFrame,
    std::function<void(bool)> completion)
    : container_(std::move(container)),
      from_(std::move(from)),
      to_(std::move(to)),
      fromFrame_(fromFrame),
      toFrame_(toFrame),
      completion_(std::move(completion)) {}

std::shared_ptr<UIView> UIViewControllerContextTransitioning::toView() const {
    veltra::checkOnMainThread();
    return to_ ? to_->view() : nullptr;
}

CGRect UIViewControllerContextTransitioning::initialFrame(
    const UIViewController& controller) const {
    veltra::checkOnMainThread();
    // Only the controller being left has an initial frame, and only the arriving one a final
    // frame; asking for another gives a default rectangle.
    return &controller == from_.get() ? fromFrame_ : CGRect{};
}

CGRect UIViewControllerContextTransitioning::finalFrame(const UIViewController& controller) const {
    veltra::checkOnMainThread();
    return &controller == to_.get() ? toFrame_ : CGRect{};
}

void UIViewControllerContextTransitioning::completeTransition(bool didComplete) {
    veltra::checkOnMainThread();
    if (completed_)
        return;
    completed_ = didComplete;
    // Emptied before it runs, so a repeated or nested call can't run it twice, even after a first
    // call with false, which leaves completed_ false.
    if (auto completion = std::exchange(completion_, nullptr))
        completion(didComplete);
}

// Only the top of the stack takes part in appearance changes; the screens beneath it are not
// listed.
std::vector<std::shared_ptr<UIViewController>> UINavigationController::appearanceChildren() const {
    if (stack_.empty())
        return {};
    return {stack_.back()};
}

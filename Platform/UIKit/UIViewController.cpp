/*
 * Drives a controller on the main thread: loading its view, following its appearance, holding
 * children and presenting others. Appearance is a four-state machine that
 * beginAppearanceTransition() and endAppearanceTransition() move, each passing the change on to
 * the children. present() and takeDown() mark the controllers and begin the transition within the
 * call, then end it in a block on the main queue. Parents and presenters hold strong pointers,
 * while the links back up are weak. The swipe of the presentation controller ends in the same
 * dismiss().
 */
#include "Platform/UIKit/UIViewController.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// A page sheet leaves a strip of the window above it.
constexpr CGFloat sheetTopGap = 10;

void requireMainThread() {
    veltra::checkOnMainThread();
}

void runLater(UniqueFunction<void()> completion) {
    if (!completion)
        return;
    DispatchQueue::main()->async(std::move(completion));
}

}  // namespace

// view_ is set before viewDidLoad() runs, so that callback may call view(). loadView() may not
// before it has set one: with view_ still null, loading would start again. An override that sets
// no view gets an empty one.
std::shared_ptr<UIView> UIViewController::view() {
    if (!view_) {
        loadView();
        if (!view_)
            setView(UIView::make());
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    view_ = std::move(view);
    if (view_)
        view_->setOwningResponder(weak_from_this());
}

void UIViewController::layOutRootView() {
    viewWillLayoutSubviews();
    layoutContainerViews();
    view_->layoutSubviews();
    viewDidLayoutSubviews();
}

void UIViewController::rootViewDidMoveToWindow(bool inWindow) {
    const auto parent = parentViewController();
    if (!parent)
        return;
    // A transition under way belongs to the container that started it.
    if (inWindow && appearance_ == Appearance::disappeared && parent->isAppeared()) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!inWindow && appearance_ == Appearance::appeared) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

void UIViewController::setAdditionalSafeAreaInsets(UIEdgeInsets insets) {
    additionalSafeAreaInsets_ = insets;
    if (view_)
        view_->setNeedsLayout();
}

void UIViewController::setContainerCoveredInsets(UIEdgeInsets insets) {
    // Containers set this during their layout; without the early return an unchanged value would
    // ask for another pass each time.
    if (containerCoveredInsets_ == insets)
        return;
    containerCoveredInsets_ = insets;
    if (view_)
        view_->setNeedsLayout();
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
    if (!navigationItem_)
        navigationItem_ = std::make_shared<UINavigationItem>();
    return navigationItem_;
}

UITraitCollection UIViewController::traitCollection() const {
    if (overrideTraits_)
        return *overrideTraits_;
    if (auto parent = parentViewController())
        return parent->traitCollection();
    return {};
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    // The search begins at the parent, so a navigation controller finds one that encloses it and
    // never itself.
    for (auto parent = parentViewController(); parent; parent = parent->parentViewController()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(parent))
            return navigation;
    }
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    for (auto parent = parentViewController(); parent; parent = parent->parentViewController()) {
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(parent))
            return tabs;
    }
    return nullptr;
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    requireMainThread();
    // A change of direction midway is allowed: a controller in `appearing` that is told to
    // disappear goes straight to `disappearing`, and the next end sends viewDidDisappear with no
    // viewDidAppear between. Asking for the direction already taken does nothing, for the children
    // too.
    const bool shown = appearance_ == Appearance::appeared || appearance_ == Appearance::appearing;
    if (shown == isAppearing)
        return;
    if (isAppearing) {
        // Loaded before the callback, so that viewDidLoad comes before viewWillAppear.
        loadViewIfNeeded();
        appearance_ = Appearance::appearing;
        viewWillAppear(animated);
    } else {
        appearance_ = Appearance::disappearing;
        viewWillDisappear(animated);
    }
    // appearanceChildren() returns its own vector, so callbacks may add or remove children during
    // the loop.
    for (const auto& child : appearanceChildren())
        child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition() {
    requireMainThread();
    if (appearance_ == Appearance::appearing) {
        appearance_ = Appearance::appeared;
        viewDidAppear(false);
    } else if (appearance_ == Appearance::disappearing) {
        appearance_ = Appearance::disappeared;
        viewDidDisappear(false);
    } else {
        return;
    }
    for (const auto& child : appearanceChildren())
        child->endAppearanceTransition();
}

void UIViewController::loadView() {
    setView(UIView::make());
}

void UIViewController::addChild(std::shared_ptr<UIViewController> child) {
    requireMainThread();
    veltra::precondition(child != nullptr && child.get() != this,
                         "A controller cannot be its own child");
    if (child->parentViewController().get() == this)
        return;
    // The child leaves its old parent first, so it is never in two lists, and willMove() runs
    // while it has no parent. didMove() is left to the caller, as on the platform.
    child->removeFromParent();
    child->willMove(self());
    child->parent_ = self();
    children_.push_back(child);
    child->observers_.notify(ObservedKey::parentViewController);
}

void UIViewController::removeFromParent() {
    requireMainThread();
    auto parent = parent_.lock();
    if (!parent)
        return;
    parent_.reset();
    // The parent's list may hold the last strong pointer; without this one the erase could destroy
    // the controller before the calls below.
    auto keep = self();
    std::erase_if(parent->children_, [this](const auto& child) { return child.get() == this; });
    didMove(nullptr);
    observers_.notify(ObservedKey::parentViewController);
}

void UIViewController::present(std::shared_ptr<UIViewController> controller, bool /*animated*/,
                               UniqueFunction<void()> completion) {
    requireMainThread();
    veltra::precondition(controller != nullptr && controller.get() != this,
                         "A controller cannot present itself");
    if (presented_ || controller->presentingViewController() ||
        controller->parentViewController()) {
        return;
    }
    // The links are set before any callback, so viewWillAppear already sees the presenter and
    // isBeingPresented().
    presented_ = controller;
    controller->presenting_ = self();
    controller->beingPresented_ = true;
    // Remembered for the block, so that the transition is ended only if it was begun here, even
    // when the presenter's own state has changed by then.
    const bool appears = isAppeared();
    if (appears)
        controller->beginAppearanceTransition(true, true);
    if (auto window = view()->window()) {
        controller->view()->setFrame(controller->presentedFrame(*window));
        window->addSubview(controller->view());
    }
    observers_.notify(ObservedKey::presentedViewController);
    controller->observers_.notify(ObservedKey::presentingViewController);
    DispatchQueue::main()->async(
        [controller, appears, completion = std::move(completion)]() mutable {
            controller->beingPresented_ = false;
            if (appears)
                controller->endAppearanceTransition();
            if (completion)
                completion();
        });
}

CGRect UIViewController::presentedFrame(const UIView& window) const {
    const CGRect bounds = window.bounds();
    if (modalPresentationStyle_ == UIModalPresentationStyle::fullScreen ||
        modalPresentationStyle_ == UIModalPresentationStyle::overFullScreen ||
        modalPresentationStyle_ == UIModalPresentationStyle::none) {
        return bounds;
    }
    // With bounds 800 high and a top inset of 50, the sheet starts at 60 and is 740 high. The min
    // keeps the height from going below 0 in a window shorter than the gap.
    const CGFloat top = std::min(bounds.size.height, window.safeAreaInsets().top + sheetTopGap);
    return CGRect::make(bounds.origin.x, bounds.origin.y + top, bounds.size.width,
                        bounds.size.height - top);
}

void UIViewController::dismiss(bool /*animated*/, UniqueFunction<void()> completion) {
    requireMainThread();
    // If A presents B and B presents C, a call on A targets B with C above it, a call on B targets
    // only C, and a call on C targets C itself.
    std::shared_ptr<UIViewController> target = presented_;
    if (!target && presentingViewController())
        target = self();
    takeDown(std::move(target), std::move(completion));
}

void UIViewController::takeDown(std::shared_ptr<UIViewController> target,
                                UniqueFunction<void()> completion) {
    // A target already on its way out is not marked or queued twice; only the completion runs, on
    // a later turn.
    if (!target || target->beingDismissed_) {
        runLater(std::move(completion));
        return;
    }
    std::vector<std::shared_ptr<UIViewController>> stack;
    for (auto controller = target; controller; controller = controller->presented_) {
        // Goes from the target upwards: when A dismisses B with C above, the stack is B, C. Its
        // strong pointers keep both alive while the block clears the presenters' links.
        controller->beingDismissed_ = true;
        controller->beginAppearanceTransition(false, true);
        stack.push_back(controller);
    }
    DispatchQueue::main()->async(
        [stack = std::move(stack), completion = std::move(completion)]() mutable {
            // Topmost first, as each presenter takes down what it presented.
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                const auto& controller = *it;
                auto presenter = controller->presentingViewController();
                if (presenter && presenter->presented_ == controller)
                    presenter->presented_.reset();
                controller->presenting_.reset();
                controller->beingDismissed_ = false;
                // Presentation put the view into the presenter's window.
                if (controller->isViewLoaded() &&
                    std::dynamic_pointer_cast<UIWindow>(controller->view()->superview())) {
                    controller->view()->removeFromSuperview();
                }
                controller->endAppearanceTransition();
                if (presenter)
                    presenter->observers_.notify(ObservedKey::presentedViewController);
                controller->observers_.notify(ObservedKey::presentingViewController);
            }
            if (completion)
                completion();
        });
}

ObservationToken UIViewController::observe(ObservedKey key, std::function<void()> observer) {
    return observers_.add(key, std::move(observer));
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (auto parent = parentViewController())
        return parent;
    if (auto presenting = presentingViewController())
        return presenting;
    return view_ ? view_->superview() : nullptr;
}

const std::shared_ptr<UIPresentationController>& UIViewController::presentationController() {
    // The presentation controller keeps this pointer weakly, so the two do not hold each other
    // alive.
    if (!presentationController_)
        presentationController_ = std::make_shared<UIPresentationController>(self());
    return presentationController_;
}

bool UIPresentationController::canDismissBySwipe() {
    requireMainThread();
    auto presented = presentedViewController();
    if (!presented || !presented->presentingViewController() || presented->isBeingDismissed() ||
        presented->isModalInPresentation())
        return false;
    const auto style = presented->modalPresentationStyle();
    if (style == UIModalPresentationStyle::fullScreen ||
        style == UIModalPresentationStyle::overFullScreen)
        return false;
    // Asked last, so that the delegate hears only of swipes that nothing else refuses; with no
    // delegate the swipe is allowed.
    const auto delegate = this->delegate();
    return !delegate || delegate->presentationControllerShouldDismiss(*this);
}

bool UIPresentationController::dismissBySwipe() {
    requireMainThread();
    if (!canDismissBySwipe())
        return false;
    auto presented = presentedViewController();
    presented->dismiss(true, [presented] {
        // Looked up now and not at the swipe, so a delegate set in the meantime is the one told.
        // The captured pointer keeps the controller alive until then.
        auto& controller = presented->presentationController();
        if (auto delegate = controller->delegate())
            delegate->presentationControllerDidDismiss(*controller);
    });
    return true;
}

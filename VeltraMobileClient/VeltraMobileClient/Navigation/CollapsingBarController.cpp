#include "VeltraMobileClient/VeltraMobileClient/Navigation/CollapsingBarController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/WindowMetrics.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

constexpr float epsilon = std::numeric_limits<float>::epsilon();
constexpr double flingVelocity = 500;

bool isVertical(NSLayoutAttribute attribute) {
    return attribute == NSLayoutAttribute::top || attribute == NSLayoutAttribute::bottom;
}

CGPoint centerOf(const UIView& view) {
    const auto frame = view.frame();
    return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

void setCenter(UIView& view, CGPoint center) {
    auto frame = view.frame();
    frame.origin = {center.x - frame.size.width / 2, center.y - frame.size.height / 2};
    view.setFrame(frame);
}

bool hasFewerThanTwoItems(const UIViewController& screen) {
    auto navigation = screen.navigationController();
    auto tabs = navigation ? navigation->tabBarController() : nullptr;
    return tabs && tabs->tabBar()->items().size() < 2;
}

}  // namespace

CGPoint CollapsingViewContainer::contractedCenter() const {
    veltra::checkOnMainThread();
    const auto expanded = expandedPoint();
    const CGFloat height = view_->bounds().size.height;
    return {expanded.x, contractsUpwards_ ? expanded.y - height : expanded.y + height};
}

CGFloat CollapsingViewContainer::centerY() const {
    return centerOf(*view_).y;
}

bool CollapsingViewContainer::isAt(CGFloat y) const {
    return std::abs(static_cast<float>(centerY() - y)) < epsilon;
}

void CollapsingViewContainer::animate(bool contracted) {
    veltra::checkOnMainThread();
    UIView::animate(0.25, [this, contracted] {
        place(contracted);
        if (auto superview = view_->superview())
            superview->layoutIfNeeded();
    });
}

void FrameCollapsingViewContainer::place(bool contracted) {
    setCenter(*view(), contracted ? contractedCenter() : expandedPoint());
}

void FrameCollapsingViewContainer::move(CGFloat distance) {
    veltra::checkOnMainThread();
    const auto center = centerOf(*view());
    const CGFloat expanded = expandedPoint().y;
    const CGFloat contracted = contractedCenter().y;
    const CGFloat moved = contractsUpwards() ? center.y + distance : center.y - distance;
    setCenter(*view(), {center.x, std::clamp(moved, std::min(expanded, contracted),
                                             std::max(expanded, contracted))});
}

void AutoLayoutCollapsingViewContainer::place(bool contracted) {
    if (!constraint_)
        return;
    const CGFloat height = view()->bounds().size.height;
    constraint_->setConstant(contracted ? (contractsUpwards() ? -height : height) : 0);
}

void AutoLayoutCollapsingViewContainer::reset() {
    veltra::checkOnMainThread();
    if (constraint_)
        constraint_->setConstant(0);
}

void AutoLayoutCollapsingViewContainer::move(CGFloat distance) {
    veltra::checkOnMainThread();
    if (!constraint_)
        return;
    const CGFloat height = view()->bounds().size.height;
    const CGFloat constant = constraint_->constant();
    constraint_->setConstant(contractsUpwards()
                                 ? std::max(-height, std::min(constant + distance, CGFloat{0}))
                                 : std::min(height, std::max(constant - distance, CGFloat{0})));
}

std::string_view CollapsingBarController::rawValue(BarState state) {
    switch (state) {
        case BarState::closed:
            return "closed";
        case BarState::contracting:
            return "contracting";
        case BarState::expanding:
            return "expanding";
        case BarState::open:
            return "open";
    }
    return "open";
}

std::optional<CollapsingBarController::BarState> CollapsingBarController::barStateFromRawValue(
    std::string_view raw) {
    for (auto state :
         {BarState::closed, BarState::contracting, BarState::expanding, BarState::open})
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

std::shared_ptr<CollapsingBarController> CollapsingBarController::make(
    const std::shared_ptr<UIViewController>& viewController,
    const std::shared_ptr<UIScrollView>& scrollView) {
    auto navigation = viewController ? viewController->navigationController() : nullptr;
    auto tabs = navigation ? navigation->tabBarController() : nullptr;
    VKTPrecondition(tabs != nullptr,
                    "ViewController must be within a UINavigationController and contain UITabBar");
    auto controller = std::make_shared<CollapsingBarController>(
        viewController, scrollView, navigation->navigationBar(), tabs->tabBar());
    controller->setUp();
    return controller;
}

CollapsingBarController::CollapsingBarController(std::weak_ptr<UIViewController> viewController,
                                                 std::weak_ptr<UIScrollView> scrollView,
                                                 std::shared_ptr<UINavigationBar> navigationBar,
                                                 std::shared_ptr<UITabBar> tabBar)
    : viewController_(std::move(viewController)),
      scrollView_(std::move(scrollView)),
      navigationBar_(std::move(navigationBar)),
      tabBarContainer_(std::make_unique<FrameCollapsingViewContainer>(std::move(tabBar), false)),
      // The layout decides whether the bars hide on scroll, for every screen that scrolls.
      hideBottomBarOnScroll_(!VKTVeltra::shared()->orvaneUIMode() &&
                             NavigationController::shouldHideBarsOnScroll()) {}

CollapsingBarController::~CollapsingBarController() {
    veltra::checkOnMainThread();
    if (auto scrollView = scrollView_.lock(); scrollView && pan_)
        scrollView->removeGestureRecognizer(pan_);
}

void CollapsingBarController::setUp() {
    // Chosen once: a bar of fewer than two items counts as shown below the window.
    const bool hiddenBar =
        static_cast<const UITabBar&>(*tabBarContainer_->view()).items().size() < 2;
    tabBarContainer_->setExpandedCenter([hiddenBar](const UIView& bar) {
        const auto bounds = bar.bounds();
        const CGFloat half = bounds.size.height / 2;
        return CGPoint{bounds.size.width / 2, windowHeight() + (hiddenBar ? half : -half)};
    });
    std::weak_ptr<CollapsingBarController> weak =
        std::static_pointer_cast<CollapsingBarController>(shared_from_this());
    pan_ = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer&) {
        if (auto controller = weak.lock())
            controller->handlePan();
    });
    pan_->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(weak.lock()));
    if (auto scrollView = scrollView_.lock())
        scrollView->addGestureRecognizer(pan_);
    activeObservation_ = NotificationCenter::defaultCenter()->addObserver(
        UIApplicationDidBecomeActiveNotification, nullptr, [weak](const Notification&) {
            if (auto controller = weak.lock())
                controller->scrollUpdate();
        });
}

void CollapsingBarController::setExtensionView(const std::shared_ptr<UIView>& view,
                                               bool contractsUpwards) {
    veltra::checkOnMainThread();
    if (view->translatesAutoresizingMaskIntoConstraints()) {
        extensionContainer_ =
            std::make_unique<FrameCollapsingViewContainer>(view, contractsUpwards);
    } else {
        std::shared_ptr<NSLayoutConstraint> vertical;
        if (auto superview = view->superview()) {
            // A view placed below the bars is pinned to its superview's safe area.
            const auto isSuperview = [&](const void* item) {
                return item == superview.get() || item == &superview->safeAreaLayoutGuide();
            };
            for (const auto& constraint : NSLayoutConstraint::activeConstraints()) {
                const bool relates = (isSuperview(constraint->firstItem()) &&
                                      constraint->secondItem() == view.get()) ||
                                     (constraint->firstItem() == view.get() &&
                                      isSuperview(constraint->secondItem()));
                if (relates && isVertical(constraint->firstAttribute()) &&
                    isVertical(constraint->secondAttribute())) {
                    vertical = constraint;
                    break;
                }
            }
        }
        extensionContainer_ = std::make_unique<AutoLayoutCollapsingViewContainer>(
            view, std::move(vertical), contractsUpwards);
    }
    extensionContainer_->setExpandedCenter([](const UIView& extension) {
        const auto bounds = extension.bounds();
        return CGPoint{bounds.size.width / 2, bounds.size.height / 2};
    });
    adjustHeight();
}

void CollapsingBarController::setState(BarState state) {
    state_ = state;
    if (extensionContainer_)
        extensionContainer_->view()->setHidden(state == BarState::closed);
}

bool CollapsingBarController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    veltra::checkOnMainThread();
    const auto* pan = dynamic_cast<const UIPanGestureRecognizer*>(&recognizer);
    if (!pan)
        return true;
    const CGPoint moved = pan->translation();
    return std::abs(moved.y) >= std::abs(moved.x);
}

bool CollapsingBarController::gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                                             UIGestureRecognizer&) {
    veltra::checkOnMainThread();
    return true;
}

void CollapsingBarController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    pan_->setEnabled(true);
    reset();
}

void CollapsingBarController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    pan_->setEnabled(false);
    reset();
}

bool CollapsingBarController::canCollapse() const {
    veltra::checkOnMainThread();
    auto screen = viewController_.lock();
    if (screen && hasFewerThanTwoItems(*screen))
        return false;
    auto scrollView = scrollView_.lock();
    if (!scrollView)
        return false;
    if (scrollView->refreshControl() && scrollView->refreshControl()->isRefreshing())
        return false;
    const auto insets = scrollView->adjustedContentInset();
    const CGFloat visible = scrollView->bounds().size.height - insets.top - insets.bottom;
    if (!screen || !screen->isViewLoaded() || !screen->view()->window())
        return false;
    return 2 * navigationBar_->frame().size.height < scrollView->contentSize().height - visible;
}

void CollapsingBarController::settleState() {
    if (tabBarContainer_->isExpanded())
        setState(BarState::open);
    else if (tabBarContainer_->isContracted())
        setState(BarState::closed);
}

void CollapsingBarController::scrollUpdate() {
    auto scrollView = scrollView_.lock();
    if (!scrollView || !canCollapse())
        return;
    if (previousYOffset_) {
        const CGFloat previous = *previousYOffset_;
        const CGFloat y = scrollView->contentOffset().y;
        CGFloat delta = previous - y;
        const auto statusBar = UIApplication::shared()->statusBarFrame().size;
        const CGFloat top =
            navigationBar_->frame().size.height + std::min(statusBar.height, statusBar.width);
        if (previous < -top)
            delta = std::min(top + delta - previous, CGFloat{0});
        const CGFloat maximum =
            std::floor(scrollView->contentSize().height - scrollView->bounds().size.height +
                       scrollView->adjustedContentInset().bottom - 0.5);
        if (maximum < previous)
            delta = std::max(delta - previous + maximum, CGFloat{0});
        if (std::abs(static_cast<float>(delta)) > epsilon)
            setState(delta < 0 ? BarState::contracting : BarState::expanding);
        if (extensionContainer_)
            extensionContainer_->move(delta);
        if (hideBottomBarOnScroll_)
            tabBarContainer_->move(delta);
    }
    adjustHeight();
    settleState();
    const CGFloat y = scrollView->contentOffset().y;
    if (previousYOffset_ && y - *previousYOffset_ != 0 && y != 0 &&
        (state_ == BarState::contracting || state_ == BarState::expanding))
        scrollView->setContentOffset({scrollView->contentOffset().x, *previousYOffset_});
    previousYOffset_ = scrollView->contentOffset().y;
}

void CollapsingBarController::adjustHeight() {
    auto screen = viewController_.lock();
    if (!hideBottomBarOnScroll_ || !screen)
        return;
    CGFloat visibleTabBar = 0;
    if (!hasFewerThanTwoItems(*screen) && state_ == BarState::open)
        visibleTabBar = tabBarContainer_->view()->frame().size.height;
    if (state_ == BarState::expanding)
        return;
    auto frame = screen->view()->frame();
    const auto bar = navigationBar_->frame();
    frame.size.height = windowHeight() - (bar.origin.y + bar.size.height) - visibleTabBar;
    screen->view()->setFrame(frame);
}

void CollapsingBarController::handlePan() {
    const auto state = pan_->state();
    if (state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::changed) {
        scrollUpdate();
        return;
    }
    panEnded();
}

void CollapsingBarController::panEnded() {
    auto scrollView = scrollView_.lock();
    const double velocity = pan_->velocity(scrollView).y;
    auto screen = viewController_.lock();
    if (!screen || !screen->isViewLoaded() || !screen->view()->window() ||
        (tabBarContainer_->isContracted() && velocity < flingVelocity)) {
        if (extensionContainer_)
            extensionContainer_->animate(true);
        return;
    }
    if ((state_ == BarState::closed || state_ == BarState::open) && velocity <= flingVelocity) {
        if (scrollView && scrollView->contentOffset().y <= 0)
            previousYOffset_.reset();
        return;
    }
    const bool contract = state_ == BarState::contracting && velocity <= flingVelocity;
    if (extensionContainer_)
        extensionContainer_->animate(contract);
    tabBarContainer_->animate(contract);
    adjustHeight();
    settleState();
    previousYOffset_.reset();
}

void CollapsingBarController::reset() {
    tabBarContainer_->reset();
    if (extensionContainer_)
        extensionContainer_->reset();
    previousYOffset_.reset();
    settleState();
    adjustHeight();
}

#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITabBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ConstraintHelpers.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MobileHeaderTint.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/WindowMetrics.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineIndicatorViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTSkinManager.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

namespace {

bool& classFlag() {
    static bool hides = false;
    return hides;
}

std::optional<CaseTransitionRole> roleOf(const std::shared_ptr<UIViewController>& controller) {
    if (auto participant = dynamic_cast<const CaseTransitionParticipant*>(controller.get()))
        return participant->caseTransitionRole();
    return std::nullopt;
}

bool isListOrSearch(std::optional<CaseTransitionRole> role) {
    return role == CaseTransitionRole::list || role == CaseTransitionRole::search;
}

// Theme mode: the cloud deployment, or the native UI with the bundle's default theme.
bool isThemeMode() {
    const auto& settings = VKTVeltra::shared();
    if (settings->skyrampMode())
        return true;
    return settings->orvaneUIMode() && Bundle::main()->pathForResource("theme-delta", "json");
}

}  // namespace

bool NavigationController::shouldHideBarsOnScroll() {
    return classFlag();
}

void NavigationController::setShouldHideBarsOnScroll(bool hides) {
    classFlag() = hides;
}

NavigationController::NavigationController() : shouldHideBarsOnScroll_(classFlag()) {}

std::shared_ptr<NavigationController> NavigationController::make(
    std::shared_ptr<UIViewController> rootViewController,
    const std::shared_ptr<UIView>& extensionView) {
    veltra::checkOnMainThread();
    auto controller = std::make_shared<NavigationController>();
    controller->extensionView_ = extensionView;
    controller->setDelegate(controller);
    if (rootViewController)
        controller->UINavigationController::pushViewController(std::move(rootViewController),
                                                               false);
    std::weak_ptr<NavigationController> weak = controller;
    controller->panGestureRecognizer_ =
        std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer&) {
            if (auto self = weak.lock())
                self->handlePan();
        });
    controller->panGestureRecognizer_->setMaximumNumberOfTouches(1);
    controller->panGestureRecognizer_->setDelegate(controller);
    controller->panGestureRecognizer_->setCancelsTouchesInView(false);
    controller->resignActiveObservation_ = NotificationCenter::defaultCenter()->addObserver(
        UIApplicationWillResignActiveNotification, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock())
                self->showBars();
        });
    return controller;
}

void NavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    const bool themeMode = isThemeMode();
    if (themeMode) {
        if (auto theme = MobileTheme::current())
            view()->setBackgroundColor(theme->navBar.backgroundColor);
    }
    auto backdrop = std::make_shared<StatusBarView>();
    if (!themeMode)
        backdrop->setBackgroundColor(mobileHeaderBackgroundColor());
    backdrop->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(backdrop);
    NSLayoutConstraint::activate({
        backdrop->topAnchor().constraintEqualTo(view()->topAnchor()),
        backdrop->leadingAnchor().constraintEqualTo(view()->leadingAnchor()),
        backdrop->trailingAnchor().constraintEqualTo(view()->trailingAnchor()),
        fixedDimension(backdrop->heightAnchor(), statusBarHeight()),
    });
}

void NavigationController::viewWillDisappear(bool animated) {
    UINavigationController::viewWillDisappear(animated);
    showBars();
}

UIStatusBarStyle NavigationController::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    if (auto top = topViewController())
        return top->preferredStatusBarStyle();
    if (!VKTSkinManager::shared()->skin())
        return UIStatusBarStyle::defaultStyle;
    return statusBarStyleForMobileHeader();
}

void NavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                              bool animated) {
    veltra::checkOnMainThread();
    const auto& stack = viewControllers();
    if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
        VKTLogError([&] {
            return "Pushing the same view controller instance more than once is not supported " +
                   fmt::format("{}", static_cast<const void*>(controller.get()));
        });
        return;
    }
    UINavigationController::pushViewController(std::move(controller), animated);
}

std::shared_ptr<UIViewController> NavigationController::popViewController(bool animated) {
    veltra::checkOnMainThread();
    if (viewControllers().empty())
        return nullptr;
    if (auto popped = UINavigationController::popViewController(animated))
        return popped;
    auto root = viewControllers().front();
    setViewControllers({PlaceholderViewController::make()}, false);
    return root;
}

CGFloat NavigationController::shownTabBarHeight() const {
    veltra::checkOnMainThread();
    auto tabs = tabBarController();
    if (!tabs || tabs->tabBar()->items().size() < 2)
        return 0;
    return tabs->tabBar()->frame().size.height;
}

void NavigationController::setBarsHidden(bool hidden) {
    if (!shouldHideBarsOnScroll_)
        return;
    setNavigationBarHidden(hidden, true);
    if (auto tabs = tabBarController())
        tabs->tabBar()->setHidden(hidden);
}

void NavigationController::showBars() {
    setBarsHidden(false);
}

void NavigationController::hideBars() {
    setBarsHidden(true);
}

std::shared_ptr<UIScrollView> NavigationController::topScrollView() const {
    auto component = topmostWebViewComponent_.lock();
    return component && component->webView() ? component->webView()->scrollView() : nullptr;
}

void NavigationController::navigationControllerWillShow(UINavigationController&,
                                                        const std::shared_ptr<UIViewController>&,
                                                        bool) {
    veltra::checkOnMainThread();
    if (auto scrollView = topScrollView(); scrollView && shouldHideBarsOnScroll_)
        scrollView->removeGestureRecognizer(panGestureRecognizer_);
    topmostWebViewComponent_.reset();
    if (offlineIndicatorConstraint_) {
        offlineIndicatorConstraint_->setActive(false);
        offlineIndicatorConstraint_ = nullptr;
    }
    showBars();
    webViewContentHeightObservation_ = {};
}

void NavigationController::navigationControllerDidShow(
    UINavigationController&, const std::shared_ptr<UIViewController>& controller, bool) {
    veltra::checkOnMainThread();
    auto component = std::dynamic_pointer_cast<VKTWebViewComponent>(controller);
    if (!component || !component->webView())
        return;
    topmostWebViewComponent_ = component;
    const auto background = component->webView()->backgroundColor();
    component->view()->setBackgroundColor(background);
    view()->setBackgroundColor(background);
    std::weak_ptr<NavigationController> weak =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    webViewContentHeightObservation_ = component->observeContentHeight([weak] {
        if (auto self = weak.lock())
            self->checkContentHeight();
    });
    auto tabs = tabBarController();
    auto indicator = tabs ? OfflineIndicatorViewController::inTabBarController(*tabs) : nullptr;
    if (!indicator)
        return;
    offlineIndicatorConstraint_ = component->webView()->bottomAnchor().constraintLessThanOrEqualTo(
        indicator->view()->topAnchor());
    offlineIndicatorConstraint_->setPriority(UILayoutPriorityRequired);
    offlineIndicatorConstraint_->setActive(true);
}

void NavigationController::checkContentHeight() {
    auto component = topmostWebViewComponent_.lock();
    auto scrollView = topScrollView();
    if (!component || !scrollView)
        return;
    const CGFloat available = windowHeight() -
                              (navigationBar()->frame().size.height + statusBarHeight()) -
                              shownTabBarHeight();
    if (component->contentHeight() > available) {
        const auto& attached = scrollView->gestureRecognizers();
        if (shouldHideBarsOnScroll_ &&
            std::find(attached.begin(), attached.end(), panGestureRecognizer_) == attached.end())
            scrollView->addGestureRecognizer(panGestureRecognizer_);
    } else if (shouldHideBarsOnScroll_) {
        scrollView->removeGestureRecognizer(panGestureRecognizer_);
        showBars();
    }
}

void NavigationController::handlePan() {
    auto component = topmostWebViewComponent_.lock();
    if (!component || !component->webView() || !component->webView()->superview())
        return;
    const CGFloat height = shownTabBarHeight();
    if (height <= 0)
        return;
    const CGFloat translation =
        panGestureRecognizer_->translation(component->webView()->superview()).y;
    if (translation > height * 0.5)
        showBars();
    else if (translation < -(height * 0.5))
        hideBars();
}

bool NavigationController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    veltra::checkOnMainThread();
    auto pan = dynamic_cast<UIPanGestureRecognizer*>(&recognizer);
    if (!pan)
        return true;
    const auto velocity = pan->velocity(pan->view());
    return std::abs(velocity.x) < std::abs(velocity.y);
}

bool NavigationController::gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                                          UIGestureRecognizer&) {
    veltra::checkOnMainThread();
    return true;
}

std::shared_ptr<UIViewControllerAnimatedTransitioning> NavigationController::animationController(
    UINavigationController&, UINavigationControllerOperation,
    const std::shared_ptr<UIViewController>& from, const std::shared_ptr<UIViewController>& to) {
    veltra::checkOnMainThread();
    const auto source = roleOf(from);
    const auto destination = roleOf(to);
    const bool qualifies =
        (isListOrSearch(source) && destination == CaseTransitionRole::caseView) ||
        (source == CaseTransitionRole::caseView && isListOrSearch(destination));
    if (!qualifies || transitionHandlers_.empty())
        return nullptr;
    return transitionHandlers_.front();
}

void pushOrPop(UINavigationController& navigationController,
               const std::shared_ptr<UIViewController>& controller) {
    const auto& stack = navigationController.viewControllers();
    if (isEmptyStack(stack)) {
        navigationController.setViewControllers({controller}, false);
    } else if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
        navigationController.popToViewController(controller, true);
    } else {
        navigationController.pushViewController(controller, true);
    }
}

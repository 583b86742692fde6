/*
 * Shows a spinner while the screen is visible and lets navigation code tell such a screen from
 * real content. loadView builds the spinner, the appearance callbacks start and stop it, and two
 * free functions test controllers and stacks by type.
 */
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"

#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MobileHeaderTint.h"

namespace {

// Separate from the style OrvaneViewController keeps, so setting one leaves the other unchanged.
std::optional<UIStatusBarStyle>& placeholderThemeStyle() {
    static std::optional<UIStatusBarStyle> style;
    return style;
}

}  // namespace

void PlaceholderViewController::setThemeStatusBarStyle(std::optional<UIStatusBarStyle> style) {
    placeholderThemeStyle() = style;
}

UIStatusBarStyle PlaceholderViewController::preferredStatusBarStyle() {
    veltra::checkOnMainThread();
    if (placeholderThemeStyle())
        return *placeholderThemeStyle();
    return statusBarStyleForMobileHeader();
}

void PlaceholderViewController::loadView() {
    // What the screen's nib holds: a centred spinner, hidden while stopped.
    auto view = UIView::make();
    activityIndicator_ = UIActivityIndicatorView::make(UIActivityIndicatorView::Style::large);
    activityIndicator_->setAutoresizingMask(
        {UIViewAutoresizing::flexibleLeftMargin, UIViewAutoresizing::flexibleRightMargin,
         UIViewAutoresizing::flexibleTopMargin, UIViewAutoresizing::flexibleBottomMargin});
    view->addSubview(activityIndicator_);
    setView(std::move(view));
}

// Started before the screen shows and stopped only once it has gone, so the spinner also turns
// during transitions.
void PlaceholderViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (activityIndicator_)
        activityIndicator_->startAnimating();
}

void PlaceholderViewController::viewDidDisappear(bool animated) {
    if (activityIndicator_)
        activityIndicator_->stopAnimating();
    UIViewController::viewDidDisappear(animated);
}

// A null controller gives false, since dynamic_cast of a null pointer is null.
bool isPlaceholder(const std::shared_ptr<UIViewController>& controller) {
    return dynamic_cast<const PlaceholderViewController*>(controller.get()) != nullptr;
}

// Only the first screen decides: [placeholder, X] is empty, [X, placeholder] is not.
bool isEmptyStack(const std::vector<std::shared_ptr<UIViewController>>& stack) {
    return stack.empty() || isPlaceholder(stack.front());
}

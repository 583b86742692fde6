#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastContainer.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

void VKTToastContainer::viewDidLoad() {
    view()->setBackgroundColor(UIColor::clearColor());
    addSubview(*view(), toastView_, {}, {}, Constraint::allEdges());
}

void VKTToastContainer::viewDidLayoutSubviews() {
    toastView_->setBackgroundColor(toastView_->style().viewBackgroundColor);
}

void VKTToastContainer::show(const std::shared_ptr<UIViewController>& target) {
    auto self = std::static_pointer_cast<VKTToastContainer>(shared_from_this());
    target->addChild(self);
    const auto targetView = target->view();
    targetView->addSubview(view());
    // Starts below the visible area; narrow screens leave the margin on each side.
    const CGRect bounds = targetView->frame();
    const CGFloat width =
        std::max<CGFloat>(0, std::min(containerWidth, bounds.size.width - 2 * margin));
    // As tall as the toast's text needs: its edges are pinned to the container, so a container
    // of no height would squash it out of sight.
    toastView_->fitWidth(width);
    const CGFloat height = toastView_
                               ->systemLayoutSizeFitting({width, 0}, UILayoutPriorityRequired,
                                                         UILayoutPriorityFittingSizeLevel)
                               .height;
    // Its slide ends above what covers the screen's bottom (a tab bar), not behind it.
    const CGFloat bottom = bounds.size.height - targetView->safeAreaInsets().bottom;
    view()->setFrame({{(bounds.size.width - width) / 2, bottom}, {width, height}});
    DispatchQueue::main()->asyncAfter(std::chrono::milliseconds(500), [self] {
        const CGFloat distance = self->slideDistance();
        UIView::animate(animationSeconds, [&] {
            CGRect frame = self->view()->frame();
            frame.origin.y -= distance;
            self->view()->setFrame(frame);
            self->slidIn_ = true;
        });
    });
}

namespace {

template <class View>
std::shared_ptr<View> firstViewOf(const std::shared_ptr<UIView>& root) {
    if (auto found = std::dynamic_pointer_cast<View>(root))
        return found;
    for (const auto& subview : root->subviews())
        if (auto found = firstViewOf<View>(subview))
            return found;
    return nullptr;
}

}  // namespace

// Over a tab bar with a floating action button, the toast stops above the button, so that neither
// hides the other; elsewhere it stops a margin above the bottom edge.
CGFloat VKTToastContainer::slideDistance() {
    const CGFloat toastHeight = view()->frame().size.height;
    const auto application = UIApplication::shared();
    const auto window = application ? application->keyWindow() : nullptr;
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    if (!top || !top->isViewLoaded())
        return toastHeight + offsetItemsMargin;
    const auto root = top->view();
    const auto tabBar = firstViewOf<UITabBar>(root);
    const auto button = firstViewOf<FABView>(root);
    if (!tabBar || !button)
        return toastHeight + offsetItemsMargin;
    CGFloat base = 0;
    if (!button->isHidden()) {
        base = button->frame().size.height;
    } else if (tabBar->frame().origin.y >= root->frame().size.height) {
        base = root->safeAreaInsets().bottom;  // the tab bar slid off the screen
    }
    return base + (base == 0 ? offsetItemsMargin : 0) + toastHeight;
}

void VKTToastContainer::hide() {
    const std::weak_ptr<VKTToastContainer> weak =
        std::static_pointer_cast<VKTToastContainer>(shared_from_this());
    UIView::animate(
        animationSeconds,
        [weak] {
            if (auto self = weak.lock())
                self->view()->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->view()->removeFromSuperview();
                self->removeFromParent();
            }
        });
}

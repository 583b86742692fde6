#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastContainer.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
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
    const CGFloat height = toastView_
                               ->systemLayoutSizeFitting({width, 0}, UILayoutPriorityRequired,
                                                         UILayoutPriorityFittingSizeLevel)
                               .height;
    // Its slide ends above what covers the screen's bottom (a tab bar), not behind it.
    const CGFloat bottom = bounds.size.height - targetView->safeAreaInsets().bottom;
    view()->setFrame({{(bounds.size.width - width) / 2, bottom}, {width, height}});
    DispatchQueue::main()->asyncAfter(std::chrono::milliseconds(500), [self] {
        UIView::animate(animationSeconds, [&] {
            // Up by the toast's height and a margin, into view above the bottom edge.
            CGRect frame = self->view()->frame();
            frame.origin.y -= frame.size.height + offsetItemsMargin;
            self->view()->setFrame(frame);
            self->slidIn_ = true;
        });
    });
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

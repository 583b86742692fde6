/*
 * Turns the content height of a child controller into the constant of a height constraint. A new
 * source or a report from it leads to one recalculation, which compares the height and the
 * delegate's room with the last ones and queues a block on the main queue only when either
 * changed. The block sets the constraint before the delegate is told, so the delegate's layout
 * already sees the new height.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseChildHeightTracker.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIView.h"

std::shared_ptr<CaseChildHeightTracker> CaseChildHeightTracker::make(
    std::shared_ptr<NSLayoutConstraint> targetHeight,
    std::weak_ptr<CaseChildHeightTrackerDelegate> targetDelegate) {
    return std::make_shared<CaseChildHeightTracker>(std::move(targetHeight),
                                                    std::move(targetDelegate));
}

void CaseChildHeightTracker::setSource(const std::shared_ptr<UIViewController>& controller,
                                       bool animated) {
    veltra::checkOnMainThread();
    // Null for no controller or for one of another kind; the height then counts as 0.
    auto child = std::dynamic_pointer_cast<CaseChildController>(controller);
    if (auto previous = sourceController_.lock(); previous && previous != child)
        previous->setCaseChildDelegate({});
    animateLayout_ = animated;
    sourceController_ = child;
    updateHeight();
    if (child)
        child->setCaseChildDelegate(weak_from_this());
}

void CaseChildHeightTracker::caseChildControllerDidChangeContentHeight(CaseChildController&) {
    veltra::checkOnMainThread();
    updateHeight();
}

void CaseChildHeightTracker::updateHeight() {
    veltra::checkOnMainThread();
    const auto source = sourceController_.lock();
    CGFloat height = source ? source->contentHeight() : 0;
    const auto delegate = targetDelegate_.lock();
    const auto room = delegate ? delegate->emptyHeight(*this) : std::nullopt;
    // Repeated reports of an unchanged height (and room) change nothing.
    if (recentSourceHeight_ == height && recentRoom_ == room)
        return;
    // The first call gets here even for a height of 0, as an empty optional equals no number.
    recentSourceHeight_ = height;
    recentRoom_ = room;
    if (room) {
        // With a room of 500, content of 320 leaves 180 blank and the target gets 500; content of
        // 620 leaves 0 and gets 620.
        emptyHeight_ = height < *room ? *room - height : 0;
        height = std::max(height, *room);
    }
    std::weak_ptr<CaseChildHeightTracker> weak = weak_from_this();
    DispatchQueue::main()->async([weak, height] {
        auto self = weak.lock();
        if (!self)
            return;
        self->targetHeight_->setConstant(height);
        const auto apply = [weak] {
            auto self = weak.lock();
            auto delegate = self ? self->targetDelegate_.lock() : nullptr;
            if (delegate)
                delegate->caseChildHeightTrackerDidApplyHeight(*self);
        };
        // Read when the block runs, so a change of the flag made after queuing still counts.
        if (self->animateLayout_)
            UIView::animate(animationDuration, apply);
        else
            apply();
    });
}

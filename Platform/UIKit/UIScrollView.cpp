#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// How far past an edge the content follows a finger that pulled it `beyond` past it, in a view
// `size` long: less and less, never as far as the size, as a phone's content does.
CGFloat rubberBand(CGFloat beyond, CGFloat size) {
    if (size <= 0)
        return 0;
    constexpr CGFloat stiffness = 0.55;
    return (1 - 1 / (beyond * stiffness / size + 1)) * size;
}

// Gliding stops below this speed, in points per second.
constexpr CGFloat restingSpeed = 5;
// Content past its edge springs back, critically damped, with this angular speed (per second).
constexpr double springBack = 14;

// One axis of gliding content over `seconds`: slowing down within [low, high], springing back
// to the edge it passed beyond it (or stopping at the edge when it does not bounce). `rests` once
// it lies within its bounds and has all but stopped.
struct Glide {
    CGFloat offset, velocity;
    bool rests = false;

    void run(double seconds, CGFloat low, CGFloat high, bool bounces) {
        constexpr double step = 0.004;
        for (double done = 0; done < seconds && !rests; done += step) {
            const double dt = std::min(step, seconds - done);
            const CGFloat edge = std::clamp(offset, low, high);
            if (offset != edge) {
                const double pull =
                    -springBack * springBack * (offset - edge) - 2 * springBack * velocity;
                velocity += CGFloat(pull * dt);
                offset += CGFloat(velocity * dt);
                if (std::abs(offset - edge) < 0.5 && std::abs(velocity) < restingSpeed * 4) {
                    offset = edge;
                    velocity = 0;
                }
            } else {
                velocity *= CGFloat(std::pow(UIScrollView::decelerationRate, dt * 1000));
                offset += CGFloat(velocity * dt);
                if (!bounces && (offset < low || offset > high)) {
                    offset = std::clamp(offset, low, high);
                    velocity = 0;
                }
            }
            rests = offset >= low && offset <= high && std::abs(velocity) < restingSpeed;
        }
    }
};

}  // namespace

// The scroll view's drag: begins only along an axis the view can move on, and not over a view
// that takes its own drags; a finger that lands stops the gliding content where it is.
class ScrollViewPanning final : public UIPanGestureRecognizer, public UIGestureRecognizerDelegate {
  public:
    explicit ScrollViewPanning(std::weak_ptr<UIScrollView> scroll)
        : UIPanGestureRecognizer([](UIGestureRecognizer& recognizer) {
              static_cast<ScrollViewPanning&>(recognizer).follow();
          }),
          scroll_(std::move(scroll)) {}

    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override {
        auto scroll = scroll_.lock();
        if (!scroll || !scroll->isScrollEnabled())
            return false;
        for (auto view = touched_.lock(); view && view != scroll; view = view->superview()) {
            if (view->takesItsOwnDrags())
                return false;
        }
        const CGPoint moved = translation();
        return scroll->canScroll(std::abs(moved.x) > std::abs(moved.y));
    }

  protected:
    void didBeginTouch(const UITouch& touch) override {
        UIPanGestureRecognizer::didBeginTouch(touch);
        touched_ = touch.view();
        if (auto scroll = scroll_.lock())
            scroll->stopMotion();
    }

  private:
    void follow() {
        auto scroll = scroll_.lock();
        if (!scroll)
            return;
        switch (state()) {
            case UIGestureRecognizerState::began:
                scroll->panBegan();
                return scroll->panMoved(translation());
            case UIGestureRecognizerState::changed:
                return scroll->panMoved(translation());
            case UIGestureRecognizerState::ended:
                return scroll->panEnded(velocity());
            default:
                return scroll->panEnded({});
        }
    }

    std::weak_ptr<UIScrollView> scroll_;
    std::weak_ptr<UIView> touched_;
};

namespace {

// The offset that brings [start, start + length) into the part of the bounds the insets leave
// uncovered, `visible` long from `before` past the offset, by the least move.
CGFloat scrolledOffset(CGFloat offset, CGFloat before, CGFloat visible, CGFloat start,
                       CGFloat length) {
    if (start < offset + before)
        return start - before;
    if (start + length > offset + before + visible)
        return std::min(start, start + length - visible) - before;
    return offset;
}

}  // namespace

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
    veltra::checkOnMainThread();
    scrollRequests_.push_back({rect, animated});
    // The content inset (the keyboard's, a bar's) covers part of the frame on each side.
    const CGSize size = frame().size;
    const UIEdgeInsets inset = contentInset_;
    setContentOffset(
        {scrolledOffset(contentOffset_.x, inset.left, size.width - inset.left - inset.right,
                        rect.origin.x, rect.size.width),
         scrolledOffset(contentOffset_.y, inset.top, size.height - inset.top - inset.bottom,
                        rect.origin.y, rect.size.height)});
}

CGFloat UIScrollView::offsetPlacing(CGFloat start, CGFloat length, ItemPlace place, CGFloat shown,
                                    CGFloat visible) {
    switch (place) {
        case ItemPlace::start:
            return start;
        case ItemPlace::middle:
            return start + length / 2 - visible / 2;
        case ItemPlace::end:
            return start + length - visible;
        case ItemPlace::nearest:
            break;
    }
    if (start < shown)
        return start;
    if (start + length > shown + visible)
        return start + length - visible;
    return shown;
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    veltra::checkOnMainThread();
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    std::weak_ptr<UIScrollView> weak = std::static_pointer_cast<UIScrollView>(shared_from_this());
    UIView::animate(
        0.3,
        [weak, offset] {
            if (auto self = weak.lock())
                self->setContentOffset(offset);
        },
        [weak](bool) {
            auto self = weak.lock();
            if (auto delegate = self ? self->scrollDelegate() : nullptr)
                delegate->scrollViewDidEndScrollingAnimation(*self);
        });
}

CGPoint UIScrollView::maximumContentOffset() const {
    veltra::checkOnMainThread();
    const CGSize size = bounds().size;
    const CGPoint least = minimumContentOffset();
    return {std::max(least.x, contentSize_.width + contentInset_.right - size.width),
            std::max(least.y, contentSize_.height + contentInset_.bottom - size.height)};
}

void UIScrollView::beginDragging(CGPoint windowPoint) {
    veltra::checkOnMainThread();
    dragging_ = false;
    dragStart_ = windowPoint;
    dragStartOffset_ = contentOffset_;
}

bool UIScrollView::dragTo(CGPoint windowPoint) {
    veltra::checkOnMainThread();
    if (!scrollEnabled_)
        return false;
    const CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    // An axis whose content fits keeps its offset.
    const auto follow = [](CGFloat start, CGFloat moved, CGFloat low, CGFloat high) {
        return high > low ? std::clamp(start - moved, low, high) : start;
    };
    const CGPoint offset{follow(dragStartOffset_.x, windowPoint.x - dragStart_.x, least.x, most.x),
                         follow(dragStartOffset_.y, windowPoint.y - dragStart_.y, least.y, most.y)};
    if (offset.x == contentOffset_.x && offset.y == contentOffset_.y)
        return dragging_;
    if (!dragging_) {
        dragging_ = true;
        if (auto delegate = scrollDelegate())
            delegate->scrollViewWillBeginDragging(*this);
    }
    setContentOffset(offset);
    return true;
}

void UIScrollView::endDragging() {
    veltra::checkOnMainThread();
    if (!std::exchange(dragging_, false))
        return;
    if (auto delegate = scrollDelegate())
        delegate->scrollViewDidEndDragging(*this);
}

const std::shared_ptr<UIPanGestureRecognizer>& UIScrollView::panGestureRecognizer() {
    veltra::checkOnMainThread();
    if (!pan_) {
        auto panning = std::make_shared<ScrollViewPanning>(
            std::static_pointer_cast<UIScrollView>(shared_from_this()));
        // Its own delegate, held weakly: the view keeps it.
        panning->setDelegate(panning);
        pan_ = panning;
        addGestureRecognizer(pan_);
    }
    return pan_;
}

bool UIScrollView::canScroll(bool horizontally) const {
    const CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    if (horizontally)
        return most.x > least.x;
    return most.y > least.y || (bounces_ && alwaysBounceVertical_);
}

void UIScrollView::panBegan() {
    stopMotion();
    dragStart_ = {};
    dragStartOffset_ = contentOffset_;
    dragging_ = true;
    if (auto delegate = scrollDelegate())
        delegate->scrollViewWillBeginDragging(*this);
}

void UIScrollView::panMoved(CGPoint translation) {
    if (!dragging_)
        return;
    const CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    const CGSize size = bounds().size;
    // An axis whose content fits keeps its offset, unless it bounces all the same.
    const auto follow = [&](CGFloat start, CGFloat moved, CGFloat low, CGFloat high, CGFloat length,
                            bool always) {
        if (high <= low && !always)
            return start;
        const CGFloat raw = start - moved;
        if (!bounces_)
            return std::clamp(raw, low, std::max(low, high));
        if (raw < low)
            return low - rubberBand(low - raw, length);
        if (raw > std::max(low, high))
            return std::max(low, high) + rubberBand(raw - std::max(low, high), length);
        return raw;
    };
    setContentOffset({follow(dragStartOffset_.x, translation.x, least.x, most.x, size.width, false),
                      follow(dragStartOffset_.y, translation.y, least.y, most.y, size.height,
                             alwaysBounceVertical_)});
}

void UIScrollView::panEnded(CGPoint fingerVelocity) {
    if (!std::exchange(dragging_, false))
        return;
    if (auto delegate = scrollDelegate())
        delegate->scrollViewDidEndDragging(*this);
    const CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    // The content moves against the finger, and only along an axis it can move on.
    const CGPoint velocity{most.x > least.x ? -fingerVelocity.x : 0,
                           most.y > least.y ? -fingerVelocity.y : 0};
    const bool beyond = contentOffset_.x < least.x ||
                        contentOffset_.x > std::max(least.x, most.x) ||
                        contentOffset_.y < least.y || contentOffset_.y > std::max(least.y, most.y);
    if (!beyond && std::hypot(velocity.x, velocity.y) < restingSpeed)
        return;
    motion_ = Motion{velocity, Clock::current()->now()};
    const auto generation = ++motionGeneration_;
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    DispatchQueue::main()->asyncAfter(motionInterval, [weak, generation] {
        if (auto self = std::static_pointer_cast<UIScrollView>(weak.lock()))
            self->moveOn(generation);
    });
}

void UIScrollView::stopMotion() {
    motion_.reset();
    ++motionGeneration_;
}

void UIScrollView::moveOn(std::uint64_t generation) {
    if (generation != motionGeneration_ || !motion_)
        return;
    // Content that left its window stops where it is.
    if (!window())
        return stopMotion();
    const auto now = Clock::current()->now();
    const double seconds = std::chrono::duration<double>(now - motion_->last).count();
    motion_->last = now;
    const CGPoint least = minimumContentOffset(), most = maximumContentOffset();
    Glide x{contentOffset_.x, motion_->velocity.x}, y{contentOffset_.y, motion_->velocity.y};
    // A clock that jumped (the device slept) finds the content at rest.
    const double spent = std::min(seconds, 10.0);
    x.run(spent, least.x, std::max(least.x, most.x), bounces_);
    y.run(spent, least.y, std::max(least.y, most.y), bounces_);
    motion_->velocity = {x.velocity, y.velocity};
    const bool rests = (x.rests || x.velocity == 0) && (y.rests || y.velocity == 0) &&
                       x.offset >= least.x && x.offset <= std::max(least.x, most.x) &&
                       y.offset >= least.y && y.offset <= std::max(least.y, most.y);
    if (rests)
        motion_.reset();
    setContentOffset({x.offset, y.offset});
    if (!motion_)
        return;
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(shared_from_this());
    DispatchQueue::main()->asyncAfter(motionInterval, [weak, generation] {
        if (auto self = std::static_pointer_cast<UIScrollView>(weak.lock()))
            self->moveOn(generation);
    });
}

namespace {

void collectScrollsToTop(UIView& view, std::vector<std::shared_ptr<UIScrollView>>& found) {
    for (const auto& subview : view.subviews()) {
        // Only what shows counts: a view without a size shows nothing of itself or its content.
        const CGSize size = subview->frame().size;
        if (subview->isHidden() || subview->alpha() <= 0 || size.width <= 0 || size.height <= 0)
            continue;
        // One that does not scroll (a text sized to its content) takes no status-bar tap.
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(subview);
            scroll && scroll->scrollsToTop() && scroll->isScrollEnabled())
            found.push_back(std::move(scroll));
        collectScrollsToTop(*subview, found);
    }
}

}  // namespace

bool UIScrollView::scrollToTopInWindow(UIView& window) {
    std::vector<std::shared_ptr<UIScrollView>> found;
    collectScrollsToTop(window, found);
    // As on the platform, several candidates leave every one where it is.
    if (found.size() != 1)
        return false;
    const auto& scroll = found.front();
    const auto delegate = scroll->scrollDelegate();
    if (delegate && !delegate->scrollViewShouldScrollToTop(*scroll))
        return false;
    scroll->setContentOffset({scroll->contentOffset().x, scroll->minimumContentOffset().y}, true);
    if (delegate)
        delegate->scrollViewDidScrollToTop(*scroll);
    return true;
}

void UIScrollView::setContentInset(UIEdgeInsets insets) {
    veltra::checkOnMainThread();
    contentInset_ = insets;
    setNeedsDisplay();
    const auto window = this->window();
    const auto responder = window ? window->firstResponder() : nullptr;
    if (!responder || responder.get() == this)
        return;
    for (auto ancestor = responder->superview(); ancestor; ancestor = ancestor->superview()) {
        if (ancestor.get() == this) {
            scrollToVisibleInEnclosingScrollView(*responder);
            return;
        }
    }
}

void UIScrollView::scrollToVisibleInEnclosingScrollView(UIView& view) {
    for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        if (auto* scroll = dynamic_cast<UIScrollView*>(ancestor.get())) {
            // convertRect places the scroll view's origin at its frame's corner; its content's
            // coordinates start the offset further.
            CGRect rect = view.convertRect(view.bounds(), scroll);
            rect.origin.x += scroll->contentOffset().x;
            rect.origin.y += scroll->contentOffset().y;
            scroll->scrollRectToVisible(rect, true);
            return;
        }
    }
}

#include "Platform/UIKit/UIGestureRecognizer.h"

#include <cmath>

#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIView.h"

namespace {

CGPoint inWindow(const UITouch& touch) {
    return touch.locationInView(nullptr);
}

bool movedFar(CGPoint from, CGPoint to) {
    return std::hypot(to.x - from.x, to.y - from.y) > UIGestureRecognizer::allowableMovement;
}

}  // namespace

void UIGestureRecognizer::touchBegan(const UITouch& touch) {
    state_ = UIGestureRecognizerState::possible;
    didBeginTouch(touch);
}

void UIGestureRecognizer::touchCancelled() {
    if (state_ == UIGestureRecognizerState::began || state_ == UIGestureRecognizerState::changed)
        report(UIGestureRecognizerState::cancelled);
    else if (state_ == UIGestureRecognizerState::possible)
        fail();
}

bool UIGestureRecognizer::begin() {
    if (!enabled_ || view_.expired())
        return false;
    if (auto delegate = delegate_.lock();
        delegate && !delegate->gestureRecognizerShouldBegin(*this)) {
        state_ = UIGestureRecognizerState::failed;
        return false;
    }
    report(UIGestureRecognizerState::began);
    return true;
}

void UIGestureRecognizer::report(UIGestureRecognizerState state) {
    state_ = state;
    auto keep = shared_from_this();
    if (action_)
        action_(*this);
}

bool UITapGestureRecognizer::tap() {
    if (!begin())
        return false;
    report(UIGestureRecognizerState::ended);
    return true;
}

bool UIPanGestureRecognizer::beginPan(CGPoint velocity) {
    return beginPan({}, velocity);
}

bool UIPanGestureRecognizer::beginPan(CGPoint translation, CGPoint velocity) {
    translation_ = translation;
    origin_ = {};
    velocity_ = velocity;
    return begin();
}

void UIPanGestureRecognizer::movePan(CGPoint translation, CGPoint velocity) {
    if (state() != UIGestureRecognizerState::began && state() != UIGestureRecognizerState::changed)
        return;
    translation_ = translation;
    velocity_ = velocity;
    report(UIGestureRecognizerState::changed);
}

void UIPanGestureRecognizer::endPan(CGPoint velocity) {
    if (state() != UIGestureRecognizerState::began && state() != UIGestureRecognizerState::changed)
        return;
    velocity_ = velocity;
    report(UIGestureRecognizerState::ended);
}

void UITapGestureRecognizer::didBeginTouch(const UITouch& touch) {
    start_ = inWindow(touch);
}

void UITapGestureRecognizer::touchMoved(const UITouch& touch) {
    if (isTracking() && movedFar(start_, inWindow(touch)))
        fail();
}

void UITapGestureRecognizer::touchEnded(const UITouch& touch) {
    touchMoved(touch);
    if (isTracking() && !tap())
        fail();
}

void UIPanGestureRecognizer::didBeginTouch(const UITouch& touch) {
    start_ = last_ = inWindow(touch);
    lastTime_ = touch.timestamp();
}

CGPoint UIPanGestureRecognizer::sample(const UITouch& touch) {
    const CGPoint at = inWindow(touch);
    const double elapsed = touch.timestamp() - lastTime_;
    CGPoint velocity{};
    if (elapsed > 0)
        velocity = {(at.x - last_.x) / elapsed, (at.y - last_.y) / elapsed};
    last_ = at;
    lastTime_ = touch.timestamp();
    return velocity;
}

void UIPanGestureRecognizer::touchMoved(const UITouch& touch) {
    const CGPoint at = inWindow(touch);
    const CGPoint velocity = sample(touch);
    if (isTracking()) {
        if (!movedFar(start_, at))
            return;
        if (!beginPan({at.x - start_.x, at.y - start_.y}, velocity)) {
            fail();
            return;
        }
    }
    movePan({at.x - start_.x, at.y - start_.y}, velocity);
}

void UIPanGestureRecognizer::touchEnded(const UITouch& touch) {
    const CGPoint at = inWindow(touch);
    // Lifted where it last was, the finger keeps the speed of its last move when it lifts at
    // once (a flick), and has none once it rested there.
    constexpr double rest = 0.1;
    const bool moved = at.x != last_.x || at.y != last_.y;
    if (moved)
        touchMoved(touch);
    const bool rested = !moved && touch.timestamp() - lastTime_ >= rest;
    if (isTracking())
        fail();
    else
        endPan(rested ? CGPoint{} : velocity());
}

void UILongPressGestureRecognizer::didBeginTouch(const UITouch& touch) {
    start_ = inWindow(touch);
    startTime_ = touch.timestamp();
    if (minimumPressDuration_ <= 0)
        beginIfHeld(touch);
}

bool UILongPressGestureRecognizer::beginIfHeld(const UITouch& touch) {
    if (!isTracking())
        return hasRecognized();
    if (movedFar(start_, inWindow(touch))) {
        fail();
        return false;
    }
    if (touch.timestamp() - startTime_ < minimumPressDuration_)
        return false;
    location_ = touch.locationInView(view().get());
    if (!begin())
        fail();
    return hasRecognized();
}

void UILongPressGestureRecognizer::touchMoved(const UITouch& touch) {
    const bool wasRecognized = hasRecognized();
    if (beginIfHeld(touch) && wasRecognized) {
        location_ = touch.locationInView(view().get());
        report(UIGestureRecognizerState::changed);
    }
}

void UILongPressGestureRecognizer::touchEnded(const UITouch& touch) {
    if (beginIfHeld(touch))
        report(UIGestureRecognizerState::ended);
    else if (isTracking())
        fail();
}

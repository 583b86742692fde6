#include "Platform/UIKit/UIGestureRecognizer.h"

#include "Platform/UIKit/UIView.h"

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
    translation_ = origin_ = {};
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

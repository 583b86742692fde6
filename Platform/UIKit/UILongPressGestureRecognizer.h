#pragma once
// A press held on a view. The action runs at each state (began, then ended); the location is
// where the finger rests, in the attached view's coordinates.

#include "Platform/UIKit/UIGestureRecognizer.h"

class UILongPressGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;

    CGPoint locationInView() const { return location_; }

    // Test driver: a press at `location` held long enough and released; true when recognised.
    bool longPress(CGPoint location) {
        location_ = location;
        if (!begin())
            return false;
        report(UIGestureRecognizerState::ended);
        return true;
    }

  private:
    CGPoint location_{};
};

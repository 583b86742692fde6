#pragma once
// A press held on a view. The action runs at each state (began, then ended); the location is
// where the finger rests, in the attached view's coordinates. From touches, the press begins once
// the finger rested for the minimum duration (by the touches' timestamps) without moving further
// than the allowable movement.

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

    static constexpr double defaultMinimumPressDuration = 0.5;
    // How long the finger rests before the press begins; 0 begins it as the finger lands.
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }

    void touchMoved(const UITouch& touch) override;
    void touchEnded(const UITouch& touch) override;

  protected:
    void didBeginTouch(const UITouch& touch) override;

  private:
    // Begins the press when it has been held long enough; whether it has begun.
    bool beginIfHeld(const UITouch& touch);

    CGPoint location_{};
    CGPoint start_{};
    double startTime_ = 0;
    double minimumPressDuration_ = defaultMinimumPressDuration;
};

#pragma once
// Gesture recognizers: taps and pans attached to views, with a delegate that may refuse a gesture
// or let it run beside others. The window hands a recognizer the touches that begin in its view
// or below it, from which it reports its states; tests may also drive a recognizer through its
// states (began, changed, ended) with the translation and velocity a finger would give. Main
// thread only.

#include <functional>
#include <memory>

#include "Platform/UIKit/CGGeometry.h"

class UIGestureRecognizer;
class UITouch;
class UIView;

enum class UIGestureRecognizerState { possible, began, changed, ended, cancelled, failed };

class UIGestureRecognizerDelegate {
  public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer& recognizer,
                                                                UIGestureRecognizer& other) {
        (void)recognizer, (void)other;
        return false;
    }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
  public:
    // `action` runs on every state change the recognizer reports.
    explicit UIGestureRecognizer(std::function<void(UIGestureRecognizer&)> action)
        : action_(std::move(action)) {}
    virtual ~UIGestureRecognizer() = default;

    UIGestureRecognizerState state() const { return state_; }
    // The view the recognizer is attached to.
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    void setView(std::weak_ptr<UIView> view) { view_ = std::move(view); }
    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIGestureRecognizerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouches_ = cancels; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // The phases of a touch in the recognizer's view, from the window. A new touch starts the
    // recognizer afresh.
    void touchBegan(const UITouch& touch);
    virtual void touchMoved(const UITouch& touch) { (void)touch; }
    virtual void touchEnded(const UITouch& touch) { (void)touch; }
    // A recognised gesture is cancelled; one not yet recognised fails.
    void touchCancelled();
    // Whether the recognizer has recognised its gesture from the current touch.
    bool hasRecognized() const {
        return state_ == UIGestureRecognizerState::began ||
               state_ == UIGestureRecognizerState::changed ||
               state_ == UIGestureRecognizerState::ended;
    }

    // How far a finger moves before a tap or a press no longer counts and a pan starts.
    static constexpr CGFloat allowableMovement = 10;

  protected:
    virtual void didBeginTouch(const UITouch& touch) { (void)touch; }
    void fail() { state_ = UIGestureRecognizerState::failed; }
    bool isTracking() const { return state_ == UIGestureRecognizerState::possible; }
    // Test drivers of subclasses. Beginning asks the delegate; a refused gesture fails and reports
    // nothing. False when the recognizer does not track the gesture.
    bool begin();
    void report(UIGestureRecognizerState state);

  private:
    std::function<void(UIGestureRecognizer&)> action_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::possible;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIGestureRecognizerDelegate> delegate_;
    bool cancelsTouches_ = true;
    bool enabled_ = true;
};

class UITapGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;
    // Test driver: a tap; true when it was recognised.
    bool tap();

    void touchMoved(const UITouch& touch) override;
    void touchEnded(const UITouch& touch) override;

  protected:
    void didBeginTouch(const UITouch& touch) override;

  private:
    CGPoint start_{};
};

// Recognised by the touches it is attached to; the stand-in only tells it apart by class.
class UISwipeGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;
    UISwipeGestureRecognizer() : UIGestureRecognizer(nullptr) {}
};

class UIPanGestureRecognizer : public UIGestureRecognizer {
  public:
    using UIGestureRecognizer::UIGestureRecognizer;

    // Measured from the start of the gesture, or from the last reset; the stand-in keeps one
    // coordinate space, so the view is not consulted.
    CGPoint translation(const std::shared_ptr<UIView>& view = nullptr) const {
        (void)view;
        return {translation_.x - origin_.x, translation_.y - origin_.y};
    }
    void setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view = nullptr) {
        (void)view;
        origin_ = {translation_.x - translation.x, translation_.y - translation.y};
    }
    // Points per second.
    CGPoint velocity(const std::shared_ptr<UIView>& view = nullptr) const {
        (void)view;
        return velocity_;
    }
    int maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(int touches) { maximumTouches_ = touches; }

    // Test drivers: a finger lands and starts moving with `velocity`; moves to a total
    // translation; lifts with a velocity. `began` answers whether the recognizer tracks it.
    bool beginPan(CGPoint velocity = {});
    void movePan(CGPoint translation, CGPoint velocity = {});
    void endPan(CGPoint velocity = {});

    // Begins once the finger moved further than the allowable movement.
    void touchMoved(const UITouch& touch) override;
    void touchEnded(const UITouch& touch) override;

  protected:
    void didBeginTouch(const UITouch& touch) override;

  private:
    // The velocity from the last sample to this one.
    CGPoint sample(const UITouch& touch);
    // As the platform's, a delegate asked whether to begin reads how far the finger moved.
    bool beginPan(CGPoint translation, CGPoint velocity);

    CGPoint start_{};
    CGPoint last_{};
    double lastTime_ = 0;
    CGPoint translation_{};
    CGPoint origin_{};
    CGPoint velocity_{};
    int maximumTouches_ = 1000;
};

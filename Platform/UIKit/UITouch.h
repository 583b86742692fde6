#pragma once
// Touches and the events that carry them, as the application hands them to a window's
// sendEvent. A touch keeps its location in its window's coordinates and the view it began in.
// Tests make events and send them to a window. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"

class UIView;
class UIWindow;

// Defined once, in UIGestureRecognizer.h: a second definition here would let the linker keep
// either class's inline destructor, and recognizers would then never release what they hold.
class UIGestureRecognizer;

enum class UITouchPhase { began, moved, stationary, ended, cancelled, regionEntered };

class UITouch {
  public:
    // Each touch gets a hash of its own, kept through all its phases.
    UITouch();

    int hash() const { return hash_; }
    UITouchPhase phase() const { return phase_; }
    void setPhase(UITouchPhase phase) { phase_ = phase; }
    // Seconds of system uptime (the process clock's monotonic time).
    double timestamp() const { return timestamp_; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }

    std::shared_ptr<UIView> view() const { return view_.lock(); }
    void setView(const std::shared_ptr<UIView>& view) { view_ = view; }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    void setWindow(const std::shared_ptr<UIWindow>& window) { window_ = window; }
    // Where the finger is, in its window's coordinates.
    void setLocationInWindow(CGPoint location) { location_ = location; }
    // The location in the view's bounds coordinates (the touch's window's when null), through
    // the windows' frames on the screen.
    CGPoint locationInView(const UIView* view) const;

    // Nothing when the platform gives no list.
    const std::optional<std::vector<std::shared_ptr<UIGestureRecognizer>>>& gestureRecognizers()
        const {
        return gestureRecognizers_;
    }
    void setGestureRecognizers(
        std::optional<std::vector<std::shared_ptr<UIGestureRecognizer>>> recognizers) {
        gestureRecognizers_ = std::move(recognizers);
    }

  private:
    int hash_;
    UITouchPhase phase_ = UITouchPhase::began;
    double timestamp_ = 0;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    CGPoint location_;
    std::optional<std::vector<std::shared_ptr<UIGestureRecognizer>>> gestureRecognizers_;
};

struct UIEvent {
    std::vector<std::shared_ptr<UITouch>> touches;
};

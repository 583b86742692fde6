#pragma once
// The application's main window. While a screen is mirrored to another display or captured, it
// draws a circle under every finger in a transparent overlay window above everything, so viewers
// of the mirrored picture can follow the touches; otherwise it is a plain window. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

class FingerTipWindow;

// The circle under one finger; its tag is the touch's hash.
class FingerTipView final : public UIImageView {
  public:
    using UIImageView::UIImageView;
    std::string kind() const override { return "FingerTipView"; }

    double timestamp = 0;
    bool shouldAutomaticallyRemoveAfterTimeout = false;
    bool isFadingOut = false;
};

// Holds the circles; never takes touches.
class FingerTipOverlayWindow final : public UIWindow {
  public:
    using UIWindow::UIWindow;
    std::string kind() const override { return "FingerTipOverlayWindow"; }

    // The first touch-indicator window's root view controller, else the overlay's own.
    std::shared_ptr<UIViewController> rootViewController() const override;
    // Takes no touches: they reach the windows below.
    bool pointInside(CGPoint) const override { return false; }
};

class FingerTipWindow final : public UIWindow {
  public:
    static constexpr CGFloat touchAlpha = 0.5;
    static constexpr double fadeDuration = 0.3;
    // Delay of each clean-up pass, and the age at which a circle whose end may never be reported
    // is cleared.
    static constexpr double cleanUpDelay = 0.1;
    static constexpr double staleAge = 0.2;

    // Windows are shared objects: observation and the overlay need the window's own pointer.
    static std::shared_ptr<FingerTipWindow> make(CGRect frame);
    explicit FingerTipWindow(CGRect frame);

    UIColor strokeColor() const { return UIColor::blackColor(); }
    UIColor fillColor() const { return UIColor::whiteColor(); }
    bool alwaysShowTouches() const { return false; }
    bool isActive() const { return active_; }
    bool isFingerTipRemovalScheduled() const { return fingerTipRemovalScheduled_; }

    void sendEvent(const UIEvent& event) override;

    // A 50-point circle of radius 22 with a 2-point outline, at the screen's scale.
    const std::shared_ptr<UIImage>& touchImage();
    const std::shared_ptr<FingerTipOverlayWindow>& overlayWindow();

    std::string kind() const override { return "FingerTipWindow"; }

  private:
    void setUp();
    void updateActive();
    static bool anyScreenMirroredOrCaptured();
    std::shared_ptr<FingerTipView> fingerTip(int tag);
    void updateFingerTip(const UITouch& touch);
    void removeFingerTip(int tag, bool animated);
    static bool shouldAutomaticallyRemove(const UITouch& touch);
    void scheduleRemoval();
    void removeInactiveFingerTips();

    bool active_ = false;
    bool fingerTipRemovalScheduled_ = false;
    std::shared_ptr<UIImage> touchImage_;
    std::shared_ptr<FingerTipOverlayWindow> overlayWindow_;
    std::vector<ObservationToken> observations_;
};

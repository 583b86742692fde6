#pragma once
// The device's screen: its scale (device pixels per point), which bitmap images are drawn at,
// and whether the connected screens are mirrored or captured (recorded, cast). Main thread only;
// tests set the scale and the screens' states, then post the matching notification.

#include <vector>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/CGGeometry.h"

class UIScreen {
  public:
    static CGFloat mainScreenScale() { return scaleStorage(); }
    static void setMainScreenScale(CGFloat scale) {
        veltra::checkOnMainThread();
        scaleStorage() = scale;
    }
    // A phone's portrait screen until a test sets another.
    static CGRect mainScreenBounds() { return boundsStorage(); }
    static void setMainScreenBounds(CGRect bounds) {
        veltra::checkOnMainThread();
        boundsStorage() = bounds;
    }
    // The edges the status bar and the home indicator take: a notched phone's until a test sets
    // others.
    static UIEdgeInsets safeAreaInsets() { return insetsStorage(); }
    static void setSafeAreaInsets(UIEdgeInsets insets) {
        veltra::checkOnMainThread();
        insetsStorage() = insets;
    }

    static constexpr const char* didConnectNotification = "UIScreenDidConnectNotification";
    static constexpr const char* didDisconnectNotification = "UIScreenDidDisconnectNotification";
    static constexpr const char* capturedDidChangeNotification =
        "UIScreenCapturedDidChangeNotification";

    // One connected screen: whether another display mirrors it, whether it is captured.
    struct State {
        bool mirrored = false;
        bool captured = false;
    };
    // The device's own screen alone, neither mirrored nor captured, until a test says otherwise.
    static const std::vector<State>& screens() { return screensStorage(); }
    static void setScreens(std::vector<State> screens) {
        veltra::checkOnMainThread();
        screensStorage() = std::move(screens);
    }

  private:
    static std::vector<State>& screensStorage() {
        static std::vector<State> screens{State{}};
        return screens;
    }
    static CGRect& boundsStorage() {
        static CGRect bounds = CGRect::make(0, 0, 390, 844);
        return bounds;
    }
    static UIEdgeInsets& insetsStorage() {
        static UIEdgeInsets insets{47, 0, 34, 0};
        return insets;
    }
    static CGFloat& scaleStorage() {
        static CGFloat scale = 2;
        return scale;
    }
};

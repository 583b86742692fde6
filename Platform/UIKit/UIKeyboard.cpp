#include "Platform/UIKit/UIKeyboard.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

namespace UIKeyboard {

namespace {

std::optional<CGRect>& storedFrame() {
    static std::optional<CGRect> frame;
    return frame;
}

}  // namespace

std::optional<CGRect> frameInScreen() {
    veltra::checkOnMainThread();
    return storedFrame();
}

void setFrameInScreen(std::optional<CGRect> frame) {
    veltra::checkOnMainThread();
    storedFrame() = frame;
}

namespace {

void moveTo(std::optional<CGRect> frame) {
    if (storedFrame().has_value() == frame.has_value())
        return;
    const CGRect screen = UIScreen::mainScreenBounds();
    const CGFloat bottom = screen.origin.y + screen.size.height;
    const CGRect end =
        frame.value_or(CGRect::make(screen.origin.x, bottom, screen.size.width, height));
    setFrameInScreen(frame);
    const UserInfo info{{frameEndUserInfoKey, end},
                        {animationDurationUserInfoKey, animationDuration},
                        {animationCurveUserInfoKey, animationCurve}};
    const auto center = NotificationCenter::defaultCenter();
    const bool showing = frame.has_value();
    center->post(showing ? willShowNotification : willHideNotification, nullptr, info);
    center->post(willChangeFrameNotification, nullptr, info);
    // The keyboard layout guides follow the frame.
    for (const auto& window : UIApplication::shared()->windows())
        window->setNeedsLayout();
    center->post(showing ? didShowNotification : didHideNotification, nullptr, info);
}

}  // namespace

void show() {
    veltra::checkOnMainThread();
    const CGRect screen = UIScreen::mainScreenBounds();
    moveTo(CGRect::make(screen.origin.x, screen.origin.y + screen.size.height - height,
                        screen.size.width, height));
}

void hide() {
    veltra::checkOnMainThread();
    moveTo(std::nullopt);
}

}  // namespace UIKeyboard

/*
 * Keeps one process-wide keyboard frame and carries key presses to whatever has focus. show() and
 * hide() both go through moveTo(), which stores the new frame, then posts the notifications and
 * asks the windows for layout, while setFrameInScreen() only stores it. The typing calls look up
 * the key window's first responder anew each time and act on it directly, whether or not the
 * keyboard is up.
 */
#include "Platform/UIKit/UIKeyboard.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyInput.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"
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
    // Only up against down is compared, so a second show() posts nothing, even if the stored frame
    // is not the one it would set.
    if (storedFrame().has_value() == frame.has_value())
        return;
    const CGRect screen = UIScreen::mainScreenBounds();
    const CGFloat bottom = screen.origin.y + screen.size.height;
    // Going down still reports a frame, parked just below the screen: on a screen 844 high from y
    // 0, hide() gives y 844 and show() gives 844 - 336 = 508.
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

namespace {

std::shared_ptr<UIView> typingResponder() {
    const auto window = UIApplication::shared()->keyWindow();
    auto responder = window ? window->firstResponder() : nullptr;
    // A null responder casts to null as well, so a caller that gets a view back can use the
    // reference cast without it throwing.
    return dynamic_cast<UIKeyInput*>(responder.get()) ? responder : nullptr;
}

}  // namespace

bool typeText(const std::string& text) {
    veltra::checkOnMainThread();
    const auto responder = typingResponder();
    if (!responder)
        return false;
    dynamic_cast<UIKeyInput&>(*responder).insertText(text);
    return true;
}

bool deleteBackward() {
    veltra::checkOnMainThread();
    const auto responder = typingResponder();
    if (!responder)
        return false;
    dynamic_cast<UIKeyInput&>(*responder).deleteBackward();
    return true;
}

bool pressReturn() {
    veltra::checkOnMainThread();
    const auto responder = typingResponder();
    if (!responder)
        return false;
    if (auto* view = dynamic_cast<UITextView*>(responder.get()); view && view->isEditable()) {
        view->insertText("\n");
        return true;
    }
    if (auto* field = dynamic_cast<UITextField*>(responder.get()))
        field->pressReturn();
    // The field's pressReturn() may already have ended editing, so ask again before resigning.
    if (responder->isFirstResponder())
        responder->resignFirstResponder();
    return true;
}

}  // namespace UIKeyboard

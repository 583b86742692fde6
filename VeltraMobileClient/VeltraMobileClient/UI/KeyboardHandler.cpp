#include "VeltraMobileClient/VeltraMobileClient/UI/KeyboardHandler.h"

#include <any>
#include <cstdint>
#include <optional>

#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// A number as the notification carries it, in whichever arithmetic type.
template <class T>
std::optional<T> number(const UserInfo& userInfo, const char* key) {
    const auto found = userInfo.find(key);
    if (found == userInfo.end())
        return std::nullopt;
    const std::any& value = found->second;
    if (const auto* v = std::any_cast<double>(&value))
        return static_cast<T>(*v);
    if (const auto* v = std::any_cast<float>(&value))
        return static_cast<T>(*v);
    if (const auto* v = std::any_cast<int>(&value))
        return static_cast<T>(*v);
    if (const auto* v = std::any_cast<std::int64_t>(&value))
        return static_cast<T>(*v);
    if (const auto* v = std::any_cast<std::uint64_t>(&value))
        return static_cast<T>(*v);
    if (const auto* v = std::any_cast<unsigned>(&value))
        return static_cast<T>(*v);
    return std::nullopt;
}

}  // namespace

CGRect currentWindowBounds() {
    if (const auto application = UIApplication::shared()) {
        const auto windows = application->windows();
        if (!windows.empty())
            return windows.front()->bounds();
    }
    return UIScreen::mainScreenBounds();
}

std::shared_ptr<KeyboardHandler> KeyboardHandler::make(
    Listener onHeightChange, const std::shared_ptr<NotificationCenter>& center) {
    std::shared_ptr<KeyboardHandler> handler(new KeyboardHandler());
    if (onHeightChange)
        handler->heightChangeListeners_.push_back(std::move(onHeightChange));
    const std::weak_ptr<KeyboardHandler> weak = handler;
    handler->observation_ = center->addObserver(
        UIKeyboard::willChangeFrameNotification, nullptr, [weak](const Notification& notification) {
            if (auto self = weak.lock())
                self->handleKeyboardFrameChange(notification);
        });
    return handler;
}

void KeyboardHandler::handleKeyboardFrameChange(const Notification& notification) {
    veltra::checkOnMainThread();
    const UserInfo& userInfo = notification.userInfo;
    if (userInfo.empty())
        return;
    std::optional<CGRect> endFrame;
    if (const auto found = userInfo.find(UIKeyboard::frameEndUserInfoKey); found != userInfo.end())
        if (const auto* frame = std::any_cast<CGRect>(&found->second))
            endFrame = *frame;
    const double duration =
        number<double>(userInfo, UIKeyboard::animationDurationUserInfoKey).value_or(0);
    // The keyboard's curve number, unchanged, in the options' curve field: the keyboard uses a
    // curve the platform gives no name, which the layout changes must follow to move with it.
    const auto curve =
        number<std::uint64_t>(userInfo, UIKeyboard::animationCurveUserInfoKey).value_or(0);
    const CGFloat windowHeight = currentWindowBounds().size.height;
    const CGFloat covered =
        endFrame && endFrame->origin.y < windowHeight ? endFrame->size.height : 0;
    const std::weak_ptr<KeyboardHandler> weak = weak_from_this();
    UIView::animate(duration, 0, UIViewAnimationOptions::withCurve(curve), [weak, covered] {
        auto self = weak.lock();
        // By index, on a copy: a listener may append another.
        for (std::size_t i = 0; self && i < self->heightChangeListeners_.size(); ++i) {
            const auto listener = self->heightChangeListeners_[i];
            listener(covered);
        }
    });
}

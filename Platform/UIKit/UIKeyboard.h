#pragma once
// The keyboard's frame-change notification and its user-info keys, and where the software
// keyboard is. The frame is a CGRect in window coordinates, the duration a double in seconds, the
// curve an unsigned integer. Tests and the screen post the notification as the system does when
// the keyboard moves, and set its frame, which the keyboard layout guides follow.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/UIKit/CGGeometry.h"

namespace UIKeyboard {

inline constexpr const char* willChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
// Around the frame change, as the keyboard comes up or goes down; same user information.
inline constexpr const char* willShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* didShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* willHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* didHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* frameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* animationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* animationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// The keyboard's frame on the screen; nothing while it is down. Main thread only.
std::optional<CGRect> frameInScreen();
void setFrameInScreen(std::optional<CGRect> frame);

// The software keyboard's height on the main screen.
inline constexpr CGFloat height = 336;
inline constexpr double animationDuration = 0.25;
inline constexpr std::uint64_t animationCurve = 7;
// Brings the keyboard up along the main screen's bottom (or takes it down below it) when it is
// not there yet, and posts will-show (will-hide), the frame change and did-show (did-hide) as
// the system does. Main thread only.
void show();
void hide();

// What the keyboard's keys do to the key window's first responder, when it takes typed text:
// the software keyboard's keys and a hardware keyboard's alike. False when nothing takes it.
bool typeText(const std::string& text);
bool deleteBackward();
// A text view takes a new line; a text field hears its return key first and may end editing
// itself, and editing ends.
bool pressReturn();

}  // namespace UIKeyboard

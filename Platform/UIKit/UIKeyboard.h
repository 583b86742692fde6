#pragma once
// The keyboard's frame-change notification and its user-info keys. The frame is a CGRect in
// window coordinates, the duration a double in seconds, the curve an unsigned integer. Tests post
// the notification as the system would when the keyboard moves.

namespace UIKeyboard {

inline constexpr const char* willChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* frameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* animationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* animationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

}  // namespace UIKeyboard

#pragma once
// The system's side of notifications on the program's device: scheduled requests are delivered
// when they fall due on the device's clock, and a notification the system shows appears as a
// banner over the top of the key window for a few seconds, with a button for each action of its
// category that needs no typing. A tap on the banner answers it with the default action, a tap
// on a button with that action, bringing the application back to the foreground first when it
// was in the background, as a person answers a notification on a phone. Main thread.

namespace NotificationBanners {

inline constexpr const char* bannerIdentifier = "veltra_notification_banner";
// Followed by the action's identifier: the identifier of its button.
inline constexpr const char* actionIdentifierPrefix = "veltra_notification_action_";

// Takes over the current notification centre's system side for the rest of the process.
void install();

}  // namespace NotificationBanners

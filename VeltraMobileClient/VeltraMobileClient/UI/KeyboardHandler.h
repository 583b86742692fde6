#pragma once
// Follows the on-screen keyboard: on every frame change the listeners hear, in the order they
// were added and inside an animation of the keyboard's own duration and curve, how much of the
// window the keyboard now covers. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/CGGeometry.h"

// The bounds of the application's first window, else of the main screen.
CGRect currentWindowBounds();

class KeyboardHandler : public std::enable_shared_from_this<KeyboardHandler> {
  public:
    using Listener = std::function<void(CGFloat height)>;

    static std::shared_ptr<KeyboardHandler> make(
        Listener onHeightChange = nullptr,
        const std::shared_ptr<NotificationCenter>& center = NotificationCenter::defaultCenter());

    // Screens and their views append listeners; none is ever removed.
    std::vector<Listener>& heightChangeListeners() { return heightChangeListeners_; }

    void handleKeyboardFrameChange(const Notification& notification);

  private:
    KeyboardHandler() = default;

    std::vector<Listener> heightChangeListeners_;
    ObservationToken observation_;  // released with the handler
};

/*
 * Hands a window touch events built by hand, with one UITouch carried from landing to lifting so
 * that its phases belong to one finger.
 */
#include "TestSupport/WindowTouches.h"

#include <memory>

#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

void tapWindow(UIWindow& window, CGPoint at) {
    auto touch = std::make_shared<UITouch>();
    for (const auto phase : {UITouchPhase::began, UITouchPhase::ended}) {
        touch->setPhase(phase);
        touch->setLocationInWindow(at);
        window.sendEvent(UIEvent{{touch}});
    }
}

void tapView(UIWindow& window, const UIView& view) {
    // A null target gives window coordinates, as tapWindow expects: a frame at (20, 40) of 100 by
    // 60 is tapped at (70, 70).
    const CGRect frame = view.convertRect(view.bounds(), nullptr);
    tapWindow(window,
              {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
}

void dragWindow(UIWindow& window, CGPoint from, CGPoint to, double seconds) {
    constexpr int steps = 10;
    auto touch = std::make_shared<UITouch>();
    const auto send = [&](UITouchPhase phase, CGPoint at, double time) {
        touch->setPhase(phase);
        touch->setLocationInWindow(at);
        touch->setTimestamp(time);
        window.sendEvent(UIEvent{{touch}});
    };
    send(UITouchPhase::began, from, 0);
    // Starts at 1, as began already reported `from`; step 10 reaches `to` at `seconds`, where the
    // lift follows.
    for (int step = 1; step <= steps; ++step) {
        // Without the cast, integer division would give 0 until step 10.
        const double share = double(step) / steps;
        send(UITouchPhase::moved,
             {from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share}, seconds * share);
    }
    send(UITouchPhase::ended, to, seconds);
}

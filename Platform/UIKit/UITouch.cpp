#include "Platform/UIKit/UITouch.h"

#include <atomic>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// The view's origin on the screen: the frame origins up to and including its window.
CGPoint screenOrigin(const UIView* view) {
    CGPoint origin;
    for (const UIView* current = view; current;) {
        origin.x += current->frame().origin.x;
        origin.y += current->frame().origin.y;
        auto parent = current->superview();
        current = parent.get();
    }
    return origin;
}

}  // namespace

UITouch::UITouch() {
    veltra::checkOnMainThread();
    static std::atomic<int> next{1};
    hash_ = next++;
}

CGPoint UITouch::locationInView(const UIView* view) const {
    veltra::checkOnMainThread();
    const auto window = window_.lock();
    // Within the touch's window, through the scroll offsets on the way.
    if (window && view && view->isDescendant(*window))
        return window->convertPoint(location_, view);
    const CGPoint windowOrigin = window ? screenOrigin(window.get()) : CGPoint{};
    const CGPoint target = view ? screenOrigin(view) : windowOrigin;
    return {location_.x + windowOrigin.x - target.x, location_.y + windowOrigin.y - target.y};
}

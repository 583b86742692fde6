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
    const CGRect frame = view.convertRect(view.bounds(), nullptr);
    tapWindow(window,
              {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
}

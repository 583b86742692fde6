#include "Platform/UIKit/UISwitch.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UITouch.h"

void UISwitch::setOn(bool on, bool animated) {
    veltra::checkOnMainThread();
    (void)animated;
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::touchesEnded(const UITouches& touches, const UIEvent& event) {
    veltra::checkOnMainThread();
    const bool inside = !touches.empty() && pointInside(touches.front()->locationInView(this));
    // The control's own handling first: it ends the highlight (a switch has no touchUpInside
    // target, but others may listen).
    UIControl::touchesEnded(touches, event);
    if (!inside || !isEnabled())
        return;
    setOn(!on_, true);
    sendActions(UIControlEvent::valueChanged);
}

#pragma once
// A finger on a window in tests: a tap (down and up at a point, in window coordinates) or a drag
// through the window's touch delivery, as a person's finger arrives. Main thread.

#include "Platform/UIKit/CGGeometry.h"

class UIView;
class UIWindow;

void tapWindow(UIWindow& window, CGPoint at);
// A tap in the middle of the view's frame in its window.
void tapView(UIWindow& window, const UIView& view);
// A finger that lands at `from` and moves to `to` in ten steps over `seconds` (by the touches'
// timestamps), then lifts.
void dragWindow(UIWindow& window, CGPoint from, CGPoint to, double seconds = 0.3);

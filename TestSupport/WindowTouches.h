#pragma once
// A finger on a window in tests: one tap (down and up at a point, in window coordinates) through
// the window's touch delivery, as a person's tap arrives. Main thread.

#include "Platform/UIKit/CGGeometry.h"

class UIView;
class UIWindow;

void tapWindow(UIWindow& window, CGPoint at);
// A tap in the middle of the view's frame in its window.
void tapView(UIWindow& window, const UIView& view);

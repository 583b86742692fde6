#pragma once
// Sizes the navigation screens read from the application: the window they fill and the status bar.

#include <memory>

#include "Platform/UIKit/CGGeometry.h"

class UITabBarController;
class UIViewController;

// The height of the application's key window, else of its first window, else of the main screen.
CGFloat windowHeight();
// The height of the status bar's frame (0 while it is hidden).
CGFloat statusBarHeight();
// The child of a tab bar controller that shows the offline indicator (its view carries the
// indicator's tag), if any.
std::shared_ptr<UIViewController> offlineIndicatorViewController(
    UITabBarController& tabBarController);

#pragma once
// Sizes the navigation screens read from the application: the window they fill and the status bar.

#include "Platform/UIKit/CGGeometry.h"

// The height of the application's key window, else of its first window, else of the main screen.
CGFloat windowHeight();
// The height of the status bar's frame (0 while it is hidden).
CGFloat statusBarHeight();

#include "VeltraMobileClient/VeltraMobileClient/Navigation/WindowMetrics.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIWindow.h"

CGFloat windowHeight() {
    // The key window is the one the screens fill; others (an alert's, an overlay's) may differ.
    if (auto key = UIApplication::shared()->keyWindow())
        return key->frame().size.height;
    const auto windows = UIApplication::shared()->windows();
    if (!windows.empty())
        return windows.front()->frame().size.height;
    return UIScreen::mainScreenBounds().size.height;
}

CGFloat statusBarHeight() {
    return UIApplication::shared()->statusBarFrame().size.height;
}

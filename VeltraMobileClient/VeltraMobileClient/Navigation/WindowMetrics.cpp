#include "VeltraMobileClient/VeltraMobileClient/Navigation/WindowMetrics.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/ViewComponents/TabBarComponents.h"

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

std::shared_ptr<UIViewController> offlineIndicatorViewController(
    UITabBarController& tabBarController) {
    for (const auto& child : tabBarController.children()) {
        if (child->isViewLoaded() && child->view()->tag() == TabBarComponents::firstTag)
            return child;
    }
    return nullptr;
}

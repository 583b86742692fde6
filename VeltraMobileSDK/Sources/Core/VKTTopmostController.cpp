/*
 * Finds the controller that new UI can be presented on, by walking UIKit's presentation chain
 * upwards.
 */
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"

std::shared_ptr<UIViewController> topmostController(std::shared_ptr<UIViewController> controller) {
    while (controller) {
        auto presented = controller->presentedViewController();
        // Stops below a controller on its way out, because anything it presented would be torn
        // down with it.
        if (!presented || presented->isBeingDismissed())
            break;
        controller = std::move(presented);
    }
    return controller;
}

std::shared_ptr<UIViewController> keyWindowTopController() {
    auto window = UIApplication::shared()->keyWindow();
    if (!window)
        return nullptr;
    return topmostController(window->rootViewController());
}

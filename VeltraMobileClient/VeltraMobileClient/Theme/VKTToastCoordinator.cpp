#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarLayoutController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastContainer.h"

namespace {

// Each controller instance has its own key.
std::string key(const std::shared_ptr<UIViewController>& controller) {
    return fmt::format("<UIViewController: {}>", static_cast<const void*>(controller.get()));
}

std::shared_ptr<UIViewController> firstController(const std::shared_ptr<UIView>& view) {
    for (auto responder = view->nextResponder(); responder;
         responder = responder->nextResponder()) {
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(responder))
            return controller;
    }
    return nullptr;
}

// The top screen of the native tab layout's selected tab, found from the window's root.
std::shared_ptr<UIViewController> topOfSelectedTab(const std::shared_ptr<UIViewController>& root) {
    std::shared_ptr<UIViewController> shell =
        std::dynamic_pointer_cast<VKARootViewController>(root);
    if (!shell) {
        for (const auto& child : root->children())
            if (std::dynamic_pointer_cast<VKARootViewController>(child)) {
                shell = child;
                break;
            }
    }
    if (!shell)
        return nullptr;
    for (const auto& child : shell->children()) {
        const auto layout = std::dynamic_pointer_cast<TabBarOrvaneLayout>(child);
        if (!layout)
            continue;
        const auto& tabs = layout->layoutController()->tabs();
        const auto index = layout->layoutController()->selectedIndex();
        // No tab selected yet: no tab to show the toast on.
        if (index >= tabs.size())
            return nullptr;
        const auto& stack = tabs[index]->viewControllers();
        return stack.empty() ? nullptr : stack.back();
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<UIViewController> VKTToastContainerTargetDetector::getTargetController(
    const std::shared_ptr<UIView>& view) {
    // Raised inside the expanded drawer: over the drawer's own content. A drawer that is not on
    // screen does not count: closing one that was never shown leaves its state at expanded.
    const auto& drawer = DrawerViewController::shared();
    if (view && drawer->state() == DrawerViewController::State::expanded &&
        drawer->isViewLoaded() && drawer->view()->superview()) {
        if (auto controller = firstController(view))
            return controller;
    }
    if (view) {
        if (auto controller = firstController(view)) {
            if (auto navigation = controller->navigationController();
                navigation && !navigation->viewControllers().empty())
                return navigation->viewControllers().back();
        }
    }
    const auto application = UIApplication::shared();
    const auto window = application ? application->keyWindow() : nullptr;
    auto root = window ? window->rootViewController() : nullptr;
    veltra::precondition(root != nullptr,
                         "No key window with a root view controller. Hint: Failed to detect proper "
                         "ViewController in views hierarchy");
    if (auto top = topOfSelectedTab(root))
        return top;
    return root;
}

std::shared_ptr<VKTToastCoordinator> VKTToastCoordinator::shared() {
    static const auto instance = make(std::make_shared<VKTToastContainerTargetDetector>());
    return instance;
}

std::shared_ptr<VKTToastCoordinator> VKTToastCoordinator::make(
    std::shared_ptr<VKTToastTargetDetector> detector) {
    return std::shared_ptr<VKTToastCoordinator>(new VKTToastCoordinator(std::move(detector)));
}

void VKTToastCoordinator::show(const std::string& text, const std::shared_ptr<UIView>& view,
                               std::vector<VKTToastAction> actions) {
    const auto target = targetDetector_->getTargetController(view);
    auto toast = std::make_shared<Toast>(Toast{key(target), {}, target});
    if (auto it = toasts_.find(toast->id); it != toasts_.end()) {
        if (auto container = it->second->toastContainer.lock())
            container->hide();
        toasts_.erase(it);
    }
    const std::weak_ptr<VKTToastCoordinator> weak = weak_from_this();
    const auto dismissThis = [weak, toast] {
        if (auto self = weak.lock())
            self->dismiss(toast);
    };
    for (auto& action : actions)
        action.handler = [dismissThis, handler = std::move(action.handler)] {
            dismissThis();
            if (handler)
                handler();
        };
    const auto timeout = actions.empty() ? toastTimeout_ : actionToastTimeout_;
    auto container = VKTToastContainer::make();
    container->toastView()->update({text, dismissThis, std::move(actions)});
    container->show(target);
    // Never cancelled: a replaced or closed toast's time-out still fires, and dismiss() then
    // touches only that toast.
    DispatchQueue::main()->asyncAfter(timeout, dismissThis);
    toast->toastContainer = container;
    toasts_[toast->id] = toast;
}

void VKTToastCoordinator::dismiss(const std::shared_ptr<Toast>& toast) {
    if (auto container = toast->toastContainer.lock())
        container->hide();
    // Only its own entry: a newer toast for the same screen stays registered.
    if (auto it = toasts_.find(toast->id); it != toasts_.end() && it->second == toast)
        toasts_.erase(it);
}

void VKTToastCoordinator::removeAllToasts() {
    auto toasts = std::exchange(toasts_, {});
    for (const auto& [id, toast] : toasts) {
        if (auto container = toast->toastContainer.lock())
            container->hide();
    }
}

std::shared_ptr<const VKTToastCoordinator::Toast> VKTToastCoordinator::toast(
    const std::shared_ptr<UIViewController>& target) const {
    auto it = toasts_.find(key(target));
    return it == toasts_.end() ? nullptr : it->second;
}

#include "Platform/UIKit/UIAlertController.h"

#include "Platform/Foundation/Precondition.h"

namespace {

UIAlertController::AppearanceObserver& appearanceObserver() {
    static UIAlertController::AppearanceObserver observer;
    return observer;
}

}  // namespace

void UIAlertController::setAppearanceObserver(AppearanceObserver observer) {
    appearanceObserver() = std::move(observer);
}

void UIAlertController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (const auto& observer = appearanceObserver())
        observer(*this);
}

UIAlertController::UIAlertController(std::optional<std::string> title,
                                     std::optional<std::string> message, Style preferredStyle)
    : message_(std::move(message)), preferredStyle_(preferredStyle) {
    setTitle(std::move(title));
    if (preferredStyle_ == Style::actionSheet) {
        popover_ = std::make_shared<UIPopoverPresentationController>();
    }
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
    veltra::precondition(action != nullptr, "An alert action is required");
    actions_.push_back(std::move(action));
}

void UIAlertController::addTextField(std::function<void(UITextField&)> configuration) {
    veltra::precondition(preferredStyle_ == Style::alert,
                         "Text fields can only be added to an alert controller of style alert");
    auto field = UITextField::make();
    if (configuration)
        configuration(*field);
    textFields_.push_back(std::move(field));
}

bool UIAlertController::tapAction(std::string_view title) {
    if (!presentingViewController() || isBeingDismissed())
        return false;
    for (const auto& action : actions_) {
        if (!action->isEnabled() || action->title() != title)
            continue;
        dismiss(true, [action] {
            if (action->handler())
                action->handler()(action);
        });
        return true;
    }
    return false;
}

/*
 * Implements what form rows share: holding one subscription, showing a toast through the form
 * screen, and running layout changes in an animation.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"

#include "Orvane/Widgets/View/OwnedSubscription.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"

void FormCell::setDisposable(std::shared_ptr<orvane::view::Subscriber> disposable) {
    disposable_ = orvane::view::ownedSubscription(std::move(disposable));
}

void FormCell::showFormToast(const std::string& message) {
    // The cell's link is weak, so this local pointer keeps the screen alive until the toast call
    // returns.
    const auto screen = formViewController();
    VKTToastCoordinator::shared()->show(message, screen ? screen->view() : nullptr);
}

void FormCell::animateLayoutUpdate(const std::function<void()>& changes) {
    UIView::animate(0.35, changes);
}

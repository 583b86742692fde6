#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"

#include "Orvane/Engine/Widget/View.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"

FormCell::~FormCell() {
    if (disposable_)
        disposable_->cancel();
}

void FormCell::setDisposable(std::shared_ptr<orvane::view::Subscriber> disposable) {
    if (disposable_)
        disposable_->cancel();
    disposable_ = std::move(disposable);
}

void FormCell::showFormToast(const std::string& message) {
    const auto screen = formViewController();
    VKTToastCoordinator::shared()->show(message, screen ? screen->view() : nullptr);
}

void FormCell::animateLayoutUpdate(const std::function<void()>& changes) {
    UIView::animate(0.35, changes);
}

#include "Platform/UIKit/UIWindow.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIViewController.h"

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (rootViewController_ == controller)
        return;
    const bool visible = !isHidden() && isKeyWindow();
    if (rootViewController_ && rootViewController_->isViewLoaded()) {
        if (visible)
            rootViewController_->beginAppearanceTransition(false, false);
        rootViewController_->view()->removeFromSuperview();
        if (visible)
            rootViewController_->endAppearanceTransition();
    }
    rootViewController_ = std::move(controller);
    if (rootViewController_) {
        auto view = rootViewController_->view();
        view->setFrame(bounds());
        if (visible)
            rootViewController_->beginAppearanceTransition(true, false);
        addSubview(view);
        if (visible)
            rootViewController_->endAppearanceTransition();
    }
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    UIApplication::shared()->makeKeyWindow(std::static_pointer_cast<UIWindow>(shared_from_this()));
    if (!hiddenObservation_.isValid()) {
        hiddenObservation_ = observeHidden([this] {
            // The token dies with the window, so `this` is alive here.
            if (isHidden())
                UIApplication::shared()->resignKeyWindow(*this);
        });
    }
    if (rootViewController_ && !rootViewController_->isAppeared()) {
        rootViewController_->beginAppearanceTransition(true, false);
        rootViewController_->endAppearanceTransition();
    }
}

void UIWindow::sendEvent(const UIEvent&) {
    ++deliveredEventCount_;
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::shared()->keyWindow().get() == this;
}

std::shared_ptr<UIWindow> UIWindow::window() {
    return std::static_pointer_cast<UIWindow>(shared_from_this());
}

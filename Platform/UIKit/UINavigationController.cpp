#include "Platform/UIKit/UINavigationController.h"

#include "Platform/Foundation/Precondition.h"

void UINavigationController::loadView() {
    setView(UIView::make());
    view()->addSubview(navigationBar());
}

const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<UINavigationBar>(CGRect::make(0, 0, 0, barHeight));
        bar_->setHidden(barHidden_);
    }
    return bar_;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/) {
    barHidden_ = hidden;
    navigationBar()->setHidden(hidden);
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool animated) {
    veltra::precondition(controller != nullptr, "Cannot push a null controller");
    if (controller->parentViewController() || controller->presentingViewController())
        return;
    auto previous = topViewController();
    const bool onScreen = isAppeared();
    if (onScreen && previous)
        previous->beginAppearanceTransition(false, animated);
    addChild(controller);
    stack_.push_back(controller);
    if (onScreen)
        controller->beginAppearanceTransition(true, animated);
    view()->addSubview(controller->view());
    if (previous && previous->isViewLoaded())
        previous->view()->removeFromSuperview();
    controller->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
    if (onScreen) {
        if (previous)
            previous->endAppearanceTransition();
        controller->endAppearanceTransition();
    }
}

std::shared_ptr<UIViewController> UINavigationController::popViewController(bool animated) {
    if (stack_.size() < 2)
        return nullptr;
    auto leaving = stack_.back();
    auto next = stack_[stack_.size() - 2];
    const bool onScreen = isAppeared();
    if (onScreen) {
        leaving->beginAppearanceTransition(false, animated);
        next->beginAppearanceTransition(true, animated);
    }
    stack_.pop_back();
    if (leaving->isViewLoaded())
        leaving->view()->removeFromSuperview();
    leaving->removeFromParent();
    view()->addSubview(next->view());
    if (onScreen) {
        leaving->endAppearanceTransition();
        next->endAppearanceTransition();
    }
    return leaving;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::appearanceChildren() const {
    if (stack_.empty())
        return {};
    return {stack_.back()};
}

#include "Platform/UIKit/UIWindow.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"

namespace {

// Dismisses, without animation, what the controller or one of its children presents, unless it
// is `kept` (a presented controller that becomes the root itself).
void dismissPresentations(UIViewController& controller, const UIViewController* kept) {
    if (auto presented = controller.presentedViewController(); presented && presented.get() != kept)
        controller.dismiss(false);
    for (const auto& child : controller.children())
        dismissPresentations(*child, kept);
}

}  // namespace

UIWindow::~UIWindow() {
    if (rootViewController_)
        dismissPresentations(*rootViewController_, nullptr);
}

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
    auto previous = std::exchange(rootViewController_, std::move(controller));
    if (previous)
        dismissPresentations(*previous, rootViewController_.get());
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

UIEdgeInsets UIWindow::safeAreaInsets() const {
    const UIEdgeInsets screen = UIScreen::safeAreaInsets();
    const CGRect bounds = UIScreen::mainScreenBounds();
    const CGRect frame = this->frame();
    return {
        std::max<CGFloat>(0, bounds.origin.y + screen.top - frame.origin.y),
        std::max<CGFloat>(0, bounds.origin.x + screen.left - frame.origin.x),
        std::max<CGFloat>(0, frame.origin.y + frame.size.height -
                                 (bounds.origin.y + bounds.size.height - screen.bottom)),
        std::max<CGFloat>(0, frame.origin.x + frame.size.width -
                                 (bounds.origin.x + bounds.size.width - screen.right)),
    };
}

ObservationToken UIWindow::observeChanges(std::function<void()> observer) {
    ++changeObserverCount_;
    auto token = changeObservers_.add(0, std::move(observer));
    std::weak_ptr<UIResponder> weak = weak_from_this();
    // Counted so that windows nobody watches schedule nothing.
    return ObservationToken([weak, token = std::make_shared<ObservationToken>(std::move(token))] {
        token->invalidate();
        if (auto window = std::static_pointer_cast<UIWindow>(weak.lock()))
            --window->changeObserverCount_;
    });
}

void UIWindow::scheduleChangeNotification() {
    if (changeScheduled_ || changeObserverCount_ == 0)
        return;
    changeScheduled_ = true;
    std::weak_ptr<UIResponder> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        auto window = std::static_pointer_cast<UIWindow>(weak.lock());
        if (!window)
            return;
        // Changes the layout itself makes belong to this notification.
        window->layoutIfNeeded();
        window->changeScheduled_ = false;
        window->changeObservers_.notify(0);
    });
}

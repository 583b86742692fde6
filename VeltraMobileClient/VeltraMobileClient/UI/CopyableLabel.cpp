#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UIMenuController.h"

std::shared_ptr<CopyableLabel> CopyableLabel::make(std::optional<std::string> text) {
    auto label = std::make_shared<CopyableLabel>(ConstructionKey());
    label->setText(std::move(text));
    const std::weak_ptr<CopyableLabel> weak = label;
    auto press = std::make_shared<UILongPressGestureRecognizer>([weak](UIGestureRecognizer& r) {
        if (auto self = weak.lock())
            self->showMenu(static_cast<UILongPressGestureRecognizer&>(r));
    });
    press->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(label));
    label->addGestureRecognizer(press);
    return label;
}

void CopyableLabel::showMenu(UILongPressGestureRecognizer& recognizer) {
    veltra::checkOnMainThread();
    firstResponder_ = true;
    auto& menu = UIMenuController::shared();
    if (menu.isMenuVisible())
        return;
    const std::weak_ptr<CopyableLabel> weak =
        std::static_pointer_cast<CopyableLabel>(shared_from_this());
    menu.showMenu(std::static_pointer_cast<UIView>(shared_from_this()),
                  CGRect{recognizer.locationInView(), {0, 0}}, {{"copy:", [weak] {
                                                                     if (auto self = weak.lock())
                                                                         self->copy();
                                                                 }}});
}

void CopyableLabel::copy() {
    veltra::checkOnMainThread();
    UIPasteboard::general().setString(text());
    UIMenuController::shared().hideMenu();
}

bool CopyableLabel::gestureRecognizerShouldBegin(UIGestureRecognizer&) {
    veltra::checkOnMainThread();
    UIMenuController::shared().hideMenu();
    return true;
}

/*
 * Both functions check for the main thread before they touch the button, then go through its title
 * label, where the font is kept.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/ButtonTitleLabelFont.h"

#include "Platform/Foundation/MainThread.h"

std::shared_ptr<UIFont> titleLabelFont(UIButton& button) {
    veltra::checkOnMainThread();
    auto label = button.titleLabel();
    return label ? label->font() : nullptr;
}

void setTitleLabelFont(UIButton& button, std::shared_ptr<UIFont> font) {
    veltra::checkOnMainThread();
    if (auto label = button.titleLabel())
        label->setFont(std::move(font));
}

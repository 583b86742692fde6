#include "VeltraMobileSDK/Sources/ViewComponents/ButtonTitleLabelFont.h"

std::shared_ptr<UIFont> titleLabelFont(UIButton& button) {
    auto label = button.titleLabel();
    return label ? label->font() : nullptr;
}

void setTitleLabelFont(UIButton& button, std::shared_ptr<UIFont> font) {
    if (auto label = button.titleLabel())
        label->setFont(std::move(font));
}

#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"

#include "Platform/Foundation/MainThread.h"

LinkButton::LinkButton(CGRect frame) : UIButton(frame) {}

std::shared_ptr<LinkButton> LinkButton::makeMultiline() {
    veltra::checkOnMainThread();
    auto button = make();
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::leading);
    if (auto label = button->titleLabel()) {
        label->setNumberOfLines(0);
        label->setAdjustsFontForContentSizeCategory(true);
        label->setTextAlignment(NSTextAlignment::natural);
    }
    return button;
}

std::shared_ptr<UILabel> LinkButton::multilineTitleLabel() {
    auto label = titleLabel();
    if (label)
        label->setNumberOfLines(0);
    return label;
}

void LinkButton::setTitle(std::optional<std::string> title) {
    veltra::checkOnMainThread();
    if (!title || title->empty())
        title = emptyTitle;
    UIButton::setTitle(std::move(title));
}

CGSize LinkButton::intrinsicContentSize() {
    veltra::checkOnMainThread();
    if (const auto label = multilineTitleLabel())
        return label->intrinsicContentSize();
    return UIButton::intrinsicContentSize();
}

void LinkButton::layoutSubviews() {
    veltra::checkOnMainThread();
    UIButton::layoutSubviews();
    if (const auto label = multilineTitleLabel()) {
        // The stand-in's button does not place its label: the title fills the button, as a
        // plain title does on the platform.
        label->setFrame(bounds());
        label->setPreferredMaxLayoutWidth(label->frame().size.width);
        UIButton::layoutSubviews();
    }
}

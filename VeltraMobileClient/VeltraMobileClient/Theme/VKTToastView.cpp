#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastView.h"

#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

const VKTToastStyle& VKTToastStyle::defaultStyle() {
    static const VKTToastStyle style = [] {
        const auto theme = MobileTheme::current();
        VKTToastStyle made;
        made.tintColor = theme->toast.titleColor;
        made.textFont = requiredFont("OpenSans-Semibold", 14);
        made.viewBackgroundColor = theme->toast.backgroundColor;
        return made;
    }();
    return style;
}

std::shared_ptr<VKTToastView> VKTToastView::make(const VKTToastStyle& style) {
    auto view = std::make_shared<VKTToastView>(style);
    view->textLabel_->setNumberOfLines(style.numberOfLines);
    view->textLabel_->setTextColor(style.tintColor);
    view->textLabel_->setFont(style.textFont);
    if (const auto icon = UIImage::named("icon_close", clientBundle()))
        view->closeButton_->setImage(icon->withTintColor(style.tintColor), UIControlState::normal);
    using Attribute = NSLayoutAttribute;
    ::addSubview(*view, view->textLabel_, {}, {},
                 {Constraint::equal(Attribute::top, labelMargin),
                  Constraint::equal(Attribute::leading, labelMargin),
                  Constraint::equal(Attribute::bottom, -labelMargin)});
    ::addSubview(*view, view->closeButton_, iconSize, iconSize,
                 {Constraint::equal(Attribute::trailing, -iconMargin),
                  Constraint::equal(Attribute::leading,
                                    anchorOf(*view->textLabel_, Attribute::trailing), iconMargin),
                  Constraint::equal(Attribute::centerY)});
    const std::weak_ptr<VKTToastView> weak = view;
    view->closeButton_->addTarget(view, "tap", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto self = weak.lock())
            self->tap();
    });
    return view;
}

VKTToastView::VKTToastView(const VKTToastStyle& style) : style_(style) {
    setAccessibilityIdentifier("vka_toast_view");
}

void VKTToastView::update(const VKTToastViewModel& model) {
    textLabel_->setText(model.text);
    closeAction_ = model.closeAction;
}

void VKTToastView::tap() {
    if (closeAction_)
        closeAction_();
}

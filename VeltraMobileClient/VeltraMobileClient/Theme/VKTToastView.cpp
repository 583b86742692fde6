/*
 * Lays out a toast as a row of text, action buttons and a close button, and rebuilds the action
 * buttons whenever new content arrives. The view comes from make, which adds the parts and ties
 * them together with constraints; update then fills in the text and the buttons. fitWidth measures
 * the buttons that update left, so it has to run after it. Taps leave through callbacks that the
 * model supplied.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastView.h"

#include <algorithm>

#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

const VKTToastStyle& VKTToastStyle::defaultStyle() {
    static const VKTToastStyle style = [] {
        const auto theme = MobileTheme::current();
        // Fields not set below keep the struct's defaults, such as two lines of text.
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
    // The actions sit after the text, the gap before them only while there are any.
    view->actionsView_->setAxis(UILayoutConstraintAxis::horizontal);
    view->actionsView_->setSpacing(iconMargin);
    ::addSubview(*view, view->actionsView_, {}, {}, {Constraint::equal(Attribute::centerY)});
    view->actionsGap_ = view->actionsView_->leadingAnchor().constraintEqualTo(
        view->textLabel_->trailingAnchor(), 0);
    view->actionsGap_->setActive(true);
    ::addSubview(*view, view->closeButton_, iconSize, iconSize,
                 {Constraint::equal(Attribute::trailing, -iconMargin),
                  Constraint::equal(Attribute::leading,
                                    anchorOf(*view->actionsView_, Attribute::trailing), iconMargin),
                  Constraint::equal(Attribute::centerY)});
    // The view owns the button, so a strong capture in the button's handler would keep the view
    // alive forever.
    const std::weak_ptr<VKTToastView> weak = view;
    view->closeButton_->addTarget(view, "tap", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto self = weak.lock())
            self->tap();
    });
    return view;
}

// The style is kept because update needs its colour and font for buttons made later.
VKTToastView::VKTToastView(const VKTToastStyle& style) : style_(style) {
    setAccessibilityIdentifier("vka_toast_view");
}

void VKTToastView::update(const VKTToastViewModel& model) {
    textLabel_->setText(model.text);
    closeAction_ = model.closeAction;
    // Taking a button out of the arranged views does not take it out of the view tree, so each old
    // one needs both calls.
    for (const auto& button : actionButtons_) {
        actionsView_->removeArrangedSubview(button);
        button->removeFromSuperview();
    }
    actionButtons_.clear();
    for (const auto& action : model.actions) {
        auto button = UIButton::make();
        button->setTitle(action.title);
        button->setTitleColor(style_.tintColor);
        if (const auto label = button->titleLabel())
            label->setFont(style_.textFont);
        // Copied so that the button still works once the model is gone; an empty handler makes the
        // tap do nothing.
        const auto handler = action.handler;
        button->addTarget(button, "act", UIControlEvent::touchUpInside, [handler](UIControl&) {
            if (handler)
                handler();
        });
        actionsView_->addArrangedSubview(button);
        actionButtons_.push_back(std::move(button));
    }
    actionsGap_->setConstant(actionButtons_.empty() ? 0 : iconMargin);
}

// The fixed parts take 16 + 12 + 32 + 12 = 72, and each action button its own width plus 12. At
// width 343 with one button 40 wide, the text gets 343 - 124 = 219; a toast that is too narrow
// gives 0, not a negative width.
void VKTToastView::fitWidth(CGFloat width) {
    CGFloat others = labelMargin + iconMargin + iconSize + iconMargin;
    for (const auto& button : actionButtons_)
        others += iconMargin + button->intrinsicContentSize().width;
    textLabel_->setPreferredMaxLayoutWidth(std::max<CGFloat>(width - others, 0));
}

void VKTToastView::tap() {
    if (closeAction_)
        closeAction_();
}

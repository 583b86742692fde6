/*
 * Turns a complete State into one attributed string plus an optional info icon. setState stores
 * the state and runs update(), which picks the colours, appends the error icon or the required
 * mark, and lets updateInfoIcon add or remove the icon view. That step also switches user
 * interaction, so taps reach the label only while an enabled state carries an infoAction. A field
 * label handles the tap in touchesEnded, a caption through a recogniser on the icon's wrapper, and
 * both end in state_.infoAction. FormHelperLabel follows the same pattern with plain text and one
 * colour.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormLabel.h"

#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UITouch.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/SkinProxies.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

constexpr CGFloat errorIconSide = 16;

// The attributes of text in one colour. Labels show a few colours between them, and the copies
// of one dictionary share it until one of them is changed.
SharedTextAttributes colored(const UIColor& color) {
    // Each thread has its own list, so the search and the insertion need no lock.
    thread_local std::vector<std::pair<UIColor, SharedTextAttributes>> made;
    for (const auto& [kept, attributes] : made)
        if (kept == color)
            return attributes;
    SharedTextAttributes attributes{{NSForegroundColorAttributeName, color}};
    // Bounds the list: the first eight colours stay for the life of the thread, and a ninth is
    // built anew on every call.
    if (made.size() < 8)
        made.emplace_back(color, attributes);
    return attributes;
}

}  // namespace

FormLabel::FormLabel(bool isCaption) : isCaption_(isCaption), label_(UILabel::make()) {
    label_->setAdjustsFontForContentSizeCategory(true);
    label_->setNumberOfLines(0);
    const auto theme = MobileTheme::current();
    label_->setFont(skin_proxies::scaled(isCaption ? theme->formField.textCaptionFont
                                                   : theme->formField.labelFont));
    // A caption shares its row with a control, so under pressure it gives up width first and
    // wraps.
    if (isCaption)
        label_->setContentCompressionResistancePriority(UILayoutPriorityDefaultLow,
                                                        UILayoutConstraintAxis::horizontal);
    setUserInteractionEnabled(false);
}

std::shared_ptr<FormLabel> FormLabel::make(bool isCaption) {
    auto view = std::make_shared<FormLabel>(isCaption);
    ::addSubview(
        *view, view->label_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::lessThanOrEqual(NSLayoutAttribute::trailing, -16)});
    return view;
}

void FormLabel::setState(State state) {
    state_ = std::move(state);
    update();
}

void FormLabel::update() {
    const auto theme = MobileTheme::current();
    const auto& field = theme->formField;
    const UIColor color = isCaption_
                              ? (state_.disabled ? theme->switchSection.captionDisabledColor
                                                 : theme->switchSection.captionColor)
                              : (state_.disabled ? field.labelDisabledColor : field.labelColor);
    NSAttributedString text(state_.text.value_or(""), colored(color));
    // An error takes the place of the required mark, so the two are not shown together. The icon's
    // y is measured from the text baseline: with a line height of 20 it is 16 - 20 = -4, which
    // lowers the icon by 4 points.
    if (state_.error) {
        NSTextAttachment icon{imageWithVeltraIcon(field.errorIconName,
                                                  {errorIconSide, errorIconSide}, field.errorColor),
                              CGRect::make(0, errorIconSide - UILabel::lineHeight(*label_->font()),
                                           errorIconSide, errorIconSide)};
        text.append(NSAttributedString::withAttachment(std::move(icon)));
    } else if (state_.required) {
        text.append(NSAttributedString(
            " *", colored(state_.disabled ? field.requiredDisabledColor : field.requiredColor)));
    }
    label_->setAttributedText(std::move(text));
    updateInfoIcon();
    // The new text or mark may need a different height, so the parent has to lay out again.
    if (auto parent = superview())
        parent->setNeedsLayout();
}

void FormLabel::updateInfoIcon() {
    const bool wanted = !state_.disabled && static_cast<bool>(state_.infoAction);
    setUserInteractionEnabled(wanted);
    // An icon already in view is either taken out or left as it is, so repeated states do not
    // stack up icons. One taken out earlier has no superview; when an icon is wanted again, the
    // code below builds a new one in its place.
    if (infoIcon_ && infoIcon_->superview()) {
        if (!wanted)
            infoIcon_->removeFromSuperview();
        return;
    }
    if (!wanted)
        return;
    const auto& field = MobileTheme::current()->formField;
    auto image = UIImage::named(field.infoIconName, clientBundle());
    if (image)
        image = imageWithTint(image, field.input.textColor);
    auto imageView = UIImageView::make();
    imageView->setImage(std::move(image));
    const CGFloat size = field.infoIconSize;
    // The icon sits at the trailing edge and the text ends 8 points before it. With an icon size
    // of 20 the text ends 28 points from the edge, which also satisfies the 16-point margin set in
    // make().
    if (!isCaption_) {
        ::addSubview(*this, imageView, size, size,
                     {Constraint::equal(NSLayoutAttribute::centerY),
                      Constraint::equal(NSLayoutAttribute::trailing),
                      Constraint::equal(NSLayoutAttribute::leading,
                                        anchorOf(*label_, NSLayoutAttribute::trailing), 8)});
        infoIcon_ = imageView;
        return;
    }
    auto wrapper = UIView::make();
    // shared_from_this() needs the label to be held by a shared_ptr already, as make() arranges.
    // The label owns the wrapper and with it the recogniser, so the capture is weak to avoid a
    // cycle.
    std::weak_ptr<FormLabel> weak = std::static_pointer_cast<FormLabel>(shared_from_this());
    wrapper->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
            if (recognizer.state() != UIGestureRecognizerState::ended)
                return;
            if (auto label = weak.lock())
                label->infoActionTap();
        }));
    ::addSubview(*wrapper, imageView, size, size,
                 {Constraint::equal(NSLayoutAttribute::centerX),
                  Constraint::equal(NSLayoutAttribute::centerY)});
    ::addSubview(*this, wrapper, field.infoIconWrapperSize, field.infoIconWrapperSize,
                 {Constraint::equal(NSLayoutAttribute::centerY),
                  Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*label_, NSLayoutAttribute::trailing)),
                  Constraint::lessThanOrEqual(NSLayoutAttribute::trailing)});
    infoIcon_ = wrapper;
}

// Several fingers at once are ignored, and so are captions, whose tap comes through the
// recogniser. Disabled is not tested here because updateInfoIcon turns interaction off in that
// state.
void FormLabel::touchesEnded(const UITouches& touches, const UIEvent& event) {
    UIView::touchesEnded(touches, event);
    if (isCaption_ || touches.size() != 1 || !state_.infoAction)
        return;
    state_.infoAction(infoIcon_);
}

void FormLabel::infoActionTap() {
    if (state_.infoAction)
        state_.infoAction(infoIcon_);
}

FormHelperLabel::FormHelperLabel() {
    setFont(MobileTheme::current()->formField.helperFont);
    setAdjustsFontForContentSizeCategory(true);
    setNumberOfLines(0);
    setTextAlignment(NSTextAlignment::justified);
}

void FormHelperLabel::setState(State state) {
    state_ = std::move(state);
    const auto& field = MobileTheme::current()->formField;
    // An error outranks disabled: a disabled field with an error still shows its text in the error
    // colour.
    setTextColor(state_.error      ? field.errorColor
                 : state_.disabled ? field.helperDisabledTextColor
                                   : field.helperTextColor);
    setText(state_.text);
}

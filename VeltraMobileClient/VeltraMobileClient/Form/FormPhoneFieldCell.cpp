/*
 * Edits one phone number through two text fields bound to the same PhoneWidget: the left one shows
 * the country code and opens a picker, the right one takes the domestic number. Input goes to the
 * widget through didSelectValue and editingChanged; its state comes back through
 * widgetStateDidChange, which fills the fields that are not being edited and then restyles. The
 * two halves are drawn as one box, with middleBorder_ as the line between them.
 * FormDomesticNumberCell offers the domestic number alone, in a single text field.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPhoneFieldCell.h"

#include <unicode/locid.h>

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickers.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/IcuText.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

// Builds a picker row from a dialling code and a region code, with the country named in the
// application's language. The prefix "und_" means an undetermined language, so ICU reads the name
// as a region: "+49" and "DE" become the locale und_DE and, in English, the title "+49 Germany".
std::string countryCodeTitle(const std::string& code, const std::string& name) {
    const icu::Locale display(ApplicationLocaleManager::shared()->locale().c_str());
    const icu::Locale region(("und_" + name).c_str());
    icu::UnicodeString country;
    region.getDisplayCountry(display, country);
    std::string shown = icu_text::utf8(country);
    // ICU answers an unknown region with the region code itself.
    if (shown.empty() || name.empty() || shown == name)
        shown = name;
    return code + " " + shown;
}

std::shared_ptr<FormPhoneFieldCell> FormPhoneFieldCell::make(
    const std::shared_ptr<orvane::view::PhoneWidget>& widget) {
    return makeWidgetCell<FormPhoneFieldCell>(widget);
}

FormPhoneFieldCell::FormPhoneFieldCell(const std::shared_ptr<orvane::view::PhoneWidget>& widget)
    : FormFieldWidgetCell(widget),
      leftField_(FormAdvancedBorderTextField::make(widget)),
      rightField_(FormAdvancedBorderTextField::make(widget)) {}

// Callers use the result without a null check, so the cell must have been made with a PhoneWidget.
std::shared_ptr<orvane::view::PhoneWidget> FormPhoneFieldCell::phone() const {
    veltra::checkOnMainThread();
    return widgetAs<orvane::view::PhoneWidget>();
}

void FormPhoneFieldCell::prepareSubviews() {
    veltra::checkOnMainThread();
    // A repeated call must stop here, or the subviews, constraints and the editing target would be
    // added again.
    if (!needToPrepareSubviews())
        return;
    using Edge = UIRectEdge;
    using Corner = UIRectCorner;
    // Each half leaves out the edge and the corners where the two meet; middleBorder_ draws that
    // edge once, so the line is not doubled.
    leftField_->bordersHandler().border = {Edge::top, Edge::left, Edge::bottom};
    leftField_->bordersHandler().roundedCorners = {Corner::topLeft, Corner::bottomLeft};
    rightField_->bordersHandler().border = {Edge::top, Edge::bottom, Edge::right};
    rightField_->bordersHandler().roundedCorners = {Corner::topRight, Corner::bottomRight};
    for (const auto& field : {leftField_, rightField_})
        field->setCornerRadius(2);
    std::weak_ptr<FormPhoneFieldCell> weak =
        std::static_pointer_cast<FormPhoneFieldCell>(shared_from_this());
    // The cell owns both fields and they keep these closures, so all of them capture the cell
    // weakly.
    leftField_->customTapAction = [weak] {
        if (auto cell = weak.lock())
            cell->showPicker();
    };
    rightField_->addTarget(weak, "editingChanged", UIControlEvent::editingChanged,
                           [weak](UIControl&) {
                               if (auto cell = weak.lock())
                                   cell->editingChanged();
                           });
    // The cell may be outside a form screen when focus arrives, in which case nobody is told.
    rightField_->willGetFocus = [weak] {
        auto cell = weak.lock();
        auto screen = cell ? cell->formViewController() : nullptr;
        if (screen)
            screen->cellDidBeginEditing(*cell);
    };
    // The middle line belongs to both halves, so a colour change in either one recolours it and
    // the latest change wins.
    const auto recolour = [weak](const UIColor& color) {
        if (auto cell = weak.lock())
            cell->middleBorder_->setBackgroundColor(color);
    };
    leftField_->willChangeBorderColor = recolour;
    rightField_->willChangeBorderColor = recolour;
    ::addSubview(*this, label(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, 10),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    // Makes a fresh constraint for each of the three views, which keeps their tops aligned 5
    // points below the label.
    const auto belowLabel = [&] {
        return Constraint::equal(NSLayoutAttribute::top,
                                 anchorOf(*label(), NSLayoutAttribute::bottom), 5);
    };
    ::addSubview(*this, leftField_, 100, 44,
                 {belowLabel(), Constraint::equal(NSLayoutAttribute::leading, 16)});
    // The width starts at 0 and is kept in a field because updateAppearance sets it from the
    // theme's border width.
    middleBorderWidth_ = middleBorder_->widthAnchor().constraintEqualToConstant(0);
    ::addSubview(
        *this, middleBorder_, {}, 44,
        {belowLabel(), Constraint::equal(NSLayoutAttribute::leading,
                                         anchorOf(*leftField_, NSLayoutAttribute::trailing))},
        {middleBorderWidth_});
    ::addSubview(*this, rightField_, {}, 44,
                 {belowLabel(),
                  Constraint::equal(NSLayoutAttribute::leading,
                                    anchorOf(*middleBorder_, NSLayoutAttribute::trailing)),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(*this, helperTextView(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*leftField_, NSLayoutAttribute::bottom), 4),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    FormFieldWidgetCell::prepareSubviews();
}

void FormPhoneFieldCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormFieldWidgetCell::widgetStateDidChange();
    const auto state = phone()->state();
    // Clears any placeholder on the country code half; the widget's own placeholder goes to the
    // number half in updateAppearance.
    leftField_->setPlaceholder("");
    // The field being typed in keeps its text: an echo of an earlier keystroke must not
    // overwrite newer input.
    if (!leftField_->isFirstResponder())
        leftField_->setText(state->countryCode);
    if (!rightField_->isFirstResponder())
        rightField_->setText(state->domesticNumber);
    // Runs after the base class has handled the new state, so the styling below reads the fields
    // as they now stand.
    updateAppearance();
}

void FormPhoneFieldCell::updateAppearance() {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    const auto& input = theme->formField.input;
    middleBorder_->setBackgroundColor(input.borderColor);
    // The constraint is null until prepareSubviews has made it, and styling may be asked for
    // before that.
    if (middleBorderWidth_)
        middleBorderWidth_->setConstant(input.borderWidth);
    const auto state = phone()->state();
    // An empty placeholder is passed as nullopt, which removes one left from an earlier state.
    rightField_->setAttributedPlaceholder(
        state->placeholder.empty()
            ? std::nullopt
            : std::optional(NSAttributedString(
                  state->placeholder, {{NSForegroundColorAttributeName, input.placeholderColor}})));
    const auto& picker = theme->picker;
    // The icon is made again on each pass because its colour depends on the theme and on whether
    // the left half is disabled.
    auto icon = UIImageView::make();
    icon->setImage(
        imageWithVeltraIcon(picker.expandIconName, picker.iconSize,
                            leftField_->isDisabled() ? input.disabledTextColor : input.textColor));
    leftField_->setRightAccessoryView(icon, picker.iconRightPadding);
    // The halves come last: a border colour they report through willChangeBorderColor then
    // replaces the plain one given to the middle line above.
    leftField_->updateAppearance();
    rightField_->updateAppearance();
}

// Both halves change together, so the number cannot be edited while its country code is locked, or
// the other way round. The expand icon takes its new colour at the next updateAppearance.
void FormPhoneFieldCell::setEnabled(bool enabled) {
    veltra::checkOnMainThread();
    leftField_->setDisabled(!enabled);
    rightField_->setDisabled(!enabled);
}

void FormPhoneFieldCell::setReadOnly(bool readOnly) {
    veltra::checkOnMainThread();
    leftField_->setReadOnly(readOnly);
    rightField_->setReadOnly(readOnly);
}

// Sends the whole text on each edit. The state that comes back does not disturb the typing,
// because widgetStateDidChange skips a field that is first responder.
void FormPhoneFieldCell::editingChanged() {
    veltra::checkOnMainThread();
    phone()->setDomesticNumber(rightField_->text());
}

void FormPhoneFieldCell::showPicker() {
    veltra::checkOnMainThread();
    const auto state = phone()->state();
    // The tap closure does not look at the state, so a disabled or read-only field is turned away
    // here.
    if (state->disabled || state->readOnly)
        return;
    std::vector<orvane::view::SelectableOption> options;
    for (const auto& entry : state->countryCodes) {
        orvane::view::SelectableOption option;
        // The key is the bare code, the same form that leftField_ shows, so its current text can
        // be handed to the picker along with the options. An entry "+44", "GB" gets the key "+44"
        // and, in English, the title "+44 United Kingdom".
        option.key = entry.code;
        option.primaryDisplay = countryCodeTitle(entry.code, entry.name);
        options.push_back(std::move(option));
    }
    auto picker =
        FormListPicker::make(std::move(options), leftField_->text(), orvane::LabelFormat::Plain);
    auto self = std::static_pointer_cast<FormPhoneFieldCell>(shared_from_this());
    presentPickerBoard(picker, *this, self);
}

// Puts the choice into the field directly, since widgetStateDidChange would leave the old code
// standing while the field is first responder. The widget is told afterwards.
void FormPhoneFieldCell::didSelectValue(const std::string& value) {
    veltra::checkOnMainThread();
    leftField_->setText(value);
    phone()->setCountryCode(value);
}

// The picker concerns only the country code, so the number half keeps its look.
void FormPhoneFieldCell::setPickerFocused(bool focused) {
    veltra::checkOnMainThread();
    leftField_->setFocused(focused);
}

std::shared_ptr<FormDomesticNumberCell> FormDomesticNumberCell::make(
    const std::shared_ptr<orvane::view::PhoneWidget>& widget) {
    return makeWidgetCell<FormDomesticNumberCell>(widget);
}

// Follows the same rule as the two-part cell: text being typed is left alone. Equal text is not
// set again either, and the country code is not shown.
void FormDomesticNumberCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormTextFieldCell::widgetStateDidChange();
    const auto state = widgetAs<orvane::view::PhoneWidget>()->state();
    if (textField()->text() != state->domesticNumber && !textField()->isFirstResponder())
        textField()->setText(state->domesticNumber);
}

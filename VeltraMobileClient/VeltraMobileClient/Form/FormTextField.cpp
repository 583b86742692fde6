/*
 * Implements the single-line field and the multi-line area used by form rows, with their number
 * formatting, character filter and theme colours. For the single-line field the widget's kind
 * decides the keyboard, formatter, allowed characters and side views; typed text is filtered
 * first, then reformatted, and value() turns it back into model text. The multi-line area keeps
 * its placeholder in the same text storage as the input, so a flag tells the two apart. Create
 * both through make(), since their wiring needs a shared pointer to the finished object.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextField.h"

#include <unicode/brkiter.h>

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/UIKit/UIToolbar.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/IcuText.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneNumberFormatters.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

using orvane::view::WidgetKind;

// Splits UTF-8 text into code points. A byte that cannot be decoded is skipped, so malformed input
// still ends the loop.
std::u32string codePoints(std::string_view text) {
    std::u32string points;
    while (!text.empty()) {
        if (const auto code = decodeUTF8(text))
            points.push_back(*code);
        else
            text.remove_prefix(1);
    }
    return points;
}

// Digits, the user's separators and the minus sign.
std::u32string numericCharacters() {
    // The separators are added as code points because one may take several bytes in UTF-8. With a
    // decimal comma and a grouping point the set is "0123456789-,.".
    const auto locale = ApplicationLocaleManager::shared();
    return U"0123456789-" + codePoints(locale->preferedDecimalSeparator()) +
           codePoints(locale->preferedGroupingSeparator());
}

// Strips spaces, tabs and newlines from both ends. No-break spaces become plain ones first, inside
// the text as well, so that the byte-wise trimming below can see them.
std::string trimmed(std::string text) {
    const auto isSpace = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\t'; };
    // A no-break space is what ICU puts between a number and its sign.
    for (const std::string space : {"\u00A0", "\u202F"})
        for (auto at = text.find(space); at != std::string::npos; at = text.find(space))
            text.replace(at, space.size(), " ");
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.front())))
        text.erase(text.begin());
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

// A widget without state counts as having no error.
bool hasError(const orvane::view::FieldWidget& widget) {
    const auto state = widget.state();
    return state && field_texts::hasError(*state);
}

// The sign beside a currency or percentage value.
class UnitView final : public UIView {
  public:
    std::string kind() const override { return "FormTextField.UnitView"; }
    // Reachable from outside so that updateAppearance can recolour the sign along with the field's
    // text.
    std::shared_ptr<UILabel> label = UILabel::make();
};

}  // namespace

// Counts what a reader sees as single characters: "e" followed by a combining accent is 1, though
// it is two code points. The root locale keeps the result independent of the user's language.
std::size_t graphemeCount(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an ICU iterator the count falls back to UTF-16 units, which can be higher: an emoji
    // outside the basic plane then counts as 2.
    if (U_FAILURE(status) || !characters)
        return utf16Length(text);
    // Kept in a local because the iterator refers to this string and does not copy it; a temporary
    // would be gone before the loop.
    const icu::UnicodeString unicode = icu_text::unicode(text);
    characters->setText(unicode);
    std::size_t count = 0;
    // Each call moves to the next boundary after the start. "abc" gives 1, 2, 3 and then DONE, so
    // 3; empty text gives DONE at once, so 0.
    for (auto at = characters->next(); at != icu::BreakIterator::DONE; at = characters->next())
        ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// FormTextField

std::shared_ptr<FormTextField> FormTextField::make(
    const std::shared_ptr<orvane::view::FieldWidget>& fieldWidget) {
    auto field = std::make_shared<FormTextField>(fieldWidget);
    field->setUp();
    return field;
}

// The second half of construction, run by make(). It cannot be part of the constructor, because
// shared_from_this works only once a shared pointer owns the field.
void FormTextField::setUp() {
    setDelegate(std::static_pointer_cast<UITextFieldDelegate>(
        std::static_pointer_cast<FormTextField>(shared_from_this())));
    std::weak_ptr<FormTextField> weak = std::static_pointer_cast<FormTextField>(shared_from_this());
    // The field is both target and sender, so an action reaches it through the sender it is
    // handed and keeps nothing of its own to allocate.
    addTarget(weak, "resignFirstResponder", UIControlEvent::editingDidEndOnExit,
              [](UIControl& field) { field.resignFirstResponder(); });
    addTarget(weak, "inputDidChange", UIControlEvent::editingChanged,
              [](UIControl& field) { static_cast<FormTextField&>(field).inputDidChange(); });
    configureForWidget();
}

FormTextField::FormTextField(const std::shared_ptr<orvane::view::FieldWidget>& fieldWidget)
    : fieldWidget_(fieldWidget) {
    veltra::checkOnMainThread();
    setBorderColor(UIColor::white(0.667));
    setBorderWidth(1);
    setCornerRadius(2);
    setAutocorrectionType(UITextAutocorrectionType::no);
}

// Null once the widget is gone, since the field does not own it. Callers check the result and then
// leave the widget part out.
std::shared_ptr<orvane::view::FieldWidget> FormTextField::fieldWidget() const {
    return fieldWidget_.lock();
}

void FormTextField::setBorderColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    layer().borderColor = std::move(color);
    setNeedsDisplay();
}

void FormTextField::setBorderWidth(CGFloat width) {
    veltra::checkOnMainThread();
    layer().borderWidth = width;
    setNeedsDisplay();
}

void FormTextField::setCornerRadius(CGFloat radius) {
    veltra::checkOnMainThread();
    layer().cornerRadius = radius;
    setNeedsDisplay();
}

// An unchanged value returns early and so causes no new layout.
void FormTextField::setHeightFixed(bool fixed) {
    veltra::checkOnMainThread();
    if (heightFixed_ == fixed)
        return;
    heightFixed_ = fixed;
    invalidateIntrinsicContentSize();
}

CGSize FormTextField::intrinsicContentSize() {
    veltra::checkOnMainThread();
    CGSize size = UITextField::intrinsicContentSize();
    // With no height of its own the field takes the height its constraints give it; the width is
    // still the text field's.
    if (heightFixed_)
        size.height = noIntrinsicMetric;
    return size;
}

// The text to hand to the widget. The formatter turns the typed form into model text; empty text,
// a field without formatter and text the formatter cannot read come back as typed.
std::string FormTextField::value() const {
    veltra::checkOnMainThread();
    const std::string& typed = text();
    if (typed.empty() || !inputFormatter_)
        return typed;
    return inputFormatter_->modelTextFromInput(typed).value_or(typed);
}

// Sets the field up for its widget's kind. The formatter must come before the restrictions, which
// ask it for the currency sign, and the text is reformatted last, with the new formatter in place.
void FormTextField::configureForWidget() {
    veltra::checkOnMainThread();
    setTextAlignment(NSTextAlignment::natural);
    keyboardType();
    setUpInputFormatter();
    setUpInputRestrictions();
    const auto widget = fieldWidget();
    setPlaceholder(widget ? widget->state()->placeholder : std::string());
    inputDidChange();
}

// Chooses and sets the keyboard; it returns nothing.
void FormTextField::keyboardType() {
    // Removed first, so that a field set up again for a kind without toolbar does not keep the old
    // one.
    setInputAccessoryView(nullptr);
    const auto widget = fieldWidget();
    if (!widget)
        return;
    switch (widget->kind()) {
        case WidgetKind::Phone:
            setKeyboardType(UIKeyboardType::numberPad);
            break;
        case WidgetKind::Email:
            setKeyboardType(UIKeyboardType::emailAddress);
            break;
        case WidgetKind::Integer:
            setKeyboardType(UIKeyboardType::numberPad);
            addNumberPadToolbar();
            break;
        case WidgetKind::Decimal:
            setKeyboardType(UIKeyboardType::decimalPad);
            addNumberPadToolbar();
            break;
        case WidgetKind::Currency: {
            // The cast relies on the kind checked by the switch: a Currency widget carries a
            // CurrencyState.
            const auto& state =
                static_cast<const orvane::view::CurrencyState&>(*widget->Widget::state());
            setKeyboardType(state.allowDecimals ? UIKeyboardType::decimalPad
                                                : UIKeyboardType::numberPad);
            addNumberPadToolbar();
            break;
        }
        case WidgetKind::Percentage: {
            const auto& state =
                static_cast<const orvane::view::PercentageState&>(*widget->Widget::state());
            // No precision means no limit on decimals, so the pad needs a separator key. A
            // precision of 2 gives the decimal pad, 0 the plain number pad.
            setKeyboardType(!state.precision || *state.precision >= 1 ? UIKeyboardType::decimalPad
                                                                      : UIKeyboardType::numberPad);
            addNumberPadToolbar();
            break;
        }
        default:
            setKeyboardType(UIKeyboardType::defaultType);
            break;
    }
}

// Adds the sign switch and the clear button above the number pads, which have no minus key.
void FormTextField::addNumberPadToolbar() {
    auto toolbar = UIToolbar::make();
    // The field owns the toolbar, so a strong pointer in the buttons' actions would form a cycle
    // and neither would be freed.
    std::weak_ptr<FormTextField> weak = std::static_pointer_cast<FormTextField>(shared_from_this());
    auto plusMinus = UIBarButtonItem::make("\u00B1");
    plusMinus->setTarget(weak, "plusMinusPressed", [weak](UIBarButtonItem&) {
        if (auto field = weak.lock())
            field->plusMinusPressed();
    });
    auto clear = UIBarButtonItem::make(VKTLocalizedString("Clear"));
    clear->setTarget(weak, "numberPadClear", [weak](UIBarButtonItem&) {
        if (auto field = weak.lock())
            field->numberPadClear();
    });
    toolbar->setItems({plusMinus, UIBarButtonItem::flexibleSpace(), clear});
    // The button is looked up only after setItems, when the toolbar has the item.
    if (auto button = toolbar->buttonFor(*plusMinus))
        button->setAccessibilityLabel("plusMinusButton");
    toolbar->setFrame(CGRect::make(0, 0, 100, UIToolbar::height));
    numberPadToolbar_ = toolbar;
    setInputAccessoryView(toolbar);
}

void FormTextField::setUpInputFormatter() {
    // Cleared first, so that kinds without a formatter end with none; value() and inputDidChange
    // then leave the text as typed.
    inputFormatter_.reset();
    const auto widget = fieldWidget();
    if (!widget)
        return;
    const auto& state = *widget->Widget::state();
    switch (state.kind()) {
        case WidgetKind::Currency: {
            const auto& currency = static_cast<const orvane::view::CurrencyState&>(state);
            // Formats the bare number. The currency sign stays out of the editable text and is
            // shown by the unit view beside it.
            inputFormatter_ = std::make_shared<OrvaneCurrencyFormatter>(
                currency.isoCode, currency.allowDecimals, CurrencyDisplayStyle::plainNumber);
            break;
        }
        case WidgetKind::Percentage: {
            const auto& percentage = static_cast<const orvane::view::PercentageState&>(state);
            // A missing precision means unlimited, and a negative one is raised to 0, so -2 allows
            // no decimals.
            inputFormatter_ = std::make_shared<OrvaneDecimalFormatter>(
                std::max(0,
                         percentage.precision.value_or(OrvaneDecimalFormatter::unlimitedPrecision)),
                percentage.groupSeparator);
            break;
        }
        case WidgetKind::Decimal: {
            const auto& decimal = static_cast<const orvane::view::DecimalState&>(state);
            inputFormatter_ = std::make_shared<OrvaneDecimalFormatter>(
                std::max(0, decimal.precision.value_or(OrvaneDecimalFormatter::unlimitedPrecision)),
                decimal.groupSeparator);
            break;
        }
        case WidgetKind::Integer: {
            const auto& integer = static_cast<const orvane::view::IntegerState&>(state);
            inputFormatter_ = std::make_shared<OrvaneDecimalFormatter>(0, integer.groupSeparator);
            break;
        }
        default:
            // Returns rather than breaks, because there is no formatter to give a locale to.
            return;
    }
    inputFormatter_->setLocale(ApplicationLocaleManager::shared()->locale());
}

// Builds the sign's view and puts it on the right when trailing, otherwise on the left. The 10
// points of padding go on the outer side, next to the field's edge, and none next to the text.
void FormTextField::setUnitView(const std::string& sign, bool trailing) {
    auto unit = std::make_shared<UnitView>();
    unit->label->setText(sign);
    unit->label->setFont(font());
    unit->label->setTextColor(textColor());
    ::addSubview(
        *unit, unit->label, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading, trailing ? 0 : 10),
         Constraint::equal(NSLayoutAttribute::trailing, trailing ? -10 : 0)});
    // Remembered apart from the left and right views, so that updateAppearance can find the sign
    // whichever side it is on.
    unitView_ = unit;
    if (trailing) {
        setRightView(unit);
        setRightViewMode(UITextFieldViewMode::always);
    } else {
        setLeftView(unit);
        setLeftViewMode(UITextFieldViewMode::always);
    }
}

void FormTextField::setUpInputRestrictions() {
    const auto widget = fieldWidget();
    if (!widget)
        return;
    switch (widget->kind()) {
        case WidgetKind::Url:
            setAutocapitalizationType(UITextAutocapitalizationType::none);
            return;
        case WidgetKind::Currency: {
            auto* currency = dynamic_cast<OrvaneCurrencyFormatter*>(inputFormatter_.get());
            // The sample is the digit 1 formatted with its sign, and the digit's place shows the
            // side. "1 €" starts with the digit, so the sign trails and trimming leaves "€"; "$1"
            // gives a leading "$". Without a currency formatter the sample is "1" and the sign is
            // empty.
            std::string sample = currency ? currency->unitSample() : std::string("1");
            const bool trailing = sample.starts_with('1');
            std::erase(sample, '1');
            setUnitView(trimmed(sample), trailing);
            allowed_ = numericCharacters();
            return;
        }
        case WidgetKind::Percentage:
            setUnitView("%", true);
            allowed_ = numericCharacters();
            return;
        case WidgetKind::Decimal:
            allowed_ = numericCharacters();
            return;
        case WidgetKind::Phone:
            // Digits only: no separators and no minus sign.
            allowed_ = U"0123456789";
            return;
        // These kinds leave the character filter, capitalization and side views as they are.
        case WidgetKind::AutoComplete:
        case WidgetKind::DropDown:
        case WidgetKind::Location:
        case WidgetKind::Time:
        case WidgetKind::Date:
        case WidgetKind::DateTime:
        case WidgetKind::UserReference:
            return;
        // Plain text kinds end here, and Integer too, since it has no case above: no character
        // filter and no side views. Integer text is still shaped by its formatter in
        // inputDidChange.
        default:
            setAutocapitalizationType(UITextAutocapitalizationType::sentences);
            setRightViewMode(UITextFieldViewMode::never);
            setLeftViewMode(UITextFieldViewMode::never);
            setRightView(nullptr);
            setLeftView(nullptr);
            allowed_.reset();
            return;
    }
}

bool FormTextField::textFieldShouldChangeCharacters(UITextField&, NSRange,
                                                    const std::string& replacement) {
    veltra::checkOnMainThread();
    // No set means any character may be typed.
    if (!allowed_)
        return true;
    // One character outside the set refuses the whole replacement, so pasting "12a" into a decimal
    // field inserts nothing. A deletion has an empty replacement and passes.
    for (const char32_t code : codePoints(replacement))
        if (allowed_->find(code) == std::u32string::npos)
            return false;
    return true;
}

void FormTextField::inputDidChange() {
    veltra::checkOnMainThread();
    if (text().empty() || !inputFormatter_)
        return;
    // Text the formatter cannot format is replaced by an empty string, so the field never keeps
    // it.
    setText(inputFormatter_->formatInput(text()).value_or(""));
}

bool FormTextField::textFieldShouldBeginEditing(UITextField&) {
    veltra::checkOnMainThread();
    // A field with a tap action works like a button: the action runs, and returning false keeps
    // the keyboard away and the widget unfocused.
    if (customTapAction) {
        // A copy: the action may replace itself.
        auto action = customTapAction;
        action();
        return false;
    }
    if (willGetFocus)
        willGetFocus();
    if (const auto widget = fieldWidget())
        widget->focus();
    const auto& input = MobileTheme::current()->formField.input;
    // Set by hand, because the field is not yet first responder here and updateAppearance would
    // still pick the unfocused colour.
    setBorderColor(input.focusedBorderColor);
    setBorderWidth(input.borderWidth);
    setNeedsLayout();
    inputDidChange();
    return true;
}

// Ends the widget's focus, then checks what was left behind. Text that the formatter cannot turn
// into model text is cleared in the field and in the widget together, so the two do not disagree.
void FormTextField::textFieldDidEndEditing(UITextField&) {
    veltra::checkOnMainThread();
    setFocused(false);
    if (text().empty() || !inputFormatter_ || inputFormatter_->modelTextFromInput(text()))
        return;
    setText("");
    if (const auto widget = fieldWidget())
        widget->setValue("");
}

// Passes the focus on to the widget and colours the border; it does not make the field first
// responder. On losing focus an error colour takes precedence over the normal border.
void FormTextField::setFocused(bool focused) {
    veltra::checkOnMainThread();
    const auto widget = fieldWidget();
    const auto theme = MobileTheme::current();
    if (focused) {
        if (widget)
            widget->focus();
        setBorderColor(theme->formField.input.focusedBorderColor);
    } else {
        if (widget)
            widget->unfocus();
        setBorderColor(widget && hasError(*widget) ? theme->formField.errorColor
                                                   : theme->formField.input.borderColor);
    }
    setBorderWidth(theme->formField.input.borderWidth);
    setNeedsLayout();
}

// Switches the sign as text: "5" becomes "-5" and the next press gives "5" again. Empty text gets
// no lone minus sign.
void FormTextField::plusMinusPressed() {
    veltra::checkOnMainThread();
    if (!text().empty()) {
        std::string changed = text();
        if (changed.starts_with('-'))
            changed.erase(0, 1);
        else
            changed.insert(0, "-");
        setText(std::move(changed));
    }
    // The widget is told here directly, since the change comes from a button and not from typing.
    if (const auto widget = fieldWidget())
        widget->setValue(value());
}

void FormTextField::numberPadClear() {
    veltra::checkOnMainThread();
    setText("");
    if (const auto widget = fieldWidget())
        widget->setValue("");
}

// Wraps the view in a container that adds room on its right. A view 24 wide with a padding of 8
// gets a container 32 wide, and the trailing constraint of -8 leaves the view its 24.
void FormTextField::setRightAccessoryView(const std::shared_ptr<UIView>& view,
                                          CGFloat rightPadding) {
    veltra::checkOnMainThread();
    const CGSize size = view->intrinsicContentSize();
    // A view without an intrinsic size reports a negative number, which must not shrink the
    // container.
    const CGFloat width = std::max<CGFloat>(size.width, 0);
    const CGFloat height = std::max<CGFloat>(size.height, 0);
    auto container = UIView::make(CGRect::make(0, 0, width + rightPadding, height));
    ::addSubview(
        *container, view, width, height,
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading),
         Constraint::equal(NSLayoutAttribute::trailing, -rightPadding)});
    setRightView(container);
    updateAccessoryViewModes(isReadOnly_);
}

// Rebuilds the styled placeholder. Its colour is part of the attributed string, so it has to be
// made anew whenever the disabled state or the theme changes.
void FormTextField::updatePlaceholder() {
    veltra::checkOnMainThread();
    const auto& input = MobileTheme::current()->formField.input;
    if (placeholder().empty()) {
        setAttributedPlaceholder(std::nullopt);
        return;
    }
    TextAttributes attributes{{NSForegroundColorAttributeName, isDisabled_
                                                                   ? input.disabledPlaceholderColor
                                                                   : input.placeholderColor}};
    if (font())
        attributes.emplace(NSFontAttributeName, font());
    setAttributedPlaceholder(NSAttributedString(placeholder(), std::move(attributes)));
}

// Hides accessories such as buttons on a read-only field. Currency and percentage signs stay,
// because they belong to the value.
void FormTextField::updateAccessoryViewModes(bool readOnly) {
    veltra::checkOnMainThread();
    const auto widget = fieldWidget();
    const bool signs = widget && (widget->kind() == WidgetKind::Percentage ||
                                  widget->kind() == WidgetKind::Currency);
    const auto mode = signs || !readOnly ? UITextFieldViewMode::always : UITextFieldViewMode::never;
    if (leftView())
        setLeftViewMode(mode);
    if (rightView())
        setRightViewMode(mode);
}

// Applies the theme for the current state. Disabled wins over read-only, and read-only over focus;
// an error is applied after them and replaces the background and border colour of any of them.
void FormTextField::updateAppearance() {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    const auto& input = theme->formField.input;
    setUserInteractionEnabled(!isReadOnly_ && !isDisabled_);
    UIColor color = input.textColor;
    if (isDisabled_) {
        setBackgroundColor(input.disabledBackgroundColor);
        setBorderColor(input.disabledBorderColor);
        color = input.disabledTextColor;
    } else if (isReadOnly_) {
        setBackgroundColor(input.readonlyBackgroundColor);
        setBorderColor(input.readonlyBackgroundColor);
    } else {
        setBackgroundColor(input.backgroundColor);
        setBorderColor(isFirstResponder() ? input.focusedBorderColor : input.borderColor);
    }
    setTextColor(color);
    // The sign follows the value's colour, so that both look disabled together.
    if (auto* unit = dynamic_cast<UnitView*>(unitView_.get()))
        unit->label->setTextColor(color);
    const auto widget = fieldWidget();
    if (widget && hasError(*widget)) {
        setBackgroundColor(input.backgroundColor);
        setBorderColor(theme->formField.errorColor);
    }
    updatePlaceholder();
    updateAccessoryViewModes(isReadOnly_);
    // A read-only field is drawn without a border line; one that is also disabled keeps it.
    setBorderWidth(isReadOnly_ && !isDisabled_ ? 0 : input.borderWidth);
    setNeedsLayout();
}

CGRect FormTextField::textRect(CGRect bounds) {
    veltra::checkOnMainThread();
    const CGRect rect = UITextField::textRect(bounds);
    // Insets the rectangle by the text padding. Sizes stop at 0, so a width of 20 with 12 on each
    // side gives 0 and not -4.
    return CGRect::make(
        rect.origin.x + textPadding_.left, rect.origin.y + textPadding_.top,
        std::max<CGFloat>(rect.size.width - textPadding_.left - textPadding_.right, 0),
        std::max<CGFloat>(rect.size.height - textPadding_.top - textPadding_.bottom, 0));
}

CGRect FormTextField::editingRect(CGRect bounds) {
    veltra::checkOnMainThread();
    // The same rectangle as for display, so the text does not shift when editing starts.
    return textRect(bounds);
}

// ---------------------------------------------------------------------------------------------
// FormAdvancedBorderTextField

std::shared_ptr<FormAdvancedBorderTextField> FormAdvancedBorderTextField::make(
    const std::shared_ptr<orvane::view::FieldWidget>& fieldWidget) {
    // Repeats the base's make() with this type, and setUp must run here too, or the field would
    // have no delegate, actions or formatter.
    auto field = std::make_shared<FormAdvancedBorderTextField>(fieldWidget);
    field->setUp();
    return field;
}

// Built on first use, because it takes a shared pointer to the field, which does not exist during
// construction.
LayerBordersHandler& FormAdvancedBorderTextField::bordersHandler() {
    veltra::checkOnMainThread();
    if (!bordersHandler_)
        bordersHandler_ = std::make_unique<LayerBordersHandler>(
            std::static_pointer_cast<UIView>(shared_from_this()));
    return *bordersHandler_;
}

void FormAdvancedBorderTextField::setBorderColor(std::optional<UIColor> color) {
    veltra::checkOnMainThread();
    // The layer border cannot go without a colour here, so an unset one becomes grey. The callback
    // hears the final colour before the handler gets it.
    const UIColor border = color.value_or(UIColor::grayColor());
    if (willChangeBorderColor)
        willChangeBorderColor(border);
    // The first setting comes from the base's constructor, before the field is shared.
    if (!weak_from_this().expired())
        bordersHandler().borderColor = border;
}

void FormAdvancedBorderTextField::setBorderWidth(CGFloat width) {
    veltra::checkOnMainThread();
    // Ignored while no shared pointer owns the field, since creating the handler would throw.
    if (!weak_from_this().expired())
        bordersHandler().borderWidth = width;
}

void FormAdvancedBorderTextField::setCornerRadius(CGFloat radius) {
    veltra::checkOnMainThread();
    if (!weak_from_this().expired())
        bordersHandler().roundedCornersRadius = radius;
}

void FormAdvancedBorderTextField::layoutSubviews() {
    veltra::checkOnMainThread();
    FormTextField::layoutSubviews();
    // Runs after the base's layout, so the borders are updated for the field's new size.
    bordersHandler().update();
}

// ---------------------------------------------------------------------------------------------
// FormTextArea

std::shared_ptr<FormTextArea> FormTextArea::make() {
    auto area = std::make_shared<FormTextArea>();
    // The area is its own text view delegate: it deals with the placeholder first and passes
    // events on to the form's delegate. This needs the shared pointer and so cannot happen in the
    // constructor.
    area->setDelegate(area);
    return area;
}

// Starting look only; updateAppearance replaces the border colour and width with the theme's.
FormTextArea::FormTextArea() {
    veltra::checkOnMainThread();
    setAdjustsFontForContentSizeCategory(true);
    layer().borderColor = UIColor::white(0.667);
    layer().borderWidth = 1;
    layer().cornerRadius = 2;
    setTextContainerInset({10, 5, 10, 5});
}

// What the user entered, or nothing while the placeholder is showing. Callers that want input must
// use this, because text() would return the placeholder.
std::string FormTextArea::typedText() const {
    veltra::checkOnMainThread();
    return showsPlaceholder_ ? std::string() : text();
}

void FormTextArea::setTypedText(const std::string& text) {
    veltra::checkOnMainThread();
    // Must come before setText: turning the placeholder off empties the text view and would wipe
    // the new text.
    if (!text.empty())
        showPlaceholder(false);
    setText(text);
    if (text.empty())
        showPlaceholder(true);
}

void FormTextArea::showPlaceholder(bool show) {
    veltra::checkOnMainThread();
    const auto& input = MobileTheme::current()->formField.input;
    if (show) {
        // Set even when there is no placeholder text, so the flag also marks an area that is
        // simply empty.
        showsPlaceholder_ = true;
        if (!placeholder_) {
            setText("");
            return;
        }
        TextAttributes attributes{
            {NSForegroundColorAttributeName,
             isDisabled_ ? input.disabledPlaceholderColor : input.placeholderColor}};
        if (font())
            attributes.emplace(NSFontAttributeName, font());
        setAttributedText(NSAttributedString(*placeholder_, std::move(attributes)));
        return;
    }
    // Protects typed text: without this return, the clearing below would delete it whenever no
    // placeholder is showing.
    if (!showsPlaceholder_)
        return;
    setText("");
    setTextColor(isDisabled_ ? input.disabledTextColor : input.textColor);
    showsPlaceholder_ = false;
}

// Not during editing, where the placeholder would appear as text at the user's cursor.
void FormTextArea::showPlaceholderIfNeeded() {
    veltra::checkOnMainThread();
    if (typedText().empty() && !isFirstResponder())
        showPlaceholder(true);
}

void FormTextArea::updateBorderColor() {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    // Focus comes first here, then an error, then the normal colour.
    layer().borderColor = isFirstResponder() ? theme->formField.input.focusedBorderColor
                          : hasErrors_       ? theme->formField.errorColor
                                             : theme->formField.input.borderColor;
    setNeedsDisplay();
}

void FormTextArea::updateAppearance() {
    veltra::checkOnMainThread();
    const auto theme = MobileTheme::current();
    const auto& input = theme->formField.input;
    setEditable(!isReadOnly_ && !isDisabled_);
    // The placeholder has its own colour, which the normal text colour would override.
    if (!showsPlaceholder_)
        setTextColor(input.textColor);
    // An error comes before disabled and read-only, so the field stays marked in those states;
    // focus matters only when none of the three applies.
    if (hasErrors_) {
        setBackgroundColor(input.backgroundColor);
        layer().borderColor = theme->formField.errorColor;
    } else if (isDisabled_) {
        setBackgroundColor(input.disabledBackgroundColor);
        layer().borderColor = input.disabledBorderColor;
        setTextColor(input.disabledTextColor);
    } else if (isReadOnly_) {
        setBackgroundColor(input.readonlyBackgroundColor);
        layer().borderColor = input.readonlyBackgroundColor;
    } else {
        setBackgroundColor(input.backgroundColor);
        updateBorderColor();
    }
    layer().borderWidth = isReadOnly_ && !isDisabled_ ? 0 : input.borderWidth;
    setNeedsLayout();
}

void FormTextArea::textViewDidBeginEditing(UITextView&) {
    veltra::checkOnMainThread();
    // Removed before anything else, so that typing starts in an empty view and the delegate sees
    // no placeholder.
    showPlaceholder(false);
    if (auto delegate = formTextAreaDelegate())
        delegate->textAreaDidBeginEditing(*this);
    updateBorderColor();
}

// Builds the text as it would be after the edit and lets the delegate judge the whole of it.
// Without a delegate every edit is allowed.
bool FormTextArea::textViewShouldChangeText(UITextView&, NSRange range,
                                            const std::string& replacement) {
    veltra::checkOnMainThread();
    auto delegate = formTextAreaDelegate();
    if (!delegate)
        return true;
    const std::string& current = typedText();
    // The range counts UTF-16 units while the string holds UTF-8 bytes. In "é1", replacing the 1
    // is location 1, length 1, which becomes bytes 2 to 3; with "23" the result is "é23".
    const std::size_t start = utf8OffsetOfUTF16Index(current, range.location);
    const std::size_t end = utf8OffsetOfUTF16Index(current, range.location + range.length);
    return delegate->textAreaShouldChangeText(
        *this, current.substr(0, start) + replacement + current.substr(end));
}

void FormTextArea::textViewDidChange(UITextView&) {
    veltra::checkOnMainThread();
    if (auto delegate = formTextAreaDelegate())
        delegate->textAreaDidChange(*this);
}

void FormTextArea::textViewDidEndEditing(UITextView&) {
    veltra::checkOnMainThread();
    if (typedText().empty())
        showPlaceholder(true);
    if (auto delegate = formTextAreaDelegate())
        delegate->textAreaDidEndEditing(*this);
    // Runs last, when the area has lost the focus, so the border returns to the error or normal
    // colour.
    updateBorderColor();
}

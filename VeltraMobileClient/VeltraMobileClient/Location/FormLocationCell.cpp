/*
 * Joins a location widget to the views that show and edit it. State flows from the widget to the
 * views: widgetStateDidChange has updateMap place the pin and updateDecorations redo the icon, the
 * editability, the empty panel and the border. Edits flow back through commit, either from the
 * preview map's delegate calls or from the picker that showMap puts in a drawer. The picker's
 * choice is read in drawerWillPopChild, while the other drawer callbacks just confirm text still
 * being typed. prepareSubviews builds the hierarchy that the later updates work on.
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationCell.h"

#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UISearchBar.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ClientBundle.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

std::shared_ptr<FormLocationCell> FormLocationCell::make(
    const std::shared_ptr<orvane::view::LocationWidget>& widget) {
    return makeWidgetCell<FormLocationCell>(widget);
}

FormLocationCell::FormLocationCell(const std::shared_ptr<orvane::view::LocationWidget>& widget)
    : FormTextFieldCell(widget), emptyImage_(std::make_shared<UIImageView>()) {}

// Null when the widget has no state or a state of another type, so callers test the result before
// using it.
std::shared_ptr<const orvane::view::LocationState> FormLocationCell::locationState() const {
    veltra::checkOnMainThread();
    return std::dynamic_pointer_cast<const orvane::view::LocationState>(
        widget()->orvane::view::Widget::state());
}

void FormLocationCell::prepareSubviews() {
    veltra::checkOnMainThread();
    // A second pass would add another tap area and a second set of constraints.
    if (!needToPrepareSubviews())
        return;
    FormTextFieldCell::prepareSubviews();
    const auto theme = MobileTheme::current();
    const auto& field = textField();
    // The tap closure ends up owned by a subview of this cell, so a strong pointer in it would
    // keep the cell alive for ever.
    std::weak_ptr<FormLocationCell> weak =
        std::static_pointer_cast<FormLocationCell>(shared_from_this());

    // A sibling laid exactly over the text field takes the taps, because the field itself has its
    // interaction switched off further down.
    auto tapArea = UIView::make();
    tapArea->setAccessibilityIdentifier("vka_form_location_tap_area");
    ::addSubview(
        *this, tapArea, {}, {},
        {Constraint::equal(NSLayoutAttribute::leading,
                           anchorOf(*field, NSLayoutAttribute::leading)),
         Constraint::equal(NSLayoutAttribute::trailing,
                           anchorOf(*field, NSLayoutAttribute::trailing)),
         Constraint::equal(NSLayoutAttribute::top, anchorOf(*field, NSLayoutAttribute::top)),
         Constraint::equal(NSLayoutAttribute::bottom,
                           anchorOf(*field, NSLayoutAttribute::bottom))});
    // The recogniser reports the start and the end of a tap: one tap opens one picker.
    tapArea->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& tap) {
            if (tap.state() != UIGestureRecognizerState::ended)
                return;
            if (auto cell = weak.lock())
                cell->showMap();
        }));

    // The helper line moves under the map.
    helperTextView()->removeFromSuperview();
    // The width is set just here; the colour is a starting value that updateMapBorder replaces as
    // the state changes. The container starts 1 point above the field's bottom edge, so the map's
    // top border overlaps the field's lower one.
    auto& mapLayer = map_->mapView()->layer();
    mapLayer.borderColor = theme->formField.input.borderColor;
    mapLayer.borderWidth = theme->formField.input.borderWidth;
    ::addSubview(*this, mapContainerView_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*field, NSLayoutAttribute::bottom), -1)});
    ::addSubview(*this, helperTextView(), {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*mapContainerView_, NSLayoutAttribute::bottom), 4),
                  Constraint::equal(NSLayoutAttribute::bottom, -16)});
    map_->setDelegate(weak);

    emptyView_->setBackgroundColor(theme->location.emptyBackgroundColor);
    emptyView_->setAccessibilityIdentifier("vka_form_location_empty");
    emptyImage_->setImage(UIImage::named("EmptyState", clientBundle()));
    emptyLabel_->setFont(theme->search.input.textFont);
    emptyLabel_->setTextColor(theme->location.emptyTextColor);
    emptyLabel_->setText(VKTLocalizedString("No location set"));
    field->setUserInteractionEnabled(false);

    // Places the pin or the default region before the map view joins the container, so the preview
    // does not first appear somewhere else.
    updateMap();
    const auto state = locationState();
    // The height of the container decides where the helper line goes. With a map the line starts
    // 223 points below the field (-1 + 220 + 4); without one the container is held at height 0 and
    // the line starts 3 points below (-1 + 0 + 4).
    if (state && state->showMap)
        ::addSubview(*mapContainerView_, map_->mapView(), {}, mapHeight, Constraint::allEdges());
    else
        mapContainerView_->heightAnchor().constraintEqualToConstant(0)->setActive(true);
    ::addSubview(*emptyView_, emptyLabel_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::centerX),
                  Constraint::equal(NSLayoutAttribute::centerY, 15)});
    ::addSubview(*emptyView_, emptyImage_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::centerX),
                  Constraint::equal(NSLayoutAttribute::centerY, -15)});
}

// The base class goes first because updateDecorations reads the text field's disabled flag when it
// picks the icon colour.
void FormLocationCell::widgetStateDidChange() {
    veltra::checkOnMainThread();
    FormTextFieldCell::widgetStateDidChange();
    updateMap();
    updateDecorations();
}

// Redraws the preview from the widget's state alone. Coordinates that parse give a pin labelled
// with the value; otherwise old pins are removed and the map returns to its default region, or
// stays where it is if there is none.
void FormLocationCell::updateMap() {
    veltra::checkOnMainThread();
    const auto state = locationState();
    if (!state)
        return;
    if (const auto coordinate = parseCoordinates(state->coordinates)) {
        map_->showAnnotation(state->value, *coordinate, false);
        return;
    }
    map_->clearAnnotations();
    if (const auto& region = map_->defaultRegion())
        map_->mapView()->setRegion(*region, false);
}

void FormLocationCell::updateDecorations() {
    veltra::checkOnMainThread();
    const auto state = locationState();
    if (!state)
        return;
    const auto theme = MobileTheme::current();
    // The panel is taken out on each update and put back below if still wanted, so a field that
    // gains a value or becomes editable loses it.
    emptyView_->removeFromSuperview();
    const auto& field = textField();
    auto icon = std::make_shared<UIImageView>();
    icon->setImage(imageWithVeltraIcon(theme->location.fieldIconName, theme->location.fieldIconSize,
                                       field->isDisabled()
                                           ? theme->formField.input.disabledTextColor
                                           : theme->formField.input.textColor));
    field->setRightAccessoryView(icon, theme->location.fieldIconRightPadding);
    map_->mapView()->setAlpha(state->disabled ? theme->location.disabledAlpha : 1);
    // Set before the empty panel is decided, since that test reads the flag again.
    map_->isEditable = !state->disabled && !state->readOnly;
    map_->applyEditability();
    // With an empty value, readOnly true and showMap true the panel covers the map. With the same
    // value in an editable field the map stays open, because the user can still pick a point on
    // it.
    if (state->value.empty() && !map_->isEditable && state->showMap)
        ::addSubview(
            *mapContainerView_, emptyView_, {}, {}, {},
            {emptyView_->leadingAnchor().constraintEqualTo(map_->mapView()->leadingAnchor()),
             emptyView_->trailingAnchor().constraintEqualTo(map_->mapView()->trailingAnchor()),
             emptyView_->topAnchor().constraintEqualTo(map_->mapView()->topAnchor()),
             emptyView_->bottomAnchor().constraintEqualTo(map_->mapView()->bottomAnchor())});
    updateMapBorder();
}

// The first matching case wins: error, disabled, read-only, normal. A disabled field with an error
// therefore gets the error colour, and a read-only one without an error gets a clear border.
void FormLocationCell::updateMapBorder() {
    veltra::checkOnMainThread();
    const auto state = locationState();
    if (!state)
        return;
    const auto& input = MobileTheme::current()->formField;
    auto& layer = map_->mapView()->layer();
    if (field_texts::hasError(*state))
        layer.borderColor = input.errorColor;
    else if (state->disabled)
        layer.borderColor = input.input.disabledBorderColor;
    else if (state->readOnly)
        layer.borderColor = UIColor::clearColor();
    else
        layer.borderColor = input.input.borderColor;
    map_->mapView()->setNeedsDisplay();
}

// Marks the row as being edited, then builds a picker from the current value and coordinates and
// presents it. Nothing is written to the widget here; that waits for the pop.
void FormLocationCell::showMap() {
    veltra::checkOnMainThread();
    const auto state = locationState();
    if (!state || state->disabled || state->readOnly)
        return;
    auto self = std::static_pointer_cast<FormLocationCell>(shared_from_this());
    auto screen = formViewController();
    if (screen)
        screen->cellDidBeginEditing(*this);
    textField()->setFocused(true);
    auto picker = FormLocationController::make(state->value, parseCoordinates(state->coordinates));
    picker->setTitle(state->label);
    // Held weakly: once the picker has been released, lock() gives null and the drawer callbacks
    // below do nothing.
    locationVC_ = picker;
    // A row without a form screen, or whose screen has no drawer, uses the shared drawer instead.
    auto drawer = screen ? screen->drawerViewController() : nullptr;
    if (!drawer)
        drawer = DrawerViewController::shared();
    drawer->setChildControllerDelegate(
        std::static_pointer_cast<DrawerChildControllerDelegate>(self));
    if (const auto& presenter = drawer->childPresenter())
        presenter->present(picker, *drawer);
    drawer->setChildPopHandler(nullptr);
}

// The settings run before this returns, so callers may capture their locals by reference.
void FormLocationCell::commit(
    const std::function<void(const orvane::view::LocationWidget&)>& settings) {
    const auto widget = widgetAs<orvane::view::LocationWidget>();
    widget->focus();
    settings(*widget);
    widget->unfocus();
}

// The editing test protects a finished choice. Confirming drops the coordinates, so doing it after
// a suggestion or a map point was picked would lose them. It also makes repeated calls harmless:
// confirming ends the editing, so a header tap followed by a pop confirms the text once.
void FormLocationCell::confirmTypedAddress() {
    if (auto picker = locationVC_.lock(); picker && picker->isSearchBarEditing())
        picker->searchButtonClicked();
}

void FormLocationCell::drawerWillPopChild(DrawerViewController&) {
    veltra::checkOnMainThread();
    auto picker = locationVC_.lock();
    if (!picker)
        return;
    // Has to come before the reads below, or text still in the search bar would be missed and the
    // previous address sent.
    confirmTypedAddress();
    const auto address = picker->address();
    const auto coordinates = coordinateText(picker->coordinates());
    textField()->setText(address);
    // Both values go in one focus and unfocus pair, so the new address is not committed with the
    // old coordinates.
    commit([&](const orvane::view::LocationWidget& widget) {
        widget.setValue(address);
        widget.setCoordinates(coordinates);
    });
    updateMap();
    map_->currentLocationButton()->refreshFromAuthorization();
    std::weak_ptr<FormLocationCell> weak =
        std::static_pointer_cast<FormLocationCell>(shared_from_this());
    // The closure holds the cell weakly, as the row may be gone when the delay ends.
    DispatchQueue::main()->asyncAfter(unfocusDelay, [weak] {
        if (auto cell = weak.lock())
            cell->textField()->setFocused(false);
    });
}

// Confirms the text inside the picker without touching the widget; the pop does that.
void FormLocationCell::drawerStateWillChange(DrawerViewController&, State, State to) {
    veltra::checkOnMainThread();
    if (to == State::collapsed || to == State::dismissed)
        confirmTypedAddress();
}

void FormLocationCell::drawerDidTapHeader(DrawerViewController&) {
    veltra::checkOnMainThread();
    confirmTypedAddress();
}

// Called for a pick on the preview map. The address and the coordinates come in separate calls,
// each with its own commit.
void FormLocationCell::locationMapDidSelectAddress(LocationMap&, const std::string& address) {
    veltra::checkOnMainThread();
    textField()->setText(address);
    commit([&](const orvane::view::LocationWidget& widget) { widget.setValue(address); });
}

void FormLocationCell::locationMapDidSelectPlacemark(LocationMap&, const CLPlacemark& placemark) {
    veltra::checkOnMainThread();
    // A placemark without a location passes an empty optional on, so the earlier coordinates are
    // not kept for the new place.
    const auto coordinates = coordinateText(
        placemark.location ? std::optional(placemark.location->coordinate) : std::nullopt);
    commit([&](const orvane::view::LocationWidget& widget) { widget.setCoordinates(coordinates); });
}

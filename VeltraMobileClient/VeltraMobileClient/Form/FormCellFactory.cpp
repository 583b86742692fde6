/*
 * Turns a widget into its form cell by walking two ordered tables of rows, each with a test on the
 * widget and a maker for the cell. createCell runs the whole path: makeCell takes the first
 * matching row, a field widget goes on to makeFieldCell and the second table, and the cell is then
 * named, prepared and linked to the screen. Container cells receive the factory and come back to
 * createCell for their children, so one call can build a whole subtree. The tables are shared by
 * all factories and hold no state of any of them.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"

#include <typeinfo>
#include <utility>

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAddressCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAttachmentCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAutocompleteCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormErrorCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormGroupCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPhoneFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormRadioButtonCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormReadOnlyTextCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormRecordListCells.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormRichTextCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSemanticLinkCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTabbedContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextAreaCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormValueListCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationCell.h"

namespace {

using orvane::view::Widget;
using orvane::view::WidgetKind;
using WidgetPtr = std::shared_ptr<Widget>;
using Row = FormCellFactory::Row;

constexpr const char* goneMessage =
    "Tried to create cell, but formViewController already deallocated.";

// An unchecked downcast that shares ownership with the argument. It relies on the row's test
// having settled the widget's class, so a new row must test for what its maker casts to.
template <class W>
std::shared_ptr<W> as(const WidgetPtr& widget) {
    return std::static_pointer_cast<W>(widget);
}

// Whether `object` is a T. The answer follows from the object's class, and the factory asks
// about the same few classes for every cell, where a cast walks the bases comparing type names.
template <class T, class Object>
bool isA(const Object& object) {
    // Each pair of T and Object has its own list on each thread, so no lock is needed and answers
    // for different T never mix. The list gains one entry per class met, negative answers
    // included.
    thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    // typeid on a reference to a polymorphic object yields its real class. With the static type,
    // all widgets would look alike and the first answer would be reused for every one.
    const std::type_info* type = &typeid(object);
    for (const auto& [seen, answer] : known)
        if (seen == type)
            return answer;
    const bool answer = dynamic_cast<const T*>(&object) != nullptr;
    known.emplace_back(type, answer);
    return answer;
}

// The state of a view widget, or null for any other kind, so a row can test kind and state in one
// condition. The kind check is what makes the static_cast valid. The pointer does not own the
// state: read it at once, do not store it.
const orvane::view::ViewWidgetState* viewState(const Widget& widget) {
    return widget.kind() == WidgetKind::View
               ? static_cast<const orvane::view::ViewWidgetState*>(widget.state().get())
               : nullptr;
}

// A row for the widgets of `kinds` without further condition.
template <class Make>
Row kinds(std::string name, std::initializer_list<WidgetKind> widgetKinds, Make make) {
    // The row outlives this call, but the array behind an initializer_list lasts only as long as
    // the caller's expression. The kinds are therefore copied into a vector that the test captures
    // by value.
    std::vector<WidgetKind> list(widgetKinds);
    return Row{std::move(name),
               [list](const Widget& widget) {
                   return std::find(list.begin(), list.end(), widget.kind()) != list.end();
               },
               make};
}

std::shared_ptr<FormCell> unknown(FormCellFactory&, const WidgetPtr& widget) {
    return FormUnknownCell::make(widget);
}

// A cell that needs its form screen from its first state on.
template <class Cell>
std::shared_ptr<FormCell> linked(std::shared_ptr<Cell> cell, FormCellFactory& factory) {
    // createCell sets the same screen again, but only after prepareSubviews; this call makes it
    // available before that.
    cell->setFormViewController(factory.formViewController());
    return cell;
}

}  // namespace

const std::vector<Row>& FormCellFactory::cellRows() {
    // Built on the first call and then kept. The factory reaches the makers as an argument, so no
    // row may capture one. Order decides: the special rows come before the container row, and the
    // last row accepts every widget, so a row added behind it would never be reached.
    static const std::vector<Row> rows = {
        {"FormValueListCell",
         [](const Widget& widget) {
             // A view that is not editable stops here even when its template is HierarchicalForm,
             // since this row is asked first.
             const auto* state = viewState(widget);
             return state && !state->editable;
         },
         [](FormCellFactory& factory, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
             return FormValueListCell::make(widget, factory.formViewController());
         }},
        {"FormTabbedContainerCell",
         [](const Widget& widget) {
             // Only editable views get this far. One with another template falls through to the
             // FormContainerCell row.
             const auto* state = viewState(widget);
             return state && state->templateName == "HierarchicalForm";
         },
         [](FormCellFactory& factory, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
             return FormTabbedContainerCell::make(as<orvane::view::ViewWidget>(widget),
                                                  factory.shared_from_this());
         }},
        kinds("FormValueListCell (scalar list)", {WidgetKind::ScalarList},
              [](FormCellFactory& factory, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormValueListCell::makeScalarList(
                      as<orvane::view::ScalarListWidget>(widget), factory.formViewController());
              }),
        kinds("FormAddressCell", {WidgetKind::Address},
              [](FormCellFactory& factory, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  // The address and group rows must stay ahead of the container row, which accepts
                  // every ContainerWidget whatever its kind and would give such a widget a plain
                  // cell.
                  return FormAddressCell::make(as<orvane::view::AddressWidget>(widget),
                                               factory.shared_from_this());
              }),
        kinds("FormGroupCell", {WidgetKind::Group},
              [](FormCellFactory& factory, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormGroupCell::make(as<orvane::view::GroupWidget>(widget),
                                             factory.shared_from_this());
              }),
        {"FormContainerCell",
         [](const Widget& widget) { return isA<orvane::view::ContainerWidget>(widget); },
         [](FormCellFactory& factory, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
             // The container cell stores the factory and calls createCell on it at later
             // renderings too, so it needs shared ownership. shared_from_this relies on a
             // shared_ptr owning the factory, as make() arranges.
             return FormContainerCell::make(as<orvane::view::ContainerWidget>(widget),
                                            factory.shared_from_this());
         }},
        {"field", [](const Widget& widget) { return isA<orvane::view::FieldWidget>(widget); },
         [](FormCellFactory& factory, const WidgetPtr& widget) {
             // A virtual call, so a subclass that overrides makeFieldCell also decides the fields
             // met through this table.
             return factory.makeFieldCell(widget);
         }},
        kinds("ReadOnlyTextCell", {WidgetKind::TextContent},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return ReadOnlyTextCell::make(as<orvane::view::TextContentWidget>(widget));
              }),
        kinds("FormListViewCell", {WidgetKind::ListView},
              [](FormCellFactory& factory, const WidgetPtr& widget) {
                  return linked(FormListViewCell::make(as<orvane::view::ListViewWidget>(widget)),
                                factory);
              }),
        {"FormUnknownCell", [](const Widget&) { return true; }, unknown},
    };
    return rows;
}

const std::vector<Row>& FormCellFactory::fieldCellRows() {
    using orvane::view::UserReferenceState;
    // MultiRecordList, UserReference and Phone each have two rows, the one with a condition on the
    // state first; swapped, the general row would take every widget of the kind. The last row
    // makes a text field of whatever is left.
    static const std::vector<Row> rows = {
        kinds("FormAttachmentCell", {WidgetKind::Attachment},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormAttachmentCell::make(as<orvane::view::AttachmentWidget>(widget));
              }),
        {"FormEmbeddedListCell",
         [](const Widget& widget) {
             // EDITABLE gives the embedded list; a MultiRecordList in any other mode falls to
             // FormRecordListCell below. The kind is compared first because the cast of the state
             // is valid only for that kind.
             return widget.kind() == WidgetKind::MultiRecordList &&
                    static_cast<const orvane::view::MultiRecordListState&>(*widget.state())
                            .renderMode == orvane::view::RecordListState::RenderMode::EDITABLE;
         },
         [](FormCellFactory& factory, const WidgetPtr& widget) {
             return linked(
                 FormEmbeddedListCell::make(as<orvane::view::MultiRecordListWidget>(widget)),
                 factory);
         }},
        kinds("FormRecordListCell", {WidgetKind::MultiRecordList, WidgetKind::SimpleTableSelect},
              [](FormCellFactory& factory, const WidgetPtr& widget) {
                  return linked(
                      FormRecordListCell::make(as<orvane::view::RecordListWidget>(widget)),
                      factory);
              }),
        kinds("FormLocationCell", {WidgetKind::Location},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormLocationCell::make(as<orvane::view::LocationWidget>(widget));
              }),
        kinds("FormAutocompleteCell", {WidgetKind::AutoComplete},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormAutocompleteCell::make(as<orvane::view::SelectableWidget>(widget));
              }),
        {"FormAutocompleteCell (search box)",
         [](const Widget& widget) {
             if (widget.kind() != WidgetKind::UserReference)
                 return false;
             // The early return above makes this cast valid. A UserReference in a mode other than
             // SEARCH_BOX goes on to FormPickerCell, whose kinds include it.
             const auto& state = static_cast<const UserReferenceState&>(*widget.state());
             return state.renderMode == UserReferenceState::RenderMode::SEARCH_BOX;
         },
         [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
             return FormAutocompleteCell::make(as<orvane::view::SelectableWidget>(widget));
         }},
        kinds("FormPickerCell",
              {WidgetKind::DropDown, WidgetKind::Time, WidgetKind::Date, WidgetKind::DateTime,
               WidgetKind::UserReference},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormPickerCell::make(as<orvane::view::FieldWidget>(widget));
              }),
        kinds("FormSwitchCell", {WidgetKind::Checkbox},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormSwitchCell::make(as<orvane::view::CheckboxWidget>(widget));
              }),
        kinds("FormTextAreaCell", {WidgetKind::TextArea},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormTextAreaCell::make(as<orvane::view::TextAreaWidget>(widget));
              }),
        kinds("FormRichTextCell", {WidgetKind::RichText},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormRichTextCell::make(as<orvane::view::RichTextWidget>(widget));
              }),
        kinds("FormRadioButtonCell", {WidgetKind::RadioButtons},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormRadioButtonCell::make(as<orvane::view::RadioButtonsWidget>(widget));
              }),
        kinds("FormSemanticLinkCell", {WidgetKind::SemanticLink},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormSemanticLinkCell::make(as<orvane::view::SemanticLinkWidget>(widget));
              }),
        {"FormPhoneFieldCell",
         [](const Widget& widget) {
             // With showCountryCode unset, the phone goes on to FormDomesticNumberCell.
             return widget.kind() == WidgetKind::Phone &&
                    static_cast<const orvane::view::PhoneState&>(*widget.state()).showCountryCode;
         },
         [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
             return FormPhoneFieldCell::make(as<orvane::view::PhoneWidget>(widget));
         }},
        kinds("FormDomesticNumberCell", {WidgetKind::Phone},
              [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
                  return FormDomesticNumberCell::make(as<orvane::view::PhoneWidget>(widget));
              }),
        {"FormTextFieldCell", [](const Widget&) { return true; },
         [](FormCellFactory&, const WidgetPtr& widget) -> std::shared_ptr<FormCell> {
             return FormTextFieldCell::make(as<orvane::view::FieldWidget>(widget));
         }},
    };
    return rows;
}

// Follows the tables without making a cell, so it needs neither a factory nor a screen, and it
// does not reflect a subclass's override of makeCell. For example, a Phone without showCountryCode
// matches "field" in the first table and FormDomesticNumberCell in the second, and the second name
// is returned.
std::string FormCellFactory::chosenRow(const orvane::view::Widget& widget) {
    for (const auto& row : cellRows()) {
        if (!row.matches(widget))
            continue;
        // "field" marks the hand-over to the second table. If the row were renamed without
        // changing this test, the new name would be returned for every field.
        if (row.name != "field")
            return row.name;
        for (const auto& field : fieldCellRows())
            if (field.matches(widget))
                return field.name;
    }
    return {};
}

void FormCellFactory::requireScreen() const {
    // Checked whenever a cell is asked for, because the weakly held screen may go away between two
    // cells. The lock is dropped at once and does not prolong the screen's life.
    veltra::precondition(screen_.lock() != nullptr, goneMessage);
}

std::shared_ptr<FormCell> FormCellFactory::makeCell(const WidgetPtr& widget) {
    veltra::checkOnMainThread();
    requireScreen();
    // The widget must not be null, since the tests take it by reference.
    for (const auto& row : cellRows())
        if (row.matches(*widget))
            return row.make(*this, widget);
    return FormUnknownCell::make(widget);
}

std::shared_ptr<FormCell> FormCellFactory::makeFieldCell(const WidgetPtr& widget) {
    veltra::checkOnMainThread();
    // Checked again because this method is public and can be called without passing through
    // makeCell.
    requireScreen();
    for (const auto& row : fieldCellRows())
        if (row.matches(*widget))
            return row.make(*this, widget);
    return FormUnknownCell::make(widget);
}

std::shared_ptr<FormCell> FormCellFactory::createCell(const WidgetPtr& widget) {
    veltra::checkOnMainThread();
    requireScreen();
    // For a FormContainerCell this call already builds the children: making the cell starts its
    // rendering, which calls createCell for each child. The children are thus prepared and linked
    // before the steps below reach their parent.
    auto cell = makeCell(widget);
    // Plain containers stay unnamed; every other row, groups and addresses included, is a cell.
    const bool plainContainer =
        isA<FormContainerCell>(*cell) && !isA<FormGroupCell>(*cell) && !isA<FormAddressCell>(*cell);
    // A FormGroupCell fails the second test above, so plainContainer is false and it gets the
    // identifier; a bare FormContainerCell passes all three and gets none.
    if (!plainContainer)
        cell->setAccessibilityIdentifier("vka_form_cell");
    cell->prepareSubviews();
    // Links the cell whichever row made it, so a maker needs linked only when the cell must have
    // the screen earlier.
    cell->setFormViewController(screen_);
    return cell;
}

/*
 * Turns a tree of form widgets into the row models of a value list. dispatch sends each widget to
 * fieldItems, items or a row of its own, and containers come back to it through childItems, so
 * nested containers become nested lists or are flattened into their parent's rows. The
 * observesChanges flag travels down the whole walk: with it rows carry sources that report later
 * changes, without it hidden fields are left out. The builders in field_value_builders fill in
 * single fields; their closures read the widget again when called, so links and user sheets work
 * on its present state.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/UserDetailsController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/AttachmentValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOpenExternalURLOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

using namespace orvane::view;
using Items = std::vector<FieldValueListItemModel>;

FieldValueListItemModel fieldItem(FieldViewField field) {
    return FieldValueListItemModel{std::move(field)};
}

// The result is null when the state is of another type, and it owns nothing: use it while the
// widget still has that state, and don't store it.
template <class S>
const S* stateOf(const Widget& widget) {
    return stateAs<S>(widget.state().get());
}

// A widget whose state has no visibility reads as no value, not as hidden.
std::shared_ptr<PropertyChangedSource<bool>> visibilitySource(const WidgetPtr& widget) {
    return PropertyChangedSource<bool>::make<bool>(
        widget, [](const Widget& watched) -> std::optional<bool> {
            const auto* hideable = stateOf<HideableWidgetState>(watched);
            return hideable ? std::optional<bool>(hideable->visible) : std::nullopt;
        });
}

std::shared_ptr<PropertyChangedSource<std::string>> textSource(
    const WidgetPtr& widget, std::function<std::optional<std::string>(const Widget&)> read) {
    return PropertyChangedSource<std::string>::make<std::string>(widget, std::move(read));
}

// The null first source means that no text is followed, only whether the row shows. Without
// observing the result is none at all, not an empty set of sources.
std::optional<FieldChangeSources> visibilityOnly(const WidgetPtr& widget, bool observesChanges) {
    if (!observesChanges)
        return std::nullopt;
    return FieldChangeSources{nullptr, visibilitySource(widget)};
}

FieldValueListItemModel valueListItem(std::string name, bool showLabel, bool collapsible,
                                      Items items, const FieldValueListItemModel::Context& context,
                                      std::optional<FieldChangeSources> sources) {
    return fieldItem(
        {std::move(name), FieldValueListViewConfig{showLabel, collapsible, std::move(items),
                                                   context, std::move(sources)}});
}

}  // namespace

// The result refers into `value`, which must outlive it. The lambda spells out its reference
// return type because a plain auto would return a copy that dies at once. It compiles only while
// each kind of value has a changeSources member.
const std::optional<FieldChangeSources>& changeSourcesOf(const FieldValue& value) {
    return std::visit(
        [](const auto& config) -> const std::optional<FieldChangeSources>& {
            return config.changeSources;
        },
        value);
}

// The names stand in the order of FieldValue's alternatives and are picked by index: index 3 gives
// "link". Adding or moving an alternative means doing the same here, or the names shift and the
// last index runs past the array.
const char* valueKindName(const FieldValue& value) {
    static constexpr const char* names[] = {"text",       "richText",   "checkbox", "link",
                                            "recordList", "status",     "user",     "valueList",
                                            "scalarList", "attachment", "location"};
    return names[value.index()];
}

TextContentDisplayStyle textContentDisplayStyle(const Widget& widget) {
    using Style = TextContentState::DisplayStyle;
    const auto* state = stateOf<TextContentState>(widget);
    // A widget without a text content state counts as a paragraph.
    switch (state ? state->displayAs : Style::PARAGRAPH) {
        case Style::PRIMARY_HEADING:
            return TextContentDisplayStyle::primaryHeader;
        case Style::SECONDARY_HEADING:
            return TextContentDisplayStyle::secondaryHeader;
        case Style::TERTIARY_HEADING:
            return TextContentDisplayStyle::tertiaryHeader;
        case Style::QUATERNARY_HEADING:
            return TextContentDisplayStyle::quaternaryHeader;
        case Style::PARAGRAPH:
            break;
    }
    return TextContentDisplayStyle::paragraph;
}

// A field is tested for first, then a container; text content and list views come last. A widget
// that is none of these adds no rows, so an unknown kind drops out of the list without an error.
Items FieldValueListItemModel::dispatch(const WidgetPtr& widget, bool observesChanges,
                                        const Context& context) {
    if (auto field = std::dynamic_pointer_cast<FieldWidget>(widget))
        return fieldItems(field, observesChanges, context);
    if (auto container = std::dynamic_pointer_cast<ContainerWidget>(widget))
        return items(container, observesChanges, context);
    if (widget->kind() == WidgetKind::TextContent) {
        // Text content gets no change sources even when changes are observed; its style and
        // content are those at the time of building.
        const auto* state = stateOf<TextContentState>(*widget);
        return {FieldValueListItemModel{TextContentRowContent{
            textContentDisplayStyle(*widget), state ? state->content : std::nullopt}}};
    }
    if (auto list = std::dynamic_pointer_cast<ListViewWidget>(widget)) {
        // Building the row reloads the list's records in one page.
        const bool inForm = dynamic_cast<const FormGadgetContext*>(context.get()) != nullptr;
        return {fieldItem({list->state()->title,
                           RecordListFieldValueBuilder::listViewValue(
                               list, inForm, context, visibilityOnly(list, observesChanges))})};
    }
    return {};
}

// Joins the rows of the children in the order of their ids. A child may give none or several:
// children giving 1, 0 and 2 rows make a list of 3, with no gap for the second.
Items FieldValueListItemModel::childItems(const std::shared_ptr<ContainerWidget>& container,
                                          bool observesChanges, const Context& context) {
    Items result;
    for (const auto& id : container->state()->children) {
        auto rows = dispatch(container->child(id), observesChanges, context);
        std::move(rows.begin(), rows.end(), std::back_inserter(result));
    }
    return result;
}

Items FieldValueListItemModel::items(const std::shared_ptr<ContainerWidget>& container,
                                     bool observesChanges, const Context& context) {
    veltra::checkOnMainThread();
    // One to-do among the direct children empties the whole container, whatever else it holds.
    // Containers further down are checked in the same way when the walk reaches them, and then
    // only they drop out.
    const auto children = container->children();
    for (const auto& child : children)
        if (child->kind() == WidgetKind::Todo)
            return {};
    switch (container->kind()) {
        case WidgetKind::View: {
            const auto* state = stateOf<ViewWidgetState>(*container);
            return {valueListItem(state->label, state->showLabel, false,
                                  childItems(container, observesChanges, context), context,
                                  visibilityOnly(container, observesChanges))};
        }
        case WidgetKind::Group: {
            const auto* state = stateOf<GroupState>(*container);
            // A group's own visibility is not followed.
            std::optional<FieldChangeSources> sources;
            // The sources are present but empty, which still differs from the none of a row built
            // without observing.
            if (observesChanges)
                sources = FieldChangeSources{};
            return {valueListItem(state->heading, state->showHeading, state->collapsible,
                                  childItems(container, observesChanges, context), context,
                                  std::move(sources))};
        }
        case WidgetKind::Address: {
            const auto* state = stateOf<AddressState>(*container);
            // An address set to "single" becomes one text row with its parts joined by commas, and
            // its children are not walked. With another setting, or none, it becomes a nested list
            // of its children.
            if (state->lineConfig && *state->lineConfig == "single") {
                std::optional<FieldChangeSources> sources;
                if (observesChanges) {
                    // The source reads the same joined text as the row starts with, so an update
                    // replaces like with like.
                    sources = FieldChangeSources{
                        textSource(container,
                                   [](const Widget& watched) -> std::optional<std::string> {
                                       const auto* address = stateOf<AddressState>(watched);
                                       return address ? std::optional(address->commaSeparatedValue)
                                                      : std::nullopt;
                                   }),
                        visibilitySource(container)};
                }
                return {fieldItem({state->label, TextValueViewConfig{state->commaSeparatedValue,
                                                                     std::nullopt, sources}})};
            }
            return {valueListItem(state->label, state->showLabel, false,
                                  childItems(container, observesChanges, context), context,
                                  visibilityOnly(container, observesChanges))};
        }
        case WidgetKind::DataReference: {
            // The first semantic link stands for the whole reference and the other children are
            // left out. Without one, the break leads to the end of the method, where all the
            // children are listed.
            for (const auto& id : container->state()->children) {
                auto child = container->child(id);
                if (child && child->kind() == WidgetKind::SemanticLink)
                    return dispatch(child, observesChanges, context);
            }
            break;
        }
        case WidgetKind::ScalarList:
            // The cast is unchecked and relies on this kind belonging only to ScalarListWidget.
            return containerItems(std::static_pointer_cast<ScalarListWidget>(container), false,
                                  observesChanges, context);
        default:
            break;
    }
    // The remaining kinds get no row or heading of their own; their children's rows go straight
    // into the parent's list.
    return childItems(container, observesChanges, context);
}

// Gives exactly one row, with the children's rows inside it, even when the list has no children.
Items FieldValueListItemModel::containerItems(const std::shared_ptr<ScalarListWidget>& list,
                                              bool usesFullWidth, bool observesChanges,
                                              const Context& context) {
    veltra::checkOnMainThread();
    return {fieldItem(
        {list->state()->label,
         FieldValueScalarListViewConfig{usesFullWidth, childItems(list, observesChanges, context),
                                        visibilityOnly(list, observesChanges)}})};
}

// Builds on userField and adds the date-time. The text passed on is present even when empty,
// whereas a user reference passes none.
FieldViewField FieldValueListItemModel::caseOperatorField(
    const std::shared_ptr<CaseOperatorWidget>& widget, const Context& context,
    std::optional<FieldChangeSources> changeSources) {
    veltra::checkOnMainThread();
    const auto state = widget->state();
    // A date-time that does not read still shows its separator and the placeholder.
    const std::string dateTime =
        OrvaneFormatter::shared().dateTime()->displayString(state->dateTime).value_or("");
    return field_value_builders::userField(widget, context, std::move(changeSources), dateTime);
}

Items FieldValueListItemModel::fieldItems(const std::shared_ptr<FieldWidget>& field,
                                          bool observesChanges, const Context& context) {
    veltra::checkOnMainThread();
    namespace builders = field_value_builders;
    const auto state = field->state();
    std::optional<FieldChangeSources> sources;
    // A hidden field still gets its row when changes are observed, because its visibility source
    // may show it later. Without observing nothing could bring it back, so it is left out here.
    if (observesChanges)
        sources = builders::observeField(field);
    else if (!state->visible)
        return {};
    // Semantic links come before the test for clickable, since semanticLinkField decides by itself
    // whether the link can be tapped, and shows the state's text rather than its value.
    switch (field->kind()) {
        case WidgetKind::SemanticLink:
            return {fieldItem(builders::semanticLinkField(
                std::static_pointer_cast<SemanticLinkWidget>(field), std::move(sources)))};
        default:
            break;
    }
    // Being clickable outweighs the kind: a clickable phone field becomes a link that clicks the
    // widget and does not dial. Status fields are exempt and keep their status row.
    if (state->clickable && field->kind() != WidgetKind::Status) {
        std::weak_ptr<FieldWidget> weak = field;
        return {
            fieldItem({state->label, LinkValueViewConfig{[field] { return field->state()->value; },
                                                         [weak]() -> std::function<void()> {
                                                             // The tap handler holds the field weakly, so one
                                                             // that is kept after the field has gone does
                                                             // nothing.
                                                             return [weak] {
                                                                 if (auto clicked = weak.lock())
                                                                     clicked->click();
                                                             };
                                                         },
                                                         std::nullopt}})};
    }
    // The static casts below trust the kind to tell the class, so a kind may be added to a case
    // only if its widgets really are of that class. Both table kinds share RecordListWidget.
    switch (field->kind()) {
        case WidgetKind::Attachment:
            return {fieldItem(AttachmentFieldValueBuilder::field(
                std::static_pointer_cast<AttachmentWidget>(field), context, std::move(sources)))};
        case WidgetKind::MultiRecordList:
        case WidgetKind::SimpleTableSelect:
            return {fieldItem({state->label, RecordListFieldValueBuilder::recordListValue(
                                                 std::static_pointer_cast<RecordListWidget>(field),
                                                 context, std::move(sources))})};
        case WidgetKind::Location:
            return {fieldItem(LocationFieldValueBuilder::field(
                std::static_pointer_cast<LocationWidget>(field), std::move(sources)))};
            return {};
        case WidgetKind::Checkbox:
            return {fieldItem(builders::checkboxField(
                std::static_pointer_cast<CheckboxWidget>(field), std::move(sources)))};
        case WidgetKind::Url:
            return {fieldItem(builders::urlField(field, context, std::move(sources)))};
        case WidgetKind::Email:
            return {fieldItem(builders::emailField(field, context, std::move(sources)))};
        case WidgetKind::Phone:
            return {fieldItem(builders::phoneField(field, context, std::move(sources)))};
        case WidgetKind::UserReference:
            return {
                fieldItem(builders::userField(field, context, std::move(sources), std::nullopt))};
        case WidgetKind::CaseOperator:
            return {fieldItem(caseOperatorField(std::static_pointer_cast<CaseOperatorWidget>(field),
                                                context, std::move(sources)))};
        case WidgetKind::Status:
            return {
                fieldItem({state->label, StatusValueViewConfig{state->value, std::move(sources)}})};
        case WidgetKind::RichText:
            return {fieldItem(builders::richTextField(field, std::move(sources)))};
        // Kinds without a row of their own show their value as formatted text.
        default:
            return {fieldItem(builders::textField(field, std::move(sources)))};
    }
}

namespace field_value_builders {

// Reads the text through displayText, as textField does for the first one, so a changed value
// arrives with its option label or formatting and not as a bare key or number.
FieldChangeSources observeField(const std::shared_ptr<FieldWidget>& field) {
    return FieldChangeSources{textSource(field,
                                         [](const Widget& watched) -> std::optional<std::string> {
                                             return field_texts::displayText(*watched.state());
                                         }),
                              visibilitySource(field)};
}

FieldViewField textField(const std::shared_ptr<FieldWidget>& field,
                         std::optional<FieldChangeSources> changeSources) {
    const auto state = field->state();
    // displayText takes the general widget state and finds out for itself whether it is
    // selectable, hence the call to the base class's state().
    return {state->label, TextValueViewConfig{field_texts::displayText(*field->Widget::state()),
                                              std::nullopt, std::move(changeSources)}};
}

FieldViewField richTextField(const std::shared_ptr<FieldWidget>& field,
                             std::optional<FieldChangeSources> changeSources) {
    const auto state = field->state();
    // The value goes in as it is, without passing through the formatter.
    return {state->label, RichTextValueViewConfig{state->value, true, std::move(changeSources)}};
}

FieldViewField checkboxField(const std::shared_ptr<CheckboxWidget>& field,
                             std::optional<FieldChangeSources> changeSources) {
    const auto state = field->state();
    // The caption wins over the label, and the chosen name serves both the row and the box: an
    // empty caption with the label "Approved" gives "Approved" in both places.
    const std::string name = state->caption.empty() ? state->label : state->caption;
    // Only the exact text "true" counts as ticked; an empty value, "1" or "TRUE" does not. The
    // ticked flag is fixed at building, while the closure reads the state on each call and so
    // gives the text for the present value.
    return {name, CheckboxValueViewConfig{name, state->value == "true",
                                          [field] {
                                              const auto current = field->state();
                                              return current->value == "true" ? current->trueText
                                                                              : current->falseText;
                                          },
                                          std::move(changeSources)}};
}

FieldViewField semanticLinkField(const std::shared_ptr<SemanticLinkWidget>& link,
                                 std::optional<FieldChangeSources> changeSources) {
    std::optional<FieldChangeSources> sources;
    // Only the visibility source of the given sources is kept. Their text source follows the
    // field's value, but this row shows the link's text, so a source for that takes its place.
    if (changeSources) {
        sources = FieldChangeSources{
            textSource(link,
                       [](const Widget& watched) -> std::optional<std::string> {
                           const auto* state = stateOf<SemanticLinkState>(watched);
                           return state ? std::optional(state->text) : std::nullopt;
                       }),
            changeSources->visibilityChangedSource};
    }
    std::weak_ptr<SemanticLinkWidget> weak = link;
    return {link->state()->label,
            LinkValueViewConfig{[link] { return link->state()->text; },
                                [link, weak]() -> std::function<void()> {
                                    const auto state = link->state();
                                    // Checked each time a handler is asked for, so the link
                                    // follows the present state: when it is not clickable or has
                                    // no text there is no handler at all, rather than one that
                                    // does nothing.
                                    if (!state->clickable || state->text.empty())
                                        return nullptr;
                                    return [weak] {
                                        if (auto clicked = weak.lock())
                                            clicked->click();
                                    };
                                },
                                std::move(sources)}};
}

// Gives a handler only for a link that can be opened; an empty function means there is nothing to
// tap. The display text is checked apart from the URL because an empty e-mail field still makes
// the URL "mailto:", which is present but leads nowhere. The context is not checked: without one
// the link still opens, and a failure is logged instead of shown.
std::function<void()> makeLinkHandler(const std::optional<std::string>& url,
                                      const std::string& displayText,
                                      const std::shared_ptr<GadgetContext>& context) {
    if (displayText.empty() || !url)
        return nullptr;
    const auto parsed = URL::make(*url);
    if (!parsed || !VKTOpenExternalURLOperation::canOpen(*parsed, *VKTVeltra::shared()))
        return nullptr;
    return [text = *url, context] { openLink(text, context); };
}

namespace {

// Shared by URL, e-mail and phone fields, which differ only in `target`, the function that makes
// the URL from the shown text. The handler is made from the value at the time it is asked for, so
// an edited field opens its new target. The row holds the context weakly and locks it only then.
FieldViewField linkField(const std::shared_ptr<FieldWidget>& field,
                         const std::shared_ptr<GadgetContext>& context,
                         std::optional<FieldChangeSources> changeSources,
                         std::function<std::string(const std::string&)> target) {
    std::weak_ptr<GadgetContext> weakContext = context;
    return {field->state()->label,
            LinkValueViewConfig{[field] { return field->state()->value; },
                                [field, weakContext, target]() -> std::function<void()> {
                                    const std::string text = field->state()->value;
                                    return makeLinkHandler(target(text), text, weakContext.lock());
                                },
                                std::move(changeSources)}};
}

// One queue serves all links. It is made on first use and never destroyed, so it outlives the call
// that adds an operation and is still there while the program shuts down.
VKTOperationQueue& linkQueue() {
    static NoDestructor<std::shared_ptr<VKTOperationQueue>> queue(VKTOperationQueue::make());
    return **queue;
}

void linkOpeningDidFinish(const VKTOpenExternalURLOperation& operation,
                          const std::shared_ptr<GadgetContext>& context) {
    if (operation.urlOpenedSuccesfully())
        return;
    // The cast also gives null for a null context, so both a missing context and one that cannot
    // show toasts end in the log.
    if (auto* toasts = dynamic_cast<ToastPresentableGadgetContext*>(context.get()))
        toasts->showToast(VKTLocalizedString("The requested link couldn't be opened."));
    else
        VKTLogError("Wrong or missing context type for showing toast message");
}

}  // namespace

FieldViewField urlField(const std::shared_ptr<FieldWidget>& field,
                        const std::shared_ptr<GadgetContext>& context,
                        std::optional<FieldChangeSources> changeSources) {
    // The text is the URL as it stands; no scheme is added, so it has to carry its own.
    return linkField(field, context, std::move(changeSources),
                     [](const std::string& text) { return text; });
}

FieldViewField emailField(const std::shared_ptr<FieldWidget>& field,
                          const std::shared_ptr<GadgetContext>& context,
                          std::optional<FieldChangeSources> changeSources) {
    return linkField(field, context, std::move(changeSources), emailLinkURL);
}

FieldViewField phoneField(const std::shared_ptr<FieldWidget>& field,
                          const std::shared_ptr<GadgetContext>& context,
                          std::optional<FieldChangeSources> changeSources) {
    return linkField(field, context, std::move(changeSources), phoneLinkURL);
}

std::string emailLinkURL(const std::string& address) {
    return "mailto:" + address;
}

std::string phoneLinkURL(const std::string& number) {
    std::string dialled;
    // Drops white space only, as a URL may not contain raw spaces: "020 7946" gives "tel:0207946".
    // Hyphens, brackets and a leading plus stay.
    for (const char c : number)
        if (!isASCIISpace(c))
            dialled += c;
    return "tel:" + dialled;
}

void openLink(const std::string& url, const std::shared_ptr<GadgetContext>& context) {
    // Text that does not parse as a URL ends here, with neither a toast nor a log entry.
    const auto parsed = URL::make(url);
    if (!parsed)
        return;
    auto operation = std::make_shared<VKTOpenExternalURLOperation>(*parsed);
    // Mail links go to the system's mail handler, never to a composer inside the application.
    operation->setAllowsInAppMailComposeController(false);
    // Set up before the operation is queued, so that even a quick finish is heard. The observer
    // holds the context strongly, which keeps it there to show the toast if opening fails.
    operation->addObserver(VKTAsyncBlockObserver<VKTOperation>::withFinishHandler(
        [context](const std::shared_ptr<VKTOperation>& finished, const std::vector<ErrorPtr>&) {
            if (auto* open = dynamic_cast<VKTOpenExternalURLOperation*>(finished.get()))
                linkOpeningDidFinish(*open, context);
        }));
    linkQueue().addOperation(operation);
}

// While loading, the options may not hold the user yet, so the initial label stands in. Afterwards
// the option's display text is returned without formatting. With the value "u7" and an option "u7"
// named "Ann Lee" the result is "Ann Lee"; without such an option it is "u7".
std::string userLabel(const Widget& widget, bool loading) {
    const auto* state = stateOf<SelectableState>(widget);
    if (!state)
        return {};
    if (loading)
        return state->initialLabel;
    for (const auto& option : state->options)
        if (option.key == state->value)
            return option.primaryDisplay;
    return state->value;
}

FieldViewField userField(const std::shared_ptr<FieldWidget>& field,
                         const std::shared_ptr<GadgetContext>& context,
                         std::optional<FieldChangeSources> changeSources,
                         std::optional<std::string> dateTime) {
    const auto state = field->state();
    std::shared_ptr<PropertyChangedSource<std::string>> userChanged;
    // Only a user reference loads its options, so only it gets this source. It watches the loading
    // flag and turns each change into a label: when the flag falls to false, userLabel moves from
    // the initial label to the matching option's.
    if (field->kind() == WidgetKind::UserReference) {
        userChanged = PropertyChangedSource<std::string>::make<bool>(
            field,
            [](const Widget& watched) -> std::optional<bool> {
                const auto* selectable = stateOf<SelectableState>(watched);
                return selectable ? std::optional(selectable->loading) : std::nullopt;
            },
            [](const Widget& watched, const bool& loading) -> std::optional<std::string> {
                return userLabel(watched, loading);
            });
    }
    // The tap closure is stored in the row, so it holds both weakly and keeps neither the widget
    // nor its context alive.
    std::weak_ptr<Widget> weakWidget = field;
    std::weak_ptr<GadgetContext> weakContext = context;
    return {state->label,
            UserValueViewConfig{
                state->value, [weakWidget, weakContext] { showDetails(weakWidget, weakContext); },
                std::move(changeSources), std::move(userChanged), std::move(dateTime)}};
}

void showDetails(const std::weak_ptr<Widget>& widget, const std::weak_ptr<GadgetContext>& context) {
    // Saves queuing a turn when either has already gone. It proves nothing for later, so both are
    // locked again inside the block.
    if (!widget.lock() || !context.lock())
        return;
    DispatchQueue::main()->async([widget, context] {
        auto shownWidget = widget.lock();
        auto shownContext = context.lock();
        if (!shownWidget || !shownContext)
            return;
        auto controller = UserDetailsController::make();
        const bool inForm = dynamic_cast<FormGadgetContext*>(shownContext.get()) != nullptr;
        // The closure's hold on the controller keeps the sheet alive until it is known whether it
        // was shown. The widget and context are held weakly, as they may go while the sheet is
        // being presented.
        controller->present(inForm, [controller, widget, context](bool shown) {
            // Kept in a local for the whole closure, because `field` below is a raw pointer into
            // this widget.
            auto operatorWidget = widget.lock();
            auto owner = context.lock();
            auto* field = dynamic_cast<OperatorFieldWidget*>(operatorWidget.get());
            if (!shown || !field || !owner)
                return;
            // Details that are already there are shown at once, without a subscription or a fetch.
            if (const auto state = field->operatorFieldState(); state && state->details) {
                controller->setState(UserDetailsController::Loaded{*state->details, context});
                return;
            }
            controller->setState(UserDetailsController::Loading{});
            // The sheet owns the registration and the registration owns the callback, so a strong
            // pointer in the callback would form a cycle and the sheet would never be freed.
            std::weak_ptr<UserDetailsController> weakController = controller;
            // The sheet keeps the registration and ends it when it goes.
            controller->setDetailsSubscription(field->onOperatorFieldChanged(
                [weakController, context](const std::shared_ptr<const OperatorFieldState>& state) {
                    auto sheet = weakController.lock();
                    // A change that brings no details yet is passed over, and the spinner stays.
                    if (sheet && state && state->details)
                        sheet->setState(UserDetailsController::Loaded{*state->details, context});
                }));
            // Fetched only after the subscription is in place, so that an answer that comes at
            // once still reaches the sheet.
            orvane::view::fetchDetails(*field);
        });
    });
}

}  // namespace field_value_builders

/*
 * Turns the engine's to-do assignments and lists of field values into the cards of a case tab. The
 * builder reads the to-do's state and makes an entry's click closures before its texts, because
 * the details text links the parent case only when there is an action to open it. A gadget value
 * then makes its view on request. Cards are built in two steps: the constructors store the margins
 * and the content, and `build` then asks the finished subclass for its content view and pins it
 * under the title.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseGadgets.h"

#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseDetails.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneDateFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

// A space, a middle dot and a space.
constexpr const char* caseGadgetJoint = " \u00b7 ";

}  // namespace

std::shared_ptr<UIView> CaseViewGadget::Details::makeView() const {
    veltra::checkOnMainThread();
    return FieldValueListGadgetView::make(title, items);
}

std::shared_ptr<UIView> CaseViewGadget::Assignments::makeView() const {
    veltra::checkOnMainThread();
    // The empty title leaves the label out, so the rows start 8 below the card's top edge and end
    // 8 above its bottom; the side margin of 0 lets them reach both edges.
    auto view = AssignmentsGadgetView::make(
        "", 8, 8, 0, [](const Assignment& assignment) -> std::shared_ptr<UIView> {
            return CaseAssignmentView::make(assignment);
        });
    // Must come before the items: `setItems` reads the flag while it adds the rows, and a later
    // change would not touch rows already made. Three assignments give two separators.
    view->showsSeparators = true;
    view->setItems(assignments);
    return view;
}

// ---------------------------------------------------------------------------------------------

CaseViewGadgetBuilder::Assignment::Actions CaseViewGadgetBuilder::actions(
    const EngineAssignment& assignment, const std::shared_ptr<orvane::view::TodoWidget>& target) {
    // The closures hold the to-do weakly, so a row does not keep it alive; a tap after the to-do
    // is gone does nothing.
    std::weak_ptr<orvane::view::TodoWidget> weak = target;
    const auto click = [weak](std::string id) {
        return [weak, id = std::move(id)] {
            if (auto todo = weak.lock())
                todo->clickAction(id);
        };
    };
    Assignment::Actions actions;
    // An action that is not offered stays an empty function, which can be tested against null, as
    // `assignment` does for `openCase`.
    if (assignment.mainActionId && assignment.canPerform)
        actions.main = click(*assignment.mainActionId);
    // Does not depend on `canPerform`: a case can be opened even from an assignment that the user
    // may not perform.
    if (assignment.openCaseActionId)
        actions.openCase = click(*assignment.openCaseActionId);
    return actions;
}

CaseViewGadgetBuilder::Assignment CaseViewGadgetBuilder::assignment(
    const EngineAssignment& assignment, Assignment::Actions actions) {
    // Stays empty without a deadline, and `detailsText` then drops that part.
    std::optional<std::string> deadline;
    if (assignment.deadline)
        deadline =
            OrvaneFormatter::shared().dateTime()->displayTextFromModelText(*assignment.deadline);
    const auto& assignee = assignment.assignee;
    std::string name;
    // A missing or empty name falls back to the id; with neither, the value carries an empty
    // string rather than no name.
    if (assignee.name && !assignee.name->empty())
        name = *assignee.name;
    else if (assignee.id)
        name = *assignee.id;
    Assignment value;
    value.title = titleText(assignment.processName, assignment.isMultiStep, assignment.name);
    // Reads `actions.openCase` before `actions` is moved into the value below; the order of these
    // steps matters.
    value.details = detailsText(name, assignment.parentName, actions.openCase != nullptr, deadline,
                                assignment.urgency);
    value.fromWorkbasket = assignee.type == "workbasket";
    value.assigneeName = name;
    value.actions = std::move(actions);
    return value;
}

std::vector<CaseViewGadgetBuilder::Assignment> CaseViewGadgetBuilder::assignments(
    const std::shared_ptr<orvane::view::TodoWidget>& todo) {
    std::vector<Assignment> values;
    // A null to-do and a to-do without state both give an empty list.
    auto state = todo ? todo->state() : nullptr;
    if (!state)
        return values;
    for (const auto& entry : state->assignments)
        values.push_back(assignment(entry, actions(entry, todo)));
    return values;
}

NSAttributedString CaseViewGadgetBuilder::titleText(const std::optional<std::string>& processName,
                                                    bool isMultiStep, const std::string& name) {
    const auto& review = MobileTheme::current()->caseReview;
    const TextAttributes attributes{{NSFontAttributeName, review.assignmentLabelFont},
                                    {NSForegroundColorAttributeName, review.textColor}};
    // The process name leads only in a multi-step assignment that has one: "Onboarding", a caret
    // and "Check papers". Otherwise the title is "Check papers" alone.
    if (!isMultiStep || !processName)
        return NSAttributedString(name, attributes);
    NSAttributedString text(*processName, attributes);
    // The caret takes the size of the label's font, or 14 when the theme has none.
    const CGFloat size = review.assignmentLabelFont ? review.assignmentLabelFont->pointSize() : 14;
    text.append(attributedStringWithVeltraIcon("pi pi-caret-right", size, review.textColor, -2));
    text.append(NSAttributedString(name, attributes));
    return text;
}

// Joins the parts that are present: "Sales queue", parent "C-12", deadline "Tomorrow" and urgency
// 10 read "Assigned to Sales queue · In C-12 · Due by Tomorrow · Urgency 10", before translation.
NSAttributedString CaseViewGadgetBuilder::detailsText(const std::string& assigneeName,
                                                      const std::optional<std::string>& parentName,
                                                      bool linksParent,
                                                      const std::optional<std::string>& deadline,
                                                      std::optional<std::int32_t> urgency) {
    NSAttributedString text(VKTLocalizedString("Assigned to") + " " + assigneeName);
    if (parentName && !parentName->empty()) {
        text.append(NSAttributedString(caseGadgetJoint + VKTLocalizedString("In") + " "));
        NSAttributedString parent(*parentName);
        // Set on the parent's name before it joins the text, so the link covers that name and not
        // the words around it.
        if (linksParent)
            parent.addAttribute(NSLinkAttributeName, std::string(), {0, parent.length()});
        text.append(parent);
    }
    if (deadline && !deadline->empty())
        text.append(
            NSAttributedString(caseGadgetJoint + VKTLocalizedString("Due by") + " " + *deadline));
    // Tests for presence, not for a value above zero: an urgency of 0 is still shown.
    if (urgency)
        text.append(NSAttributedString(caseGadgetJoint + VKTLocalizedString("Urgency") + " " +
                                       std::to_string(*urgency)));
    const auto& lists = MobileTheme::current()->lists;
    // Applied last, over the full length, so that the parts share one font and colour; adding
    // attributes leaves the parent's link in place.
    text.addAttributes({{NSFontAttributeName, lists.descriptionFont},
                        {NSForegroundColorAttributeName, lists.descriptionColor}},
                       {0, text.length()});
    return text;
}

// ---------------------------------------------------------------------------------------------

CaseGadgetView::CaseGadgetView(std::optional<CGFloat> top, std::optional<CGFloat> bottom,
                               std::optional<CGFloat> side)
    : titleLabel_(std::make_shared<GadgetTitleLabel::Main>()),
      topMargin_(top.value_or(16)),
      bottomMargin_(bottom.value_or(16)),
      sideMargin_(side.value_or(16)) {}

// Ends the program unless overridden, and `build` calls it, so a subclass without its own version
// fails as soon as its card is built.
std::shared_ptr<UIView> CaseGadgetView::contentView() {
    veltra::checkOnMainThread();
    veltra::fatalError("ContentView property must be overriden in a subclass.");
}

void CaseGadgetView::build(const std::string& title) {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    // Without clipping, the content would draw over the rounded corners.
    setClipsToBounds(true);
    layer().cornerRadius = 5;
    // Decides what the top margin is measured from. With a title 20 high and margins of 16, the
    // content starts at 16 + 20 + 16 = 52; without a title it starts at 16.
    const bool titled = !title.empty();
    if (titled) {
        // No line limit: a long title wraps and pushes the content down, as the content hangs from
        // the label's bottom edge.
        titleLabel_->setNumberOfLines(0);
        titleLabel_->setAdjustsFontForContentSizeCategory(true);
        titleLabel_->setText(title);
        ::addSubview(*this, titleLabel_, {}, {},
                     {Constraint::equal(NSLayoutAttribute::leading, margin),
                      Constraint::equal(NSLayoutAttribute::trailing, -margin),
                      Constraint::equal(NSLayoutAttribute::top, margin)});
    }
    auto content = contentView();
    ::addSubview(*this, content, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, sideMargin_),
                  Constraint::equal(NSLayoutAttribute::trailing, -sideMargin_),
                  Constraint::equal(NSLayoutAttribute::top,
                                    titled ? anchorOf(*titleLabel_, NSLayoutAttribute::bottom)
                                           : anchorOf(*this, NSLayoutAttribute::top),
                                    topMargin_),
                  Constraint::equal(NSLayoutAttribute::bottom, -bottomMargin_)});
    // A low priority, so the content stretches between the side margins rather than holding on to
    // its own width.
    content->setContentHuggingPriority(250, UILayoutConstraintAxis::horizontal);
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<FieldValueListGadgetView> FieldValueListGadgetView::make(
    const std::string& title, const std::vector<FieldValueListItemModel>& items) {
    auto view = std::make_shared<FieldValueListGadgetView>(items);
    view->build(title);
    return view;
}

// The top margin is worked out before the base class is constructed, which is why `topMarginOf` is
// static. The bottom and side margins take the default of 16.
FieldValueListGadgetView::FieldValueListGadgetView(
    const std::vector<FieldValueListItemModel>& items)
    : CaseGadgetView(topMarginOf(items), std::nullopt, std::nullopt),
      valueListView_(FieldValueListView::make()) {
    veltra::checkOnMainThread();
    valueListView_->add(items);
}

std::shared_ptr<UIView> FieldValueListGadgetView::contentView() {
    veltra::checkOnMainThread();
    return valueListView_;
}

// Skips items that are neither a text nor a field, and empty value lists that show no label or
// have no name.
CGFloat FieldValueListGadgetView::topMarginOf(const std::vector<FieldValueListItemModel>& items) {
    for (const auto& item : items) {
        if (item.textContent())
            return 16;
        const auto* field = item.field();
        if (!field)
            continue;
        const auto* list = std::get_if<FieldValueListViewConfig>(&field->value);
        if (!list)
            return 8;
        if (list->showLabel && !field->name.empty())
            return 0;
        // The nested list's answer is final, even when it is only the fallback of 16: the items
        // after the list are not looked at. A list without a label that starts with a plain field
        // gives 8.
        if (!list->items.empty())
            return topMarginOf(list->items);
    }
    return 16;
}

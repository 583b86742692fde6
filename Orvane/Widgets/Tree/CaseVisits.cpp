// The case screen: case views and details pages with their summary and tabs, the to-do list of
// assignments with the intents that open them, and the containers built around them (flow
// containers hold a to-do list, deferred loads a view reference).

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/OfflineAPI/Utils/DateTimeText.h"
#include "Orvane/ViewModels/StateCopies.h"
#include "Orvane/Widgets/Tree/WidgetVisitor.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::widgets {

namespace {

using namespace views;

constexpr std::string_view kCaseTreeTag = "WidgetTreeFactory";

using Tab = view::CaseViewState::Tab;

bool namedWith(const WidgetTree& tree, std::string_view name) {
    return view::namedWith(*tree.state, name);
}

// A tab gets a URL only when both the case URL and a view name are known; otherwise `url` stays
// empty and the tab still carries its title and root id.
Tab createTab(const std::optional<std::string>& caseUrl, const std::string* view, std::string title,
              view::IdRef rootId) {
    Tab tab{std::move(title), std::nullopt, std::move(rootId)};
    if (caseUrl && view) {
        // The case URL may already hold a query. "c?id=7" with view "Details" becomes
        // "c?id=7&view=Details&noPortal=true", while plain "c" becomes
        // "c?view=Details&noPortal=true".
        char separator = caseUrl->find('?') == std::string::npos ? '?' : '&';
        tab.url = fmt::format("{}{}view={}&noPortal=true", *caseUrl, separator, *view);
    }
    return tab;
}

// Tabs come first, in child order, and the utilities tab is always last. Both loops stop at their
// first match, so a second "Tabs" or "Utilities" container adds nothing.
std::vector<Tab> buildTabs(const std::vector<WidgetTreeRef>& children,
                           const std::optional<std::string>& caseUrl,
                           const std::string& utilitiesName) {
    std::vector<Tab> tabs;
    for (const WidgetTreeRef& child : children) {
        // The "Tabs" container may sit deeper inside a child, so the child's whole tree is
        // searched. "Utilities" below is looked for among the direct children only.
        const WidgetTree* found =
            firstOrNull(*child, [](const WidgetTree& tree) { return namedWith(tree, "Tabs"); });
        if (!found)
            continue;
        if (found->children) {
            for (const WidgetTreeRef& tab : *found->children) {
                // Only children with a labeled state become tabs, because the label is the tab's
                // title; others are skipped without an error.
                if (const auto* labeled = view::stateAs<view::LabeledWidgetState>(tab->state.get()))
                    tabs.push_back(createTab(caseUrl, tab->name(), labeled->label, tab->id));
            }
        }
        break;
    }
    for (const WidgetTreeRef& child : children) {
        // `isNode()` is tested first because `children` is dereferenced next. An empty utilities
        // container yields no tab, yet still ends the search.
        if (child->isNode() && namedWith(*child, "Utilities")) {
            if (!child->children->empty())
                tabs.push_back(createTab(caseUrl, &utilitiesName, *child->name(), child->id));
            break;
        }
    }
    return tabs;
}

}  // namespace

// Empty when the case has no id yet or the environment supplies no URL builder. Callers pass the
// result straight to `buildTabs`, which then creates tabs without URLs.
std::optional<std::string> WidgetVisitor::caseUrl() {
    const std::optional<std::string>& caseId = data().caseInfo().id;
    if (!caseId || !environment().caseUrl)
        return std::nullopt;
    return environment().caseUrl(*caseId);
}

WidgetTreeRef WidgetVisitor::visit(const views::CaseView& element) {
    const CaseInfo& info = data().caseInfo();
    data().logMessage(LogLevel::Debug, kCaseTreeTag,
                      "Visiting CaseView for case with id: " + info.id.value_or("null"));
    // The id is taken before the children are visited, so the container draws its id from
    // `nextId()` ahead of its descendants.
    view::IdRef id = nextId();
    std::vector<WidgetTreeRef> children =
        visitChildren(element.children, containerProperties(element.classID));

    // Points into the case's own action list, so it is valid only while `info` is unchanged; the
    // delegate below is built from it before returning. The first match in list order wins: for
    // "Close", "qyUpdateCaseDetails", "Edit" it is "qyUpdateCaseDetails".
    const Action* edit = nullptr;
    if (info.availableActions) {
        for (const Action& action : *info.availableActions) {
            if (action.id == "Edit" || action.id == "qyUpdateCaseDetails") {
                edit = &action;
                break;
            }
        }
    }
    std::vector<WidgetTreeRef> summary;
    std::optional<view::IdRef> todo;
    for (const WidgetTreeRef& child : children) {
        bool marker = namedWith(*child, "Tabs") || namedWith(*child, "Utilities") ||
                      namedWith(*child, "Todo");
        if (!marker)
            summary.push_back(child);
        if (!todo && namedWith(*child, "Todo"))
            todo = child->id;
    }
    std::optional<std::string> url = caseUrl();
    // The environment flag changes only the view name in the utilities tab's URL; the title is the
    // name of the child itself.
    std::vector<Tab> tabs =
        buildTabs(children, url, environment().skyramp ? "Utilities" : "qyUtilities");

    auto state = std::make_shared<view::CaseViewState>();
    // The metadata's header and subheader change places on this screen.
    state->header = resolve(element.config.subheader).string();
    // `string()` throws when the result is not text, so the visit fails here, whereas the details
    // page falls back to an empty string through `stringOr("")`.
    state->subheader = resolve(element.config.header).string();
    // Editing needs an action to run and a case to run it on. The delegate further down depends on
    // the action alone and writes "null" in its key when the id is missing.
    state->allowEdit = edit != nullptr && info.id.has_value();
    state->summaryTab = ids(summary);
    state->todoWidget = todo;
    state->tabs = std::move(tabs);
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->internalState.caseId = info.id;
    tree->internalState.classId = element.classID;
    // The first argument joins case id, action id and action name: case "C-1" with action "Edit"
    // named "Edit details" gives "C-1, Edit, Edit details".
    if (edit)
        tree->delegates = {view::delegates::caseView(
            fmt::format("{}, {}, {}", info.id.value_or("null"), edit->id, edit->name), info.id,
            edit->id, edit->name)};
    // Moved last, since the summary, the to-do id and the tabs are all read from `children` above.
    tree->children = std::move(children);
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::MobileDetailsPage& element) {
    const CaseInfo& info = data().caseInfo();
    data().logMessage(LogLevel::Debug, kCaseTreeTag,
                      "Visiting MobileDetailsPage for case with id: " + info.id.value_or("null"));
    view::IdRef id = nextId();
    // Only the class id is handed down to the children; every other propagated property starts at
    // its default here.
    PropagatedProperties inner;
    inner.classId = element.classID;
    std::vector<WidgetTreeRef> children = visitChildren(element.children, std::move(inner));

    std::string updateName;
    bool canUpdate = false;
    if (info.availableActions) {
        // The loop has no early exit because it gathers two things: the first non-empty name under
        // the exact action id, and whether any action has that id regardless of letter case.
        for (const Action& action : *info.availableActions) {
            if (updateName.empty() && action.id == "qyUpdateCaseDetails")
                updateName = action.name;
            canUpdate = canUpdate || equalsIgnoringASCIICase(action.id, "qyUpdateCaseDetails");
        }
    }
    // Holds at most one id. Each child is searched at every depth, and the `summary.empty()` test
    // keeps the first tree named "qyMobileSummary"; without one, the summary tab stays empty.
    std::vector<view::IdRef> summary;
    for (const WidgetTreeRef& child : children) {
        for (const WidgetTree* tree : flatten(*child)) {
            const std::string* name = tree->name();
            if (summary.empty() && name && *name == "qyMobileSummary")
                summary.push_back(tree->id);
        }
    }
    // Absent and blank differ: no configured subheading leaves this empty, while a subheading that
    // does not resolve to text becomes "".
    std::optional<std::string> subheader;
    if (element.config.subheading)
        subheader = resolve(*element.config.subheading).stringOr("");

    auto state = std::make_shared<view::CaseViewState>();
    state->header = resolve(element.config.heading).stringOr("");
    state->subheader = subheader;
    // All three are required: a case id, a configured action button in the metadata, and an update
    // action offered by the case.
    state->allowEdit = info.id.has_value() && element.config.fabAction.has_value() && canUpdate;
    state->summaryTab = std::move(summary);
    state->tabs = buildTabs(children, caseUrl(), "Utilities");
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->internalState.caseId = info.id;
    tree->internalState.classId = element.classID;
    // Attached whether or not editing is allowed, unlike in the case view; the action name is
    // empty when no update action was found.
    tree->delegates = {view::delegates::caseView(
        fmt::format("{}, qyUpdateCaseDetails, {}", info.id.value_or("null"), updateName), info.id,
        "qyUpdateCaseDetails", updateName)};
    tree->children = std::move(children);
    return tree;
}

namespace {

using view::TodoSubState;

// The case's own assignments show its business id when there is one. Otherwise the name is cut
// from an id, the child case's or else the assignment's: the part after the last blank and before
// the first "!". "ASSIGN WORK C-12!FLOW" gives "C-12!FLOW" and then "C-12".
std::optional<std::string> parentName(const CaseInfo& info, const ChildCase* child,
                                      const Assignment& assignment) {
    if (!child && info.businessID)
        return info.businessID;
    std::string_view id = child ? std::string_view(child->id) : std::string_view(assignment.id);
    if (std::size_t blank = id.rfind(' '); blank != std::string_view::npos)
        id = id.substr(blank + 1);
    // Without a "!", `find` returns `npos` and `substr` keeps the whole remainder.
    return std::string(id.substr(0, id.find('!')));
}

// Builds the entry shown in the list and, alongside it, fills `intents` with what each id opens.
// The entry holds only ids, so every action id put in it needs a matching intent under the same
// key. `child` is null for the case's own assignments and selects which of the two intent maps is
// used.
view::TodoState::Assignment createAssignment(TodoSubState& intents, const CaseInfo& info,
                                             const Assignment& assignment, const ChildCase* child) {
    // A missing name aborts the whole to-do visit, not just this entry.
    if (!assignment.name)
        throw IllegalStateException("Missing assignment name");
    view::TodoState::Assignment entry;
    entry.id = assignment.id;
    entry.name = *assignment.name;
    entry.processName = assignment.processName;
    entry.isMultiStep = assignment.isMultiStep;
    entry.parentName = parentName(info, child, assignment);
    if (assignment.assigneeInfo)
        entry.assignee = {assignment.assigneeInfo->id, assignment.assigneeInfo->name,
                          assignment.assigneeInfo->type};
    entry.canPerform = assignment.canPerform;
    if (assignment.urgency)
        entry.urgency = assignment.urgency->toInt();
    // The server writes its compact date-time; the screens read the model's ISO form.
    if (assignment.sla && assignment.sla->deadline && !assignment.sla->deadline->empty())
        entry.deadline = parseDateTimeString(*assignment.sla->deadline);
    // Without an "open" link the entry gets no main action. The case's own assignment is opened by
    // the link's address; one of a child case is opened by the child and assignment ids, and the
    // link only shows that opening is possible.
    if (const Link* open = assignment.links.get("open")) {
        entry.mainActionId = assignment.id;
        if (child)
            intents.childCaseIntents.insertOrAssign(
                assignment.id,
                std::make_shared<view::application::OpenAssignment>(child->id, assignment.id));
        else
            intents.assignmentIntents.insertOrAssign(
                assignment.id, std::make_shared<view::widgethost::OpenAssignment>(open->href));
    }
    for (const Action& action : assignment.actions) {
        const Link* open = action.links.get("open");
        if (!open)
            continue;
        // Reached only for actions with an "open" link, so an action that cannot be opened never
        // appears in the entry.
        entry.actionIds.push_back(action.id);
        if (child)
            intents.childCaseIntents.insertOrAssign(
                action.id, std::make_shared<view::application::OpenAction>(child->id, action.id));
        else
            intents.assignmentIntents.insertOrAssign(
                action.id, std::make_shared<view::widgethost::OpenAssignment>(open->href));
    }
    // Several assignments of one child case share this key; each later one replaces the intent
    // with an equal one.
    if (child) {
        entry.openCaseActionId = child->id;
        intents.childCaseIntents.insertOrAssign(
            child->id, std::make_shared<view::application::OpenCase>(child->id));
    }
    return entry;
}

}  // namespace

// Lists the case's own assignments first, then those of each child case in order. Missing lists
// count as empty, so a case without assignments still yields a to-do widget.
WidgetTreeRef WidgetVisitor::visit(const views::Todo& element) {
    const CaseInfo& info = data().caseInfo();
    TodoSubState intents;
    auto state = std::make_shared<view::TodoState>();
    std::vector<view::TodoState::Assignment>& entries = state->assignments;
    if (info.assignments) {
        for (const Assignment& assignment : *info.assignments)
            entries.push_back(createAssignment(intents, info, assignment, nullptr));
    }
    if (info.childCases) {
        for (const ChildCase& child : *info.childCases) {
            if (!child.assignments)
                continue;
            for (const Assignment& assignment : *child.assignments)
                entries.push_back(createAssignment(intents, info, assignment, &child));
        }
    }
    state->showList = element.config.showList;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = nextId();
    tree->state = std::move(state);
    // Moved only after both loops, as each `createAssignment` call adds to the same `intents`.
    tree->internalState.todo = std::move(intents);
    tree->delegates = {view::delegates::todo()};
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::FlowContainer& element) {
    view::IdRef id = nextId();
    // The to-do list is not among the container's metadata children; it is made here with its list
    // always shown. The container's own `showList` text is resolved separately below and does not
    // affect it.
    views::Todo todo;
    todo.config.showList = true;
    std::shared_ptr<WidgetVisitor> child = childVisitor();
    // Empty properties are in force during this visit, so a label or visibility meant for the
    // container does not reach the to-do list.
    WidgetTreeRef todoTree = data().withPropagatedProperties(
        PropagatedProperties{}, [&] { return todo.accept<WidgetTreeRef>(*child); });
    std::optional<std::string> showList;
    if (element.config.showList)
        showList = resolve(*element.config.showList).stringOr("");
    auto state = std::make_shared<view::FlowContainerState>();
    state->name = element.config.name;
    state->children = {todoTree->id};
    state->routingInfo = element.config.routingInfo;
    state->showList = showList;
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->children = std::vector<WidgetTreeRef>{todoTree};
    return tree;
}

// Tries to render the referenced view at once and otherwise leaves an empty widget marked as not
// loaded. The label and its visibility are settled first, because the reference is visited under
// empty propagated properties.
WidgetTreeRef WidgetVisitor::visit(const views::DeferLoad& element) {
    const DeferLoad::Config& config = element.config;
    const PropagatedProperties& outer = data().propagatedProperties();
    // Starts from the value passed down by the parent; an inherited "showLabel" in the element's
    // own configuration replaces it.
    std::optional<Property> showLabel = outer.showLabel;
    if (const AnnotatedString* inherited = findInheritedProp(config.inheritedProps, "showLabel"))
        showLabel = acceptBoolean(*inherited);
    const AnnotatedString* labelString = findInheritedProp(config.inheritedProps, "label");
    // An inherited "label" takes precedence over the configured one. If the chosen string does not
    // resolve to text, the parent's label is used, then "". A label that resolves to "" counts as
    // text and is kept.
    std::optional<std::string> label = resolve(labelString ? *labelString : config.label).text();
    if (!label)
        label = outer.label.value_or("");
    Property visible = acceptBoolean(config.visibility);
    view::IdRef id = nextId();

    views::Reference::Config referenceConfig;
    referenceConfig.name = DirectValue(config.name);
    // The resolved label is passed on as a fixed value, so the referenced view does not resolve
    // the original string again in its own context.
    referenceConfig.inheritedProps = {views::InheritedProp{"label", DirectValue(*label)}};
    views::Reference reference(std::move(referenceConfig));
    std::shared_ptr<WidgetVisitor> child = childVisitor();
    WidgetTreeRef content = data().withPropagatedProperties(
        PropagatedProperties{}, [&] { return reference.accept<WidgetTreeRef>(*child); });
    std::vector<WidgetTreeRef> children;
    // An unsupported widget is the sign that the reference found no view. It is dropped rather
    // than added, which leaves `children` empty and so `contentLoaded` false.
    if (content->state->kind() == view::WidgetKind::Unsupported) {
        data().logMessage(LogLevel::Debug, kCaseTreeTag,
                          "No view found for DeferLoad '" + config.name +
                              "', it will be loaded later from server.");
    } else {
        data().logMessage(
            LogLevel::Debug, kCaseTreeTag,
            "Found view for DeferLoad '" + config.name + "', it will be rendered right away.");
        children.push_back(content);
    }
    auto state = std::make_shared<view::DeferLoadState>();
    state->name = config.name;
    state->label = *label;
    // The label is shown unless a parent or the configuration says otherwise.
    state->showLabel = showLabel ? showLabel->value : true;
    state->visible = visible.value;
    state->children = ids(children);
    state->contentLoaded = !children.empty();
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state = std::move(state);
    tree->delegates = {view::delegates::deferLoad(), view::delegates::container()};
    // The state holds just the current value; the expression or when-condition behind it is kept
    // on the tree under the same property name.
    if (showLabel && showLabel->expression)
        tree->expressions[PropertyName::SHOW_LABEL] = showLabel->expression;
    if (showLabel && showLabel->whenCondition)
        tree->whenConditions[PropertyName::SHOW_LABEL] = *showLabel->whenCondition;
    tree->children = std::move(children);
    return tree;
}

}  // namespace orvane::widgets

// The case screen: case views and details pages with their summary and tabs, the to-do list of
// assignments with the intents that open them, and the containers built around them (flow
// containers hold a to-do list, deferred loads a view reference).

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Orvane/Widgets/WidgetVisitor.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::widgets {

namespace {

using namespace views;

constexpr std::string_view kCaseTreeTag = "WidgetTreeFactory";

bool namedWith(const WidgetTree& tree, std::string_view name) {
    return tree.state.name && equalsIgnoringASCIICase(*tree.state.name, name);
}

struct Tab {
    std::string title;
    std::optional<std::string> url;
    WidgetId rootId;
};

Tab createTab(const std::optional<std::string>& caseUrl, const std::optional<std::string>& view,
              std::string title, WidgetId rootId) {
    Tab tab{std::move(title), std::nullopt, std::move(rootId)};
    if (caseUrl && view) {
        char separator = caseUrl->find('?') == std::string::npos ? '?' : '&';
        tab.url = fmt::format("{}{}view={}&noPortal=true", *caseUrl, separator, *view);
    }
    return tab;
}

std::vector<Tab> buildTabs(const std::vector<WidgetTreeRef>& children,
                           const std::optional<std::string>& caseUrl,
                           const std::string& utilitiesName) {
    std::vector<Tab> tabs;
    for (const WidgetTreeRef& child : children) {
        const WidgetTree* found =
            firstOrNull(*child, [](const WidgetTree& tree) { return namedWith(tree, "Tabs"); });
        if (!found)
            continue;
        if (found->children) {
            for (const WidgetTreeRef& tab : *found->children) {
                if (tab->state.label)
                    tabs.push_back(createTab(caseUrl, tab->state.name, *tab->state.label, tab->id));
            }
        }
        break;
    }
    for (const WidgetTreeRef& child : children) {
        if (child->isNode() && namedWith(*child, "Utilities")) {
            if (!child->children->empty())
                tabs.push_back(
                    createTab(caseUrl, utilitiesName, child->state.name.value_or(""), child->id));
            break;
        }
    }
    return tabs;
}

std::string tabsText(const std::vector<Tab>& tabs) {
    std::vector<std::string> texts;
    for (const Tab& tab : tabs)
        texts.push_back(fmt::format("Tab(title={}, url={}, rootId={})", tab.title,
                                    tab.url.value_or("null"), tab.rootId.toString()));
    return fmt::format("[{}]", fmt::join(texts, ", "));
}

}  // namespace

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
    WidgetId id = nextId();
    std::vector<WidgetTreeRef> children =
        visitChildren(element.children, containerProperties(element.classID));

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
    std::optional<WidgetId> todo;
    for (const WidgetTreeRef& child : children) {
        bool marker = namedWith(*child, "Tabs") || namedWith(*child, "Utilities") ||
                      namedWith(*child, "Todo");
        if (!marker)
            summary.push_back(child);
        if (!todo && namedWith(*child, "Todo"))
            todo = child->id;
    }
    std::optional<std::string> url = caseUrl();
    std::vector<Tab> tabs =
        buildTabs(children, url, environment().skyramp ? "Utilities" : "qyUtilities");

    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state.kind = "CaseViewState";
    // The metadata's header and subheader change places on this screen.
    tree->state.set("header", resolve(element.config.subheader).string())
        .set("subheader", resolve(element.config.header).string())
        .set("allowEdit", edit != nullptr && info.id.has_value())
        .set("summaryTab", idList(summary))
        .set("todoWidget", todo ? todo->toString() : "null")
        .set("tabs", tabsText(tabs));
    tree->internalState.set("caseId", info.id.value_or("null"));
    tree->internalState.set("classId", element.classID.value_or("null"));
    if (edit)
        tree->delegates = {fmt::format("CaseViewModelDelegate({}, {}, {})",
                                       info.id.value_or("null"), edit->id, edit->name)};
    tree->children = std::move(children);
    tree->widgetKind = "CaseViewWidget";
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::MobileDetailsPage& element) {
    const CaseInfo& info = data().caseInfo();
    data().logMessage(LogLevel::Debug, kCaseTreeTag,
                      "Visiting MobileDetailsPage for case with id: " + info.id.value_or("null"));
    WidgetId id = nextId();
    PropagatedProperties inner;
    inner.classId = element.classID;
    std::vector<WidgetTreeRef> children = visitChildren(element.children, std::move(inner));

    std::string updateName;
    bool canUpdate = false;
    if (info.availableActions) {
        for (const Action& action : *info.availableActions) {
            if (updateName.empty() && action.id == "qyUpdateCaseDetails")
                updateName = action.name;
            canUpdate = canUpdate || equalsIgnoringASCIICase(action.id, "qyUpdateCaseDetails");
        }
    }
    std::vector<std::string> summary;
    for (const WidgetTreeRef& child : children) {
        for (const WidgetTree* tree : flatten(*child)) {
            if (summary.empty() && tree->state.name == "qyMobileSummary")
                summary.push_back(tree->id.toString());
        }
    }
    std::optional<std::string> subheader;
    if (element.config.subheading)
        subheader = resolve(*element.config.subheading).stringOr("");

    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state.kind = "CaseViewState";
    tree->state.set("header", resolve(element.config.heading).stringOr(""))
        .set("subheader", subheader.value_or("null"))
        .set("allowEdit", info.id.has_value() && element.config.fabAction.has_value() && canUpdate)
        .set("summaryTab", fmt::format("[{}]", fmt::join(summary, ",")))
        .set("todoWidget", "null")
        .set("tabs", tabsText(buildTabs(children, caseUrl(), "Utilities")));
    tree->internalState.set("caseId", info.id.value_or("null"));
    tree->internalState.set("classId", element.classID.value_or("null"));
    tree->delegates = {fmt::format("CaseViewModelDelegate({}, qyUpdateCaseDetails, {})",
                                   info.id.value_or("null"), updateName)};
    tree->children = std::move(children);
    tree->widgetKind = "CaseViewWidget";
    return tree;
}

namespace {

struct TodoIntents {
    std::map<std::string, std::string> application;  // id -> intent text
    std::map<std::string, std::string> assignment;
};

std::optional<std::string> parentName(const CaseInfo& info, const ChildCase* child,
                                      const Assignment& assignment) {
    if (!child && info.businessID)
        return info.businessID;
    std::string_view id = child ? std::string_view(child->id) : std::string_view(assignment.id);
    if (std::size_t blank = id.rfind(' '); blank != std::string_view::npos)
        id = id.substr(blank + 1);
    return std::string(id.substr(0, id.find('!')));
}

std::string createAssignment(TodoIntents& intents, const CaseInfo& info,
                             const Assignment& assignment, const ChildCase* child) {
    if (!assignment.name)
        throw IllegalStateException("Missing assignment name");
    std::optional<std::string> mainAction;
    if (const Link* open = assignment.links.get("open")) {
        mainAction = assignment.id;
        if (child)
            intents.application[assignment.id] =
                fmt::format("Application.OpenAssignment({}, {})", child->id, assignment.id);
        else
            intents.assignment[assignment.id] =
                fmt::format("WidgetHost.OpenAssignment({})", open->href);
    }
    std::vector<std::string> actionIds;
    for (const Action& action : assignment.actions) {
        const Link* open = action.links.get("open");
        if (!open)
            continue;
        actionIds.push_back(action.id);
        if (child)
            intents.application[action.id] =
                fmt::format("Application.OpenAction({}, {})", child->id, action.id);
        else
            intents.assignment[action.id] =
                fmt::format("WidgetHost.OpenAssignment({})", open->href);
    }
    if (child)
        intents.application[child->id] = fmt::format("Application.OpenCase({})", child->id);
    std::optional<std::string> deadline;
    if (assignment.sla && assignment.sla->deadline && !assignment.sla->deadline->empty())
        deadline = assignment.sla->deadline;
    const AssigneeInfo* assignee = assignment.assigneeInfo ? &*assignment.assigneeInfo : nullptr;
    return fmt::format(
        "Assignment(id={}, name={}, processName={}, isMultiStep={}, parentName={}, "
        "assignee=({}, {}, {}), canPerform={}, urgency={}, deadline={}, mainActionId={}, "
        "actionIds=[{}], openCaseActionId={})",
        assignment.id, *assignment.name, assignment.processName.value_or("null"),
        assignment.isMultiStep, parentName(info, child, assignment).value_or("null"),
        assignee && assignee->id ? *assignee->id : "null",
        assignee && assignee->name ? *assignee->name : "null",
        assignee && assignee->type ? *assignee->type : "null", assignment.canPerform,
        assignment.urgency ? std::to_string(assignment.urgency->toInt()) : "null",
        deadline.value_or("null"), mainAction.value_or("null"), fmt::join(actionIds, ","),
        child ? child->id : "null");
}

std::string intentsText(const std::map<std::string, std::string>& intents) {
    std::vector<std::string> texts;
    for (const auto& [id, intent] : intents)
        texts.push_back(id + "=" + intent);
    return fmt::format("{{{}}}", fmt::join(texts, ", "));
}

}  // namespace

WidgetTreeRef WidgetVisitor::visit(const views::Todo& element) {
    const CaseInfo& info = data().caseInfo();
    TodoIntents intents;
    std::vector<std::string> entries;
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
    auto tree = std::make_shared<WidgetTree>();
    tree->id = nextId();
    tree->state.kind = "TodoState";
    tree->state.set("showList", element.config.showList)
        .set("assignments", fmt::format("[{}]", fmt::join(entries, ", ")));
    tree->internalState.set(
        "todo", fmt::format("Todo(assignmentIntents={}, childCaseIntents={})",
                            intentsText(intents.assignment), intentsText(intents.application)));
    tree->delegates = {"TodoViewModelDelegate"};
    tree->widgetKind = "TodoWidget";
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::FlowContainer& element) {
    WidgetId id = nextId();
    views::Todo todo;
    todo.config.showList = true;
    std::shared_ptr<WidgetVisitor> child = childVisitor();
    WidgetTreeRef todoTree = data().withPropagatedProperties(
        PropagatedProperties{}, [&] { return todo.accept<WidgetTreeRef>(*child); });
    std::optional<std::string> showList;
    if (element.config.showList)
        showList = resolve(*element.config.showList).stringOr("");
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state.kind = "FlowContainerState";
    tree->state.name = element.config.name;
    tree->state.set("children", "[" + todoTree->id.toString() + "]")
        .set("routingInfo", element.config.routingInfo.value_or("null"))
        .set("showList", showList.value_or("null"));
    tree->children = std::vector<WidgetTreeRef>{todoTree};
    tree->widgetKind = "FlowContainerWidget";
    return tree;
}

WidgetTreeRef WidgetVisitor::visit(const views::DeferLoad& element) {
    const DeferLoad::Config& config = element.config;
    const PropagatedProperties& outer = data().propagatedProperties();
    std::optional<Property> showLabel = outer.showLabel;
    if (const AnnotatedString* inherited = findInheritedProp(config.inheritedProps, "showLabel"))
        showLabel = acceptBoolean(*inherited);
    const AnnotatedString* labelString = findInheritedProp(config.inheritedProps, "label");
    std::optional<std::string> label = resolve(labelString ? *labelString : config.label).text();
    if (!label)
        label = outer.label.value_or("");
    Property visible = acceptBoolean(config.visibility);
    WidgetId id = nextId();

    views::Reference::Config referenceConfig;
    referenceConfig.name = DirectValue(config.name);
    referenceConfig.inheritedProps = {views::InheritedProp{"label", DirectValue(*label)}};
    views::Reference reference(std::move(referenceConfig));
    std::shared_ptr<WidgetVisitor> child = childVisitor();
    WidgetTreeRef content = data().withPropagatedProperties(
        PropagatedProperties{}, [&] { return reference.accept<WidgetTreeRef>(*child); });
    std::vector<WidgetTreeRef> children;
    if (content->state.kind == "UnsupportedState") {
        data().logMessage(LogLevel::Debug, kCaseTreeTag,
                          "No view found for DeferLoad '" + config.name +
                              "', it will be loaded later from server.");
    } else {
        data().logMessage(
            LogLevel::Debug, kCaseTreeTag,
            "Found view for DeferLoad '" + config.name + "', it will be rendered right away.");
        children.push_back(content);
    }
    auto tree = std::make_shared<WidgetTree>();
    tree->id = id;
    tree->state.kind = "DeferLoadState";
    tree->state.name = config.name;
    tree->state.label = *label;
    tree->state.set("showLabel", showLabel ? showLabel->value : true)
        .set("visible", visible.value)
        .set("children", idList(children))
        .set("contentLoaded", !children.empty());
    tree->delegates = {"DeferLoadViewModelDelegate", "ContainerViewModelDelegate"};
    if (showLabel && showLabel->expression)
        tree->expressions[PropertyName::SHOW_LABEL] = showLabel->expression;
    if (showLabel && showLabel->whenCondition)
        tree->whenConditions[PropertyName::SHOW_LABEL] = *showLabel->whenCondition;
    tree->children = std::move(children);
    tree->widgetKind = "DeferLoadWidget";
    return tree;
}

}  // namespace orvane::widgets

/*
 * Composes the case response of a stored work item. The UI resources are built first, because the
 * case content is made from their field definitions; the case information follows, and the
 * resources are attached last unless the filter leaves them out. The assignment carries the flow
 * actions, while the case actions belong to the case information itself, and both kinds are read
 * from the work item's current assignment. The public functions hand their arguments by value to
 * coroutines, which own what they use after a suspension.
 */
#include "Orvane/OfflineAPI/Builders/ZTCaseResponseBuilder.h"

#include "Orvane/OfflineAPI/Builders/UIResourcesBuilder.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Platform/Foundation/ASCII.h"

namespace orvane::offline {
namespace {

Link offlineLink(std::string href, std::string title, std::string type) {
    return Link{std::move(href), "self", std::move(title), std::move(type)};
}

// The action pages of the list of the given kind.
std::vector<PageRef> actionPages(const SerializableList& actions, std::string_view kind) {
    std::vector<PageRef> pages;
    for (const auto& entry : actions) {
        // Null entries and entries that are not pages are passed over. A page without
        // "qyActionType" yields no value, which never equals a kind, so it is left out too.
        const PageRef* page = entry ? entry->page() : nullptr;
        if (page && getStringOrNull(**page, "qyActionType") == kind)
            pages.push_back(*page);
    }
    return pages;
}

Task<std::vector<Assignment>> buildAssignments(Shared<WorkItem> workItem) {
    Shared<WorkAssignment> assignment = co_await workItem->getAssignment();
    PageRef flows = workItem->qxFlow();
    // Both are needed: the assignment names its flow, and the page of that flow holds most of the
    // values below.
    if (!assignment || !flows)
        co_return std::vector<Assignment>{};
    PageRef flow = flows->getPage(assignment->qxFlowName());
    Assignment result;
    // The flow actions are built from the work item, so this call gets the current assignment
    // again by itself.
    result.actions = co_await flowActionsBuilder(workItem);
    // The id is read from the flow page, while the link below uses the key of the assignment
    // object.
    result.id = flow->getString("qxAssignmentKey");
    result.links.append("open", offlineLink("/assignments/" + assignment->qzInsKey(),
                                            "Get assignment details", "GET"));
    result.name = flow->getString("qyLastFlowStepLabel");
    result.canPerform = true;
    result.urgency = assignment->qxUrgencyAssign();
    result.assigneeInfo = AssigneeInfo{flow->getString("qxRouteToUserName"),
                                       flow->getString("qxRouteTo"), std::nullopt};
    result.instructions = getStringOrNull(*flow, "qyInstructions").value_or("");
    result.processID = flow->getString("qyFlowType");
    result.context = getStringOrNull(*flow, "qyFlowInterestPage").value_or("");
    result.isMultiStep = false;
    co_return std::vector<Assignment>{std::move(result)};
}

Task<std::vector<Action>> buildFlowActions(Shared<WorkItem> workItem) {
    Shared<WorkAssignment> assignment = co_await workItem->getAssignment();
    std::vector<Action> actions;
    if (!assignment)
        co_return actions;
    // actionPages returns its own vector of page references, which lives for the whole loop and
    // keeps `name` valid inside it.
    for (const auto& page : actionPages(*assignment->getList("qyAssignActions"), "FlowAction")) {
        const std::string& name = page->getString("qyActionName");
        Action action;
        action.id = name;
        action.name = page->getString("qyActionLabel");
        action.type = "FlowAction";
        // For the key "K1" and the action "Approve" the base is "/assignments/K1/actions/Approve";
        // the save link adds "/save" to it and the open link uses it as it is.
        const std::string base = "/assignments/" + assignment->qzInsKey() + "/actions/" + name;
        action.links.append("save",
                            offlineLink(base + "/save", "Save assignment action ", "PATCH"));
        action.links.append("open", offlineLink(base, "Get assignment action details ", "GET"));
        actions.push_back(std::move(action));
    }
    co_return actions;
}

Task<std::optional<std::vector<Action>>> buildCaseActions(Shared<WorkItem> workItem) {
    Shared<WorkAssignment> assignment = co_await workItem->getAssignment();
    if (!assignment)
        co_return std::nullopt;
    std::vector<Action> actions;
    // The stored kind is "LocalCase", but the answer calls the type "Case". The link is built on
    // the key of the work item, not of the assignment, as in "/cases/W1/actions/Edit".
    for (const auto& page : actionPages(*assignment->qyAssignActions(), "LocalCase")) {
        const std::string& name = page->getString("qyActionName");
        Action action;
        action.id = name;
        action.name = page->getString("qyActionLabel");
        action.type = "Case";
        action.links.append("open",
                            offlineLink("/cases/" + workItem->qzInsKey() + "/actions/" + name,
                                        "Get case action details", "GET"));
        actions.push_back(std::move(action));
    }
    co_return actions;
}

Task<CaseInfo> buildCaseInfo(CaseResponseContext context, Ref<UIResources> uiResources,
                             bool excludeAdditionalActions) {
    // Refers into the context held by this coroutine's frame, which outlives every co_await here.
    const Shared<WorkItem>& item = context.referencedWorkItem;
    CaseInfo info;
    info.id = item->qzInsKey();
    info.businessID = item->qyID();
    info.caseTypeID = item->className();
    Shared<CaseType> caseType = co_await item->getCaseType();
    info.caseTypeName = caseType->qyLabel();
    info.name = item->qyLabel();
    info.status = item->qyStatusWork();
    info.urgency = item->qxUrgencyWork();
    info.stage = item->qxCurrentStage();
    info.stageLabel = item->qxCurrentStageLabel();
    info.createdBy = item->qxCreateOperator();
    info.owner = item->qxCreateOperator();
    info.lastUpdateTime = item->qxUpdateDateTime();
    info.lastUpdatedBy = item->qxUpdateOperator();
    info.createTime = item->qxCreateDateTime();
    info.sla = slaBuilder(*item);
    info.content = ResponseContentBuilder(context, uiResources).build();
    // With additional actions excluded, neither the case actions nor the assignments are built,
    // and both members keep their default values.
    if (!excludeAdditionalActions)
        info.availableActions = co_await caseActionsBuilder(item);
    info.associations = associationsBuilder();
    if (!excludeAdditionalActions)
        info.assignments = co_await assignmentsBuilder(item);
    co_return info;
}

Task<ZTCaseResponse> buildResponse(Shared<WorkItem> workItem, std::string viewId,
                                   ZTCaseResponseBuilder::Filter filter) {
    Shared<ViewRule> view = co_await workItem->getView(viewId);
    CaseResponseContext context{workItem, std::move(view)};
    // Built even when the filter excludes UI resources, because the case content depends on their
    // fields.
    Ref<UIResources> uiResources = co_await populateResources(context, filter.includeActionButtons);
    ZTCaseResponse response;
    response.data.caseInfo =
        co_await populateCaseInfo(context, uiResources, filter.excludeAdditionalActions);
    // The resources are moved only here, after populateCaseInfo has received its own reference to
    // them.
    if (!filter.excludeUiResources)
        response.uiResources = std::move(uiResources);
    co_return response;
}

}  // namespace

// The members are copied into the coroutine, so the task does not need this builder to stay alive.
Task<ZTCaseResponse> ZTCaseResponseBuilder::build() const {
    return buildResponse(workItem_, viewId_, filter_);
}

Task<CaseInfo> populateCaseInfo(CaseResponseContext context, Ref<UIResources> uiResources,
                                bool excludeAdditionalActions) {
    return buildCaseInfo(std::move(context), std::move(uiResources), excludeAdditionalActions);
}

Task<std::vector<Assignment>> assignmentsBuilder(Shared<WorkItem> workItem) {
    return buildAssignments(std::move(workItem));
}

Task<std::vector<Action>> flowActionsBuilder(Shared<WorkItem> workItem) {
    return buildFlowActions(std::move(workItem));
}

Task<std::optional<std::vector<Action>>> caseActionsBuilder(Shared<WorkItem> workItem) {
    return buildCaseActions(std::move(workItem));
}

SLA slaBuilder(const WorkItem& workItem) {
    // A deadline or goal that is not set becomes an empty text.
    auto text = [](const std::optional<YDateTime>& time) {
        return time ? time->toString() : std::string();
    };
    return SLA{text(workItem.qySLADeadline()), text(workItem.qySLAGoal())};
}

Associations associationsBuilder() {
    return Associations{false};
}

PageRef ResponseContentBuilder::build() const {
    // Without field definitions nothing says which properties to send, so the page is empty and
    // does not even carry "classID".
    if (!uiResources_ || !uiResources_->resources)
        return SerializablePage::make();
    const WorkItem& item = *context_.referencedWorkItem;
    const std::string& className = item.className();
    // A definition with an empty type, or with "Unknown" in any letter case, can never be chosen.
    auto usable = [](const Field& field) {
        return !field.type.empty() && !equalsIgnoringASCIICase(field.type, "Unknown");
    };
    KeySet names;
    FieldTypes types;
    for (const auto& [name, definitions] : uiResources_->resources->fields) {
        // The first usable definition of the case's own class wins; failing that, the first usable
        // one with any class. For a case of class C and definitions of classes A, B and C in that
        // order, C is taken; without C, A is taken.
        const Field* chosen = nullptr;
        for (const Field& field : definitions) {
            if (field.classID == className && usable(field)) {
                chosen = &field;
                break;
            }
        }
        for (const Field& field : definitions) {
            if (chosen)
                break;
            if (!field.classID.empty() && usable(field))
                chosen = &field;
        }
        // A property without a usable definition is just left out, whereas a chosen type that has
        // no known field type fails the whole response below.
        if (!chosen)
            continue;
        auto type = objects::fieldTypeFrom(chosen->type);
        if (!type) {
            throw IllegalStateException(
                "ResponseContentBuilder making response content :: Unknown Field Type: " +
                chosen->type);
        }
        names.insert(name);
        types.insert_or_assign(name, *type);
    }
    SerializablePage::Map entries = copy(item, names, {}, types)->entries();
    // Set after the copy, so it replaces any "classID" that came from the case's own properties.
    entries.insertOrAssign("classID", StringPrimitive(className));
    return SerializablePage::make(std::move(entries));
}

}  // namespace orvane::offline

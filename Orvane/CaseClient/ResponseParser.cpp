/*
 * Picks single pieces out of a case API response, keeping no state between calls. Optional lists
 * count as empty when absent, whereas a missing case id, missing content or unexpected form
 * headers raise IllegalStateException.
 */
#include "Orvane/CaseClient/ResponseParser.h"

namespace orvane {
namespace {

const std::string& requireCaseIdForAction(const CaseInfo& info) {
    if (!info.id)
        throw IllegalStateException("Case id must be available when creating a case wide action.");
    return *info.id;
}

}  // namespace

std::string caseId(const ZTCaseResponse& response) {
    if (!response.data.caseInfo.id)
        throw IllegalStateException("Missing case id");
    return *response.data.caseInfo.id;
}

std::string casePyId(const ZTCaseResponse& response) {
    const PageRef& content = response.data.caseInfo.content;
    if (!content)
        throw IllegalStateException("Missing case qyID");
    return content->getString("qyID");
}

std::vector<FormActionCaseAction> caseLocalActions(const ZTCaseResponse& response) {
    const CaseInfo& info = response.data.caseInfo;
    std::vector<FormActionCaseAction> actions;
    // value_or returns a vector of its own, which the loop keeps alive until it ends. The id is
    // asked for inside the loop, so a case with neither id nor entries gives an empty list instead
    // of an exception.
    for (const auto& action : info.availableActions.value_or(std::vector<Action>{}))
        actions.emplace_back(
            FormActionCaseWide{action.name, requireCaseIdForAction(info), action.id});
    for (const auto& process : info.availableProcesses.value_or(std::vector<Process>{})) {
        actions.emplace_back(
            FormActionOpenProcess{process.name, requireCaseIdForAction(info), process.id});
    }
    return actions;
}

std::vector<FormActionAssignment> toAssignments(const ZTCaseResponse& response) {
    std::vector<FormActionAssignment> assignments;
    for (const auto& assignment :
         response.data.caseInfo.assignments.value_or(std::vector<Assignment>{})) {
        // An assignment without this link is left out, so the result can be shorter than the
        // response's list.
        if (const Link* open = assignment.links.get("open"))
            assignments.push_back({assignment.id, assignment.name.value_or(""), open->href});
    }
    return assignments;
}

bool isFollowed(const ZTCaseResponse& response) {
    const auto& associations = response.data.caseInfo.associations;
    // Absent associations count as not followed.
    return associations && associations->follows;
}

std::vector<std::string> toFollowedItems(const ZTDataViewsResponse& response) {
    std::vector<std::string> items;
    for (const PageRef& row : response.data())
        items.push_back(row->getString("qzInsKey"));
    return items;
}

std::string formETag(const HeadersContainer* headers) {
    // The dynamic type of the headers decides which tag is read. A null pointer fails both casts
    // and so ends in the same exception as an unrelated header type.
    if (const auto* etag = dynamic_cast<const ETagContainer*>(headers))
        return etag->ETag();
    if (const auto* created = dynamic_cast<const ResourceCreatedContainer*>(headers))
        return created->eTag();
    throw IllegalStateException(
        "Unexpected HTTP headers returned in the ZT response representing a form");
}

}  // namespace orvane

#pragma once
// What the engine reads from successful case API responses that is not a screen: the case's
// identifiers, its case-wide actions, processes and assignments, the follow state, followed items
// and the optimistic-locking tag of a form. Each operation passes its response through the
// success check first, so a failure arrives as its ResponseException.

#include <string>
#include <vector>

#include "Orvane/CaseAPI/CaseAPIHeaders.h"
#include "Orvane/CaseClient/CaseApiErrors.h"
#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Model/Response/Responses.h"

namespace orvane {

// An assignment that can be opened, with the link that opens it.
struct FormActionAssignment {
    std::string id;
    std::string name;
    std::string href;
    bool operator==(const FormActionAssignment&) const = default;
};

// "Missing case id" when the case has none.
std::string caseId(const ZTCaseResponse& response);
// The "qyID" text of the case content; "Missing case qyID" without content.
std::string casePyId(const ZTCaseResponse& response);
// Case-wide actions, then optional processes; "Case id must be available when creating a case
// wide action." for an entry of a case without id.
std::vector<FormActionCaseAction> caseLocalActions(const ZTCaseResponse& response);
// The assignments that have an "open" link.
std::vector<FormActionAssignment> toAssignments(const ZTCaseResponse& response);
bool isFollowed(const ZTCaseResponse& response);
// The "qzInsKey" text of every row.
std::vector<std::string> toFollowedItems(const ZTDataViewsResponse& response);
// The ETag of a submit or an opened assignment, or the eTag of a created case; an
// IllegalStateException for other headers.
std::string formETag(const HeadersContainer* headers);

}  // namespace orvane

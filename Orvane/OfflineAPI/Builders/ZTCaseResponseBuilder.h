#pragma once
// The case response an offline assignment or case view answers with, composed from store items
// alone: the case information with its content, assignments and actions, and the UI resources.

#include <string>
#include <vector>

#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/OfflineAPI/Builders/CaseResponseContext.h"

namespace orvane::offline {

class ZTCaseResponseBuilder {
  public:
    struct Filter {
        bool excludeUiResources = false;
        bool excludeAdditionalActions = false;
        bool includeActionButtons = false;
    };

    ZTCaseResponseBuilder(Shared<WorkItem> workItem, std::string viewId)
        : workItem_(std::move(workItem)), viewId_(std::move(viewId)) {}

    template <class Block>
    ZTCaseResponseBuilder& filter(Block&& block) {
        block(filter_);
        return *this;
    }

    Task<ZTCaseResponse> build() const;

  private:
    Shared<WorkItem> workItem_;
    std::string viewId_;
    Filter filter_;
};

Task<CaseInfo> populateCaseInfo(CaseResponseContext context, Ref<UIResources> uiResources,
                                bool excludeAdditionalActions);
// At most one: the current assignment, when the case has one and a flow page.
Task<std::vector<Assignment>> assignmentsBuilder(Shared<WorkItem> workItem);
// The current assignment's "FlowAction" actions.
Task<std::vector<Action>> flowActionsBuilder(Shared<WorkItem> workItem);
// Its "LocalCase" actions; none (not empty) without a current assignment.
Task<std::optional<std::vector<Action>>> caseActionsBuilder(Shared<WorkItem> workItem);
SLA slaBuilder(const WorkItem& workItem);
Associations associationsBuilder();

// The case content: the case's page with the properties that the UI resources define, each
// converted by its field type, and "classID".
class ResponseContentBuilder {
  public:
    ResponseContentBuilder(CaseResponseContext context, Ref<UIResources> uiResources)
        : context_(std::move(context)), uiResources_(std::move(uiResources)) {}
    PageRef build() const;

  private:
    CaseResponseContext context_;
    Ref<UIResources> uiResources_;
};

}  // namespace orvane::offline

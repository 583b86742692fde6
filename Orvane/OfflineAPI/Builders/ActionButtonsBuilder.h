#pragma once
// The buttons of an assignment's form offline, decided from the stored assignment and its flow:
// "main" holds Next (a screen flow's step that is not the last) or Submit; "secondary" holds
// Previous (a screen flow's step that is not the first) and Cancel.

#include <string>
#include <vector>

#include "Orvane/Model/Response/ViewReference.h"
#include "Orvane/OfflineAPI/Builders/CaseResponseContext.h"

namespace orvane::offline {

using ActionButtons = OrderedMap<std::string, std::vector<ActionButton>>;

class ActionButtonsBuilder {
  public:
    explicit ActionButtonsBuilder(CaseResponseContext context) : context_(std::move(context)) {}

    Task<ActionButtons> build() const;

    static bool isScreenFlowFirstStep(const FlowRule& flow, const WorkAssignment& assignment);
    static bool isScreenFlowLastStep(const FlowRule& flow, const WorkAssignment& assignment);
    // The nearest assignment shapes before and after `shape`: a direct neighbour wins over
    // anything further; each shape is searched from once, so connectors in a loop end the search.
    static Shared<FlowShape> getPreviousAssignmentShapeOrNull(const FlowRule& flow,
                                                              const FlowShape& shape);
    static Shared<FlowShape> getNextAssignmentShapeOrNull(const FlowRule& flow,
                                                          const FlowShape& shape);

  private:
    CaseResponseContext context_;
};

}  // namespace orvane::offline

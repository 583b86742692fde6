#pragma once
// The stored cases, assignments, view rules, flows, flow actions, case types, attachment records
// and data views as the offline tree reads them: each is the decoded page itself with named
// members over its keys (required members fail on a missing key or another kind, optional ones
// answer nothing), and the small logic around them: the current assignment of a case, the flow
// of an assignment, the shapes around a shape, the views a view references. Members marked as
// computed once are evaluated on first use and kept.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/DataKernel/ComputedOnce.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/OfflineAPI/Bridge/StoreReaders.h"
#include "Orvane/OfflineAPI/Objects/FieldType.h"

namespace orvane::offline {

class WorkItem final : public SerializablePage {
  public:
    WorkItem(BridgePtr bridge, Map map)
        : SerializablePage(std::move(map)), bridge_(std::move(bridge)) {}

    const BridgePtr& bridge() const { return bridge_; }

    // "qxObjClass" in upper case; computed once.
    const std::string& className() const;
    const std::string& qzInsKey() const { return getString("qzInsKey"); }
    const std::string& qyID() const { return getString("qyID"); }
    std::optional<std::string> qyLabel() const;
    std::optional<std::string> qyStatusWork() const;
    std::optional<YDecimal> qxUrgencyWork() const;
    std::optional<std::string> qxCurrentStage() const;
    std::optional<std::string> qxCurrentStageLabel() const;
    std::optional<std::string> qxCreateOperator() const;
    std::optional<YDateTime> qxCreateDateTime() const;
    std::optional<std::string> qxUpdateOperator() const;
    std::optional<YDateTime> qxUpdateDateTime() const;
    // One sub-page per flow, by flow name.
    PageRef qxFlow() const;
    std::optional<YDateTime> qySLAGoal() const;
    std::optional<YDateTime> qySLADeadline() const;

    // The properties metadata of each class in order, one read after another; classes without
    // any are skipped.
    Task<std::vector<PageRef>> getPropertiesMetadata(std::vector<std::string> classNames) const;
    Task<Shared<CaseType>> getCaseType() const;
    Task<Shared<ViewRule>> getView(std::string viewName) const;
    // The assignment of the current flow, or null (no flow, or none stored).
    Task<Shared<WorkAssignment>> getAssignment() const;

  private:
    Shared<WorkItem> self() const;

    BridgePtr bridge_;
    kernel::ComputedOnce<std::string> className_;
};

class WorkAssignment final : public SerializablePage {
  public:
    WorkAssignment(BridgePtr bridge, Map map)
        : SerializablePage(std::move(map)), bridge_(std::move(bridge)) {}

    const std::string& qxFlowName() const { return getString("qxFlowName"); }
    std::optional<YDecimal> qxUrgencyAssign() const;
    const std::string& qzInsKey() const { return getString("qzInsKey"); }
    const std::string& qxRefObjectKey() const { return getString("qxRefObjectKey"); }
    const std::string& qyDefaultTaskStatus() const { return getString("qyDefaultTaskStatus"); }
    // An absent key or another kind gives an empty list.
    ListRef qyAssignActions() const;
    const std::string& qxFlowInsKey() const { return getString("qxFlowInsKey"); }
    const std::string& qxTaskName() const { return getString("qxTaskName"); }

    // The flow rule "part0 part1!part2" of the flow instance key.
    Task<Shared<FlowRule>> getFlow() const;

  private:
    BridgePtr bridge_;
};

class FlowShape final : public SerializablePage {
  public:
    // Fails when the page has no text "qxObjClass".
    explicit FlowShape(Map map);

    const std::string& qxSubscript() const { return getString("qxSubscript"); }
    const std::string& qxObjClass() const { return getString("qxObjClass"); }
    bool isAssignmentShape() const { return isAssignmentShape_; }

  private:
    bool isAssignmentShape_;
};

class FlowRule final : public SerializablePage {
  public:
    using SerializablePage::SerializablePage;

    const std::string& qyCategory() const { return getString("qyCategory"); }
    ListRef qyFromTasks() const { return getList("qyFromTasks"); }
    PageRef qyModelProcess() const { return getPage("qyModelProcess"); }
    // "ScreenFlow" anywhere in the category, or the category "LegacyScreen".
    bool isScreenFlow() const;

    Shared<FlowShape> getFlowShape(std::string_view name) const;
    // The shapes the connectors lead to from `shape`, in the flow's order.
    std::vector<Shared<FlowShape>> getConnectedToFlowShapes(const FlowShape& shape) const;
    // The shapes whose connectors lead to `shape`, in the flow's order.
    std::vector<Shared<FlowShape>> getConnectedFromFlowShapes(const FlowShape& shape) const;
};

class ViewRule final : public SerializablePage {
  public:
    ViewRule(BridgePtr bridge, Map map, std::string viewClassForClientStore)
        : SerializablePage(std::move(map)),
          bridge_(std::move(bridge)),
          viewClassForClientStore_(std::move(viewClassForClientStore)) {}

    const std::string& viewClassForClientStore() const { return viewClassForClientStore_; }
    const std::string& qxInsName() const { return getString("qxInsName"); }
    const std::string& qyRuleName() const { return getString("qyRuleName"); }
    // The JSON texts under "qxViewMetadata" and "qxContextMetadata" as pages; computed once.
    const PageRef& qxViewMetadata() const;
    const PageRef& qxContextMetadata() const;
    // The names of the pages of "$views" in the context metadata, in order, without repeats;
    // computed once.
    const std::vector<std::string>& referencedViewsList() const;

    // The view rule that `name` references from this view, or null when the name points to a
    // property of the case that holds no view name.
    Task<Shared<ViewRule>> getReferencedView(std::string name, Shared<WorkItem> workItem) const;

  private:
    BridgePtr bridge_;
    std::string viewClassForClientStore_;
    kernel::ComputedOnce<PageRef> viewMetadata_;
    kernel::ComputedOnce<PageRef> contextMetadata_;
    kernel::ComputedOnce<std::vector<std::string>> referencedViews_;
};

class FlowActionRule final : public SerializablePage {
  public:
    using SerializablePage::SerializablePage;
    const std::string& qyViewReference() const { return getString("qyViewReference"); }
};

class CaseType final : public SerializablePage {
  public:
    using SerializablePage::SerializablePage;
    std::optional<std::string> qyLabel() const;
};

class AttachmentInfo final : public SerializablePage {
  public:
    using SerializablePage::SerializablePage;
    const std::string& qxAttachName() const { return getString("qxAttachName"); }
    const std::string& qxLinkedRefTo() const { return getString("qxLinkedRefTo"); }
};

class PageListDataView final : public SerializablePage {
  public:
    using SerializablePage::SerializablePage;
    // The pages of "records"; computed once.
    const std::vector<PageRef>& records() const;

  private:
    kernel::ComputedOnce<std::vector<PageRef>> records_;
};

class PageListDataViewMetadata final : public SerializablePage {
  public:
    using TypesMap = std::map<std::string, objects::FieldType, std::less<>>;
    using SerializablePage::SerializablePage;

    // "fieldID" to the field type of "dataType" of every page of "fields"; computed once.
    const TypesMap& typesMap() const;
    // The SHA-512 of the declared parameters' values joined by "~^|^~" ("null" for a missing or
    // empty one).
    std::string getSnapshotHashName(const SerializablePage& parameters) const;

  private:
    kernel::ComputedOnce<TypesMap> typesMap_;
};

class SinglePageDataView final : public SerializablePage {
  public:
    using SerializablePage::SerializablePage;
};

}  // namespace orvane::offline

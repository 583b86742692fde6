#pragma once
// The readers of store items by kind: each knows under which type key and handle the server
// stores a rule or record, fetches it through the bridge (so it waits for the first
// synchronisation), decodes its JSON and wraps it in the domain object its caller needs. Also the
// plain query operations and the three failures of store reads.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/SerializablePage.h"
#include "Orvane/OfflineAPI/Bridge/NZTIOClientStoreBridge.h"
#include "Orvane/OfflineAPI/Model/DataPageModel.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

// The host answered an item read with a failure, kept as `failureObject`.
class ClientStoreUnableToFetchException final
    : public ThrowableKind<ClientStoreUnableToFetchException, Throwable> {
  public:
    static constexpr const char* kName = "ClientStoreUnableToFetchException";
    ClientStoreUnableToFetchException(std::string message, NZTIOClientStoreFailurePtr failure)
        : ThrowableKind(std::move(message)), failureObject_(std::move(failure)) {}
    const NZTIOClientStoreFailurePtr& failureObject() const { return failureObject_; }

  private:
    NZTIOClientStoreFailurePtr failureObject_;
};

// An item that a reader requires is missing or has no content.
ORVANE_THROWABLE_KIND(ClientStoreNotFoundException, Throwable);
// A read query failed, or was refused before it reached the store.
ORVANE_THROWABLE_KIND(RunQueryUnableToFetchException, Throwable);

namespace offline {

using BridgePtr = std::shared_ptr<NZTIOClientStoreBridge>;

class AttachmentInfo;
class CaseType;
class DataViewReportDefinition;
class FlowActionRule;
class FlowRule;
class PageListDataView;
class PageListDataViewMetadata;
class SinglePageDataView;
class ViewRule;
class WorkAssignment;
class WorkItem;

template <class T>
using Shared = std::shared_ptr<const T>;

// The case from its class's table when the class map names one, else from "WORKITEM".
Task<Shared<WorkItem>> getWorkItem(BridgePtr bridge, std::string handle);
// "CASETYPE-PROPERTIES-METADATA" of the upper-cased class; null when missing.
Task<PageRef> getPropertiesMetadata(BridgePtr bridge, std::string className);
// "RULE-OBJ-CASETYPE", "<CLASS>!QYDEFAULT".
Task<Shared<CaseType>> getCaseType(BridgePtr bridge, std::string className);
// "ASSIGN-", the handle unchanged.
Task<Shared<WorkAssignment>> getAssignment(BridgePtr bridge, std::string handle);
Task<Shared<WorkAssignment>> getAssignmentOrNull(BridgePtr bridge, std::string handle);
// The "DATA-WORKATTACH-FILE" item itself (its content and file location).
Task<NZTIOSynchronizationItem> getAttachment(BridgePtr bridge, std::string handle);
// "DATA-WORKATTACH-FILE-ORVANE-INFO".
Task<Shared<AttachmentInfo>> getAttachmentInfo(BridgePtr bridge, std::string handle);
// "RULE-UI-VIEW", "<CLASS>!<VIEW>"; the rule keeps the class name as given.
Task<Shared<ViewRule>> getViewRule(BridgePtr bridge, std::string className, std::string viewName);
// "RULE-OBJ-FLOW", the handle unchanged.
Task<Shared<FlowRule>> getFlowRule(BridgePtr bridge, std::string handle);
// "flowactionrule", "<CLASS>!<ACTION>".
Task<Shared<FlowActionRule>> getFlowActionRule(BridgePtr bridge, std::string className,
                                               std::string actionName);
// "PAGE-LIST-DATAVIEW-METADATA" of the upper-cased name.
Task<Shared<PageListDataViewMetadata>> getPageListDataViewMetadataOrNull(BridgePtr bridge,
                                                                         std::string name);
Task<std::string> getJsonPageListDataViewMetadata(BridgePtr bridge, std::string name);
// "SINGLE-PAGE-DATAVIEW".
Task<Shared<SinglePageDataView>> getSinglePageDataView(BridgePtr bridge, std::string name);
// "PAGE-LIST-DATAVIEW".
Task<Shared<PageListDataView>> getPageListDataViewOrNull(BridgePtr bridge, std::string name);
// "PAGE-LIST-DATAVIEW-SNAPSHOT".
Task<Shared<PageListDataView>> getDataViewSnapshot(BridgePtr bridge, std::string name);
// "DATAVIEW-REPORT-DEFINITION".
Task<Shared<DataViewReportDefinition>> getReportDefinition(BridgePtr bridge, std::string name);
// "DATA-PAGE-RULE" of the upper-cased name, decoded strictly (unknown keys ignored).
Task<std::optional<DataPage>> getDataPageModelOrNull(BridgePtr bridge, std::string name);
// The page of the item "CLASS-MAP" / "CLASS-MAP", or null.
Task<PageRef> getClassMapOrNull(BridgePtr bridge);

// The cursor of a read query; RunQueryUnableToFetchException when the store refuses it.
NZTIOClientStoreResultSetPtr getRunQueryResultSet(const BridgePtr& bridge, const std::string& query,
                                                  const std::vector<std::string>& args);
// The text of column 0 of the first row; the cursor is closed in every case.
std::optional<std::string> getFirstResultSetRecord(const BridgePtr& bridge,
                                                   const std::string& query,
                                                   const std::vector<std::string>& args);
// The `ctip` of a custom table whose metadata row is applied (soft flag not 2), or none.
std::optional<TableDefinition> getTableDefinitionOrNull(const BridgePtr& bridge,
                                                        const std::string& tableName);

// "Unable to execute query: \"…\" with args: \"[a, b]\"".
std::string unableToExecuteQueryMessage(const std::string& query,
                                        const std::vector<std::string>& args);

}  // namespace offline
}  // namespace orvane

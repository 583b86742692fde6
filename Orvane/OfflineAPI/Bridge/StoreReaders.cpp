/*
 * Turns a type key and a handle into a domain object. An item read awaits the bridge, narrows the
 * answer to the first item's content, decodes that into a page and hands the page's entries to a
 * factory; the public getters choose the key, the spelling of the handle and whether absence
 * throws or gives null. Queries take a second, synchronous path, in which the cursor is read and
 * closed before its text is returned. Reading a work item joins the two: it awaits the class map,
 * may query the table named there, and otherwise falls back to an item read.
 */
#include "Orvane/OfflineAPI/Bridge/StoreReaders.h"

#include "Orvane/OfflineAPI/Domain/WorkObjects.h"
#include "Orvane/OfflineAPI/Filters/DataViewFilters.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Utils/TextUtils.h"
#include "Platform/Foundation/SQLIdentifier.h"

namespace orvane::offline {
namespace {

constexpr const char* kWorkItem = "WORKITEM";
constexpr const char* kClassMap = "CLASS-MAP";
constexpr const char* kAttachmentFile = "DATA-WORKATTACH-FILE";
constexpr const char* kPageListMetadata = "PAGE-LIST-DATAVIEW-METADATA";
// The selected column must stay first, because the caller reads column 0. A row whose SOFTFLAG is
// NULL is left out too, since in SQL NULL != 2 is not true.
constexpr const char* kTableDefinitionQuery =
    "SELECT CTIP FROM CUSTOM_TABLES_METADATA WHERE TABLENAME = ? AND SOFTFLAG != 2";

// For messages only: it adds the quotes and escapes nothing. Table names in SQL go through
// quoteSQLIdentifier instead.
std::string quotedStoreText(const std::string& text) {
    return "\"" + text + "\"";
}

// Keeps three outcomes apart: a store failure throws, an empty list gives nullopt, and otherwise
// the first item is returned and further ones are ignored. Every item reader here ends in this
// call, so even the "OrNull" getters throw when the store itself fails.
Task<std::optional<NZTIOSynchronizationItem>> storeItemOrNull(BridgePtr bridge, std::string type,
                                                              std::string handle) {
    // Both strings are copied into the call because the failure message below still needs them.
    auto result = co_await bridge->awaitItems(type, handle);
    if (auto failure = result.failure()) {
        throw ClientStoreUnableToFetchException("Unable to find item of type " +
                                                    quotedStoreText(type) + " with id " +
                                                    quotedStoreText(handle) + " in ClientStore",
                                                std::move(failure));
    }
    // The failure was ruled out above, so success() cannot be null here.
    auto& items = result.success()->value;
    if (items.empty())
        co_return std::nullopt;
    co_return std::move(items.front());
}

// Nullopt has two causes that callers can no longer tell apart: no such item, or an item whose
// content is null.
Task<std::optional<std::string>> storeItemJsonOrNull(BridgePtr bridge, std::string type,
                                                     std::string handle) {
    auto item = co_await storeItemOrNull(std::move(bridge), std::move(type), std::move(handle));
    if (!item)
        co_return std::nullopt;
    co_return std::move(item->content);
}

// Turns both causes of a null content into one exception, so "Empty content" is also the message
// for an item that does not exist. Type and handle are copied into the read to be quoted here
// afterwards.
Task<std::string> requiredItemJson(BridgePtr bridge, std::string type, std::string handle) {
    auto content = co_await storeItemJsonOrNull(std::move(bridge), type, handle);
    if (!content) {
        throw ClientStoreNotFoundException("Empty content for the item of type " +
                                           quotedStoreText(type) + " with id " +
                                           quotedStoreText(handle));
    }
    co_return std::move(*content);
}

// A required item's content as a page wrapped in T, built by `make(page map)`.
template <class T, class Make>
Task<Shared<T>> requiredItemPage(BridgePtr bridge, std::string type, std::string handle,
                                 Make make) {
    std::string content =
        co_await requiredItemJson(std::move(bridge), std::move(type), std::move(handle));
    // The factory takes the map by value, so the domain object gets entries of its own and does
    // not depend on the decoded page, which this statement lets go.
    co_return make(decodePage(content)->entries());
}

// The optional twin of requiredItemPage: the factory is not called when there is no content, and
// the caller gets a null pointer.
template <class T, class Make>
Task<Shared<T>> itemPageOrNull(BridgePtr bridge, std::string type, std::string handle, Make make) {
    auto content =
        co_await storeItemJsonOrNull(std::move(bridge), std::move(type), std::move(handle));
    if (!content)
        co_return nullptr;
    co_return make(decodePage(*content)->entries());
}

template <class T>
auto plainDomainObject() {
    return [](SerializablePage::Map map) { return std::make_shared<const T>(std::move(map)); };
}

// For domain objects whose constructor takes the bridge ahead of the map. The factory holds its
// own reference, so the bridge lives at least until the object is made.
template <class T>
auto domainObjectWithBridge(BridgePtr bridge) {
    return [bridge = std::move(bridge)](SerializablePage::Map map) {
        return std::make_shared<const T>(bridge, std::move(map));
    };
}

// Prefers the table of the case's class and falls back to the WORKITEM item when there is no class
// map, no entry for the class, no table name, no matching row or a NULL stream. A refused table
// name or a failed query throws instead of falling back.
Task<Shared<WorkItem>> readWorkItem(BridgePtr bridge, std::string handle) {
    if (PageRef classMap = co_await getClassMapOrNull(bridge)) {
        // The class is the part before the first space: "Org-Work C-12" gives "Org-Work", looked
        // up in the map in upper case. Without a space, find returns npos and the whole handle is
        // taken as the class.
        const std::string caseClass = handle.substr(0, handle.find(' '));
        PageRef entry = getPageOrNull(*classMap, uppercaseRoot(caseClass));
        std::optional<std::string> table =
            entry ? getStringOrNull(*entry, "tableName") : std::nullopt;
        if (table) {
            // The class map is a store item that the page may rewrite.
            if (!isSafeSQLIdentifier(*table)) {
                throw RunQueryUnableToFetchException("Refused the table name " +
                                                     quotedStoreText(*table) + " of class " +
                                                     quotedStoreText(caseClass));
            }
            // A placeholder can stand for a value but not for a table name, so the checked name is
            // quoted into the text while the handle is bound as an argument.
            auto stream = getFirstResultSetRecord(
                bridge,
                "SELECT QZPVSTREAM FROM " + quoteSQLIdentifier(*table) + " WHERE qzInsKey = ?",
                {handle});
            if (stream)
                co_return std::make_shared<const WorkItem>(bridge, decodePage(*stream)->entries());
        }
    }
    std::string content = co_await requiredItemJson(bridge, kWorkItem, handle);
    co_return std::make_shared<const WorkItem>(bridge, decodePage(content)->entries());
}

// Decodes straight into the DataPage model instead of going through a page and a factory.
Task<std::optional<DataPage>> readDataPage(BridgePtr bridge, std::string name) {
    auto content =
        co_await storeItemJsonOrNull(std::move(bridge), "DATA-PAGE-RULE", uppercaseRoot(name));
    if (!content)
        co_return std::nullopt;
    co_return decodeJson<DataPage>(*content);
}

Task<PageRef> pageJsonOrNull(BridgePtr bridge, std::string type, std::string handle) {
    auto content =
        co_await storeItemJsonOrNull(std::move(bridge), std::move(type), std::move(handle));
    if (!content)
        co_return nullptr;
    co_return decodePage(*content);
}

// Returns the whole item, because an attachment may be described by its fileURL. Only a missing
// item throws; one with null content is returned, unlike in requiredItemJson. The message quotes
// the upper-cased key that was searched for, not the handle as given.
Task<NZTIOSynchronizationItem> readAttachmentItem(BridgePtr bridge, std::string handle) {
    std::string key = uppercaseRoot(handle);
    auto item = co_await storeItemOrNull(std::move(bridge), kAttachmentFile, key);
    if (!item) {
        throw ClientStoreNotFoundException("No ClientStore matches for the item with type " +
                                           quotedStoreText(kAttachmentFile) + " and handle " +
                                           quotedStoreText(key));
    }
    co_return std::move(*item);
}

// Hands out the JSON text undecoded. It reads the same item as getPageListDataViewMetadataOrNull,
// but throws where that one returns null.
Task<std::string> readMetadataJson(BridgePtr bridge, std::string name) {
    co_return co_await requiredItemJson(std::move(bridge), kPageListMetadata, uppercaseRoot(name));
}

}  // namespace

Task<Shared<WorkItem>> getWorkItem(BridgePtr bridge, std::string handle) {
    return readWorkItem(std::move(bridge), std::move(handle));
}

Task<PageRef> getPropertiesMetadata(BridgePtr bridge, std::string className) {
    return pageJsonOrNull(std::move(bridge), "CASETYPE-PROPERTIES-METADATA",
                          uppercaseRoot(className));
}

Task<Shared<CaseType>> getCaseType(BridgePtr bridge, std::string className) {
    return requiredItemPage<CaseType>(bridge, "RULE-OBJ-CASETYPE",
                                      uppercaseRoot(className) + "!QYDEFAULT",
                                      plainDomainObject<CaseType>());
}

Task<Shared<WorkAssignment>> getAssignment(BridgePtr bridge, std::string handle) {
    // The bridge is needed by two arguments whose order of evaluation is unspecified. Moving it
    // into one could leave the other with a null pointer, so it is copied.
    return requiredItemPage<WorkAssignment>(bridge, "ASSIGN-", std::move(handle),
                                            domainObjectWithBridge<WorkAssignment>(bridge));
}

Task<Shared<WorkAssignment>> getAssignmentOrNull(BridgePtr bridge, std::string handle) {
    return itemPageOrNull<WorkAssignment>(bridge, "ASSIGN-", std::move(handle),
                                          domainObjectWithBridge<WorkAssignment>(bridge));
}

Task<NZTIOSynchronizationItem> getAttachment(BridgePtr bridge, std::string handle) {
    return readAttachmentItem(std::move(bridge), std::move(handle));
}

Task<Shared<AttachmentInfo>> getAttachmentInfo(BridgePtr bridge, std::string handle) {
    return requiredItemPage<AttachmentInfo>(bridge, "DATA-WORKATTACH-FILE-ORVANE-INFO",
                                            uppercaseRoot(handle),
                                            plainDomainObject<AttachmentInfo>());
}

Task<Shared<ViewRule>> getViewRule(BridgePtr bridge, std::string className, std::string viewName) {
    std::string handle = uppercaseRoot(className) + "!" + uppercaseRoot(viewName);
    // The captures are copies because the read may still be suspended when this getter has
    // returned. For "Org-Work" and "Create" the item read is "ORG-WORK!CREATE", while the rule
    // receives "Org-Work".
    auto make = [bridge, className](SerializablePage::Map map) {
        return std::make_shared<const ViewRule>(bridge, std::move(map), className);
    };
    return requiredItemPage<ViewRule>(bridge, "RULE-UI-VIEW", std::move(handle), std::move(make));
}

Task<Shared<FlowRule>> getFlowRule(BridgePtr bridge, std::string handle) {
    return requiredItemPage<FlowRule>(std::move(bridge), "RULE-OBJ-FLOW", std::move(handle),
                                      plainDomainObject<FlowRule>());
}

Task<Shared<FlowActionRule>> getFlowActionRule(BridgePtr bridge, std::string className,
                                               std::string actionName) {
    // This type key is lower-case, unlike the others here, and is passed to the bridge exactly as
    // written.
    return requiredItemPage<FlowActionRule>(
        std::move(bridge), "flowactionrule",
        uppercaseRoot(className) + "!" + uppercaseRoot(actionName),
        plainDomainObject<FlowActionRule>());
}

Task<Shared<PageListDataViewMetadata>> getPageListDataViewMetadataOrNull(BridgePtr bridge,
                                                                         std::string name) {
    return itemPageOrNull<PageListDataViewMetadata>(std::move(bridge), kPageListMetadata,
                                                    uppercaseRoot(name),
                                                    plainDomainObject<PageListDataViewMetadata>());
}

Task<std::string> getJsonPageListDataViewMetadata(BridgePtr bridge, std::string name) {
    return readMetadataJson(std::move(bridge), std::move(name));
}

Task<Shared<SinglePageDataView>> getSinglePageDataView(BridgePtr bridge, std::string name) {
    return requiredItemPage<SinglePageDataView>(std::move(bridge), "SINGLE-PAGE-DATAVIEW",
                                                uppercaseRoot(name),
                                                plainDomainObject<SinglePageDataView>());
}

Task<Shared<PageListDataView>> getPageListDataViewOrNull(BridgePtr bridge, std::string name) {
    return itemPageOrNull<PageListDataView>(std::move(bridge), "PAGE-LIST-DATAVIEW",
                                            uppercaseRoot(name),
                                            plainDomainObject<PageListDataView>());
}

// Gives the same object type as getPageListDataViewOrNull, but from a different type key, and a
// missing snapshot throws.
Task<Shared<PageListDataView>> getDataViewSnapshot(BridgePtr bridge, std::string name) {
    return requiredItemPage<PageListDataView>(std::move(bridge), "PAGE-LIST-DATAVIEW-SNAPSHOT",
                                              uppercaseRoot(name),
                                              plainDomainObject<PageListDataView>());
}

Task<Shared<DataViewReportDefinition>> getReportDefinition(BridgePtr bridge, std::string name) {
    return requiredItemPage<DataViewReportDefinition>(
        std::move(bridge), "DATAVIEW-REPORT-DEFINITION", uppercaseRoot(name),
        plainDomainObject<DataViewReportDefinition>());
}

Task<std::optional<DataPage>> getDataPageModelOrNull(BridgePtr bridge, std::string name) {
    return readDataPage(std::move(bridge), std::move(name));
}

// Null is a normal answer: readWorkItem then goes straight to the WORKITEM item.
Task<PageRef> getClassMapOrNull(BridgePtr bridge) {
    return pageJsonOrNull(std::move(bridge), kClassMap, kClassMap);
}

// Arguments are joined without quotes or escapes, so {"a, b"} and {"a", "b"} both read "[a, b]";
// no arguments give "[]". The text is for reading, not for parsing back.
std::string unableToExecuteQueryMessage(const std::string& query,
                                        const std::vector<std::string>& args) {
    std::string list = "[";
    for (std::size_t i = 0; i < args.size(); ++i)
        list += (i == 0 ? "" : ", ") + args[i];
    list += "]";
    return "Unable to execute query: " + quotedStoreText(query) +
           " with args: " + quotedStoreText(list);
}

// Passes the open cursor to the caller, who must close it; wrapping the work in use() does that.
// The exception carries the query and its arguments, not the store's failure object.
NZTIOClientStoreResultSetPtr getRunQueryResultSet(const BridgePtr& bridge, const std::string& query,
                                                  const std::vector<std::string>& args) {
    auto result = bridge->runReadQuery(query, args);
    if (auto* success = result.success())
        return success->value;
    throw RunQueryUnableToFetchException(unableToExecuteQueryMessage(query, args));
}

std::optional<std::string> getFirstResultSetRecord(const BridgePtr& bridge,
                                                   const std::string& query,
                                                   const std::vector<std::string>& args) {
    auto cursor = getRunQueryResultSet(bridge, query, args);
    // The return type is spelled out because nullopt and the optional string would deduce
    // different types. The string is an own copy, so it outlives the cursor that use() closes.
    return use(*cursor, [](NZTIOClientStoreResultSet& rows) -> std::optional<std::string> {
        // The cursor starts before the first row, so it must be moved before column 0 is read. No
        // row and a NULL column both end as nullopt.
        if (!rows.moveToNext())
            return std::nullopt;
        return rows.getStringOrNull(0);
    });
}

// The name is bound as given, without upper-casing. No decoding is tried when the metadata row is
// absent or its CTIP is NULL.
std::optional<TableDefinition> getTableDefinitionOrNull(const BridgePtr& bridge,
                                                        const std::string& tableName) {
    auto ctip = getFirstResultSetRecord(bridge, kTableDefinitionQuery, {tableName});
    if (!ctip)
        return std::nullopt;
    return decodeJson<TableDefinition>(*ctip);
}

}  // namespace orvane::offline

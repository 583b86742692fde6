#pragma once
// Everything that reads or changes the client store for the page, the native bridge and the
// client store service goes through this facade: each operation builds storage actions, has the
// executor run them, checks what they answered and hands the caller the value it expects. It
// also builds the "clientstore://" identifiers of stored items and queued actions.
//
// Completions run on the executor queue that ran the work; callers move to their own thread.

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Result.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageActionsExecutor.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreForwardAction.h"

class VKTSQLiteStatement;

class VKDOfflineStorage {
  public:
    template <class T>
    using Completion = CompletionHandler<void(Result<T>)>;

    struct ItemUrlOptions {
        bool decodeBase64 = false;
        std::optional<std::string> fileExtension;
    };

    explicit VKDOfflineStorage(std::shared_ptr<VKDOfflineStorageActionsExecutor> executor);
    virtual ~VKDOfflineStorage() = default;

    const std::shared_ptr<VKDOfflineStorageActionsExecutor>& actionsExecutor() const {
        return actionsExecutor_;
    }

    // The first item of that type and handle; code 11 when there is none.
    virtual void getItem(std::string type, std::string handle,
                         Completion<VKDStringDictionary> completion);
    // The items of each request ("type" and "handle"; "*" in a handle matches any run of
    // characters), all in request order. A request without "type" or "handle" refuses the whole
    // call with code 9.
    void getItems(std::vector<VKDStringDictionary> requests,
                  Completion<VKDStringDictionaries> completion);
    // "clientstore://I/{T|B}/<type>/<handle>[/.<extension>]", each part percent-encoded.
    void getItemUrl(std::string type, std::string handle, ItemUrlOptions options,
                    Completion<std::string> completion);
    void getAction(std::int64_t actionId, Completion<VKDStringDictionary> completion);
    // "clientstore://A/T/<id>/.txt".
    void getActionUrl(std::int64_t actionId, Completion<std::string> completion);
    // The rows of a read-only query, shaped after a custom table when one is named.
    void runQuery(std::string query, std::vector<boost::json::value> args,
                  std::optional<std::string> targetTableName,
                  Completion<boost::json::array> completion);
    // A read-only query prepared and bound on the calling thread, on a connection of its own;
    // the caller steps it. Throws.
    std::shared_ptr<VKTSQLiteStatement> rawQuery(const std::string& query,
                                                 const std::vector<std::string>& args);
    void getQueuedActionsCount(boost::json::object options, Completion<std::int64_t> completion);
    void listActions(bool getDetails, boost::json::object options,
                     Completion<VKDStringDictionaries> completion);
    void getItemsStats(Completion<std::vector<VKDSynchronizationItemStats>> completion);
    void getItemsCount(Completion<std::int64_t> completion);
    void getItemTypes(Completion<std::vector<std::string>> completion);
    void getAppResources(Completion<std::vector<VKDOfflineResource>> completion);
    void getCustomTableSizes(std::vector<std::string> tableNames,
                             Completion<std::vector<std::int64_t>> completion);
    // The new action's id.
    void addAction(VKDClientStoreForwardAction action, Completion<std::int64_t> completion);
    void removeAction(std::int64_t identifier, Completion<void> completion);
    void clearActions(Completion<void> completion);
    void clearItems(Completion<void> completion);
    // Deletes the item and queues the actions in one transaction.
    void deleteItem(std::string type, std::string handle,
                    std::optional<std::vector<VKDClientStoreForwardAction>> actions,
                    Completion<void> completion);
    // A batch: the results in action order.
    void execute(std::vector<VKDOfflineStorageActionPtr> actions,
                 Completion<std::vector<VKDOfflineStorageResult>> completion);

    // The identifier forms, for callers that already know the item exists.
    static std::string itemUrl(const std::string& type, const std::string& handle,
                               const ItemUrlOptions& options);
    static std::string actionUrl(std::int64_t actionId);

  private:
    template <class T>
    void run(VKDOfflineStorageActionPtr action, std::string wrongType, Completion<T> completion);

    std::shared_ptr<VKDOfflineStorageActionsExecutor> actionsExecutor_;
};

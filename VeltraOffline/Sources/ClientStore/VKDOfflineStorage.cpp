#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"

#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageItemActions.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageQueueActions.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageReadActions.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Synchronization/VKDItemHandles.h"

namespace {

ErrorPtr storeError(const std::string& message, VKDClientStoreErrorCode code) {
    return std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(message, code));
}

ErrorPtr internalError(const std::string& message) {
    return storeError(message, VKDClientStoreErrorCode::internalError);
}

// Letters, digits and the query characters except "/", so that a part never adds a path level.
std::string encodedPart(const std::string& text) {
    static const auto allowed = URLCharacterSet::urlQueryAllowed().removing("/");
    return addingPercentEncoding(text, allowed);
}

// The first record of a read, or code 11 with `notFound` when there is none.
VKDOfflineStorage::Completion<VKDStringDictionaries> firstRecord(
    std::string notFound, VKDOfflineStorage::Completion<VKDStringDictionary> completion) {
    return [notFound = std::move(notFound),
            completion = std::move(completion)](Result<VKDStringDictionaries> result) mutable {
        if (!result)
            return completion(result.error());
        if (result.value().empty())
            return completion(storeError(notFound, VKDClientStoreErrorCode::itemNotFound));
        completion(std::move(result.value().front()));
    };
}

}  // namespace

VKDOfflineStorage::VKDOfflineStorage(std::shared_ptr<VKDOfflineStorageActionsExecutor> executor)
    : actionsExecutor_(std::move(executor)) {}

template <class T>
void VKDOfflineStorage::run(VKDOfflineStorageActionPtr action, std::string wrongType,
                            Completion<T> completion) {
    actionsExecutor_->execute(
        std::move(action), [wrongType = std::move(wrongType), completion = std::move(completion)](
                               Result<VKDOfflineStorageResult> result) mutable {
            if (!result)
                return completion(result.error());
            if constexpr (std::is_void_v<T>) {
                completion(Result<void>());
            } else {
                auto* value = std::get_if<T>(&result.value());
                if (!value)
                    return completion(internalError(wrongType));
                completion(std::move(*value));
            }
        });
}

std::string VKDOfflineStorage::itemUrl(const std::string& type, const std::string& handle,
                                       const ItemUrlOptions& options) {
    std::string url = std::string("clientstore://I/") + (options.decodeBase64 ? "B/" : "T/") +
                      encodedPart(type) + "/" + encodedPart(handle);
    if (options.fileExtension)
        url += "/." + encodedPart(*options.fileExtension);
    return url;
}

std::string VKDOfflineStorage::actionUrl(std::int64_t actionId) {
    return "clientstore://A/T/" + std::to_string(actionId) + "/.txt";
}

void VKDOfflineStorage::getItem(std::string type, std::string handle,
                                Completion<VKDStringDictionary> completion) {
    auto notFound = "Could not find item with type: " + type + " and handle: " + handle + ".";
    run<VKDStringDictionaries>(
        std::make_shared<VKDOfflineStorageReadItems>(std::move(type), std::move(handle)), notFound,
        firstRecord(std::move(notFound), std::move(completion)));
}

void VKDOfflineStorage::getItems(std::vector<VKDStringDictionary> requests,
                                 Completion<VKDStringDictionaries> completion) {
    std::vector<VKDOfflineStorageActionPtr> actions;
    for (const auto& request : requests) {
        const auto type = request.find("type");
        const auto handle = request.find("handle");
        if (type == request.end() || handle == request.end())
            return completion(
                storeError("Get items failed. Every request needs a \"type\" and a \"handle\".",
                           VKDClientStoreErrorCode::illegalArgumentsError));
        actions.push_back(
            std::make_shared<VKDOfflineStorageReadItems>(type->second, handle->second));
    }
    actionsExecutor_->execute(
        std::move(actions), [completion = std::move(completion)](
                                Result<std::vector<VKDOfflineStorageResult>> result) mutable {
            if (!result)
                return completion(result.error());
            VKDStringDictionaries items;
            for (auto& element : result.value()) {
                auto* found = std::get_if<VKDStringDictionaries>(&element);
                if (!found)
                    return completion(internalError("getItem returns incorrect type."));
                std::move(found->begin(), found->end(), std::back_inserter(items));
            }
            completion(std::move(items));
        });
}

void VKDOfflineStorage::getItemUrl(std::string type, std::string handle, ItemUrlOptions options,
                                   Completion<std::string> completion) {
    auto url = itemUrl(type, handle, options);
    run<VKDStringDictionaries>(
        std::make_shared<VKDOfflineStorageReadItems>(std::move(type), std::move(handle)),
        "getItem returns empty result.",
        [url = std::move(url),
         completion = std::move(completion)](Result<VKDStringDictionaries> result) mutable {
            if (!result)
                return completion(result.error());
            if (result.value().empty())
                return completion(internalError("getItem returns empty result."));
            completion(std::move(url));
        });
}

void VKDOfflineStorage::getAction(std::int64_t actionId,
                                  Completion<VKDStringDictionary> completion) {
    auto notFound = "Could not find action with actionid: " + std::to_string(actionId) + ".";
    run<VKDStringDictionaries>(std::make_shared<VKDOfflineStorageGetAction>(actionId), notFound,
                               firstRecord(std::move(notFound), std::move(completion)));
}

void VKDOfflineStorage::getActionUrl(std::int64_t actionId, Completion<std::string> completion) {
    run<VKDStringDictionaries>(
        std::make_shared<VKDOfflineStorageGetAction>(actionId), "getActions returns empty result.",
        [actionId,
         completion = std::move(completion)](Result<VKDStringDictionaries> result) mutable {
            if (!result)
                return completion(result.error());
            if (result.value().empty())
                return completion(internalError("getActions returns empty result."));
            completion(actionUrl(actionId));
        });
}

void VKDOfflineStorage::runQuery(std::string query, std::vector<boost::json::value> args,
                                 std::optional<std::string> targetTableName,
                                 Completion<boost::json::array> completion) {
    run<boost::json::array>(std::make_shared<VKDOfflineStorageRunQuery>(
                                std::move(query), std::move(args), std::move(targetTableName)),
                            "Could not convert result from query execution.",
                            std::move(completion));
}

std::shared_ptr<VKTSQLiteStatement> VKDOfflineStorage::rawQuery(
    const std::string& query, const std::vector<std::string>& args) {
    auto results =
        actionsExecutor_->execute({std::make_shared<VKDOfflineStorageRawQuery>(query, args)});
    auto* statement = std::get_if<std::shared_ptr<VKTSQLiteStatement>>(&results.front());
    if (!statement || !*statement)
        throw VKDClientStoreError::create("Failed to prepare rawQuery. Incorrect return type.",
                                          VKDClientStoreErrorCode::internalError);
    return *statement;
}

void VKDOfflineStorage::getQueuedActionsCount(boost::json::object options,
                                              Completion<std::int64_t> completion) {
    run<std::int64_t>(std::make_shared<VKDOfflineStorageQueuedActionCount>(std::move(options)),
                      "Failed to get queued actions count. Incorrect return type.",
                      std::move(completion));
}

void VKDOfflineStorage::listActions(bool getDetails, boost::json::object options,
                                    Completion<VKDStringDictionaries> completion) {
    run<VKDStringDictionaries>(
        std::make_shared<VKDOfflineStorageListActions>(getDetails, std::move(options)),
        "Failed to get queued actions list. Incorrect return type.", std::move(completion));
}

void VKDOfflineStorage::getItemsStats(
    Completion<std::vector<VKDSynchronizationItemStats>> completion) {
    run<std::vector<VKDSynchronizationItemStats>>(
        std::make_shared<VKDOfflineStorageItemsStats>(),
        "Failed to get items stats. Incorrect return type.", std::move(completion));
}

void VKDOfflineStorage::getItemsCount(Completion<std::int64_t> completion) {
    run<std::int64_t>(std::make_shared<VKDOfflineStorageItemsCount>(),
                      "Failed to get items count. Incorrect return type.", std::move(completion));
}

void VKDOfflineStorage::getItemTypes(Completion<std::vector<std::string>> completion) {
    run<std::vector<std::string>>(std::make_shared<VKDOfflineStorageItemsType>(),
                                  "Failed to get items type. Incorrect return type.",
                                  std::move(completion));
}

void VKDOfflineStorage::getAppResources(Completion<std::vector<VKDOfflineResource>> completion) {
    run<std::vector<VKDOfflineResource>>(std::make_shared<VKDOfflineStorageAppResources>(),
                                         "Failed to get app resources. Incorrect return type.",
                                         std::move(completion));
}

void VKDOfflineStorage::getCustomTableSizes(std::vector<std::string> tableNames,
                                            Completion<std::vector<std::int64_t>> completion) {
    run<std::vector<std::int64_t>>(
        std::make_shared<VKDOfflineStorageGetCustomTableSizes>(std::move(tableNames)),
        "Internal error while obtaing table sizes", std::move(completion));
}

void VKDOfflineStorage::addAction(VKDClientStoreForwardAction action,
                                  Completion<std::int64_t> completion) {
    run<std::int64_t>(std::make_shared<VKDOfflineStorageAddAction>(std::move(action)),
                      "Add action failed. No value returned.", std::move(completion));
}

void VKDOfflineStorage::removeAction(std::int64_t identifier, Completion<void> completion) {
    run<void>(std::make_shared<VKDOfflineStorageDeleteAction>(identifier), {},
              std::move(completion));
}

void VKDOfflineStorage::clearActions(Completion<void> completion) {
    run<void>(std::make_shared<VKDOfflineStorageClearActions>(), {}, std::move(completion));
}

void VKDOfflineStorage::clearItems(Completion<void> completion) {
    run<void>(std::make_shared<VKDOfflineStorageClearItems>(), {}, std::move(completion));
}

void VKDOfflineStorage::deleteItem(std::string type, std::string handle,
                                   std::optional<std::vector<VKDClientStoreForwardAction>> actions,
                                   Completion<void> completion) {
    run<void>(std::make_shared<VKDOfflineStorageDeleteItemWithAction>(
                  std::move(type), std::move(handle), VKDItemHandles::sharedInstance(),
                  std::move(actions)),
              {}, std::move(completion));
}

void VKDOfflineStorage::execute(std::vector<VKDOfflineStorageActionPtr> actions,
                                Completion<std::vector<VKDOfflineStorageResult>> completion) {
    actionsExecutor_->execute(std::move(actions), std::move(completion));
}

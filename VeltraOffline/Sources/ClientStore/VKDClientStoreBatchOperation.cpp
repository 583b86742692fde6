#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBatchOperation.h"

#include <boost/json/serialize.hpp>

#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageItemActions.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageQueueActions.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorageReadActions.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Synchronization/VKDItemHandles.h"

namespace json = boost::json;

namespace {

struct Unfit {};

std::string text(const json::object& dictionary, const char* key) {
    const auto* value = dictionary.if_contains(key);
    if (!value || !value->is_string())
        throw Unfit{};
    return std::string(value->get_string());
}

VKDClientStoreForwardAction forwardAction(const json::object& dictionary) {
    auto action = VKDClientStoreForwardAction::with(dictionary);
    if (!action)
        throw Unfit{};
    return std::move(*action);
}

std::string described(const char* className,
                      std::initializer_list<std::pair<const char*, std::string>> parts) {
    std::string text = std::string("<VeltraOffline.") + className + ": ";
    bool first = true;
    for (const auto& [label, value] : parts) {
        text += (first ? "" : ", ") + std::string(label) + ": " + value;
        first = false;
    }
    return text + ">";
}

std::string actionText(const VKDClientStoreForwardAction& action) {
    return "metadata: " + action.metadataStringified() + ", data: " + action.dataStringified();
}

VKDClientStoreBatchOperationPtr parse(const std::string& name, const json::object& dictionary) {
    if (name == "getItems") {
        auto operation = std::make_shared<VKDClientStoreBatchOperationGetItems>();
        operation->type = text(dictionary, "type");
        operation->handle = text(dictionary, "handle");
        return operation;
    }
    if (name == "writeItem") {
        auto operation = std::make_shared<VKDClientStoreBatchOperationWriteItem>();
        operation->type = text(dictionary, "type");
        operation->handle = text(dictionary, "handle");
        operation->content = text(dictionary, "content");
        return operation;
    }
    if (name == "runQuery") {
        auto operation = std::make_shared<VKDClientStoreBatchOperationRunQuery>();
        operation->query = text(dictionary, "query");
        if (const auto* args = dictionary.if_contains("args")) {
            if (args->is_null())
                operation->parameters.emplace();
            else if (args->is_array())
                operation->parameters.emplace(args->get_array().begin(), args->get_array().end());
            else
                throw Unfit{};
        }
        if (const auto* table = dictionary.if_contains("targetTableName");
            table && table->is_string())
            operation->targetTableName = std::string(table->get_string());
        return operation;
    }
    if (name == "writeBinaryItem") {
        auto operation = std::make_shared<VKDClientStoreBatchOperationWriteBinaryItem>();
        operation->type = text(dictionary, "type");
        operation->handle = text(dictionary, "handle");
        operation->documentId = text(dictionary, "fileReference");
        return operation;
    }
    if (name == "deleteItemWithAction") {
        auto operation = std::make_shared<VKDClientStoreBatchOperationDeleteItemWithAction>();
        operation->type = text(dictionary, "type");
        operation->handle = text(dictionary, "handle");
        std::vector<VKDClientStoreForwardAction> actions;
        if (const auto* list = dictionary.if_contains("actions"); list && list->is_array()) {
            for (const auto& element : list->get_array()) {
                if (!element.is_object()) {
                    actions.clear();
                    break;
                }
                if (auto action = VKDClientStoreForwardAction::with(element.get_object()))
                    actions.push_back(std::move(*action));
            }
        }
        if (!actions.empty())
            operation->forwardActions = std::move(actions);
        return operation;
    }
    if (name == "addAction")
        return std::make_shared<VKDClientStoreBatchOperationAddAction>(forwardAction(dictionary));
    if (name == "addActionWithItemReference")
        return std::make_shared<VKDClientStoreBatchOperationAddActionWithItemReference>(
            text(dictionary, "offlineStorageType"), text(dictionary, "offlineStorageHandle"),
            forwardAction(dictionary));
    return nullptr;
}

}  // namespace

std::string VKDClientStoreBatchOperationWriteItem::description() const {
    return described("VKDClientStoreBatchOperationWriteItem",
                     {{"type", type}, {"handle", handle}, {"content", content}});
}

std::string VKDClientStoreBatchOperationWriteBinaryItem::description() const {
    return described("VKDClientStoreBatchOperationWriteBinaryItem",
                     {{"type", type}, {"handle", handle}, {"fileReference", documentId}});
}

std::string VKDClientStoreBatchOperationGetItems::description() const {
    return described("VKDClientStoreBatchOperationGetItems", {{"type", type}, {"handle", handle}});
}

std::string VKDClientStoreBatchOperationAddAction::description() const {
    return described("VKDClientStoreBatchOperationAddAction",
                     {{"metadata", action.metadataStringified()},
                      {"data", action.dataStringified()},
                      {"options", ::description(action.options())}});
}

std::string VKDClientStoreBatchOperationAddActionWithItemReference::description() const {
    return described("VKDClientStoreBatchOperationAddActionWithItemReference",
                     {{"type", type},
                      {"handle", handle},
                      {"metadata", forwardAction.metadataStringified()},
                      {"data", forwardAction.dataStringified()}});
}

std::string VKDClientStoreBatchOperationDeleteItemWithAction::description() const {
    if (!forwardActions)
        return described("VKDClientStoreBatchOperationDeleteItemWithAction",
                         {{"type", type}, {"handle", handle}});
    std::string actions = "[";
    for (const auto& action : *forwardActions)
        actions += actionText(action);
    return described("VKDClientStoreBatchOperationDeleteItemWithAction",
                     {{"type", type}, {"handle", handle}, {"actions", actions + "]"}});
}

std::string VKDClientStoreBatchOperationRunQuery::description() const {
    return described("VKDClientStoreBatchOperationRunQuery",
                     {{"query", query},
                      {"parameters", parameters ? json::serialize(json::array(parameters->begin(),
                                                                              parameters->end()))
                                                : "nil"},
                      {"targetTableName", targetTableName.value_or("nil")}});
}

VKDClientStoreBatchOperationPtr VKDOperationParser::operation(const json::object& dictionary) {
    const auto* action = dictionary.if_contains("action");
    if (!action || !action->is_string())
        return nullptr;
    try {
        return parse(std::string(action->get_string()), dictionary);
    } catch (const Unfit&) {
        return nullptr;
    }
}

VKDOfflineStorageActionPtr VKDOfflineStorageBatchActionFactory::storageAction(
    const VKDClientStoreBatchOperation& operation) {
    if (const auto* add = dynamic_cast<const VKDClientStoreBatchOperationAddAction*>(&operation))
        return std::make_shared<VKDOfflineStorageAddAction>(add->action);
    if (const auto* reference =
            dynamic_cast<const VKDClientStoreBatchOperationAddActionWithItemReference*>(&operation))
        return std::make_shared<VKDOfflineStorageAddActionWithItemReference>(
            reference->forwardAction, reference->type, reference->handle);
    if (const auto* remove =
            dynamic_cast<const VKDClientStoreBatchOperationDeleteItemWithAction*>(&operation))
        return std::make_shared<VKDOfflineStorageDeleteItemWithAction>(
            remove->type, remove->handle, VKDItemHandles::sharedInstance(), remove->forwardActions);
    if (const auto* read = dynamic_cast<const VKDClientStoreBatchOperationGetItems*>(&operation))
        return std::make_shared<VKDOfflineStorageReadItems>(read->type, read->handle);
    if (const auto* query = dynamic_cast<const VKDClientStoreBatchOperationRunQuery*>(&operation))
        return std::make_shared<VKDOfflineStorageRunQuery>(
            query->query, query->parameters.value_or(std::vector<json::value>{}),
            query->targetTableName);
    if (const auto* binary =
            dynamic_cast<const VKDClientStoreBatchOperationWriteBinaryItem*>(&operation))
        return std::make_shared<VKDOfflineStorageWriteBinaryItem>(binary->type, binary->handle,
                                                                  std::nullopt, binary->documentId);
    if (const auto* write = dynamic_cast<const VKDClientStoreBatchOperationWriteItem*>(&operation))
        return std::make_shared<VKDOfflineStorageWriteItem>(write->type, write->handle,
                                                            write->content);
    throw VKDClientStoreError::create("Undefined operation.",
                                      VKDClientStoreErrorCode::illegalArgumentsError);
}

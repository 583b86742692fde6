#include "VeltraOffline/Sources/ClientStore/VKDClientStoreWebViewPlugin.h"

#include <boost/json.hpp>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBatchOperation.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"

namespace json = boost::json;

namespace {

constexpr int illegalArguments = static_cast<int>(VKDClientStoreErrorCode::illegalArgumentsError);
constexpr int internal = static_cast<int>(VKDClientStoreErrorCode::internalError);

VKTJSValue dictionaryValue(const VKDStringDictionary& dictionary) {
    VKTJSValue::Dictionary value;
    for (const auto& [key, text] : dictionary)
        value.emplace(key, text);
    return value;
}

VKTJSValue arrayOfDictionaries(const VKDStringDictionaries& dictionaries) {
    VKTJSValue::Array array;
    for (const auto& dictionary : dictionaries)
        array.push_back(dictionaryValue(dictionary));
    return array;
}

// A list of texts, or nothing when the value is anything else.
std::optional<std::vector<std::string>> stringArray(const VKTJSValue& value) {
    auto array = value.arrayValueIfPresent();
    if (!array)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& element : *array) {
        auto text = element.stringValueIfPresent();
        if (!text)
            return std::nullopt;
        texts.push_back(std::move(*text));
    }
    return texts;
}

VKTJSValue itemsByType(const std::optional<VKDClientStoreStatus::Items>& items) {
    if (!items)
        return VKTJSValue::Array{};
    VKTJSValue::Dictionary byType;
    for (const auto& [type, handles] : *items)
        byType.emplace(type, VKTJSValue::Array(handles.begin(), handles.end()));
    return byType;
}

}  // namespace

VKDClientStoreWebViewPlugin::VKDClientStoreWebViewPlugin(
    std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)),
      service_(VKDClientStoreService::shared()),
      lastError_(
          VKTJSValue::Dictionary{{"name", VKTJSValue::null()}, {"message", VKTJSValue::null()}}),
      busy_(service_->busy()) {
    observations_.push_back(observe<VKDClientStoreDidAddActionNotification>(
        [](VKDClientStoreWebViewPlugin& self, const auto&) {
            self.dispatchEvent(VKTJSEvent("actionadded"));
        }));
    observations_.push_back(observe<VKDClientStoreDidRemoveActionNotification>(
        [](VKDClientStoreWebViewPlugin& self, const auto&) {
            self.dispatchEvent(VKTJSEvent("actionremoved"));
        }));
    observations_.push_back(observe<VKDClientStoreDidClearActionsNotification>(
        [](VKDClientStoreWebViewPlugin& self, const auto&) {
            self.dispatchEvent(VKTJSEvent("actionscleared"));
        }));
    observations_.push_back(observe<VKDClientStoreDidUpdateStatusNotification>(
        [](VKDClientStoreWebViewPlugin& self, const auto& notification) {
            if (notification.status())
                self.statusDidUpdate(*notification.status());
        }));
    observations_.push_back(observe<VKDClientStoreDidUpdateProgressNotification>(
        [](VKDClientStoreWebViewPlugin& self, const auto& notification) {
            self.progressDidUpdate(notification.progress());
        }));
}

VKDClientStoreWebViewPlugin::~VKDClientStoreWebViewPlugin() = default;

template <class Notification, class Handler>
ObservationToken VKDClientStoreWebViewPlugin::observe(Handler handler) {
    // Notifications come on any thread; the page hears of them on the main thread, and only while
    // the plug-in lives.
    return addVKDObserver<Notification>([this, handler](const Notification& notification) {
        std::weak_ptr<VKTWebViewPlugin> weak = weak_from_this();
        auto copy = std::make_shared<const Notification>(notification);
        DispatchQueue::main()->async([weak, handler, copy] {
            if (auto self = std::static_pointer_cast<VKDClientStoreWebViewPlugin>(weak.lock()))
                handler(*self, *copy);
        });
    });
}

const VKTJSExport& VKDClientStoreWebViewPlugin::exportTable() {
    using P = VKDClientStoreWebViewPlugin;
    static const VKTJSExport table =
        VKTJSExport::of<P>(jsName)
            .protocol("VKDClientStoreWebViewPluginExport")
            .property("busy", "T@\"VKTJSValue\",&,N,V_busy", &P::busy, &P::setBusy)
            .property("lastError", "T@\"VKTJSValue\",&,N,V_lastError", &P::lastError,
                      &P::setLastError)
            .method<&P::getItem>("getItem::promise:")
            .method<&P::getItems>("getItems:promise:")
            .method<&P::getItemTypes>("getItemTypesWithPromise:")
            .method<&P::getItemsStats>("getItemsStatsWithPromise:")
            .method<&P::getOfflineStorageCount>("getOfflineStorageCountWithPromise:")
            .method<&P::writeItems>("writeItems::promise:")
            .method<&P::deleteItem>("deleteItem:::promise:")
            .method<&P::clearItems>("clearItemsWithPromise:")
            .method<&P::runQuery>("runQuery:::promise:")
            .method<&P::getCustomTableSizes>("getCustomTableSizes:promise:")
            .method<&P::listActions>("listActions::promise:")
            .method<&P::getQueuedActionsCount>("getQueuedActionsCount:promise:")
            .method<&P::addAction>("addAction:::promise:")
            .method<&P::removeAction>("removeAction:promise:")
            .method<&P::clearActions>("clearActionsWithPromise:")
            .method<&P::start>("startWithPromise:")
            .method<&P::stop>("stopWithPromise:")
            .method<&P::getFileForwardingState>("getFileForwardingStateWithPromise:")
            .method<&P::setFileForwardingState>("setFileForwardingState:promise:")
            .method<&P::setReportedTypes>("setReportedTypes:promise:")
            .method<&P::setMaxNumberOfActionsPerRequest>("setMaxNumberOfActionsPerRequest:promise:")
            .method<&P::getItemUrl>("getItemUrl:::promise:")
            .method<&P::getActionUrl>("getActionUrl:promise:");
    return table;
}

const std::map<int, std::string>& VKDClientStoreWebViewPlugin::publicErrorNames() {
    // Never destroyed, as the phase names: the store's queues name errors while the process exits.
    static const NoDestructor<std::map<int, std::string>> names(
        std::map<int, std::string>{{1, "INTERNAL"},
                                   {2, "NETWORK_FAILURE"},
                                   {3, "SERVER_FAILURE"},
                                   {4, "CLIENT_DB_FAILURE"},
                                   {5, "CLIENT_PARSING_FAILURE"},
                                   {6, "ALREADY_STARTED"},
                                   {7, "NOT_CONFIGURED"},
                                   {8, "AUTHENTICATION_FAILURE"},
                                   {9, "ILLEGAL_ARGUMENTS"},
                                   {10, "SESSION_EXPIRED"},
                                   {11, "ITEM_NOT_FOUND"},
                                   {12, "PROTOCOL_VERSION_TOO_HIGH"}});
    return *names;
}

const std::map<int, std::string>& VKDClientStoreWebViewPlugin::publicPhaseNames() {
    static const NoDestructor<std::map<int, std::string>> names(
        std::map<int, std::string>{{3, "UPLOAD_STARTED"},
                                   {4, "UPLOAD_COMPLETED"},
                                   {5, "REQUEST_SENT"},
                                   {6, "RESPONSE_INCOMING"},
                                   {7, "RESPONSE_CONSUMED"}});
    return *names;
}

std::string VKDClientStoreWebViewPlugin::publicErrorName(int code) {
    const auto found = publicErrorNames().find(code);
    return found == publicErrorNames().end() ? "INTERNAL" : found->second;
}

VKTJSError VKDClientStoreWebViewPlugin::pageError(const ErrorPtr& error) {
    const auto* storeError = dynamic_cast<const VKDClientStoreError*>(error.get());
    const int code = storeError ? static_cast<int>(storeError->errorCode()) : internal;
    return VKTJSError(publicErrorName(code),
                      error ? error->localizedDescription() : std::string("Internal error"));
}

std::vector<VKTWebViewPluginScript> VKDClientStoreWebViewPlugin::customScripts() const {
    std::vector<VKTWebViewPluginScript> scripts;
    for (const auto& [name, table] :
         {std::pair{"Error", &publicErrorNames()}, std::pair{"Progress", &publicPhaseNames()}}) {
        std::string lines;
        for (const auto& [code, pageName] : *table)
            lines += (lines.empty() ? "" : ",\n") + pageName + ": " + std::to_string(code);
        scripts.push_back(
            VKTWebViewPluginScript::withSource(std::string("window.vkt.plugins.clientstore.") +
                                               name + " = Object.freeze({\n" + lines + "});"));
    }
    return scripts;
}

void VKDClientStoreWebViewPlugin::rejectArguments(const std::shared_ptr<VKTJSPromise>& promise,
                                                  const std::string& message) {
    promise->reject(VKTJSError(publicErrorName(illegalArguments), message));
}

void VKDClientStoreWebViewPlugin::rejectInternal(const std::shared_ptr<VKTJSPromise>& promise,
                                                 const std::string& message) {
    promise->reject(VKTJSError(publicErrorName(internal), message));
}

void VKDClientStoreWebViewPlugin::onMain(std::function<void()> settle) {
    DispatchQueue::main()->async(std::move(settle));
}

// MARK: - Properties

VKTJSValue VKDClientStoreWebViewPlugin::busy() const {
    return busy_;
}

void VKDClientStoreWebViewPlugin::setBusy(const VKTJSValue& value) {
    busy_ = value;
    didChangeValue("busy", value);
}

VKTJSValue VKDClientStoreWebViewPlugin::lastError() const {
    return lastError_;
}

void VKDClientStoreWebViewPlugin::setLastError(const VKTJSValue& value) {
    lastError_ = value;
    didChangeValue("lastError", value);
}

// MARK: - Items and queries

void VKDClientStoreWebViewPlugin::getItem(const VKTJSValue& type, const VKTJSValue& handle,
                                          std::shared_ptr<VKTJSPromise> promise) {
    auto typeText = type.stringValueIfPresent();
    auto handleText = handle.stringValueIfPresent();
    if (!typeText || !handleText)
        return rejectArguments(promise, "Get item failed. Incorrect input data.");
    if (handleText->find('*') != std::string::npos)
        return rejectArguments(promise,
                               "You cannot pass \"*\" as item handle. To retrieve more than one "
                               "item use getItems() method");
    service_->offlineStorage()->getItem(
        *typeText, *handleText, [promise](Result<VKDStringDictionary> result) {
            onMain([promise, result = std::move(result)] {
                if (!result)
                    return promise->reject(pageError(result.error()));
                promise->resolve(dictionaryValue(result.value()));
            });
        });
}

void VKDClientStoreWebViewPlugin::getItems(const VKTJSValue& items,
                                           std::shared_ptr<VKTJSPromise> promise) {
    auto array = items.arrayValueIfPresent();
    std::vector<VKDStringDictionary> requests;
    for (const auto& element : array.value_or(VKTJSValue::Array{})) {
        auto dictionary = element.dictionaryValueIfPresent();
        if (!dictionary)
            return rejectArguments(promise, "Get items failed. Incorrect input data.");
        VKDStringDictionary request;
        for (const auto& [key, value] : *dictionary) {
            auto text = value.stringValueIfPresent();
            if (!text)
                return rejectArguments(promise, "Get items failed. Incorrect input data.");
            request.emplace(key, std::move(*text));
        }
        requests.push_back(std::move(request));
    }
    if (!array)
        return rejectArguments(promise, "Get items failed. Incorrect input data.");
    service_->offlineStorage()->getItems(
        std::move(requests), [promise](Result<VKDStringDictionaries> result) {
            onMain([promise, result = std::move(result)] {
                if (!result)
                    return promise->reject(pageError(result.error()));
                promise->resolve(arrayOfDictionaries(result.value()));
            });
        });
}

void VKDClientStoreWebViewPlugin::getItemUrl(const VKTJSValue& type, const VKTJSValue& handle,
                                             const VKTJSValue& options,
                                             std::shared_ptr<VKTJSPromise> promise) {
    VKDOfflineStorage::ItemUrlOptions urlOptions;
    for (const auto& [key, value] : options.dictionaryValue()) {
        if (key == "decodeBase64" && value.boolValueIfPresent())
            urlOptions.decodeBase64 = *value.boolValueIfPresent();
        else if (key == "fileExtension" && value.stringValueIfPresent())
            urlOptions.fileExtension = value.stringValueIfPresent();
    }
    auto typeText = type.stringValueIfPresent();
    auto handleText = handle.stringValueIfPresent();
    if (!typeText || !handleText)
        return rejectArguments(promise,
                               "GetItemUrl failed. Invalid item arguments. Type and handle "
                               "expected as strings.");
    service_->offlineStorage()->getItemUrl(
        *typeText, *handleText, urlOptions, [promise](Result<std::string> result) {
            onMain([promise, result = std::move(result)] {
                if (!result)
                    return promise->reject(pageError(result.error()));
                promise->resolve(VKTJSValue(result.value()));
            });
        });
}

void VKDClientStoreWebViewPlugin::getItemTypes(std::shared_ptr<VKTJSPromise> promise) {
    service_->offlineStorage()->getItemTypes([promise](Result<std::vector<std::string>> result) {
        onMain([promise, result = std::move(result)] {
            if (!result)
                return promise->reject(pageError(result.error()));
            promise->resolve(VKTJSValue::Array(result.value().begin(), result.value().end()));
        });
    });
}

void VKDClientStoreWebViewPlugin::getItemsStats(std::shared_ptr<VKTJSPromise> promise) {
    service_->offlineStorage()->getItemsStats(
        [promise](Result<std::vector<VKDSynchronizationItemStats>> result) {
            onMain([promise, result = std::move(result)] {
                if (!result)
                    return promise->reject(pageError(result.error()));
                VKTJSValue::Array stats;
                for (const auto& item : result.value())
                    stats.push_back(VKTJSValue::Dictionary{
                        {"type", item.type}, {"handle", item.handle}, {"size", item.size}});
                promise->resolve(VKTJSValue(std::move(stats)));
            });
        });
}

void VKDClientStoreWebViewPlugin::getOfflineStorageCount(std::shared_ptr<VKTJSPromise> promise) {
    service_->offlineStorage()->getItemsCount([promise](Result<std::int64_t> result) {
        onMain([promise, result = std::move(result)] {
            if (!result)
                return promise->reject(pageError(result.error()));
            promise->resolve(VKTJSValue(result.value()));
        });
    });
}

void VKDClientStoreWebViewPlugin::runQuery(const VKTJSValue& query, const VKTJSValue& args,
                                           const VKTJSValue& targetTableName,
                                           std::shared_ptr<VKTJSPromise> promise) {
    auto queryText = query.stringValueIfPresent();
    if (!queryText)
        return rejectArguments(promise, "Could not run query. Query was expected as a string");
    std::vector<json::value> arguments;
    if (!args.isUndefined() && !args.isNull()) {
        auto texts = stringArray(args);
        if (!texts)
            return rejectArguments(promise, "Could not run query: " + *queryText +
                                                ". Query args was expected as an array of "
                                                "strings.");
        arguments.assign(texts->begin(), texts->end());
    }
    service_->offlineStorage()->runQuery(
        *queryText, std::move(arguments), targetTableName.stringValueIfPresent(),
        [promise](Result<json::array> result) {
            onMain([promise, result = std::move(result)] {
                if (!result)
                    return promise->reject(pageError(result.error()));
                promise->resolve(VKTJSValueFromJSON(result.value()));
            });
        });
}

void VKDClientStoreWebViewPlugin::getCustomTableSizes(const VKTJSValue& tableNames,
                                                      std::shared_ptr<VKTJSPromise> promise) {
    auto names = stringArray(tableNames);
    if (!names)
        return rejectArguments(promise, "Could not get custom table sizes. Inocrrect tableNames");
    service_->offlineStorage()->getCustomTableSizes(
        std::move(*names), [promise](Result<std::vector<std::int64_t>> result) {
            onMain([promise, result = std::move(result)] {
                if (!result)
                    return promise->reject(pageError(result.error()));
                promise->resolve(VKTJSValue::Array(result.value().begin(), result.value().end()));
            });
        });
}

boost::json::object VKDClientStoreWebViewPlugin::normalizeActionObject(json::object action) {
    const auto* options = action.if_contains("options");
    if (!options || !options->is_object())
        return action;
    const auto copy = options->get_object();
    for (const auto& [key, value] : copy) {
        if (!value.is_bool())
            throw ParseError{};
        if (key != "lax" && key != "silent" && key != "negligible")
            throw ParseError{};
    }
    for (const auto& [key, value] : copy)
        action[key] = value;
    return action;
}

VKDClientStoreForwardAction VKDClientStoreWebViewPlugin::forwardAction(const json::object& action) {
    auto made = VKDClientStoreForwardAction::with(normalizeActionObject(action));
    if (!made)
        throw ParseError{};
    return std::move(*made);
}

VKDOfflineStorageActionPtr VKDClientStoreWebViewPlugin::batchAction(const VKTJSValue& action,
                                                                    const std::string* type,
                                                                    const std::string* handle) {
    if (!action.isDictionary())
        throw ParseError{};
    auto dictionary = normalizeActionObject(VKTJSValueToJSON(action).as_object());
    if (type && handle) {
        dictionary["action"] = "addActionWithItemReference";
        dictionary["offlineStorageType"] = *type;
        dictionary["offlineStorageHandle"] = *handle;
    } else {
        dictionary["action"] = "addAction";
    }
    auto operation = VKDOperationParser::operation(dictionary);
    if (!operation)
        throw ParseError{};
    return VKDOfflineStorageBatchActionFactory::storageAction(*operation);
}

void VKDClientStoreWebViewPlugin::writeItems(const VKTJSValue& items, const VKTJSValue& actions,
                                             std::shared_ptr<VKTJSPromise> promise) {
    auto itemList = items.arrayValueIfPresent();
    if (!itemList || std::any_of(itemList->begin(), itemList->end(),
                                 [](const auto& item) { return !item.isDictionary(); }))
        return rejectArguments(promise, "Write items failed. Invalid input items data");
    std::vector<VKDOfflineStorageActionPtr> list;
    try {
        for (const auto& action : actions.arrayValueIfPresent().value_or(VKTJSValue::Array{}))
            list.push_back(batchAction(action, nullptr, nullptr));
        for (const auto& item : *itemList) {
            auto request = VKTJSValueToJSON(item).as_object();
            const auto* content = request.if_contains("content");
            const auto* url = request.if_contains("url");
            if (content && content->is_string()) {
                request["action"] = "writeItem";
            } else if (url && url->is_string()) {
                request["action"] = "writeBinaryItem";
                request["fileReference"] = *url;
            } else {
                throw ParseError{};
            }
            auto operation = VKDOperationParser::operation(request);
            if (!operation)
                throw ParseError{};
            list.push_back(VKDOfflineStorageBatchActionFactory::storageAction(*operation));
            const auto type = std::string(request.at("type").as_string());
            const auto handle = std::string(request.at("handle").as_string());
            const auto itemActions = item.dictionaryValue().find("actions");
            if (itemActions == item.dictionaryValue().end())
                continue;
            for (const auto& action :
                 itemActions->second.arrayValueIfPresent().value_or(VKTJSValue::Array{}))
                list.push_back(batchAction(action, &type, &handle));
        }
    } catch (const ParseError&) {
        return rejectArguments(promise, "Write items failed. Unable to parse items data.");
    } catch (...) {
        return rejectInternal(promise, "Write items failed. Internal error: " +
                                           VKDDescribe(std::current_exception()));
    }
    service_->offlineStorage()->execute(
        list,
        [service = service_, list, promise](Result<std::vector<VKDOfflineStorageResult>> results) {
            service->notifyActionsAdded(
                list, results, [promise](Result<std::vector<std::int64_t>> ids) {
                    onMain([promise, ids = std::move(ids)] {
                        if (!ids)
                            return promise->reject(pageError(ids.error()));
                        promise->resolve(VKTJSValue::Array(ids.value().begin(), ids.value().end()));
                    });
                });
        });
}

void VKDClientStoreWebViewPlugin::deleteItem(const VKTJSValue& type, const VKTJSValue& handle,
                                             const VKTJSValue& actions,
                                             std::shared_ptr<VKTJSPromise> promise) {
    auto typeText = type.stringValueIfPresent();
    auto handleText = handle.stringValueIfPresent();
    if (!typeText || !handleText)
        return rejectArguments(promise,
                               "Delete item failed. Invalid item arguments. Type and handle "
                               "expected as strings.");
    std::optional<std::vector<VKDClientStoreForwardAction>> forwardActions;
    try {
        if (!actions.isUndefined() && !actions.isNull()) {
            auto list = actions.arrayValueIfPresent();
            if (!list)
                throw ParseError{};
            forwardActions.emplace();
            for (const auto& action : *list) {
                if (!action.isDictionary())
                    throw ParseError{};
                forwardActions->push_back(forwardAction(VKTJSValueToJSON(action).as_object()));
            }
        }
    } catch (const ParseError&) {
        return rejectArguments(promise, "Delete item failed. Unable to parse actions data.");
    } catch (...) {
        return rejectInternal(promise, "Delete item failed. Internal error: " +
                                           VKDDescribe(std::current_exception()));
    }
    const auto count = forwardActions ? forwardActions->size() : 0;
    service_->offlineStorage()->deleteItem(
        *typeText, *handleText, std::move(forwardActions),
        [service = service_, count, promise](Result<void> result) {
            service->notifyActionsAdded(count, result ? nullptr : result.error(),
                                        [promise](ErrorPtr error) {
                                            onMain([promise, error] {
                                                if (error)
                                                    return promise->reject(pageError(error));
                                                promise->resolve();
                                            });
                                        });
        });
}

void VKDClientStoreWebViewPlugin::clearItems(std::shared_ptr<VKTJSPromise> promise) {
    service_->clearItems([promise](ErrorPtr error) {
        onMain([promise, error] {
            if (error)
                return promise->reject(pageError(error));
            promise->resolve();
        });
    });
}

// MARK: - Notifications

void VKDClientStoreWebViewPlugin::statusDidUpdate(const VKDClientStoreStatus& status) {
    setBusy(VKTJSValue(status.busy()));
    switch (status.event()) {
        case VKDClientStoreEvent::undefined:
            return;
        case VKDClientStoreEvent::started:
            return dispatchEvent(VKTJSEvent("synchronizationstarted"));
        case VKDClientStoreEvent::stopped:
            return dispatchEvent(VKTJSEvent("synchronizationstopped"));
        case VKDClientStoreEvent::succeeded: {
            const auto& tables = status.modifiedCustomTables();
            VKTJSValue::Dictionary detail{
                {"wasFullSync", VKTJSValue(status.wasFullSync())},
                {"upsertedItems", itemsByType(status.upsertedItems())},
                {"deletedItems", itemsByType(status.deletedItems())},
                {"modifiedCustomTables",
                 tables ? VKTJSValue::Array(tables->begin(), tables->end()) : VKTJSValue::Array{}}};
            return dispatchEvent(VKTJSCustomEvent("synchronizationsucceeded", std::move(detail)));
        }
        case VKDClientStoreEvent::failed: {
            VKTJSValue value;
            if (const auto& error = status.lastError())
                value = VKTJSValue::Dictionary{
                    {"name", publicErrorName(static_cast<int>(error->errorCode()))},
                    {"message", error->localizedDescription()}};
            else
                value = VKTJSValue::Dictionary{{"name", publicErrorName(internal)},
                                               {"message", "Internal error"}};
            setLastError(value);
            return dispatchEvent(VKTJSCustomEvent("synchronizationfailed", value));
        }
    }
}

void VKDClientStoreWebViewPlugin::progressDidUpdate(const VKDClientStoreProgress& progress) {
    const auto& names = publicPhaseNames();
    const auto phase = names.find(static_cast<int>(progress.phase));
    dispatchEvent(VKTJSCustomEvent(
        "synchronizationprogress",
        VKTJSValue::Dictionary{
            {"phase", phase == names.end() ? VKTJSValue::null() : VKTJSValue(phase->second)},
            {"progress", VKTJSValue(progress.value)}}));
}

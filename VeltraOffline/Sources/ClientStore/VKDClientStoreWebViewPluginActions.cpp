// The page methods of the action queue, of synchronisation control and of the settings.

#include <boost/json.hpp>

#include "VeltraMobileSDK/Sources/WebView/VKTJSValueJSON.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreWebViewPlugin.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKTJSValueJSType.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"

namespace json = boost::json;

namespace {

// The entries of `options` under the action option names; only Boolean values unless `anyValue`.
json::object actionOptions(const VKTJSValue& options, bool anyValue) {
    json::object filtered;
    for (const auto& [key, value] : options.dictionaryValue()) {
        if (key != "lax" && key != "silent" && key != "negligible")
            continue;
        if (!anyValue && !value.boolValueIfPresent())
            continue;
        filtered[key] = VKTJSValueToJSON(value);
    }
    return filtered;
}

}  // namespace

void VKDClientStoreWebViewPlugin::addAction(const VKTJSValue& metadata, const VKTJSValue& data,
                                            const VKTJSValue& options,
                                            std::shared_ptr<VKTJSPromise> promise) {
    json::object action;
    for (const auto& [key, value] : {std::pair{"metadata", &metadata}, std::pair{"data", &data},
                                     std::pair{"options", &options}}) {
        if (value->isDictionary())
            action[key] = VKTJSValueToJSON(*value);
    }
    std::optional<VKDClientStoreForwardAction> forward;
    try {
        forward = forwardAction(action);
    } catch (const ParseError&) {
        return rejectArguments(promise, "Add action failed. Incorrect input data.");
    } catch (...) {
        return rejectInternal(
            promise, "Add action failed. Internal error: " + VKDDescribe(std::current_exception()));
    }
    service_->offlineStorage()->addAction(
        std::move(*forward), [service = service_, promise](Result<std::int64_t> result) {
            service->notifyActionAdded(
                result, [promise](std::optional<std::uint64_t> id, ErrorPtr error) {
                    onMain([promise, id, error] {
                        if (error)
                            return promise->reject(pageError(error));
                        if (!id)
                            return rejectInternal(promise, "Add action failed. No value returned.");
                        promise->resolve(VKTJSValue(*id));
                    });
                });
        });
}

void VKDClientStoreWebViewPlugin::removeAction(const VKTJSValue& actionId,
                                               std::shared_ptr<VKTJSPromise> promise) {
    auto id = actionId.int64ValueIfPresent();
    if (!id)
        return rejectArguments(promise, "Remove action failed. Incorrect input data.");
    service_->offlineStorage()->removeAction(*id, [service = service_,
                                                   promise](Result<void> result) {
        service->notifyActionRemoved(result ? nullptr : result.error(), [promise](ErrorPtr error) {
            onMain([promise, error] {
                if (error)
                    return promise->reject(pageError(error));
                promise->resolve();
            });
        });
    });
}

void VKDClientStoreWebViewPlugin::listActions(const VKTJSValue& getDetails,
                                              const VKTJSValue& options,
                                              std::shared_ptr<VKTJSPromise> promise) {
    const bool details = getDetails.boolValueIfPresent().value_or(false);
    service_->offlineStorage()->listActions(
        details, actionOptions(options, false),
        [promise, details](Result<VKDStringDictionaries> result) {
            onMain([promise, details, result = std::move(result)] {
                if (!result)
                    return promise->reject(pageError(result.error()));
                VKTJSValue::Dictionary actions;
                for (const auto& record : result.value()) {
                    const auto id = record.find("id");
                    if (id == record.end())
                        continue;
                    auto field = [&](const char* key) {
                        const auto found = record.find(key);
                        return found == record.end() ? std::string() : found->second;
                    };
                    if (details)
                        actions.insert_or_assign(
                            id->second, VKTJSValue::Dictionary{
                                            {"metadata", field("metadata")},
                                            {"data", field("data")},
                                            {"forwarded", VKTJSValue(field("forwarded") == "1")}});
                    else
                        actions.insert_or_assign(id->second, VKTJSValue(field("metadata")));
                }
                promise->resolve(VKTJSValue(std::move(actions)));
            });
        });
}

void VKDClientStoreWebViewPlugin::getQueuedActionsCount(const VKTJSValue& options,
                                                        std::shared_ptr<VKTJSPromise> promise) {
    service_->offlineStorage()->getQueuedActionsCount(
        actionOptions(options, true), [promise](Result<std::int64_t> result) {
            onMain([promise, result = std::move(result)] {
                if (!result)
                    return promise->reject(pageError(result.error()));
                promise->resolve(VKTJSValue(result.value()));
            });
        });
}

void VKDClientStoreWebViewPlugin::clearActions(std::shared_ptr<VKTJSPromise> promise) {
    service_->clearActions([promise](ErrorPtr error) {
        onMain([promise, error] {
            if (error)
                return promise->reject(pageError(error));
            promise->resolve();
        });
    });
}

void VKDClientStoreWebViewPlugin::getActionUrl(const VKTJSValue& actionId,
                                               std::shared_ptr<VKTJSPromise> promise) {
    auto id = actionId.int64ValueIfPresent();
    if (!id)
        return rejectArguments(promise,
                               "GetActionUrl failed. Invalid item arguments. actionId expected "
                               "as int.");
    service_->offlineStorage()->getActionUrl(*id, [promise](Result<std::string> result) {
        onMain([promise, result = std::move(result)] {
            if (!result)
                return promise->reject(pageError(result.error()));
            promise->resolve(VKTJSValue(result.value()));
        });
    });
}

void VKDClientStoreWebViewPlugin::start(std::shared_ptr<VKTJSPromise> promise) {
    service_->start([promise](VKDClientStoreStatusPtr status) {
        onMain([promise, status] {
            switch (status->event()) {
                case VKDClientStoreEvent::undefined:
                case VKDClientStoreEvent::started:
                    return rejectInternal(promise,
                                          "Synchronization completion handler should not "
                                          "be called for " +
                                              std::string(::description(status->event())) +
                                              " event");
                case VKDClientStoreEvent::stopped:
                case VKDClientStoreEvent::succeeded:
                    return promise->resolve();
                case VKDClientStoreEvent::failed:
                    if (status->lastError())
                        return promise->reject(pageError(status->lastError()));
                    return rejectInternal(promise,
                                          "Synchronization failed (no error was provided)");
            }
        });
    });
}

void VKDClientStoreWebViewPlugin::stop(std::shared_ptr<VKTJSPromise> promise) {
    service_->stop();
    promise->resolve();
}

void VKDClientStoreWebViewPlugin::getFileForwardingState(std::shared_ptr<VKTJSPromise> promise) {
    promise->resolve(VKTJSValue(service_->synchronization()->forwardingState().boolValue));
}

void VKDClientStoreWebViewPlugin::setFileForwardingState(const VKTJSValue& state,
                                                         std::shared_ptr<VKTJSPromise> promise) {
    auto value = state.boolValueIfPresent();
    if (!value)
        return rejectInternal(promise,
                              "Unable to set FileForwardingState. Invalid input type. Expected "
                              "bool, but obtained " +
                                  VKTJSValueJSType(state));
    service_->synchronization()->changeForwardingStateTo(VKDFileForwardingState{*value});
    promise->resolve();
}

void VKDClientStoreWebViewPlugin::setReportedTypes(const VKTJSValue& types,
                                                   std::shared_ptr<VKTJSPromise> promise) {
    auto array = types.arrayValueIfPresent();
    PropertyList::Array list;
    for (const auto& element : array.value_or(VKTJSValue::Array{})) {
        auto text = element.stringValueIfPresent();
        if (!text) {
            array.reset();
            break;
        }
        list.push_back(std::move(*text));
    }
    if (!array)
        return rejectArguments(promise,
                               "Unable to set ReportedTypes. Invalid input type. Expected array "
                               "of String, but obtained " +
                                   VKTJSValueJSType(types));
    service_->dataStorage()->setValue(PropertyList(std::move(list)),
                                      VKDPrivateDataStorage::reportedTypesKey);
    promise->resolve();
}

void VKDClientStoreWebViewPlugin::setMaxNumberOfActionsPerRequest(
    const VKTJSValue& value, std::shared_ptr<VKTJSPromise> promise) {
    auto number = value.int64ValueIfPresent();
    if (!number)
        return rejectInternal(promise,
                              "Unable to set setMaxNumberOfActionsPerRequest. Invalid input type. "
                              "Expected int, but obtained " +
                                  VKTJSValueJSType(value));
    if (*number == 0 || *number < -1)
        return rejectInternal(promise,
                              "Unable to set maxNumberOfActionsPerRequest. Allowed values are -1 "
                              "or integers greater than 0");
    service_->dataSynchronization()->setMaxNumberOfActionsPerRequest(
        *number == -1 ? std::nullopt : std::optional<std::uint64_t>(*number));
    promise->resolve();
}

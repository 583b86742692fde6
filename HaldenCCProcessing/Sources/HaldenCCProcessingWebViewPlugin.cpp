#include "HaldenCCProcessing/Sources/HaldenCCProcessingWebViewPlugin.h"

#include <boost/json.hpp>

#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "HaldenCCProcessing/Sources/StoreAndForwardQueryMethods.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/PrettyJSON.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

namespace {

constexpr const char* initializeSDKName = "initializeSDK(promise:)";
constexpr const char* isDevConnectedName = "IsDevConnected(promise:)";
constexpr const char* deinitializeName = "Deinitialize(promise:)";
constexpr const char* sessionCloseName = "SessionClose(promise:)";
constexpr const char* cardAuthorizeName = "CardAuthorize(_:promise:)";
constexpr const char* setupConfigItemsName = "setupConfigItems(_:promise:)";
constexpr const char* getAllStoredName = "getAllStoredTransactons(promise:)";
constexpr const char* getStoredByIdName = "getStoredTransactionByTpId(_:promise:)";
constexpr const char* queryExpressName = "queryExpressGWY(_:promise:)";

void resolveOnMain(std::shared_ptr<VKTJSPromise> promise, std::optional<VKTJSValue> value) {
    if (Thread::isMainThread()) {
        promise->resolve(value);
        return;
    }
    DispatchQueue::main()->async(
        [promise = std::move(promise), value = std::move(value)] { promise->resolve(value); });
}

// Status and id of an authorisation or record text, for the log: never the card's details.
std::string responseSummary(const std::string& text) {
    boost::json::error_code error;
    const auto value = boost::json::parse(text, error);
    const auto* object = !error ? value.if_object() : nullptr;
    auto member = [&](const char* key) {
        const auto* found = object ? object->if_contains(key) : nullptr;
        return found && found->is_string() ? std::string(found->get_string()) : std::string("?");
    };
    return "transactionStatus " + member("transactionStatus") + ", uniqueID " + member("uniqueID");
}

// A failed stored-transaction query: logged, and answered with the text of an empty list. A store
// that holds nothing asked for is no error.
void answerEmptyList(const std::shared_ptr<VKTJSPromise>& promise, const ErrorPtr& error,
                     const char* functionName) {
    const std::string description = HaldenCCProcessing_Device::errorText(error);
    if (StoreAndForwardQueryMethods::isNothingStored(error))
        LogInfo("Nothing stored: " + description, functionName);
    else
        LogError("Error: " + description, functionName);
    LogInfo(prettyJSON(boost::json::object{{"Error", description}}), functionName);
    resolveOnMain(promise, VKTJSValue("[]"));
}

}  // namespace

HaldenCCProcessingWebViewPlugin::HaldenCCProcessingWebViewPlugin(
    std::shared_ptr<VKTWebViewPluginContext> context)
    : VKTWebViewPlugin(std::move(context)), objcObject_(ConnectToDevice::make()) {}

const VKTJSExport& HaldenCCProcessingWebViewPlugin::exportTable() {
    using P = HaldenCCProcessingWebViewPlugin;
    static const VKTJSExport table =
        VKTJSExport::of<P>("Halden")
            .protocol("HaldenCCProcessingWebViewPluginExport")
            .method<&P::sayHello>("sayHello:promise:")
            .method<&P::initializeSDK>("initializeSDKWithPromise:")
            .method<&P::IsDevConnected>("IsDevConnectedWithPromise:")
            .method<&P::Deinitialize>("DeinitializeWithPromise:")
            .method<&P::SessionClose>("SessionCloseWithPromise:")
            .method<&P::CardAuthorize>("CardAuthorize:promise:")
            .method<&P::setupConfigItems>("setupConfigItems:promise:")
            .method<&P::getAllStoredTransactons>("getAllStoredTransactonsWithPromise:")
            .method<&P::getStoredTransactionByTpId>("getStoredTransactionByTpId:promise:")
            .method<&P::queryExpressGWY>("queryExpressGWY:promise:");
    return table;
}

void HaldenCCProcessingWebViewPlugin::initializeSDK(std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", initializeSDKName);
    LogInfo("In ConnectToDeviceFunction-1", initializeSDKName);
    objcObject_->deviceInit();
    objcObject_->initializeSDK();
    promise->resolve(VKTJSValue(true));
    LogExit("", initializeSDKName);
}

void HaldenCCProcessingWebViewPlugin::IsDevConnected(std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", isDevConnectedName);
    DispatchQueue::global()->async([controller = objcObject_, promise = std::move(promise)] {
        const bool connected = controller->isDeviceConnected();
        DispatchQueue::main()->async([promise, connected] {
            LogInfo(std::string("Inside isdevconnected - ") + (connected ? "true" : "false") + ".",
                    isDevConnectedName);
            promise->resolve(VKTJSValue(connected));
        });
    });
    LogExit("", isDevConnectedName);
}

void HaldenCCProcessingWebViewPlugin::Deinitialize(std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", deinitializeName);
    DispatchQueue::global()->async([controller = objcObject_, promise = std::move(promise)] {
        controller->CloseSession();
        const bool done = controller->deinitializeSDK();
        DispatchQueue::main()->async([promise, done] {
            if (done) {
                promise->resolve(VKTJSValue(true));
                return;
            }
            LogError("Deinitializing SDK failed.", deinitializeName);
            promise->resolve(VKTJSValue("Deinitializing SDK failed."));
        });
    });
    LogExit("", deinitializeName);
}

void HaldenCCProcessingWebViewPlugin::SessionClose(std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", sessionCloseName);
    DispatchQueue::global()->async([controller = objcObject_, promise = std::move(promise)] {
        controller->CloseSession();
        DispatchQueue::main()->async([promise] {
            LogInfo("Session closed successfully.", sessionCloseName);
            promise->resolve(VKTJSValue::undefined());
        });
    });
    LogExit("", sessionCloseName);
}

void HaldenCCProcessingWebViewPlugin::CardAuthorize(const VKTJSValue& referenceNumber,
                                                    std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", cardAuthorizeName);
    const std::string reference = referenceNumber.stringValue();
    LogInfo("Inside CardAuthorize-1: " + reference, cardAuthorizeName);
    objcObject_->sendAuthorizationRequest(
        reference, [promise](std::optional<std::string> text, ErrorPtr error) {
            if (text) {
                LogInfo("Response: " + responseSummary(*text), cardAuthorizeName);
                return resolveOnMain(promise, VKTJSValue(*text));
            }
            const std::string answer =
                "Error: " + (error ? error->localizedDescription()
                                   : std::string("The authorization response cannot be read."));
            LogError(answer, cardAuthorizeName);
            resolveOnMain(promise, VKTJSValue(answer));
        });
    LogExit("", cardAuthorizeName);
}

void HaldenCCProcessingWebViewPlugin::sayHello(const VKTJSValue& name,
                                               std::shared_ptr<VKTJSPromise> promise) {
    promise->resolve(VKTJSValue("Hello " + name.stringValue() + "!"));
}

void HaldenCCProcessingWebViewPlugin::setupConfigItems(const VKTJSValue& configuration,
                                                       std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", setupConfigItemsName);
    std::string text = configuration.stringValue();
    if (text.empty()) {
        LogError("The provided JSON string is empty.", setupConfigItemsName);
        promise->resolve(VKTJSValue("JSON string is empty"));
        LogExit("", setupConfigItemsName);
        return;
    }
    // The text carries the account token: it is never logged.
    LogInfo("setupConfigItems-1: ", setupConfigItemsName);
    LogInfo("setupConfigItems-3", setupConfigItemsName);
    objcObject_->setupTavrixConfigItems(std::move(text), [promise](bool success, ErrorPtr error) {
        std::string result;
        if (success) {
            LogInfo("Configuration setup successfully.", setupConfigItemsName);
            result = "Successfully setup the configItems";
        } else {
            const std::string description =
                error ? error->localizedDescription() : std::string("Unknown error");
            LogError("Failed to set up configuration: " + description, setupConfigItemsName);
            result = "Failed to setup the configuration items " + description;
        }
        LogInfo("setupConfigItems-4", setupConfigItemsName);
        DispatchQueue::main()->async(
            [promise, result = std::move(result)] { promise->resolve(VKTJSValue(result)); });
    });
    LogExit("", setupConfigItemsName);
}

void HaldenCCProcessingWebViewPlugin::getAllStoredTransactons(
    std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", getAllStoredName);
    std::make_shared<StoreAndForwardQueryMethods>()->getAllStoredTransactionsWithCompletion(
        [promise](std::optional<std::string> text, ErrorPtr error) {
            if (text) {
                LogInfo("Concatenated JSON String: " + std::to_string(text->size()) + " bytes",
                        getAllStoredName);
                return resolveOnMain(promise, VKTJSValue(*text));
            }
            answerEmptyList(promise, error, getAllStoredName);
        });
    LogExit("", getAllStoredName);
}

void HaldenCCProcessingWebViewPlugin::getStoredTransactionByTpId(
    const VKTJSValue& tpId, std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", getStoredByIdName);
    std::make_shared<StoreAndForwardQueryMethods>()->getStoredTransactionByTpid(
        tpId.stringValue(), [promise](std::optional<std::string> text, ErrorPtr error) {
            if (text) {
                LogInfo("Response: " + responseSummary(*text), getStoredByIdName);
                return resolveOnMain(promise, VKTJSValue(*text));
            }
            if (!error) {
                // A record the processor has not answered yet: nothing to show.
                LogInfo("The stored transaction has no response yet.", getStoredByIdName);
                return resolveOnMain(promise, VKTJSValue("[]"));
            }
            answerEmptyList(promise, error, getStoredByIdName);
        });
    LogExit("", getStoredByIdName);
}

void HaldenCCProcessingWebViewPlugin::queryExpressGWY(const VKTJSValue& referenceNumber,
                                                      std::shared_ptr<VKTJSPromise> promise) {
    VKTPreconditionIsMainThread();
    LogEnter("", queryExpressName);
    LogInfo("Inside queryExpressGWY-1", queryExpressName);
    objcObject_->sendTransactionQueryRequestWithReferenceNumber(
        referenceNumber.stringValue(), [promise](std::optional<std::string> text, ErrorPtr error) {
            if (text) {
                LogInfo("Response: " + std::to_string(text->size()) + " bytes", queryExpressName);
                return resolveOnMain(promise, VKTJSValue(*text));
            }
            const std::string answer =
                "Error: " + (error ? error->localizedDescription()
                                   : std::string("The gateway's answer cannot be read."));
            LogError(answer, queryExpressName);
            resolveOnMain(promise, VKTJSValue(answer));
        });
    LogExit("", queryExpressName);
}

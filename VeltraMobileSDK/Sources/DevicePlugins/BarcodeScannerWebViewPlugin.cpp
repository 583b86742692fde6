/*
 * Turns a page's scan call into one queued scanner operation and settles the page's promise from
 * its outcome. The shutter mode and the finish observer are both set before the operation is
 * queued. When it ends, settle gets the finished operation with its errors and either resolves or
 * rejects the promise. Without a parent view controller the call is rejected at once and nothing
 * is queued.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/BarcodeScannerWebViewPlugin.h"

#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTBarcodeScannerOperation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"

namespace {

// A missing key, a value that is not a string and any other string all give automatic, so "Manual"
// with a capital does too; a bad option does not reject the scan.
BarcodeScannerShutterMode shutterMode(const VKTJSValue& options) {
    const auto& entries = options.dictionaryValue();
    const auto mode = entries.find("shutterMode");
    return mode != entries.end() && mode->second.isString() &&
                   mode->second.stringValue() == "manual"
               ? BarcodeScannerShutterMode::manual
               : BarcodeScannerShutterMode::automatic;
}

void settle(VKTJSPromise& promise, const VKTBarcodeScannerOperation& operation,
            const std::vector<ErrorPtr>& errors) {
    // The result is checked before the errors, so a barcode that was read resolves the promise
    // even when errors came with it.
    if (const auto barcode = operation.result()) {
        promise.resolve(VKTJSValue(VKTJSValue::Dictionary{
            {"format", std::string(rawValue(barcode->format))}, {"value", barcode->value}}));
        return;
    }
    // Ending with neither a barcode nor a first error must still settle the promise, or the page
    // would wait for ever.
    if (errors.empty() || !errors.front()) {
        promise.reject(VKTJSError("Error", VKTLocalizedString("Unknown error occurred.")));
        return;
    }
    const auto& error = *errors.front();
    // The page cannot tell a cancel from a failure by name: both are "Error".
    if (error.domain() == CocoaError::errorDomain && error.code() == CocoaError::userCancelled) {
        promise.reject(VKTJSCancelledError("Error", error.localizedDescription()));
        return;
    }
    promise.reject(VKTJSError("Error", error.localizedDescription()));
}

}  // namespace

const VKTJSExport& BarcodeScannerWebViewPlugin::exportTable() {
    static const VKTJSExport table =
        VKTJSExport::of<BarcodeScannerWebViewPlugin>(VKTBarcodePagePluginName)
            .protocol("BarcodeScannerWebViewPluginExport")
            .method<&BarcodeScannerWebViewPlugin::scan>("scan:promise:");
    return table;
}

void BarcodeScannerWebViewPlugin::scan(const VKTJSValue& options,
                                       std::shared_ptr<VKTJSPromise> promise) {
    auto parent = context()->parentViewController();
    if (!parent) {
        promise->reject(VKTJSError("Error", VKTLocalizedString("Parent view controller is nil.")));
        return;
    }
    auto operation = VKTBarcodeScannerOperation::make(std::move(parent));
    operation->setShutterMode(shutterMode(options));
    // The observer's closure takes over the promise, which keeps it alive while the camera is
    // open.
    operation->addObserver(VKTAsyncBlockObserver<VKTBarcodeScannerOperation>::withFinishHandler(
        [promise = std::move(promise)](const auto& finished, const auto& errors) {
            settle(*promise, *finished, errors);
        }));
    operationQueue()->addOperation(std::move(operation));
}

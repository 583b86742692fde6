/*
 * Shows a page's web address in a browser controller run as a queued operation. Closing and
 * replacing share one path: both cancel the queue's operations, and the finish observer of the
 * operation that ends resolves its own promise.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/BrowserWebViewPlugin.h"

#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTPagePluginSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTPresentOperation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"

namespace {

// The in-app browser shows web pages only: it refuses any other scheme.
std::optional<URL> webAddress(const VKTJSValue& value) {
    auto url = URL::make(value.stringValue());
    if (!url || !SFSafariViewController::supportsURL(*url))
        return std::nullopt;
    return url;
}

}  // namespace

const VKTJSExport& BrowserWebViewPlugin::exportTable() {
    static const VKTJSExport table = VKTJSExport::of<BrowserWebViewPlugin>(VKTBrowserPagePluginName)
                                         .protocol("BrowserWebViewPluginExport")
                                         .method<&BrowserWebViewPlugin::load>("load:promise:");
    return table;
}

void BrowserWebViewPlugin::load(const VKTJSValue& value, std::shared_ptr<VKTJSPromise> promise) {
    const auto url = webAddress(value);
    // The address is checked before anything is cancelled, so an invalid one leaves an open
    // browser as it is.
    if (!url) {
        promise->reject(VKTJSError("Error", invalidURLMessage));
        return;
    }
    // Must come before the new operation is added, or that one would be cancelled too.
    operationQueue()->cancelAllOperations();
    auto browser = SFSafariViewController::make(*url);
    browser->setDelegate(std::static_pointer_cast<BrowserWebViewPlugin>(shared_from_this()));
    auto operation = std::make_shared<VKTPresentOperation>(browser, true);
    // The errors are ignored: however the operation finishes, the promise resolves, with no value.
    operation->addObserver(VKTAsyncBlockObserver<VKTOperation>::withFinishHandler(
        [promise = std::move(promise)](const auto&, const auto&) { promise->resolve(); }));
    operationQueue()->addOperation(std::move(operation));
}

void BrowserWebViewPlugin::safariViewControllerDidFinish(SFSafariViewController& /*controller*/) {
    operationQueue()->cancelAllOperations();
}

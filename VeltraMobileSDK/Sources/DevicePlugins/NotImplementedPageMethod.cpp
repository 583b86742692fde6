/*
 * Builds a method entry whose last parameter is the page's promise and whose invoke only rejects
 * that promise.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/NotImplementedPageMethod.h"

#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"

VKTJSExportedMethod notImplementedPageMethod(std::string selector) {
    VKTJSExportedMethod method;
    const auto parameters = VKTJSExport::parameterCount(selector);
    method.typeEncoding = VKTJSExport::objectMethodTypeEncoding(parameters);
    // The promise takes one parameter: a selector with three leaves two values. The selector must
    // have at least one.
    method.valueParameterCount = parameters - 1;
    method.takesPromise = true;
    method.selector = std::move(selector);
    method.invoke = [](VKTWebViewPlugin&, std::vector<VKTJSValue>,
                       std::shared_ptr<VKTJSPromise> promise) {
        promise->reject(VKTJSError("Error", "Not implemented!"));
    };
    return method;
}

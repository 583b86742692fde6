#include "VeltraMobileSDK/Sources/WebView/VKTJSPromise.h"

#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

void VKTJSPromise::resolve(const std::optional<VKTJSValue>& value) const {
    VKTPreconditionIsMainThread();
    if (auto handler = handler_.lock())
        handler->resolve(*this, value);
}

void VKTJSPromise::reject(const VKTJSError& error) const {
    VKTPreconditionIsMainThread();
    if (auto handler = handler_.lock())
        handler->reject(*this, error);
}

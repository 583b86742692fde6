#include "VeltraMobileSDK/Sources/DevicePlugins/MediaOperationSupport.h"

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/VKTAlertOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationError.h"

bool isConditionFailure(const std::vector<ErrorPtr>& errors) {
    return !errors.empty() && errors.front() &&
           errors.front()->domain() == VKTOperationError::errorDomain &&
           errors.front()->code() ==
               static_cast<std::int64_t>(VKTOperationError::Code::conditionFailed);
}

void produceSettingsAlert(VKTOperation& operation, const std::vector<ErrorPtr>& errors,
                          const VKTSettingsAlertFactory& alert) {
    if (!isConditionFailure(errors))
        return;
    std::shared_ptr<VKTAlertOperation> made;
    if (Thread::isMainThread())
        made = alert();
    else
        DispatchQueue::main()->sync([&] { made = alert(); });
    operation.produceOperation(std::move(made));
}

ErrorPtr fileWriteFailure(const ErrorPtr& error) {
    return std::make_shared<const CocoaError>(
        CocoaError::fileWriteUnknown, error ? error->localizedDescription() : std::string());
}

void logContextGone(const std::string& operationName) {
    VKTLogWarning(operationName, [&] {
        return "Cannot execute " + operationName +
               " since it's UIViewController context is already deallocated.";
    });
}

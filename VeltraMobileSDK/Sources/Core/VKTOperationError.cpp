#include "VeltraMobileSDK/Sources/Core/VKTOperationError.h"

#include "VeltraMobileSDK/Sources/Core/VKTOperationCondition.h"

VKTOperationError::VKTOperationError(Code code, UserInfo userInfo)
    : Error(errorDomain, static_cast<std::int64_t>(code), std::move(userInfo)) {}

VKTOperationError::VKTOperationError(Code code, std::string description)
    : VKTOperationError(code, UserInfo{{NSLocalizedDescriptionKey, std::move(description)}}) {}

VKTOperationErrorPtr VKTOperationError::conditionFailed(const VKTOperationCondition& condition,
                                                        UserInfo userInfo) {
    userInfo[NSLocalizedDescriptionKey] = "Condition " + condition.description() + " failed.";
    return makeOperationError(Code::conditionFailed, std::move(userInfo));
}

std::optional<VKTOperationError::Code> VKTOperationError::codeFromRawValue(std::int64_t rawValue) {
    if (rawValue < 1 || rawValue > 3)
        return std::nullopt;
    return static_cast<Code>(rawValue);
}

#pragma once
// The error of the operation framework: a failed condition or a failed execution. Two operation
// errors are equal when their codes are; the user info plays no part.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/AVFoundation/AVError.h"
#include "Platform/Foundation/Error.h"

class VKTOperationCondition;

class VKTOperationError : public Error {
  public:
    enum class Code : std::int64_t { unknown = 1, conditionFailed = 2, executionFailed = 3 };

    static constexpr const char* errorDomain = "com.veltra.VKTOperationErrorDomain";

    VKTOperationError(Code code, UserInfo userInfo);
    VKTOperationError(Code code, std::string description);
    // The error of a failed condition: the user info with its localised description set to
    // "Condition <description> failed.".
    static std::shared_ptr<const VKTOperationError> conditionFailed(
        const VKTOperationCondition& condition, UserInfo userInfo = {});

    // Only 1 to 3 are codes.
    static std::optional<Code> codeFromRawValue(std::int64_t rawValue);

    Code operationCode() const { return static_cast<Code>(code()); }

    bool operator==(const VKTOperationError& other) const { return code() == other.code(); }
};

inline bool operator==(VKTOperationError::Code code, std::int64_t rawValue) {
    return static_cast<std::int64_t>(code) == rawValue;
}

using VKTOperationErrorPtr = std::shared_ptr<const VKTOperationError>;

template <class... Args>
VKTOperationErrorPtr makeOperationError(Args&&... args) {
    return std::make_shared<const VKTOperationError>(std::forward<Args>(args)...);
}

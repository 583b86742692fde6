#pragma once
// The failure of opening or synchronising the offline client store, as the login screen sees it.

#include <cstdint>
#include <optional>

#include "Platform/Foundation/Error.h"

class OfflineSyncError final : public Error {
  public:
    static constexpr const char* errorDomain = "VeltraMobileClient.OfflineSyncError";
    enum class Code : std::int64_t { internal = 0, userCancelled = 1, insufficientPermissions = 2 };

    explicit OfflineSyncError(Code code, UserInfo userInfo = {})
        : Error(errorDomain, static_cast<std::int64_t>(code), std::move(userInfo)) {}
    Code errorCode() const { return static_cast<Code>(code()); }

    // The code of an offline synchronisation error, nothing for any other error.
    static std::optional<Code> codeOf(const Error& error) {
        if (error.domain() != errorDomain || error.code() < 0 || error.code() > 2)
            return std::nullopt;
        return static_cast<Code>(error.code());
    }
};

#pragma once
// Failures of the offline synchronisation session's start (opening the client store and the first
// synchronisation), and how a finished synchronisation's status becomes the start's result.

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Foundation/Error.h"

class OfflineSyncError : public Error {
  public:
    static constexpr const char* errorDomain = "com.veltra.OfflineSyncError";
    enum class Code : std::int64_t { internal = 1, userCancelled = 2, insufficientPermissions = 3 };

    // The client store's codes that the session tells apart.
    static constexpr std::int32_t clientStoreNetworkFailure = 2;
    static constexpr std::int32_t clientStoreInsufficientPermissions = 13;

    // The client-store code, when given, is the user info's underlying error.
    OfflineSyncError(Code code, std::optional<std::int32_t> clientStoreErrorCode);

    // Nothing for no code; 13 is insufficientPermissions, every other code internal.
    static std::shared_ptr<const OfflineSyncError> fromClientStoreErrorCode(
        std::optional<std::int32_t> code);

    Code syncCode() const { return static_cast<Code>(code()); }
    std::optional<std::int32_t> clientStoreErrorCode() const { return clientStoreErrorCode_; }

  private:
    std::optional<std::int32_t> clientStoreErrorCode_;
};

// The events of the client store's status.
enum class OfflineSyncEvent { undefined, started, stopped, succeeded, failed };

struct OfflineSyncStartOutcome {
    bool finished = false;  // the event ends the start
    ErrorPtr error;         // null for success
};

// stopped: internal (network failure underneath); succeeded or failed: the error of the last
// error code. A failed synchronisation that names no error is an internal failure, never a success.
OfflineSyncStartOutcome offlineSyncStartOutcome(OfflineSyncEvent event,
                                                std::optional<std::int32_t> lastErrorCode);

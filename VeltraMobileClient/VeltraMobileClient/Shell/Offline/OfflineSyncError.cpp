#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncError.h"

namespace {

UserInfo userInfoFor(std::optional<std::int32_t> clientStoreErrorCode) {
    if (!clientStoreErrorCode)
        return {};
    return {{NSUnderlyingErrorKey, *clientStoreErrorCode}};
}

}  // namespace

OfflineSyncError::OfflineSyncError(Code code, std::optional<std::int32_t> clientStoreErrorCode)
    : Error(errorDomain, static_cast<std::int64_t>(code), userInfoFor(clientStoreErrorCode)),
      clientStoreErrorCode_(clientStoreErrorCode) {}

std::shared_ptr<const OfflineSyncError> OfflineSyncError::fromClientStoreErrorCode(
    std::optional<std::int32_t> code) {
    if (!code)
        return nullptr;
    return std::make_shared<const OfflineSyncError>(*code == clientStoreInsufficientPermissions
                                                        ? Code::insufficientPermissions
                                                        : Code::internal,
                                                    code);
}

OfflineSyncStartOutcome offlineSyncStartOutcome(OfflineSyncEvent event,
                                                std::optional<std::int32_t> lastErrorCode) {
    switch (event) {
        case OfflineSyncEvent::stopped:
            return {true, std::make_shared<const OfflineSyncError>(
                              OfflineSyncError::Code::internal,
                              OfflineSyncError::clientStoreNetworkFailure)};
        case OfflineSyncEvent::succeeded:
            return {true, OfflineSyncError::fromClientStoreErrorCode(lastErrorCode)};
        case OfflineSyncEvent::failed:
            if (!lastErrorCode)
                return {true, std::make_shared<const OfflineSyncError>(
                                  OfflineSyncError::Code::internal, std::nullopt)};
            return {true, OfflineSyncError::fromClientStoreErrorCode(lastErrorCode)};
        case OfflineSyncEvent::undefined:
        case OfflineSyncEvent::started:
            break;
    }
    return {};
}

#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"

#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

VKDClientStoreError::VKDClientStoreError(std::string domain, std::int64_t code, UserInfo userInfo)
    : Error(std::move(domain), code, std::move(userInfo)) {}

VKDClientStoreError VKDClientStoreError::create(const std::string& message,
                                                VKDClientStoreErrorCode code) {
    return VKDClientStoreError(errorDomain, static_cast<std::int64_t>(code),
                               UserInfo{{NSLocalizedDescriptionKey, VKTLocalizedString(message)}});
}

std::optional<VKDClientStoreErrorCode> VKDClientStoreError::errorCode() const {
    if (code() < 1 || code() > 12)
        return std::nullopt;
    return static_cast<VKDClientStoreErrorCode>(code());
}

std::string VKDDescribe(const std::exception_ptr& exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const Error& error) {
        return error.localizedDescription();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error.";
    }
}

void VKDThrowDatabaseFailure(const std::string& prefix, const std::exception_ptr& cause) {
    throw VKDClientStoreError::create(prefix + VKDDescribe(cause),
                                      VKDClientStoreErrorCode::clientDBFailure);
}

/*
 * Holds defaults an implementation may override: whether a PIN mode locks, and a plain "internal"
 * failure for any session error.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootServices.h"

#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"

bool VKARootServices::isPINLockRequired(VKAPINMode mode) {
    return isLockEnabled(mode);
}

std::optional<VKARootLoginError> VKARootServices::loginError(const ErrorPtr& sessionError) {
    if (!sessionError)
        return std::nullopt;
    return VKARootLoginError{"internal"};
}

#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootServices.h"

#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"

bool VKARootServices::isPINLockRequired(VKAPINMode mode) {
    switch (mode) {
        case VKAPINMode::app:
        case VKAPINMode::appWithBiometrics:
            return true;
        case VKAPINMode::system:
            return UserDefaults::standard()->boolForKey(
                VKARootViewController::systemLockEnabledKey);
        case VKAPINMode::none:
            break;
    }
    return false;
}

std::optional<VKARootLoginError> VKARootServices::loginError(const ErrorPtr& sessionError) {
    if (!sessionError)
        return std::nullopt;
    return VKARootLoginError{"internal"};
}

#include "VeltraMobileSDK/Sources/Core/UIDeviceMachine.h"

#include <sys/utsname.h>

#include <cstring>

std::string UIDeviceMachine() {
    utsname names{};
    if (::uname(&names) != 0)
        return {};
    // The field ends at its first zero byte; a full field without one is taken whole.
    return std::string(names.machine, ::strnlen(names.machine, sizeof names.machine));
}

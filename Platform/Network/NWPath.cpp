#include "Platform/Network/NWPath.h"

#include <algorithm>

bool NWPath::usesInterfaceType(NWInterfaceType type) const {
    return std::any_of(availableInterfaces.begin(), availableInterfaces.end(),
                       [type](const NWInterface& interface) { return interface.type == type; });
}

NWPath NWPath::over(std::vector<NWInterface> interfaces) {
    std::stable_partition(interfaces.begin(), interfaces.end(), [](const NWInterface& interface) {
        return interface.type != NWInterfaceType::loopback;
    });
    NWPath path;
    path.availableInterfaces = std::move(interfaces);
    const bool connected =
        std::any_of(path.availableInterfaces.begin(), path.availableInterfaces.end(),
                    [](const NWInterface& i) { return i.type != NWInterfaceType::loopback; });
    path.status = connected ? NWPathStatus::satisfied : NWPathStatus::unsatisfied;
    path.isExpensive = path.usesInterfaceType(NWInterfaceType::cellular);
    path.supportsIPv4 = connected;
    path.supportsDNS = connected;
    return path;
}

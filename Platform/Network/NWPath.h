#pragma once
// What the machine's network looks like to a path monitor: whether traffic can flow, and over
// which interfaces.

#include <cstdint>
#include <string>
#include <vector>

enum class NWPathStatus { satisfied, unsatisfied, requiresConnection };
enum class NWInterfaceType { other, wifi, cellular, wiredEthernet, loopback };

struct NWInterface {
    std::string name;
    NWInterfaceType type = NWInterfaceType::other;
    std::uint32_t index = 0;

    bool operator==(const NWInterface&) const = default;
};

struct NWPath {
    NWPathStatus status = NWPathStatus::unsatisfied;
    // Interfaces that are up and have an address, loopback last.
    std::vector<NWInterface> availableInterfaces;
    bool isExpensive = false;
    bool isConstrained = false;
    bool supportsIPv4 = false;
    bool supportsIPv6 = false;
    bool supportsDNS = false;

    bool usesInterfaceType(NWInterfaceType type) const;
    bool operator==(const NWPath&) const = default;

    // A satisfied path over the given interfaces, or an unsatisfied one when none but loopback.
    static NWPath over(std::vector<NWInterface> interfaces);
};

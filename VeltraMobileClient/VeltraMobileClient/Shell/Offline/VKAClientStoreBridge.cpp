#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/VKAClientStoreBridge.h"

#include "VeltraOffline/Sources/ClientStore/VKDNativeClientStoreBridge.h"

VKAClientStoreBridge::VKAClientStoreBridge(std::shared_ptr<VKDNativeClientStoreBridge> storeBridge)
    : storeBridge_(storeBridge ? std::move(storeBridge) : VKDNativeClientStoreBridge::make()) {}

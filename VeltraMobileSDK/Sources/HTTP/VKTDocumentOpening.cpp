/*
 * Picks the opener of stored documents on each call and does not store the fallback, so an opener
 * set later takes effect at the next call.
 */
#include "VeltraMobileSDK/Sources/HTTP/VKTDocumentOpening.h"

#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

std::shared_ptr<VKTDocumentOpening> VKTDocumentOpening::defaultOpener() {
    if (auto opener = VKTProcessWideDefault<VKTDocumentOpening>::get())
        return opener;
    return VKTDocumentStoreCoordinator::documentOpener();
}

void VKTDocumentOpening::setDefaultOpener(std::shared_ptr<VKTDocumentOpening> opener) {
    VKTProcessWideDefault<VKTDocumentOpening>::set(std::move(opener));
}

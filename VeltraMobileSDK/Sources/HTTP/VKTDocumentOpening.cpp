#include "VeltraMobileSDK/Sources/HTTP/VKTDocumentOpening.h"

#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

std::shared_ptr<VKTDocumentOpening> VKTDocumentOpening::defaultOpener() {
    return VKTProcessWideDefault<VKTDocumentOpening>::get();
}

void VKTDocumentOpening::setDefaultOpener(std::shared_ptr<VKTDocumentOpening> opener) {
    VKTProcessWideDefault<VKTDocumentOpening>::set(std::move(opener));
}

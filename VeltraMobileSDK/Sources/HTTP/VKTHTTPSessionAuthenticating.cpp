#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionAuthenticating.h"

#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

std::shared_ptr<VKTHTTPSessionAuthenticating> VKTHTTPSessionAuthenticating::defaultAuthenticator() {
    return VKTProcessWideDefault<VKTHTTPSessionAuthenticating>::get();
}

void VKTHTTPSessionAuthenticating::setDefaultAuthenticator(
    std::shared_ptr<VKTHTTPSessionAuthenticating> authenticator) {
    VKTProcessWideDefault<VKTHTTPSessionAuthenticating>::set(std::move(authenticator));
}

#pragma once
// An HTTP session that asks for uncoded answers: the test server's compression of a large body
// would dominate the time measured.

#include <memory>

#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

inline std::shared_ptr<VKTHTTPSession> makeUncodedSession() {
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setHTTPAdditionalHeaders({{"Accept-Encoding", "identity"}});
    return std::make_shared<VKTHTTPSession>(configuration);
}

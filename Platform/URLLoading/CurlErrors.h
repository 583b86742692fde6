#pragma once
// The URL error for a curl result. Internal to URL loading.

#include <curl/curl.h>

#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"

// `verifyResult` is the X.509 verification result of a TLS connection (0 when it passed or
// was not reached); TLS failures carry the TLS stream error domain and code.
ErrorPtr urlErrorForCurl(CURLcode result, long verifyResult, const std::optional<URL>& url,
                         const std::string& detail);

#pragma once
// A response whose body is decoded, on first use, into the caller's type T (see VKTJSONCoding.h).
// An absent, empty or malformed body still makes a response: jsonBody() then holds the error.

#include <mutex>
#include <optional>

#include "Platform/Foundation/Result.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONCoding.h"

template <class T>
class VKTJSONResponse : public VKTHTTPResponse {
  public:
    VKTJSONResponse(const PlatformResponse& response, std::optional<Bytes> body)
        : VKTHTTPResponse(response, std::move(body)) {}

    const VKTJSONDecoder& decoder() const { return decoder_; }

    // Decoded once; later calls answer the same outcome.
    const Result<T>& jsonBody() const {
        std::call_once(decoded_, [this] {
            try {
                jsonBody_.emplace(decoder_.template decode<T>(body().value_or(Bytes{})));
            } catch (...) {
                jsonBody_.emplace(errorFromException(std::current_exception()));
            }
        });
        return *jsonBody_;
    }

  private:
    VKTJSONDecoder decoder_;
    mutable std::once_flag decoded_;
    mutable std::optional<Result<T>> jsonBody_;
};

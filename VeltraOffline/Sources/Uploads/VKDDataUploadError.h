#pragma once
// The error of the background file uploads: a kind and its message. Two errors are equal when
// they are of the same kind, whatever their messages.

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

class VKDDataUploadError : public Error {
  public:
    static constexpr const char* errorDomain = "VeltraOffline.VKDDataUploadError";

    enum class Kind : std::int32_t {
        // A state the upload cannot continue from.
        invalidState = 0,
        // A read or write of the uploads table failed.
        registryOperationFailed = 1,
        // The server answered 504 (busy).
        networkError = 2,
        // The server requires a newer synchronisation protocol.
        protocolVersionTooHigh = 3,
    };

    VKDDataUploadError(Kind kind, std::string message);

    static VKDDataUploadError invalidState(std::string message) {
        return {Kind::invalidState, std::move(message)};
    }
    static VKDDataUploadError registryOperationFailed(std::string message) {
        return {Kind::registryOperationFailed, std::move(message)};
    }
    static VKDDataUploadError networkError(std::string message) {
        return {Kind::networkError, std::move(message)};
    }
    static VKDDataUploadError protocolVersionTooHigh(std::string message) {
        return {Kind::protocolVersionTooHigh, std::move(message)};
    }

    Kind kind() const { return static_cast<Kind>(code()); }
    const std::string& message() const { return message_; }

    bool operator==(const VKDDataUploadError& other) const { return kind() == other.kind(); }

  private:
    std::string message_;
};

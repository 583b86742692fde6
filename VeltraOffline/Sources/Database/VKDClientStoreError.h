#pragma once
// The client store's error: domain "com.veltra.VKDClientStoreErrorDomain", one of twelve codes and
// a localised message. Thrown by the database and file layers, carried as ErrorPtr elsewhere.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"

enum class VKDClientStoreErrorCode : std::int32_t {
    internal = 1,
    networkFailure = 2,
    serverFailure = 3,
    clientDBFailure = 4,
    clientParsingFailure = 5,
    alreadyStarted = 6,
    notConfigured = 7,
    authenticationFailure = 8,
    illegalArguments = 9,
    sessionExpired = 10,
    itemNotFound = 11,
    protocolVersionTooHigh = 12,
};

class VKDClientStoreError : public Error {
  public:
    static constexpr const char* errorDomain = "com.veltra.VKDClientStoreErrorDomain";

    VKDClientStoreError(std::string domain, std::int64_t code, UserInfo userInfo = {});

    // The message is looked up as a localised text; without a translation it stands as given.
    static VKDClientStoreError create(const std::string& message, VKDClientStoreErrorCode code);

    std::optional<VKDClientStoreErrorCode> errorCode() const;
};

// The localised description of an exception caught in a catch block: an Error's description,
// a standard exception's what(), or a generic text.
std::string VKDDescribe(const std::exception_ptr& exception);

// Code 4 (CLIENT_DB_FAILURE) with `prefix` followed directly by the description of the failure
// that is being handled.
[[noreturn]] void VKDThrowDatabaseFailure(const std::string& prefix,
                                          const std::exception_ptr& cause);

// Runs `work`; any failure becomes code 4 with `prefix` + the failure's description.
template <class F>
auto VKDGuarded(const std::string& prefix, F&& work) -> decltype(work()) {
    try {
        return work();
    } catch (...) {
        VKDThrowDatabaseFailure(prefix, std::current_exception());
    }
}

#pragma once
// The one error of the offline library: domain "com.veltra.VKDClientStoreErrorDomain", one of
// thirteen codes, a finer network code for transport failures and a localised message. Thrown by
// the database and file layers, carried as ErrorPtr elsewhere; create(ErrorPtr) turns the
// failures of the layers below (HTTP, URL loading, SQLite) into one.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"

enum class VKDClientStoreErrorCode : std::int32_t {
    internalError = 1,
    networkFailure = 2,
    serverFailure = 3,
    clientDatabaseFailure = 4,
    clientParsingFailure = 5,
    alreadyStarted = 6,
    notConfigured = 7,
    authenticationError = 8,
    illegalArgumentsError = 9,
    sessionExpired = 10,
    itemNotFound = 11,
    protocolVersionTooHigh = 12,
    insufficientPermissions = 13,
};

// 1 to 13; nothing for any other number.
std::optional<VKDClientStoreErrorCode> VKDClientStoreErrorCodeFromRaw(std::int64_t rawValue);
// The case name: "internalError", "networkFailure", ...
std::string_view description(VKDClientStoreErrorCode code);

enum class VKDClientStoreNetworkErrorCode : std::int32_t {
    general = 0,
    timedOut = 1,
    networkConnectionLost = 2,
    cancelled = 3,
};

std::optional<VKDClientStoreNetworkErrorCode> VKDClientStoreNetworkErrorCodeFromRaw(
    std::int64_t rawValue);
// "internalError" for general, else the case name.
std::string_view description(VKDClientStoreNetworkErrorCode code);

class VKDClientStoreError : public Error {
  public:
    static constexpr const char* errorDomain = "com.veltra.VKDClientStoreErrorDomain";

    // errorCode() is the code's case for 1 to 13, internalError for any other integer.
    VKDClientStoreError(std::string domain, std::int64_t code, UserInfo userInfo = {});

    // The message is looked up as a localised text; without a translation it stands as given.
    static VKDClientStoreError create(const std::string& message, VKDClientStoreErrorCode code);
    static VKDClientStoreError create(const std::string& message, std::int64_t code);
    static VKDClientStoreError parsingError(const std::string& message) {
        return create(message, VKDClientStoreErrorCode::clientParsingFailure);
    }
    // A failure of a layer below: the same object for a client-store error; HTTP, URL-loading and
    // SQLite failures by their codes; any other error a server failure.
    static std::shared_ptr<const VKDClientStoreError> create(const ErrorPtr& error);
    // The same for a caught exception.
    static std::shared_ptr<const VKDClientStoreError> create(const std::exception_ptr& exception);

    VKDClientStoreErrorCode errorCode() const { return errorCode_; }
    void setErrorCode(VKDClientStoreErrorCode code) { errorCode_ = code; }
    VKDClientStoreNetworkErrorCode networkErrorCode() const { return networkErrorCode_; }
    void setNetworkErrorCode(VKDClientStoreNetworkErrorCode code) { networkErrorCode_ = code; }

  private:
    VKDClientStoreErrorCode errorCode_ = VKDClientStoreErrorCode::internalError;
    VKDClientStoreNetworkErrorCode networkErrorCode_ = VKDClientStoreNetworkErrorCode::general;
};

using VKDClientStoreErrorPtr = std::shared_ptr<const VKDClientStoreError>;

// The error of a caught exception with its type kept: client-store, SQLite and file-system
// errors as themselves, others as the SDK's HTTP layer keeps them.
ErrorPtr VKDErrorFromException(const std::exception_ptr& exception);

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

/*
 * Checks how failures from the network, HTTP, SQLite and file layers become client store errors. A
 * table pairs each source error with the code, network code and full message expected from the
 * conversion, and small helpers build the sources as the HTTP layer wraps them. Further tests
 * cover what is left unconverted: an error that already belongs to the store, and raw codes that
 * match no known value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/URLLoading/URLError.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"

namespace {

using Code = VKDClientStoreErrorCode;
using Network = VKDClientStoreNetworkErrorCode;

// Converted errors carry this prefix, whatever layer they came from. A client store error that is
// passed through doesn't get it.
std::string wrapped(const std::string& message) {
    return "ClientStore HTTP request failed with: " + message;
}

// Puts the URL error inside an HTTP error, so the conversion has to look through the wrapper to
// find the code and the user info.
ErrorPtr transportFailure(URLError::Code code, UserInfo userInfo = {}) {
    return std::make_shared<const VKTHTTPError>(
        std::make_shared<const URLError>(code, std::move(userInfo)));
}

// An HTTP error that holds a status code instead of an underlying error. The user info can carry
// the reason that sets two failures with the same status apart.
ErrorPtr status(std::int64_t code, UserInfo userInfo = {}) {
    return std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode{code},
                                                std::move(userInfo));
}

}  // namespace

TEST(VKDClientStoreError, LowerLayersFailuresMapToCodesAndMessages) {
    // The expected texts are taken from the URL errors themselves, so the table doesn't depend on
    // the exact wording of the platform layer.
    const auto lost = URLError(URLError::networkConnectionLost).localizedDescription();
    const auto offline = URLError(URLError::notConnectedToInternet).localizedDescription();
    const auto timedOut = URLError(URLError::timedOut).localizedDescription();
    const auto certificate = URLError(URLError::serverCertificateUntrusted).localizedDescription();
    // The stream error code decides between two outcomes for the same lost connection. With 57 the
    // result is a lost network connection and a longer message; without it the network code stays
    // general.
    const UserInfo socketGone{{kCFStreamErrorCodeKey, std::int32_t{57}}};
    struct Case {
        const char* name;
        ErrorPtr error;
        Code code;
        Network network;
        std::string message;
    };
    // The number alone doesn't settle the code. A 403 means insufficient permissions, but with the
    // reason "invalid_request" it means an expired session, and an untrusted certificate counts as
    // a server failure although it arrives as a transport error. SQLite and file errors keep their
    // own text behind the name of the code, while an error from an unknown domain loses its text
    // and becomes a general server failure.
    const Case cases[] = {
        {"-1009", transportFailure(URLError::notConnectedToInternet), Code::networkFailure,
         Network::general, "Network failure:" + offline},
        {"-1004", transportFailure(URLError::cannotConnectToHost), Code::networkFailure,
         Network::general,
         "Network failure:" + URLError(URLError::cannotConnectToHost).localizedDescription()},
        {"-1005 with stream code 57", transportFailure(URLError::networkConnectionLost, socketGone),
         Code::networkFailure, Network::networkConnectionLost,
         "Network failure: Lost network connection. Socket is not connected. " + lost},
        {"-1005 without", transportFailure(URLError::networkConnectionLost), Code::networkFailure,
         Network::general, "Network failure: " + lost},
        {"-1001", transportFailure(URLError::timedOut), Code::networkFailure, Network::timedOut,
         "Timed out: " + timedOut},
        {"-999", transportFailure(URLError::cancelled), Code::networkFailure, Network::cancelled,
         "Cancelled"},
        {"certificate", transportFailure(URLError::serverCertificateUntrusted), Code::serverFailure,
         Network::general, certificate},
        {"401", status(401), Code::authenticationError, Network::general, "Authentication error"},
        {"403", status(403), Code::insufficientPermissions, Network::general,
         "Insufficient permissions"},
        {"403 expired session",
         status(403, {{NSLocalizedFailureReasonErrorKey, std::string("invalid_request")}}),
         Code::sessionExpired, Network::general, "Session expired"},
        {"500", status(500), Code::serverFailure, Network::general, "Server failure"},
        {"SQLite", std::make_shared<const VKTSQLiteError>(19, "constraint failed"),
         Code::clientDatabaseFailure, Network::general, "clientDatabaseFailure: constraint failed"},
        {"a stored file",
         std::make_shared<const VKDClientStoreFileSystemError>(
             VKDClientStoreFileSystemErrorCode::createFileError, "Unable to create file"),
         Code::clientDatabaseFailure, Network::general,
         "clientDatabaseFailure: Unable to create file"},
        {"a write the disk refused",
         makeError("NSCocoaErrorDomain", 512, "Writing to qx.pdf: No space left on device"),
         Code::clientDatabaseFailure, Network::general,
         "clientDatabaseFailure: Writing to qx.pdf: No space left on device"},
        {"other", makeError("qx.other", 3, "ignored text"), Code::serverFailure, Network::general,
         "Server failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = VKDClientStoreError::create(c.error);
        EXPECT_EQ(error->domain(), VKDClientStoreError::errorDomain);
        EXPECT_EQ(error->code(), static_cast<std::int64_t>(c.code));
        EXPECT_EQ(error->errorCode(), c.code);
        EXPECT_EQ(error->networkErrorCode(), c.network);
        // Messages are compared whole, so a change in spacing or punctuation fails the case too.
        EXPECT_EQ(error->localizedDescription(), wrapped(c.message));
    }
}

TEST(VKDClientStoreError, AClientStoreErrorPassesThroughAsTheSameObject) {
    const auto original = std::make_shared<const VKDClientStoreError>(
        VKDClientStoreError::create("Kept as it is", Code::itemNotFound));
    // Compares pointers, so an equal copy wouldn't pass. Converting an error twice therefore
    // neither adds the prefix again nor changes its code.
    EXPECT_EQ(VKDClientStoreError::create(ErrorPtr(original)), original);
    EXPECT_EQ(original->localizedDescription(), "Kept as it is");
}

TEST(VKDClientStoreError, CodesOutsideTheListAreInternalErrors) {
    // The values lie just outside the known codes, which end at 13. The raw number is kept for
    // code(), while errorCode() falls back to an internal error, so the two can differ.
    for (const std::int64_t raw : {0, 14, -1}) {
        const auto error = VKDClientStoreError::create("Outside", raw);
        EXPECT_EQ(error.code(), raw);
        EXPECT_EQ(error.errorCode(), Code::internalError);
    }
    // The lookup from a raw number returns nothing for an unknown code; the fallback to an
    // internal error belongs to the error object.
    EXPECT_FALSE(VKDClientStoreErrorCodeFromRaw(0));
    EXPECT_FALSE(VKDClientStoreErrorCodeFromRaw(14));
    EXPECT_EQ(VKDClientStoreErrorCodeFromRaw(13), Code::insufficientPermissions);
    EXPECT_FALSE(VKDClientStoreNetworkErrorCodeFromRaw(4));
    // The general network code describes itself as "internalError", unlike its name, so code that
    // compares this text must not expect "general".
    EXPECT_EQ(description(Network::general), "internalError");
    EXPECT_EQ(description(Code::clientDatabaseFailure), "clientDatabaseFailure");
}

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Foundation/Bundle.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LoginError.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/OfflineSyncError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

using Code = VKTAuthenticationError::Code;

ErrorPtr authError(Code code, ErrorPtr underlying = nullptr) {
    UserInfo info;
    if (underlying)
        info[NSUnderlyingErrorKey] = underlying;
    return makeAuthenticationError(code, std::move(info));
}

ErrorPtr networkError(URLError::Code code) {
    auto loading = makeError<URLError>(code);
    auto http = std::make_shared<const VKTHTTPError>(loading);
    return authError(Code::network, http);
}

// A token endpoint's answer of `status`, as the sign-in converts it (network for a 5xx).
ErrorPtr answered(std::int64_t status) {
    return VKTAuthenticationError::converting(
        std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode{status}, UserInfo{}));
}

}  // namespace

TEST(LoginErrorTest, EveryErrorMapsToOneTextOfTheTable) {
    struct Case {
        ErrorPtr error;
        const char* message;
    };
    const Case cases[] = {
        {authError(Code::cancelled), "Operation cancelled by user"},
        {authError(Code::mobileAccessDisabled), "Mobile access disabled"},
        {authError(Code::authorizationFailed), "Authentication failed"},
        {authError(Code::sessionExpired), "Session expired"},
        {authError(Code::insufficientPermissions), "Insufficient permissions"},
        {authError(Code::passwordHasBeenReset), "Your password has been changed successfully"},
        {networkError(URLError::serverCertificateUntrusted),
         "Couldn't establish secure connection"},
        {networkError(URLError::clientCertificateRequired), "Couldn't establish secure connection"},
        {networkError(URLError::timedOut), "No available connection"},
        {authError(Code::network), "No available connection"},
        // A server that answered is reachable: its own failure is named.
        {answered(500),
         "The server could not sign you in. It answered 500 (internal server error)."},
        {answered(503), "The server could not sign you in. It answered 503 (service unavailable)."},
        {authError(Code::internal,
                   makeError<OfflineSyncError>(OfflineSyncError::Code::userCancelled)),
         "Operation cancelled by user"},
        {authError(Code::internal, makeError("qx", 1, "other")), "Authentication failed"},
        {makeError<OfflineSyncError>(OfflineSyncError::Code::internal),
         "Data synchronization failed"},
        {makeError<OfflineSyncError>(OfflineSyncError::Code::insufficientPermissions),
         "Insufficient permissions"},
        {makeError<URLError>(URLError::timedOut), "Authentication failed"},
        // A page load refused: what the server answered, and why when it said so.
        {std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unauthorized, UserInfo{}),
         "Authentication failed: The server answered 401 (unauthorized)."},
        {std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unauthorized,
                                              "The access token was revoked"),
         "Authentication failed: The server answered 401 (unauthorized): The access token was "
         "revoked"},
        {makeError<LoginError>(LoginError::Case::urlError),
         "The requested link couldn't be opened."},
        {nullptr, "Authentication failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginError::from(c.error).message(), c.message)
            << (c.error ? c.error->localizedDescription() : "null");
}

TEST(LoginErrorTest, MisconfigurationCarriesTheErrorsOwnText) {
    const auto misconfigured = std::make_shared<const VKTAuthenticationError>(
        Code::applicationMisconfigured, "The qx client is unknown.");
    const auto error = LoginError::from(misconfigured);
    EXPECT_EQ(error.value(), LoginError::Case::applicationMisconfigured);
    EXPECT_EQ(error.message(), "Application misconfigured. The qx client is unknown.");
    EXPECT_EQ(LoginError::from(error), error);
    EXPECT_FALSE(LoginError(LoginError::Case::applicationMisconfigured, "a") ==
                 LoginError(LoginError::Case::applicationMisconfigured, "b"));
}

// What the server answered is said in the person's language, as every other text of the login
// screen is; so is what an ID token the client could not believe said.
class LoginErrorLocalizationTest : public VeltraTest {
  protected:
    LoginErrorLocalizationTest() {
        const auto folder = home().root() / "App.bundle";
        std::filesystem::create_directories(folder / "en.lproj");
        std::ofstream(folder / "en.lproj" / "Localizable.strings")
            << "\"The server could not sign you in.\" = \"Qx-Anmeldung abgelehnt.\";\n"
               "\"It answered %d (%@).\" = \"Antwort %d (%@).\";\n"
               "\"Authentication failed\" = \"Qx-Fehler\";\n";
        VKTSetLocalizationBundle(Bundle::make(folder));
    }
    ~LoginErrorLocalizationTest() override { VKTSetLocalizationBundle(nullptr); }
};

TEST_F(LoginErrorLocalizationTest, TheServersAnswerIsSaidInTheBundlesLanguage) {
    EXPECT_EQ(LoginError::from(answered(502)).message(),
              "Qx-Anmeldung abgelehnt. Antwort 502 (bad gateway).");
    const auto refused = std::make_shared<const VKTAuthenticationError>(
        Code::authorizationFailed, "The ID token is signed with PS999.");
    EXPECT_EQ(LoginError::from(refused).message(), "Qx-Fehler: The ID token is signed with PS999.");
}

#include <gtest/gtest.h>

#include "Platform/URLLoading/URLError.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTDictionaryAdditions.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLErrorAdditions.h"
#include "VeltraMobileSDK/Sources/HTTP/WWWAuthenticateHeaderParser.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

using StatusCode = VKTHTTPError::StatusCode;
using FailureCode = VKTHTTPError::FailureCode;

std::shared_ptr<const HTTPURLResponse> response(int status, HTTPHeaderFields headers = {}) {
    return HTTPURLResponse::make(*URL::make("https://s.example/x"), status, "HTTP/1.1", headers);
}

class VKTHTTPErrorTest : public VeltraTest {
  protected:
    ~VKTHTTPErrorTest() override {
        VKTVeltra::shared()->setTargetServerVersion(VKTVersion(8, 5, 0));
    }
};

}  // namespace

TEST_F(VKTHTTPErrorTest, OnlyStatusesFrom400AreErrors) {
    EXPECT_FALSE(VKTHTTPError::make(*response(399), std::nullopt));
    auto error = VKTHTTPError::make(*response(400), std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), StatusCode::badRequest);
    EXPECT_EQ(error->domain(), "com.veltra.VKTHTTPErrorDomain");
    EXPECT_EQ(error->localizedDescription(), HTTPURLResponse::localizedString(400));
    EXPECT_FALSE(error->failureCode());
}

TEST_F(VKTHTTPErrorTest, ErrorParametersComeFromTheBearerChallengeFirst) {
    const auto challenge = response(
        401,
        {{"Www-Authenticate",
          "Bearer realm=\"api\", error=\"invalid_token\", error_description=\"Token expired\""},
         {"X-Other", "1"}});
    auto error = VKTHTTPError::make(
        *challenge, bytes(R"({"error":"from_body","error_description":"Body text"})"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->failureCode(), FailureCode::invalidToken);
    EXPECT_EQ(error->localizedDescription(), "Token expired");
    EXPECT_EQ(error->stringForKey(NSLocalizedFailureReasonErrorKey), "invalid_token");
    EXPECT_EQ(error->headerFields().at("X-Other"), "1");

    // A Bearer challenge without "error" falls through to the body.
    const auto plain = response(401, {{"Www-Authenticate", "Bearer realm=\"api\""}});
    error = VKTHTTPError::make(*plain,
                               bytes(R"({"error":"from_body","error_description":"Body text"})"));
    EXPECT_EQ(error->failureCode(), FailureCode{"from_body"});
    EXPECT_EQ(error->localizedDescription(), "Body text");
}

TEST_F(VKTHTTPErrorTest, ErrorParametersFromJSONBodies) {
    struct Case {
        std::string body;
        std::optional<std::string> failure;
        std::string description;
    };
    const std::string statusText = HTTPURLResponse::localizedString(404);
    const std::vector<Case> table{
        {R"({"errors":[{"ID":"E1","message":"First"},{"ID":"E2","message":"Second"}]})", "E1",
         "First"},
        {R"({"errors":[],"error":"top"})", "top", statusText},
        {R"({"errors":[]})", std::nullopt, statusText},
        {R"({"errors":[1,2],"error":"top","error_description":"Top"})", "top", "Top"},
        {R"({"error":42,"error_description":"Numeric"})", std::nullopt, "Numeric"},
        {R"([1,2,3])", std::nullopt, statusText},
        {"not json", std::nullopt, statusText},
        {"", std::nullopt, statusText},
    };
    for (const auto& c : table) {
        auto error = VKTHTTPError::make(*response(404), bytes(c.body));
        ASSERT_TRUE(error) << c.body;
        EXPECT_EQ(
            error->failureCode() ? std::optional(error->failureCode()->rawValue) : std::nullopt,
            c.failure)
            << c.body;
        EXPECT_EQ(error->localizedDescription(), c.description) << c.body;
    }
}

TEST_F(VKTHTTPErrorTest, FailureCodeReplacesTheFailureReason) {
    VKTHTTPError withCode(StatusCode::forbidden,
                          UserInfo{{VKTHTTPError::failureCodeKey, FailureCode::invalidGrant},
                                   {NSLocalizedFailureReasonErrorKey, std::string("old")}});
    EXPECT_EQ(withCode.stringForKey(NSLocalizedFailureReasonErrorKey), "invalid_grant");
    VKTHTTPError reasonOnly(StatusCode::forbidden,
                            UserInfo{{NSLocalizedFailureReasonErrorKey, std::string("custom")}});
    EXPECT_EQ(reasonOnly.failureCode(), FailureCode{"custom"});
}

TEST_F(VKTHTTPErrorTest, TextForm) {
    VKTHTTPError failure(StatusCode::forbidden,
                         UserInfo{{VKTHTTPError::failureCodeKey, FailureCode::invalidRequest},
                                  {NSLocalizedDescriptionKey, std::string("Denied")}});
    EXPECT_EQ(failure.description(),
              "<VKTHTTPError StatusCode=403 FailureCode=invalid_request \"Denied\">");
    VKTHTTPError plain(StatusCode::notFound, std::string("Gone away"));
    EXPECT_EQ(plain.description(), "<VKTHTTPError StatusCode=404 \"Gone away\">");
    VKTHTTPError transport(std::make_shared<const URLError>(URLError::timedOut));
    EXPECT_EQ(transport.description(),
              "<VKTHTTPError StatusCode=0 \"The request timed out.\" UnderlyingError={Error "
              "Domain=NSURLErrorDomain Code=-1001 \"The request timed out.\"}>");
}

TEST_F(VKTHTTPErrorTest, EqualityComparesCodeAndUserInfo) {
    const auto underlying = std::make_shared<const URLError>(URLError::cancelled);
    EXPECT_EQ(VKTHTTPError(underlying),
              VKTHTTPError(std::make_shared<const URLError>(URLError::cancelled)));
    EXPECT_FALSE(VKTHTTPError(StatusCode::notFound, std::string("a")) ==
                 VKTHTTPError(StatusCode::notFound, std::string("b")));
    EXPECT_FALSE(VKTHTTPError(StatusCode::notFound, std::string("a")) ==
                 VKTHTTPError(StatusCode::gone, std::string("a")));
    auto first = VKTHTTPError::make(*response(403, {{"A", "1"}}), bytes(R"({"error":"x"})"));
    auto second = VKTHTTPError::make(*response(403, {{"A", "1"}}), bytes(R"({"error":"x"})"));
    EXPECT_EQ(*first, *second);
}

TEST_F(VKTHTTPErrorTest, SessionExpiryClassifier) {
    Error anyDomain("Other", 403,
                    UserInfo{{NSLocalizedFailureReasonErrorKey, std::string("invalid_request")}});
    EXPECT_TRUE(VKTHTTPError::isSessionExpiredError(anyDomain));

    Error missingToken("Other", 401,
                       UserInfo{{NSLocalizedFailureReasonErrorKey, std::string("invalid_request")},
                                {NSLocalizedDescriptionKey,
                                 std::string("The access token is not found in a request")}});
    VKTVeltra::shared()->setTargetServerVersion(VKTVersion(8, 3, 0));
    EXPECT_FALSE(VKTHTTPError::isSessionExpiredError(missingToken));
    VKTVeltra::shared()->setTargetServerVersion(VKTVersion(8, 2, 9));
    EXPECT_TRUE(VKTHTTPError::isSessionExpiredError(missingToken));
    EXPECT_FALSE(VKTHTTPError::isSessionExpiredError(Error("Other", 401)));
}

TEST_F(VKTHTTPErrorTest, AccessAndPermissionClassifiersNeedAnHTTPError) {
    VKTHTTPError disabled(
        StatusCode::forbidden,
        UserInfo{{VKTHTTPError::failureCodeKey, FailureCode::mobileAuthServiceDisabled}});
    EXPECT_TRUE(VKTHTTPError::isMobileAccessDisabledError(disabled));
    EXPECT_FALSE(VKTHTTPError::isInsufficientPermissionsError(disabled));
    Error lookalike(
        VKTHTTPError::errorDomain, 403,
        UserInfo{{NSLocalizedFailureReasonErrorKey, std::string("mobile_auth_service_disabled")}});
    EXPECT_FALSE(VKTHTTPError::isMobileAccessDisabledError(lookalike));
    VKTHTTPError permissions(
        StatusCode::forbidden,
        UserInfo{{VKTHTTPError::failureCodeKey, FailureCode::insufficientPermissions}});
    EXPECT_TRUE(VKTHTTPError::isInsufficientPermissionsError(permissions));
    VKTHTTPError wrongStatus(
        StatusCode::unauthorized,
        UserInfo{{VKTHTTPError::failureCodeKey, FailureCode::insufficientPermissions}});
    EXPECT_FALSE(VKTHTTPError::isInsufficientPermissionsError(wrongStatus));
}

TEST_F(VKTHTTPErrorTest, CancellationClassifier) {
    EXPECT_TRUE(VKTHTTPError::isCancelledError(URLError(URLError::cancelled)));
    EXPECT_TRUE(VKTHTTPError::isCancelledError(
        VKTHTTPError(std::make_shared<const URLError>(URLError::cancelled))));
    EXPECT_TRUE(VKTHTTPError::isCancelledError(Error(
        "Any", 1,
        UserInfo{{NSUnderlyingErrorKey, ErrorPtr(std::make_shared<const Error>("Other", -999))}})));
    EXPECT_FALSE(VKTHTTPError::isCancelledError(URLError(
        URLError::timedOut,
        UserInfo{{NSUnderlyingErrorKey, ErrorPtr(std::make_shared<const Error>("Other", -998))}})));
    EXPECT_FALSE(VKTHTTPError::isCancelledError(Error("Other", -999)));
}

TEST(VKTURLErrorAdditions, ExtendedErrorNamesTheTLSResult) {
    URLError bare(URLError::secureConnectionFailed);
    EXPECT_EQ(extendedError(bare)->localizedDescription(), bare.localizedDescription());

    URLError withKeys(URLError::serverCertificateUntrusted,
                      UserInfo{{kCFStreamErrorDomainKey, std::int32_t{3}},
                               {kCFStreamErrorCodeKey, std::int32_t{-9813}}});
    auto extended = extendedError(withKeys);
    EXPECT_EQ(extended->code(), URLError::serverCertificateUntrusted);
    EXPECT_EQ(extended->localizedDescription(),
              withKeys.localizedDescription() + " No root certificate for the certificate chain.");

    URLError otherCode(URLError::timedOut, UserInfo{{kCFStreamErrorDomainKey, std::int32_t{3}},
                                                    {kCFStreamErrorCodeKey, std::int32_t{-9813}}});
    EXPECT_EQ(extendedError(otherCode)->localizedDescription(), otherCode.localizedDescription());
    URLError wrongDomain(URLError::secureConnectionFailed,
                         UserInfo{{kCFStreamErrorDomainKey, std::int32_t{2}},
                                  {kCFStreamErrorCodeKey, std::int32_t{-9813}}});
    EXPECT_EQ(extendedError(wrongDomain)->localizedDescription(),
              wrongDomain.localizedDescription());

    EXPECT_EQ(tlsResultText(-9800), "SSL protocol error.");
    EXPECT_EQ(tlsResultText(-9820), tlsResultText(-9846));
    EXPECT_EQ(tlsResultText(-9822), tlsResultText(-9847));
    EXPECT_NE(tlsResultText(-9821), tlsResultText(-9845));
    EXPECT_FALSE(tlsResultText(-9851));
    EXPECT_FALSE(tlsResultText(-9799));
    EXPECT_EQ(makeURLError(URLError::badURL, "Bad")->localizedDescription(), "Bad");
}

TEST(VKTURLErrorAdditions, FourCharacterCodes) {
    EXPECT_EQ(fourCharacterCodeString(0x61766331), "avc1");
    EXPECT_EQ(fourCharacterCodeString(0x20616220), "ab");
    EXPECT_EQ(fourCharacterCodeString(0x61006263), "a");
    EXPECT_EQ(fourCharacterCodeString(0), "");
    EXPECT_EQ(fourCharacterCodeString(0xA9616263),
              "\xC2\xA9"
              "abc");
}

TEST(VKTDictionaryAdditions, LaterElementsReplaceAndAbsentKeysAreSkipped) {
    const std::vector<std::string> words{"apple", "avocado", "", "banana"};
    auto byInitial =
        dictionaryFromSequence(words, [](const std::string& word) -> std::optional<char> {
            if (word.empty())
                return std::nullopt;
            return word.front();
        });
    EXPECT_EQ(byInitial.size(), 2u);
    EXPECT_EQ(byInitial.at('a'), "avocado");
    EXPECT_EQ(byInitial.at('b'), "banana");
}

TEST(WWWAuthenticateHeaderParser, ReadsChallengesAndParameters) {
    using Parameters = WWWAuthenticateHeaderParser::Parameters;
    const auto bearer = WWWAuthenticateHeaderParser::parse(
        R"(Bearer realm="api", error="invalid_token", error_description="The token expired")");
    ASSERT_EQ(bearer.size(), 1u);
    EXPECT_EQ(bearer.at("Bearer"), (Parameters{{"realm", "api"},
                                               {"error", "invalid_token"},
                                               {"error_description", "The token expired"}}));

    const auto two = WWWAuthenticateHeaderParser::parse(R"(Basic realm="r", Bearer error="e")");
    EXPECT_EQ(two.at("Basic"), (Parameters{{"realm", "r"}}));
    EXPECT_EQ(two.at("Bearer"), (Parameters{{"error", "e"}}));

    // The comma cuts the quoted text: the first part loses its quote and last character.
    const auto comma = WWWAuthenticateHeaderParser::parse(R"(Bearer error_description="ab, c")");
    EXPECT_EQ(comma.at("Bearer"), (Parameters{{"error_description", "a"}, {"c\"", std::nullopt}}));

    EXPECT_EQ(WWWAuthenticateHeaderParser::parse(R"(realm="x", Bearer error="e")").at("Bearer"),
              (Parameters{{"error", "e"}}));
    EXPECT_EQ(WWWAuthenticateHeaderParser::parse("Bearer a=, b").at("Bearer"),
              (Parameters{{"a", std::nullopt}, {"b", std::nullopt}}));
    EXPECT_EQ(WWWAuthenticateHeaderParser::parse("Bearer a=1,, b=2").at("Bearer"),
              (Parameters{{"a", "1"}}));
    EXPECT_EQ(WWWAuthenticateHeaderParser::parse("Bearer a=1, Bearer b=2").at("Bearer"),
              (Parameters{{"b", "2"}}));
    EXPECT_TRUE(WWWAuthenticateHeaderParser::parse("").empty());
    EXPECT_TRUE(WWWAuthenticateHeaderParser::parse("Bearer").empty());
}

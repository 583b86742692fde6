#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Platform/Foundation/PropertyListJSON.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"

namespace {

VKAAuthenticationConfiguration decode(std::string_view text) {
    return configuration_coding::decodeRecord<VKAAuthenticationConfiguration>(
        configuration_coding::parseJSON(text));
}

// The key path and debug text of the decoding error, or "" when decoding succeeds.
std::string failureOf(std::string_view text) {
    try {
        (void)decode(text);
    } catch (const DecodingError& error) {
        return error.codingPathText() + ": " + error.debugDescription();
    }
    return "";
}

template <class Record>
std::string encoded(const Record& record) {
    return boost::json::serialize(propertyListToJSON(configuration_coding::encodeRecord(record)));
}

VKTAuthenticationConfigurationPtr sdkDefaults() {
    return VKTAuthenticationConfiguration::make(*URL::make("https://qx.example/prweb/api/"),
                                                Bundle(std::filesystem::path("/")));
}

}  // namespace

TEST(AuthenticationConfigurationTest, EmptySectionTakesTheDefaultsAndEncodesEveryKey) {
    const auto configuration = decode("{}");
    EXPECT_EQ(configuration, VKAAuthenticationConfiguration{});
    EXPECT_EQ(encoded(configuration),
              R"({"anonymousAccess":false,"inactivityTimeout":0,"loginTimeout":0,)"
              R"("oauth2":{"jwtBearer":{}},"pinLength":0,"pinMode":"none"})");
    EXPECT_EQ(encoded(VKAOAuth2Configuration{}), R"({"jwtBearer":{}})");
}

// The login-specific values; the configuration record's tests hold the general lenient rules.
TEST(AuthenticationConfigurationTest, ValuesAreReadTolerantly) {
    struct Case {
        const char* json;
        const char* failure;  // "" when the section decodes
    };
    const Case cases[] = {
        {R"({"anonymousAccess":"true"})", ""},
        {R"({"anonymousAccess":"True"})", "anonymousAccess: Value cannot be decoded."},
        {R"({"anonymousAccess":1})", "anonymousAccess: Value cannot be decoded."},
        {R"({"anonymousAccess":null})", "anonymousAccess: Value cannot be decoded."},
        {R"({"loginTimeout":"300"})", ""},
        {R"({"oauth2":{"scope":null}})", "oauth2.scope: Value cannot be decoded."},
        {R"({"oauth2":{"clientId":42}})", "oauth2.clientId: Value cannot be decoded."},
        {R"({"oauth2":{"jwtBearer":{"tokenEndpoint":"a b"}}})",
         "oauth2.jwtBearer.tokenEndpoint: Value cannot be decoded."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.json), c.failure) << c.json;

    const auto read = decode(R"({"anonymousAccess":"false","inactivityTimeout":60,
        "loginTimeout":"1e3","pinLength":"6","pinMode":null})");
    EXPECT_FALSE(read.anonymousAccess);
    EXPECT_EQ(read.inactivityTimeout, 60);
    EXPECT_EQ(read.loginTimeout, 1000);
    EXPECT_EQ(read.pinLength, 6);
    EXPECT_EQ(read.pinMode, VKAPINMode::none);
}

TEST(AuthenticationConfigurationTest, PINModesHaveExactRawValues) {
    for (const auto mode :
         {VKAPINMode::none, VKAPINMode::app, VKAPINMode::appWithBiometrics, VKAPINMode::system}) {
        EXPECT_EQ(pinModeFromRawValue(rawValue(mode)), mode);
        // An application PIN takes its length along.
        EXPECT_EQ(
            decode(R"({"pinLength":4,"pinMode":")" + std::string(rawValue(mode)) + R"("})").pinMode,
            mode);
    }
    EXPECT_EQ(rawValue(VKAPINMode::appWithBiometrics), "appWithBiometrics");
    EXPECT_EQ(pinModeFromRawValue("APP"), std::nullopt);
    EXPECT_EQ(pinModeFromRawValue(""), std::nullopt);
}

TEST(AuthenticationConfigurationTest, OAuthSectionPrefersOauth2OverTheFormerKey) {
    EXPECT_EQ(
        decode(R"({"oauth2":{"clientId":"qx-new"},"OIDCConfiguration":{"clientId":"qx-old"}})")
            .oauth2.clientId,
        "qx-new");
    // A present but invalid "oauth2" fails without looking at the former key.
    EXPECT_EQ(failureOf(R"({"oauth2":{"scope":1},"OIDCConfiguration":{}})"),
              "oauth2.scope: Value cannot be decoded.");

    const auto oauth = decode(R"({"oauth2":{"tokenEndpoint":"qx/token","jwtBearer":null,
        "clientId":"qx-client","service":"qxService"}})")
                           .oauth2;
    EXPECT_EQ(oauth.tokenEndpoint->absoluteString(), "qx/token");  // stays relative
    EXPECT_EQ(oauth.jwtBearer, VKAJWTBearerConfiguration{});
    EXPECT_EQ(encoded(oauth), R"({"clientId":"qx-client","jwtBearer":{},"service":"qxService",)"
                              R"("tokenEndpoint":"qx/token"})");
}

TEST(AuthenticationConfigurationTest, ConversionPutsPresentValuesOverTheSDKDefaults) {
    const auto defaults = sdkDefaults();
    auto converted = sdkDefaults();
    applyTo(VKAAuthenticationConfiguration{}, *converted);
    EXPECT_EQ(converted->encode(), defaults->encode());

    const auto configuration = decode(R"({"oauth2":{"clientId":"","scope":"openid qx",
        "tokenEndpoint":"https://qy.example/token","service":"qxService",
        "jwtBearer":{"clientId":"qx-exchange"}}})");
    applyTo(configuration, *converted);
    EXPECT_EQ(converted->clientID(), "");  // an empty text is a value
    EXPECT_EQ(converted->scope(), "openid qx");
    EXPECT_EQ(converted->tokenEndpointURL().absoluteString(), "https://qy.example/token");
    EXPECT_EQ(converted->authorizationEndpointURL(), defaults->authorizationEndpointURL());
    EXPECT_EQ(converted->exchangeTokenClientID(), "qx-exchange");
    EXPECT_FALSE(converted->shouldExchangeTokens());  // no exchange secret
}

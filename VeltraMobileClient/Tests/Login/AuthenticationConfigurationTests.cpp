#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "VeltraMobileClient/VeltraMobileClient/Login/AuthenticationConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LenientDecoding.h"

namespace {

VKAAuthenticationConfiguration decode(std::string_view text) {
    return VKAAuthenticationConfiguration::decode(boost::json::parse(text));
}

// The key and debug text of the decoding error, or "" when decoding succeeds.
std::string failureOf(std::string_view text) {
    try {
        (void)decode(text);
    } catch (const ConfigurationDecodingError& error) {
        return error.key() + ": " + error.debugDescription();
    }
    return "";
}

VKTAuthenticationConfigurationPtr sdkDefaults() {
    return VKTAuthenticationConfiguration::make(*URL::make("https://qx.example/prweb/api/"),
                                                Bundle(std::filesystem::path("/")));
}

}  // namespace

TEST(AuthenticationConfigurationTest, EmptySectionTakesTheDefaultsAndEncodesEveryKey) {
    const auto configuration = decode("{}");
    EXPECT_EQ(configuration, VKAAuthenticationConfiguration{});
    EXPECT_EQ(boost::json::serialize(configuration.encode()),
              R"({"anonymousAccess":false,"inactivityTimeout":0E0,"loginTimeout":0E0,)"
              R"("oauth2":{"jwtBearer":{}},"pinLength":0,"pinMode":"none"})");
    EXPECT_EQ(boost::json::serialize(VKAOAuth2Configuration{}.encode()), R"({"jwtBearer":{}})");
}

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
        {R"({"loginTimeout":" 300"})", "loginTimeout: Value cannot be decoded."},
        {R"({"loginTimeout":"300s"})", "loginTimeout: Value cannot be decoded."},
        {R"({"pinLength":"+6"})", ""},
        {R"({"pinLength":"6.0"})", "pinLength: Value cannot be decoded."},
        {R"({"pinLength":""})", "pinLength: Value cannot be decoded."},
        {R"({"pinMode":"APP"})",
         "pinMode: Cannot initialize VKAPINMode from invalid String "
         "value \"APP\""},
        {R"({"oauth2":{"scope":null}})", "scope: Value cannot be decoded."},
        {R"({"oauth2":{"clientId":42}})", "clientId: Value cannot be decoded."},
        {R"({"oauth2":{"jwtBearer":{"tokenEndpoint":"a b"}}})",
         "tokenEndpoint: Value cannot be decoded."},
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
    EXPECT_EQ(decode(R"({"pinMode":"appWithBiometrics"})").pinMode, VKAPINMode::appWithBiometrics);
}

TEST(AuthenticationConfigurationTest, OAuthSectionPrefersOauth2OverTheFormerKey) {
    EXPECT_EQ(decode(R"({"OIDCConfiguration":{"clientId":"qx-old"}})").oauth2.clientId, "qx-old");
    EXPECT_EQ(
        decode(R"({"oauth2":{"clientId":"qx-new"},"OIDCConfiguration":{"clientId":"qx-old"}})")
            .oauth2.clientId,
        "qx-new");
    EXPECT_EQ(
        decode(R"({"oauth2":null,"OIDCConfiguration":{"clientId":"qx-old"}})").oauth2.clientId,
        "qx-old");
    // A present but invalid "oauth2" fails without looking at the former key.
    EXPECT_EQ(failureOf(R"({"oauth2":{"scope":1},"OIDCConfiguration":{}})"),
              "scope: Value cannot be decoded.");

    const auto oauth = decode(R"({"oauth2":{"tokenEndpoint":"qx/token","jwtBearer":null,
        "clientId":"qx-client","service":"qxService"}})")
                           .oauth2;
    EXPECT_EQ(oauth.tokenEndpoint->absoluteString(), "qx/token");  // stays relative
    EXPECT_EQ(oauth.jwtBearer, VKAJWTBearerConfiguration{});
    EXPECT_EQ(boost::json::serialize(oauth.encode()),
              R"({"clientId":"qx-client","jwtBearer":{},"service":"qxService",)"
              R"("tokenEndpoint":"qx/token"})");
}

TEST(AuthenticationConfigurationTest, ConversionPutsPresentValuesOverTheSDKDefaults) {
    const auto defaults = sdkDefaults();
    auto converted = sdkDefaults();
    VKAAuthenticationConfiguration{}.applyTo(*converted);
    EXPECT_EQ(converted->encode(), defaults->encode());

    const auto configuration = decode(R"({"oauth2":{"clientId":"","scope":"openid qx",
        "tokenEndpoint":"https://qy.example/token","service":"qxService",
        "jwtBearer":{"clientId":"qx-exchange"}}})");
    configuration.applyTo(*converted);
    EXPECT_EQ(converted->clientID(), "");  // an empty text is a value
    EXPECT_EQ(converted->scope(), "openid qx");
    EXPECT_EQ(converted->tokenEndpointURL().absoluteString(), "https://qy.example/token");
    EXPECT_EQ(converted->authorizationEndpointURL(), defaults->authorizationEndpointURL());
    EXPECT_EQ(converted->exchangeTokenClientID(), "qx-exchange");
    EXPECT_FALSE(converted->shouldExchangeTokens());  // no exchange secret
}

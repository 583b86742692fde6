/*
 * Checks the value types and requests behind sign-in: encodings, error conversion, configuration,
 * stored tokens and claims, the forms and URLs meant for a provider, and the reading of its
 * redirects and ID tokens. Requests are built and then judged by their URL, form body or
 * properties. The helpers in the unnamed namespace supply one starting configuration, and the
 * expected strings further down depend on its client ID, redirect URI and base URL. The cases with
 * many inputs are tables run in a loop, with the failing row named in the message. The session
 * store and the invalidation tests touch state that outlives a single object, so the order of
 * their steps matters.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "Platform/AuthenticationServices/ASWebAuthenticationSession.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthorizationOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/InvalidateOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/TokenEndpointRequests.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSessionStore.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTDataAdditions.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTIDToken.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTKeychain.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

using Code = VKTAuthenticationError::Code;

// Malformed text throws boost::system::system_error out of the parser, so a typing mistake in a
// JSON literal shows up here and not as a result of the decoder under test.
boost::json::value json(std::string_view text) {
    return boost::json::parse(text);
}

// A request with no body gives an empty string. The expected forms are all non-empty, so a missing
// body still fails the comparison.
std::string formText(const VKTHTMLFormRequest& request) {
    const auto body = request.urlRequest().httpBody();
    return body ? std::string(body->begin(), body->end()) : std::string();
}

// Each call builds a new object, so a test may change its copy freely. The literals must parse,
// since the results of URL::make are dereferenced unchecked. The space in the client ID makes the
// two encodings visible: it becomes "mobile+client" in a form body and "mobile%20client" in the
// authorization URL.
VKTAuthenticationConfigurationPtr configuration() {
    auto made = VKTAuthenticationConfiguration::make(
        *URL::make("https://kx.example/prweb/KXRestService/"), Bundle(std::filesystem::path("/")));
    made->setClientID("mobile client");
    made->setRedirectEndpointURL(*URL::make("com.veltra.test://redirect"));
    return made;
}

}  // namespace

TEST(DataAdditionsTest, DigestsAndEncodingsMatchTheirStandards) {
    // The inputs "abc" and nothing are the published test vectors for SHA-256, and the result is
    // expected as lowercase hex.
    EXPECT_EQ(sha256DigestString(bytesOf("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256DigestString({}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Sixteen hex digits cover the first 8 of the digest's 64 bytes, enough to tell SHA-512 from
    // the other SHA-2 variants.
    EXPECT_EQ(sha512DigestString(bytesOf("abc")).substr(0, 16), "ddaf35a193617aba");
    // Every byte takes two digits, so 0x00 and 0x0f keep their leading zeros.
    EXPECT_EQ(hexString({0x00, 0xab, 0x0f}), "00ab0f");
    EXPECT_EQ(base64URLEncodedString({}), "");
    EXPECT_EQ(base64URLEncodedString({0xfb}), "-w");
    EXPECT_EQ(base64URLEncodedString({0xff, 0xff}), "__8");
    // Unpadded length: 32 bytes are ten groups of three (40 characters) plus two bytes (3
    // characters), which makes 43. 64 bytes are 21 groups (84) plus one byte (2), which makes 86.
    // Both lie within the 43 to 128 characters PKCE allows for a code verifier.
    EXPECT_EQ(base64URLEncodedString(randomBytesOfCount(32)).size(), 43u);
    EXPECT_EQ(base64URLEncodedString(randomBytesOfCount(64)).size(), 86u);
    EXPECT_NE(randomBytesOfCount(32), randomBytesOfCount(32));
    EXPECT_EQ(base64URLDecoded("eyJzdWIiOiJvcDEifQ"), bytesOf(R"({"sub":"op1"})"));
    // Padding is never written but is accepted when read.
    EXPECT_EQ(base64URLDecoded("-w=="), (Bytes{0xfb}));
    // The standard alphabet's "+" and "/" are refused, not mapped to "-" and "_".
    EXPECT_FALSE(base64URLDecoded("a+b/"));
    // RFC 7636 appendix B.
    EXPECT_EQ(codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(AuthenticationErrorTest, ConversionFollowsTheStatusAndFailureCode) {
    // Without a failure code the key is left out of the user info altogether, so those rows
    // exercise an error that carries only its status.
    const auto http = [](std::int64_t status, std::optional<std::string> failure) {
        UserInfo info;
        if (failure)
            info[VKTHTTPError::failureCodeKey] = VKTHTTPError::FailureCode{*failure};
        return std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode{status}, info);
    };
    // The failure code can outweigh the status: 400 alone yields three different results,
    // depending on whether the code is invalid_grant, invalid_scope or something like
    // invalid_request. Where the code is not a known one, the status decides, so 403 means
    // insufficient permissions. The 503 row stays a network error although it names a code.
    struct Case {
        ErrorPtr error;
        Code expected;
    } cases[] = {
        {http(400, "invalid_grant"), Code::sessionExpired},
        {http(401, "invalid_grant"), Code::sessionExpired},
        {http(403, "mobile_auth_service_disabled"), Code::mobileAccessDisabled},
        {http(403, "other"), Code::insufficientPermissions},
        {http(403, std::nullopt), Code::insufficientPermissions},
        {http(401, "invalid_token"), Code::authorizationFailed},
        {http(401, std::nullopt), Code::authorizationFailed},
        {http(500, std::nullopt), Code::network},
        {http(503, "temporarily_unavailable"), Code::network},
        // A refused token request names its reason; none of them is the network's.
        {http(400, "invalid_request"), Code::authorizationFailed},
        {http(400, std::nullopt), Code::authorizationFailed},
        {http(400, "invalid_scope"), Code::applicationMisconfigured},
        {http(401, "invalid_client"), Code::applicationMisconfigured},
        {http(400, "unsupported_grant_type"), Code::applicationMisconfigured},
        {std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unknown,
                                              makeError(NSURLErrorDomain, -1009, "offline")),
         Code::network},
        {makeError("Other", 3, "plain"), Code::internal},
    };
    for (const auto& [error, expected] : cases) {
        const auto converted = VKTAuthenticationError::converting(error);
        // Guards the dereferences below. A null result ends the whole test, not just this row.
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->code(), expected) << error->localizedDescription();
        EXPECT_EQ(converted->domain(), "com.veltra.VKTAuthenticationErrorDomain");
    }
    // An error from a foreign domain becomes internal and does not carry the original along as its
    // underlying error.
    EXPECT_FALSE(VKTAuthenticationError::converting(makeError("Other", 3, "x"))->underlying());
    const auto own = makeAuthenticationError(Code::cancelled);
    // An error that is already an authentication error comes back as it is, without being wrapped
    // again, and a null error stays null. Callers can therefore convert an optional error without
    // testing it first.
    EXPECT_EQ(VKTAuthenticationError::converting(own), own);
    EXPECT_FALSE(VKTAuthenticationError::converting(nullptr));
    // The raw numbers are pinned along with the ends of their range: 9 is accepted while 0 and 10
    // are refused. Inserting or reordering enumerators so that these numbers shift fails here.
    EXPECT_EQ(static_cast<int>(Code::sessionExpired), 6);
    EXPECT_FALSE(VKTAuthenticationError::codeFromRawValue(0));
    EXPECT_FALSE(VKTAuthenticationError::codeFromRawValue(10));
    EXPECT_EQ(VKTAuthenticationError::codeFromRawValue(9), Code::applicationMisconfigured);

    // Closing the login window is reported as a plain cancellation with nothing attached. Any
    // other session error tried here becomes internal and keeps its cause as the underlying error.
    const auto closed = VKTAuthenticationError::convertingWebLoginError(
        makeWebAuthenticationSessionError(ASWebAuthenticationSessionErrorCode::canceledLogin));
    EXPECT_EQ(closed->code(), Code::cancelled);
    EXPECT_TRUE(closed->userInfo().empty());
    const auto other =
        VKTAuthenticationError::convertingWebLoginError(makeWebAuthenticationSessionError(
            ASWebAuthenticationSessionErrorCode::presentationContextNotProvided));
    EXPECT_EQ(other->code(), Code::internal);
    EXPECT_TRUE(other->underlying());
}

TEST(AuthenticationConfigurationTest, DefaultsFreezingAndStoredForm) {
    auto made = configuration();
    // The default endpoints are formed by appending their paths to the base URL given to make().
    EXPECT_EQ(made->authorizationEndpointURL().absoluteString(),
              "https://kx.example/prweb/KXRestService/oauth2/v1/authorize");
    EXPECT_EQ(made->userInfoEndpointURL()->absoluteString(),
              "https://kx.example/prweb/KXRestService/oauthclients/v1/userinfo/json");
    EXPECT_EQ(made->scope(), "openid profile");
    // Token exchange needs both halves of its credentials; the client ID alone does not switch it
    // on.
    made->setExchangeTokenClientID("x");
    EXPECT_FALSE(made->shouldExchangeTokens());
    made->setExchangeTokenClientSecret("y");
    EXPECT_TRUE(made->shouldExchangeTokens());
    // Cleared before encoding, so that the stored form has no key for it. Decoding must then give
    // no URL again and must not fall back to the default seen above.
    made->setUserInfoEndpointURL(std::nullopt);

    const auto encoded = made->encode();
    EXPECT_FALSE(encoded.as_object().contains("_clientSecret"));
    EXPECT_FALSE(encoded.as_object().contains("_userInfoEndpointURL"));
    auto decoded = VKTAuthenticationConfiguration::decode(encoded);
    EXPECT_FALSE(decoded->userInfoEndpointURL());
    EXPECT_EQ(decoded->clientID(), "mobile client");

    // as_object() is copied here, so the changes leave the encoded form intact for the loop at the
    // end. The extra "_unknown" key must be ignored by the decoder.
    auto frozenForm = encoded.as_object();
    frozenForm["_frozen"] = true;
    frozenForm["_unknown"] = 1;
    auto frozen = VKTAuthenticationConfiguration::decode(frozenForm);
    EXPECT_TRUE(frozen->isFrozen());
    // Setters on a frozen configuration do nothing and do not throw. The client ID keeps its
    // decoded value, and the revocation URL survives an attempt to clear it.
    frozen->setClientID("changed");
    frozen->setTokenRevocationEndpointURL(std::nullopt);
    EXPECT_EQ(frozen->clientID(), "mobile client");
    EXPECT_TRUE(frozen->tokenRevocationEndpointURL());

    // These two keys are required, unlike the optional user info URL, whose absence is read as no
    // value. Each round starts from a new copy, so exactly one key is missing at a time.
    for (const char* key : {"_frozen", "_scope"}) {
        auto missing = encoded.as_object();
        missing.erase(key);
        EXPECT_THROW(VKTAuthenticationConfiguration::decode(missing), Error) << key;
    }
}

TEST(AuthenticationValuesTest, TokensAndClaimsKeepTheirJSONForms) {
    // A JSON null counts as an absent token, and encoding then drops the key instead of writing
    // null back. Only the missing access token makes decoding throw.
    const auto only = TokenResponse::decode(json(R"({"access_token":"a","id_token":null})"));
    EXPECT_FALSE(only.idToken);
    EXPECT_EQ(boost::json::serialize(only.encode()), R"({"access_token":"a"})");
    EXPECT_THROW(TokenResponse::decode(json(R"({"id_token":"i"})")), Error);

    const VKTAuthenticationTokens tokens(TokenResponse{"i", "a", "r"},
                                         TokenResponse{{}, "x", "xr"});
    // After an exchange the two getters draw on different responses: the access token is the
    // exchanged "x", while the refresh token remains the original "r" even though the exchange
    // brought "xr".
    EXPECT_EQ(tokens.accessToken(), "x");
    EXPECT_EQ(tokens.refreshToken(), "r");
    // Both responses must survive storage separately, since the getters alone would not reveal a
    // lost exchanged refresh token.
    const auto restored = VKTAuthenticationTokens::decode(tokens.encode());
    EXPECT_EQ(restored->original(), tokens.original());
    EXPECT_EQ(restored->exchanged(), tokens.exchanged());

    const auto claims = VKTAuthenticationClaims::decode(
        json(R"({"sub":"op1","email_verified":true,"qxCustom":null})"));
    EXPECT_EQ(claims->value<std::string>(VKTAuthenticationClaims::Key::sub), "op1");
    EXPECT_EQ(claims->value<bool>(VKTAuthenticationClaims::Key::emailVerified), true);
    // A claim sent as null is present but empty, whereas a claim that was not sent, like the name
    // below, gives nothing at all.
    ASSERT_TRUE((*claims)[VKTAuthenticationClaims::Key{"qxCustom"}]);
    EXPECT_TRUE((*claims)[VKTAuthenticationClaims::Key{"qxCustom"}]->isEmpty());
    EXPECT_FALSE((*claims)[VKTAuthenticationClaims::Key::name]);
    // Claims must be a JSON object, and an anonymous user needs more than its username.
    EXPECT_THROW(VKTAuthenticationClaims::decode(json("[1]")), Error);
    EXPECT_THROW(AnonymousUser::decode(json(R"({"username":"u"})")), Error);
}

class AuthenticationSessionStoreTest : public VeltraTest {};

TEST_F(AuthenticationSessionStoreTest, SavingNothingDeletesAndClearingKeepsOnlyTheOperator) {
    using Store = VKTAuthenticationSessionStore;
    // With no exchanged response, accessToken() falls back to the original one, which is the "a"
    // loaded below.
    const VKTAuthenticationTokens tokens(TokenResponse{std::nullopt, "a", std::nullopt});
    const AnonymousUser user{"anonymous-1", "pw"};
    Store::save(&tokens, Store::tokensAccount);
    Store::save(&user, Store::anonymousUserAccount);
    EXPECT_EQ(Store::load<VKTAuthenticationTokens>(Store::tokensAccount)->accessToken(), "a");
    // The type is spelled out because nullptr gives the template nothing to deduce it from.
    // Loading an account that holds nothing throws instead of returning null.
    Store::save<VKTAuthenticationClaims>(nullptr, Store::claimsAccount);
    EXPECT_THROW(Store::load<VKTAuthenticationClaims>(Store::claimsAccount), VKTKeychainError);

    // The partial clear has to come first: the tokens go while the anonymous user stays. The full
    // clear then removes that user too.
    Store::clear(true);
    EXPECT_THROW(Store::load<VKTAuthenticationTokens>(Store::tokensAccount), VKTKeychainError);
    EXPECT_EQ(Store::anonymousUser(), user);
    Store::clear(false);
    EXPECT_FALSE(Store::anonymousUser());
    // By now nothing is left to delete, and clear() reports that by throwing. A caller that may
    // clear twice has to expect it.
    EXPECT_THROW(Store::clear(false), VKTKeychainError);
}

// The server URL lives in the shared VKTVeltra object, not in the fixture, so the destructor
// resets it; otherwise it would carry over into tests that run later in the same process.
class InvalidateOperationTest : public VeltraTest {
  protected:
    InvalidateOperationTest() {
        VKTVeltra::shared()->setServerURL(URL::make("https://kx.example/prweb"));
    }
    ~InvalidateOperationTest() override { VKTVeltra::shared()->setServerURL(std::nullopt); }
};

// Each client's tokens go to the revocation endpoint of the server that issued them: the
// application server's default endpoints serve its own OAuth only; another provider's tokens
// wait for its discovery document (no request yet), unless its revocation is configured.
TEST_F(InvalidateOperationTest, TokensAreRevokedOnlyAtTheServerThatIssuedThem) {
    const std::string server = "https://kx.example/prweb/KXRestService/oauth2/v1/revoke";
    struct Case {
        const char* name;
        // Applied to a fresh configuration that already has its exchange credentials, so a row
        // states only what differs from the default.
        std::function<void(VKTAuthenticationConfiguration&)> arrange;
        std::vector<std::string> revokedAt;  // one per token, the original's first
    };
    // Moves sign-in to another host but leaves the revocation endpoint at its default, which still
    // points to the application server. That leftover default must not receive the provider's
    // tokens.
    const auto provider = [](VKTAuthenticationConfiguration& c) {
        c.setAuthorizationEndpointURL(*URL::make("https://id.example/auth"));
        c.setTokenEndpointURL(*URL::make("https://id.example/token"));
    };
    const auto exchangeElsewhere = [](VKTAuthenticationConfiguration& c) {
        c.setExchangeTokenEndpointURL(*URL::make("https://x.example/token"));
    };
    // Each of the two responses holds an ID, an access and a refresh token, so six revocations are
    // the full count. Three entries mean that one response's tokens produce no revocation request
    // yet: the original's for another provider, the exchanged ones for an exchange elsewhere.
    const std::vector<Case> cases{
        {"the server's own OAuth", [](auto&) {}, std::vector<std::string>(6, server)},
        {"another provider", provider, std::vector<std::string>(3, server)},
        {"another provider naming its revocation",
         [&](VKTAuthenticationConfiguration& c) {
             provider(c);
             c.setTokenRevocationEndpointURL(URL::make("https://id.example/revoke"));
         },
         {"https://id.example/revoke", "https://id.example/revoke", "https://id.example/revoke",
          server, server, server}},
        {"an exchange at another server", exchangeElsewhere, std::vector<std::string>(3, server)},
        {"an exchange at another server naming its revocation",
         [&](VKTAuthenticationConfiguration& c) {
             exchangeElsewhere(c);
             c.setExchangeTokenRevocationEndpointURL(URL::make("https://x.example/revoke"));
         },
         {server, server, server, "https://x.example/revoke", "https://x.example/revoke",
          "https://x.example/revoke"}},
    };
    const auto tokens = std::make_shared<const VKTAuthenticationTokens>(
        TokenResponse{"id-1", "access-1", "refresh-1"},
        TokenResponse{"id-2", "access-2", "refresh-2"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = configuration();
        // Without both values shouldExchangeTokens() would be false, and the rows are about a
        // configuration that does exchange.
        made->setExchangeTokenClientID("exchange");
        made->setExchangeTokenClientSecret("exchange-secret");
        c.arrange(*made);
        const InvalidateOperation operation(made, tokens, false);
        std::vector<std::string> revokedAt;
        // The operation may hold tasks of other kinds, so the cast picks out the revocations.
        // Their order is compared as well, with the original response's tokens ahead of the
        // exchanged ones.
        for (const auto& task : operation.tasks())
            if (dynamic_cast<const RevokeTokenRequest*>(task->anyRequest().get()))
                revokedAt.push_back(task->anyRequest()->url().absoluteString());
        EXPECT_EQ(revokedAt, c.revokedAt);
    }
}

TEST(TokenEndpointRequestsTest, FormsCarryTheirItemsInOrder) {
    auto made = configuration();
    // The code "c 1" shows the form encoding: its space becomes "+", and the redirect URI's "://"
    // becomes "%3A%2F%2F". The items are compared as one string, so their order is pinned too.
    const auto code = TokenRequest::make(*made, AuthorizationCodeGrant{"c 1", "v"});
    EXPECT_EQ(formText(*code),
              "grant_type=authorization_code&code=c+1&code_verifier=v&redirect_uri=com.veltra.test%"
              "3A%2F%2Fredirect&client_id=mobile+client");
    EXPECT_FALSE(code->sendChannelIdHeader());
    EXPECT_FALSE(code->shouldAuthenticate());
    EXPECT_EQ(code->headerFields().at("Cache-Control"), "max-age=0");
    EXPECT_EQ(code->timeoutInterval(), 60);

    made->setClientSecret("");
    EXPECT_EQ(formText(*TokenRequest::make(*made, ClientCredentialsGrant{})),
              "grant_type=client_credentials&client_id=mobile+client");
    made->setClientSecret("s");
    // Once a client secret is set it is added as the last item. Unlike the code request above, the
    // refresh request also sends the channel ID header.
    const auto refresh = RefreshTokenRequest::make(*made, "r");
    EXPECT_EQ(formText(*refresh),
              "grant_type=refresh_token&refresh_token=r&redirect_uri=com.veltra.test%3A%2F%2F"
              "redirect&client_id=mobile+client&client_secret=s");
    EXPECT_TRUE(refresh->sendChannelIdHeader());
    // The exchange form takes the exchange client's credentials, not the "mobile client" and "s"
    // set on the same configuration. Those are unset here, yet both items still appear, without
    // values.
    EXPECT_EQ(formText(*ExchangeTokenRequest::make(*made, "jwt")),
              "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=jwt&"
              "client_id=&client_secret=");
    EXPECT_EQ(formText(*RevokeTokenRequest::make(*URL::make("https://kx.example/r"), "t", "c",
                                                 std::string())),
              "token=t&client_id=c");
}

TEST(AuthorizationRequestTest, URLCarriesExactlyTheTableItems) {
    auto made = configuration();
    // The endpoint's own query is replaced, not extended: "dropped=1" does not show up in the
    // result.
    made->setAuthorizationEndpointURL(*URL::make("https://kx.example/authorize?dropped=1"));
    // Without an alias there is no authentication_service item at all. Unlike the form bodies,
    // this URL writes the space as "%20" and leaves the redirect URI's "://" unescaped.
    const auto plain = AuthorizationRequest::make(*made, std::nullopt, "st", "ch");
    EXPECT_EQ(plain->url().absoluteString(),
              "https://kx.example/authorize?response_type=code&response_mode=query&client_id="
              "mobile%20client&scope=openid%20profile&state=st&code_challenge_method=S256&code_"
              "challenge=ch&redirect_uri=com.veltra.test://redirect");
    const auto aliased = AuthorizationRequest::make(*made, "idp", "st", "ch");
    EXPECT_TRUE(aliased->url().absoluteString().ends_with("&authentication_service=idp"));
    EXPECT_FALSE(plain->shouldAuthenticate());
    // The sign-in's nonce follows the redirect URI; the service alias stays last.
    const auto withNonce = AuthorizationRequest::make(*made, "idp", "st", "ch", "n-1");
    EXPECT_TRUE(withNonce->url().absoluteString().ends_with(
        "&redirect_uri=com.veltra.test://redirect&nonce=n-1&authentication_service=idp"))
        << withNonce->url().absoluteString();
}

// A response of another provider (RFC 9207's mix-up: an attacker's provider answering in place
// of the client's) is refused by its "iss", its error too; a response that names none is taken,
// as a provider that does not send it answers.
TEST(AuthorizationResponseTest, AResponseOfAnotherIssuerIsRefused) {
    // No issuer is configured at first, so the expected one is judged by the authorization
    // endpoint.
    auto provider = configuration();
    provider->setAuthorizationEndpointURL(*URL::make("https://kx.example/prweb/authorize"));
    // The configuration is captured by reference, so an issuer set later in the test applies to
    // the reads that follow.
    const auto read = [&](const std::string& query) {
        return AuthorizationResponse::read(*URL::make("com.veltra.test://redirect?" + query), "s1",
                                           provider.get());
    };
    const auto own = read("code=abc&state=s1&iss=https%3A%2F%2Fkx.example%2Fprweb");
    ASSERT_TRUE(own);
    // The issuer is kept in the result in its decoded form, next to the code and the state.
    EXPECT_EQ(own.value(), (AuthorizationResponse{AuthorizationResponse::Code{
                               "abc", "s1", std::string("https://kx.example/prweb")}}));
    EXPECT_TRUE(read("code=abc&state=s1"));
    // The second query differs from the endpoint's origin by scheme and path, not by host. The
    // third shows that the issuer is checked before the error is read: access_denied would
    // otherwise give applicationMisconfigured, as the redirect table in the next test has it.
    for (const std::string query :
         {"code=abc&state=s1&iss=https%3A%2F%2Fqx-intruder.example",
          "code=abc&state=s1&iss=http%3A%2F%2Fkx.example",
          "error=access_denied&state=s1&iss=https%3A%2F%2Fqx-intruder.example"}) {
        const auto result = read(query);
        ASSERT_FALSE(result) << query;
        EXPECT_EQ(static_cast<const VKTAuthenticationError&>(*result.error()).code(),
                  Code::authorizationFailed);
        EXPECT_EQ(result.error()->localizedDescription(),
                  "The sign-in was answered by another provider than this application's.");
    }
    // A configured issuer is compared exactly.
    provider->setIssuer("https://kx.example/prweb");
    EXPECT_TRUE(read("code=abc&state=s1&iss=https%3A%2F%2Fkx.example%2Fprweb"));
    // Same scheme and host, but the path differs, and that is enough for a refusal.
    EXPECT_FALSE(read("code=abc&state=s1&iss=https%3A%2F%2Fkx.example%2Fother"));
}

TEST(AuthorizationResponseTest, RedirectsReadAsCodesPasswordChangesOrErrors) {
    // No provider is passed, so no issuer is expected and the outcome rests on the state, the
    // error and the code.
    const auto read = [](const std::string& query) {
        return AuthorizationResponse::read(*URL::make("com.veltra.test://redirect?" + query), "s1");
    };
    const auto code = read("code=abc&state=s1");
    ASSERT_TRUE(code);
    EXPECT_EQ(code.value(), (AuthorizationResponse{AuthorizationResponse::Code{"abc", "s1"}}));
    // An "error" without "=" has no value and does not count.
    EXPECT_TRUE(read("error&code=abc&state=s1"));

    // Error names are matched in two ways: UNAUTHORIZED_CLIENT is recognised whatever its case,
    // while Reset_Password is not taken as a password change even with a usable URL. The server's
    // description is shown for the unauthorized client but gives way to a fixed text for
    // access_denied. The last row keeps the state comparison exact, since "s10" merely begins with
    // the expected "s1".
    struct Case {
        std::string query;
        Code expected;
        std::string description;
    } cases[] = {
        {"error=access_denied&error_description=no+way&state=s1", Code::applicationMisconfigured,
         "Access denied."},
        {"error=UNAUTHORIZED_CLIENT&error_description=bad%20client&state=s1",
         Code::applicationMisconfigured, "bad client"},
        {"error=invalid_request&state=s1", Code::applicationMisconfigured,
         "Unknown error occurred."},
        {"error=&state=s1", Code::authorizationFailed, "Unknown error occurred."},
        {"error=Reset_Password&change_password_url=https://kx.example/c&state=s1",
         Code::authorizationFailed, "Unknown error occurred."},
        {"error=reset_password&state=s1", Code::internal, "Unknown error occurred."},
        // Only a web page may be opened for a password change.
        {"error=reset_password&change_password_url=javascript:alert(1)&state=s1", Code::internal,
         "Unknown error occurred."},
        {"state=s1", Code::authorizationFailed,
         "Authorization server did not return authorization code."},
        {"code=abc", Code::authorizationFailed,
         "Authorization server did not return state parameter."},
        // A redirect of another request is refused before its error or code is read, and the
        // message names neither state.
        {"error=access_denied&state=s2", Code::authorizationFailed,
         "The state parameter does not match the one of the request."},
        {"error=reset_password&change_password_url=https://kx.example/c", Code::authorizationFailed,
         "Authorization server did not return state parameter."},
        {"code=abc&state=s10", Code::authorizationFailed,
         "The state parameter does not match the one of the request."},
    };
    for (const auto& [query, expected, description] : cases) {
        const auto result = read(query);
        ASSERT_FALSE(result) << query;
        // The cast is unchecked and relies on read() failing with an authentication error and no
        // other type.
        const auto& error = static_cast<const VKTAuthenticationError&>(*result.error());
        EXPECT_EQ(error.code(), expected) << query;
        EXPECT_EQ(error.localizedDescription(), description) << query;
    }
    // With a web URL, reset_password is a successful result, not an error. The URL arrives
    // percent-encoded and is decoded before it is parsed; std::get throws if the result holds
    // another alternative.
    const auto change =
        read("error=reset_password&change_password_url=https%3A%2F%2Fkx.example%2Fc&state=s1");
    ASSERT_TRUE(change);
    EXPECT_EQ(std::get<AuthorizationResponse::ChangePassword>(change.value().value).url,
              *URL::make("https://kx.example/c"));
}

// What is no ID token, or no token the client may believe, is refused with its reason.
TEST(IDTokenTest, MalformedUnsignedAndUnknownKeyTokensAreRefused) {
    // Builds one token segment: the text's bytes in unpadded base64url, which is how a JWT writes
    // its header and claims.
    const auto part = [](const std::string& json) { return base64URLEncodedString(bytesOf(json)); };
    // Each token breaks a different rule: one, two or four segments where three are needed, a
    // middle segment outside the base64url alphabet, claims that are an array and not an object,
    // and claims that hold nothing but an issuer.
    for (const std::string& token :
         {std::string("not-a-token"), std::string("a.b"), std::string("a.b.c.d"),
          part("{}") + ".%%%." + part("x"), part(R"({"alg":"RS256"})") + "." + part("[]") + ".c2ln",
          part(R"({"alg":"RS256"})") + "." + part(R"({"iss":"https://i"})") + ".c2ln"}) {
        SCOPED_TRACE(token);
        const auto decoded = VKTIDToken::decode(token);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(static_cast<const VKTAuthenticationError&>(*decoded.error()).code(),
                  Code::authorizationFailed);
    }
    const std::string claims = part(R"({"iss":"https://i","sub":"qx","aud":["a","b"]})");
    // An unsigned token with an empty third segment still decodes, and its claims can be read. The
    // refusal comes only from verifySignature(), so a successful decode says nothing about who
    // issued the token.
    const auto unsignedToken = VKTIDToken::decode(part(R"({"alg":"none"})") + "." + claims + ".");
    ASSERT_TRUE(unsignedToken);
    EXPECT_EQ(unsignedToken.value().audiences(), (std::vector<std::string>{"a", "b"}));
    // The set holds a single RSA key named "k". The unsigned token is refused for its algorithm
    // even though a key is at hand.
    const auto keys =
        boost::json::parse(R"({"keys":[{"kty":"RSA","kid":"k","n":"AQAB","e":"AQAB"}]})");
    EXPECT_EQ(unsignedToken.value().verifySignature(keys)->localizedDescription(),
              "The ID token is not signed with a supported algorithm.");
    // The algorithm is supported but the key ID "other" matches nothing in the set. The only key
    // present is not tried in its place.
    const auto unknownKey =
        VKTIDToken::decode(part(R"({"alg":"RS256","kid":"other"})") + "." + claims + ".c2ln");
    ASSERT_TRUE(unknownKey);
    EXPECT_EQ(unknownKey.value().verifySignature(keys)->localizedDescription(),
              "The provider's keys hold no key for the ID token.");
}

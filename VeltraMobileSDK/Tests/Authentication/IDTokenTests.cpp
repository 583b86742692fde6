// ID tokens signed as providers sign them, with keys made here: every algorithm a provider may
// choose, a key set of several keys, and the claims at the edges of their bounds.

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/rsa.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>

#include "Platform/Security/OpenSSLHandles.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTDataAdditions.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTIDToken.h"

namespace {

using Code = VKTAuthenticationError::Code;
using Seconds = std::chrono::seconds;

// Raw bytes (signatures, key numbers) and text (headers, claims) get an overload each, so that all
// parts of a token and of a key go through the same encoder.
std::string jwsBase64(const std::vector<unsigned char>& bytes) {
    return base64URLEncodedString(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::string jwsBase64(const std::string& text) {
    return base64URLEncodedString(bytesOf(text));
}

// A signing key and how a JWS names and publishes it.
struct JWSSigningKey {
    // The "alg" value written into the token's header. It is not always the name given to
    // makeSigningKey: both Edwards curves write "EdDSA".
    std::string algorithm;
    openssl::PKey key;
    const EVP_MD* digest = nullptr;  // none for EdDSA
    // PS256 and RS256 share key and digest here, so this flag alone tells them apart when signing.
    bool pss = false;
    // Zero means the signature is used just as OpenSSL returns it. Otherwise it is the curve's
    // size in whole bytes: 521 bits need 66.
    std::size_t coordinateSize = 0;  // ECDSA only

    // Signs in one call and not by update and final, because OpenSSL offers only the one-shot form
    // for Ed25519 and Ed448.
    std::vector<unsigned char> sign(const std::string& input) const {
        openssl::DigestContext context(EVP_MD_CTX_new());
        EVP_PKEY_CTX* keyContext = nullptr;
        EXPECT_EQ(EVP_DigestSignInit(context.get(), &keyContext, digest, nullptr, key.get()), 1);
        if (pss) {
            // These can be set only after the init call, which fills keyContext. The digest
            // context owns it, so it is not freed here. The salt is as long as the digest, as JWS
            // demands: 32 bytes for PS256.
            EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING);
            EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST);
        }
        const auto* data = reinterpret_cast<const unsigned char*>(input.data());
        std::size_t length = 0;
        // The first call gives only an upper bound for the size. A DER-encoded ECDSA signature is
        // often shorter, so the buffer is cut to the length that the second call reports.
        EXPECT_EQ(EVP_DigestSign(context.get(), nullptr, &length, data, input.size()), 1);
        std::vector<unsigned char> signature(length);
        EXPECT_EQ(EVP_DigestSign(context.get(), signature.data(), &length, data, input.size()), 1);
        signature.resize(length);
        if (coordinateSize == 0)
            return signature;
        // JWS writes an ECDSA signature as r and s side by side, each of the curve's size.
        const unsigned char* der = signature.data();
        // d2i_ECDSA_SIG moves the pointer it is given, hence the separate variable.
        openssl::ECDSASignature parsed(
            d2i_ECDSA_SIG(nullptr, &der, static_cast<long>(signature.size())));
        // Padding on the left keeps the split point fixed: for ES256 an r of 31 bytes gets one
        // zero in front, and s still starts at byte 32 of 64. Without it a signature would fail
        // now and then, depending on the random numbers.
        std::vector<unsigned char> raw(2 * coordinateSize);
        BN_bn2binpad(ECDSA_SIG_get0_r(parsed.get()), raw.data(), static_cast<int>(coordinateSize));
        BN_bn2binpad(ECDSA_SIG_get0_s(parsed.get()), raw.data() + coordinateSize,
                     static_cast<int>(coordinateSize));
        return raw;
    }

    // Its public JWK, named `kid`.
    boost::json::object jwk(const std::string& kid) const {
        boost::json::object jwk{{"kid", kid}, {"use", "sig"}};
        const auto number = [&](const char* name) {
            return jwsBase64(*openssl::numberParameter(key.get(), name));
        };
        if (EVP_PKEY_is_a(key.get(), "RSA")) {
            jwk["kty"] = "RSA";
            jwk["n"] = number(OSSL_PKEY_PARAM_RSA_N);
            jwk["e"] = number(OSSL_PKEY_PARAM_RSA_E);
        } else if (EVP_PKEY_is_a(key.get(), "EC")) {
            jwk["kty"] = "EC";
            // The curve is told from the coordinate size, so an EC key needs that field set
            // correctly; any size but 32 and 48 is published as P-521.
            jwk["crv"] = coordinateSize == 32 ? "P-256" : coordinateSize == 48 ? "P-384" : "P-521";
            // A JWK holds EC coordinates at full length, while a number with leading zero bytes
            // comes back shorter. An x of 31 bytes on P-256 gets 32 - 31 = 1 zero in front. The
            // coordinate must not be longer than coordinateSize, or the unsigned subtraction would
            // wrap.
            const auto pad = [&](const char* name) {
                auto bytes = *openssl::numberParameter(key.get(), name);
                bytes.insert(bytes.begin(), coordinateSize - bytes.size(), 0);
                return jwsBase64(bytes);
            };
            jwk["x"] = pad(OSSL_PKEY_PARAM_EC_PUB_X);
            jwk["y"] = pad(OSSL_PKEY_PARAM_EC_PUB_Y);
        } else {
            jwk["kty"] = "OKP";
            jwk["crv"] = EVP_PKEY_is_a(key.get(), "ED25519") ? "Ed25519" : "Ed448";
            std::size_t length = 0;
            // Edwards keys have one public value, given as raw bytes and not as a number. The
            // first call asks for its length, which differs between the two curves.
            EVP_PKEY_get_raw_public_key(key.get(), nullptr, &length);
            std::vector<unsigned char> raw(length);
            EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &length);
            jwk["x"] = jwsBase64(raw);
        }
        return jwk;
    }
};

// Generated on first use and kept for the whole run, since making an RSA key is slow. The five RSA
// algorithms can share it because padding and digest are chosen at signing.
const openssl::PKey& sharedRSAKey() {
    static const openssl::PKey key(EVP_RSA_gen(2048));
    return key;
}

JWSSigningKey makeSigningKey(const std::string& algorithm) {
    // Each handle frees one reference when it is destroyed. The extra reference taken here keeps
    // the shared key alive after the first JWSSigningKey goes away.
    const auto copy = [](const openssl::PKey& key) {
        EVP_PKEY_up_ref(key.get());
        return openssl::PKey(key.get());
    };
    if (algorithm == "RS256")
        return {algorithm, copy(sharedRSAKey()), EVP_sha256()};
    if (algorithm == "RS512")
        return {algorithm, copy(sharedRSAKey()), EVP_sha512()};
    if (algorithm == "PS256")
        return {algorithm, copy(sharedRSAKey()), EVP_sha256(), true};
    if (algorithm == "PS384")
        return {algorithm, copy(sharedRSAKey()), EVP_sha384(), true};
    if (algorithm == "PS512")
        return {algorithm, copy(sharedRSAKey()), EVP_sha512(), true};
    // Unlike the RSA ones, EC and Edwards keys are new on each call, so two calls with "ES256"
    // give two different signers.
    if (algorithm == "ES256")
        return {algorithm, openssl::PKey(EVP_EC_gen("P-256")), EVP_sha256(), false, 32};
    if (algorithm == "ES384")
        return {algorithm, openssl::PKey(EVP_EC_gen("P-384")), EVP_sha384(), false, 48};
    if (algorithm == "ES512")
        return {algorithm, openssl::PKey(EVP_EC_gen("P-521")), EVP_sha512(), false, 66};
    if (algorithm == "EdDSA/Ed448")
        return {"EdDSA", openssl::PKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED448"))};
    // Also reached by any name not listed above, so a misspelt algorithm yields an Ed25519 key and
    // no error.
    return {"EdDSA", openssl::PKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))};
}

// A fixed moment, so that the expiry tests give the same result whenever they run; the time to
// judge by is passed to validateClaims.
constexpr std::int64_t jwtIssuedAt = 1'700'000'000;

std::string jwtClaims(const boost::json::object& extra = {}) {
    boost::json::object claims{{"iss", "https://kx.example"}, {"sub", "qx-alice"},
                               {"aud", "qx-client"},          {"iat", jwtIssuedAt},
                               {"exp", jwtIssuedAt + 300},    {"nonce", "qx-nonce-1"}};
    // An extra claim replaces a default of the same name: {"sub", "qx-mallory"} changes the
    // subject and leaves the rest as it was.
    for (const auto& [name, value] : extra)
        claims[name] = value;
    return boost::json::serialize(claims);
}

// A compact JWS of `claims` signed with `key`, its header naming `kid` when given.
std::string jwsToken(const JWSSigningKey& key, const std::optional<std::string>& kid,
                     const std::string& claims = jwtClaims()) {
    boost::json::object header{{"alg", key.algorithm}, {"typ", "JWT"}};
    if (kid)
        header["kid"] = *kid;
    // The signature covers the encoded text with its dot, not the JSON, so the same string has to
    // be signed and sent.
    const std::string input = jwsBase64(boost::json::serialize(header)) + "." + jwsBase64(claims);
    return input + "." + jwsBase64(key.sign(input));
}

boost::json::value jwkSet(std::initializer_list<boost::json::object> keys) {
    boost::json::array array;
    for (const auto& key : keys)
        array.push_back(key);
    return boost::json::object{{"keys", std::move(array)}};
}

// A null error means acceptance. Turning both results into text lets a failed comparison print the
// reason for a refusal.
std::string verdict(const ErrorPtr& error) {
    return error ? error->localizedDescription() : std::string("verified");
}

VKTAuthenticationConfigurationPtr idTokenClient() {
    auto made = VKTAuthenticationConfiguration::make(
        *URL::make("https://kx.example/prweb/KXRestService/"), Bundle(std::filesystem::path("/")));
    // Must equal the "aud" of jwtClaims(). The issuer is left for the test to set.
    made->setClientID("qx-client");
    return made;
}

}  // namespace

// Every algorithm a certified provider may sign with verifies with the key its set publishes,
// and fails once the signed text changes.
TEST(IDTokenTest, EveryAlgorithmOfTheStandardsVerifies) {
    for (const std::string name : {"RS256", "RS512", "PS256", "PS384", "PS512", "ES256", "ES384",
                                   "ES512", "EdDSA", "EdDSA/Ed448"}) {
        SCOPED_TRACE(name);
        const auto key = makeSigningKey(name);
        const auto keys = jwkSet({key.jwk("k1")});
        const auto signedToken = jwsToken(key, "k1");
        const auto decoded = VKTIDToken::decode(signedToken);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(verdict(decoded.value().verifySignature(keys)), "verified");
        // The same signature over other claims.
        const auto signature = signedToken.substr(signedToken.rfind('.'));
        // The signature was cut from the last dot onwards and brings its own dot along, so only
        // the one after the header is added. Decoding still succeeds, because the signature is
        // judged only in verifySignature.
        const auto forged =
            VKTIDToken::decode(signedToken.substr(0, signedToken.find('.')) + "." +
                               jwsBase64(jwtClaims({{"sub", "qx-mallory"}})) + signature);
        ASSERT_TRUE(forged);
        EXPECT_EQ(verdict(forged.value().verifySignature(keys)),
                  "The ID token's signature is not valid.");
    }
}

// Which key of a set signed: the one "kid" names; without a "kid", only a set that holds one key
// of the token's type says which, so two such keys refuse the token rather than guess.
TEST(IDTokenTest, TheKeyIsTheOneItsIdentifierNames) {
    const auto first = makeSigningKey("ES256");
    const auto second = makeSigningKey("ES256");
    const auto rsa = makeSigningKey("PS256");
    // In the second case the set does hold the right key, as "k2", yet the token fails: the named
    // key is the only one tried. In the third the RSA key does not count, being of another type,
    // which leaves one candidate.
    const struct {
        const char* name;
        std::string token;
        boost::json::value keys;
        std::string outcome;
    } cases[] = {
        {"named among several", jwsToken(second, "k2"),
         jwkSet({first.jwk("k1"), second.jwk("k2"), rsa.jwk("k3")}), "verified"},
        {"named, but by another key's name", jwsToken(second, "k1"),
         jwkSet({first.jwk("k1"), second.jwk("k2")}), "The ID token's signature is not valid."},
        {"unnamed, one key of its type", jwsToken(first, std::nullopt),
         jwkSet({first.jwk("k1"), rsa.jwk("k3")}), "verified"},
        {"unnamed, two keys of its type", jwsToken(first, std::nullopt),
         jwkSet({first.jwk("k1"), second.jwk("k2")}),
         "The provider's keys hold no key for the ID token."},
        {"named, not in the set", jwsToken(first, "k9"), jwkSet({first.jwk("k1")}),
         "The provider's keys hold no key for the ID token."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = VKTIDToken::decode(c.token);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(verdict(decoded.value().verifySignature(c.keys)), c.outcome);
    }
}

// An algorithm this client does not verify is named in the refusal, so that the person (and the
// provider's administrator) can tell what to change.
TEST(IDTokenTest, AnUnsupportedAlgorithmIsNamed) {
    const auto part = [](const std::string& json) { return jwsBase64(json); };
    for (const std::string algorithm : {"HS256", "ES256K", "PS999"}) {
        // Put together by hand, since makeSigningKey has no such algorithms. The last part is a
        // mere filler: the refusal has to come from the header's "alg", before any signature is
        // checked.
        const auto decoded = VKTIDToken::decode(part(R"({"alg":")" + algorithm + R"("})") + "." +
                                                part(jwtClaims()) + ".c2ln");
        ASSERT_TRUE(decoded);
        const auto error =
            decoded.value().verifySignature(jwkSet({makeSigningKey("RS256").jwk("k")}));
        // Has to stop the test here, as the lines below dereference the error.
        ASSERT_TRUE(error);
        EXPECT_EQ(static_cast<const VKTAuthenticationError&>(*error).code(),
                  Code::authorizationFailed);
        EXPECT_EQ(error->localizedDescription(),
                  "The ID token is signed with " + algorithm +
                      ", an algorithm this client does not support.");
    }
}

// The claims at the edges of their bounds: the token lives until its expiry plus the allowed
// clock skew, and not one second longer; it may come from the future by the skew, not more.
TEST(IDTokenTest, ExpiryAndIssueTimeHoldToTheSecondOfTheSkew) {
    using Date = VKTIDToken::Date;
    const auto skew = VKTIDToken::allowedClockSkew;
    const Date issued{Seconds(jwtIssuedAt)};
    // Has to agree with the "exp" of jwtClaims(), which is 300 seconds after the issue:
    // 1'700'000'300.
    const Date expires = issued + Seconds(300);
    // The two bounds differ at the exact second. At expiry plus skew the token is already refused,
    // while at issue time minus skew it is still accepted.
    const struct {
        const char* name;
        Date now;
        std::string outcome;
    } cases[] = {
        {"a second before the skew ends", expires + skew - Seconds(1), "verified"},
        {"when the skew ends", expires + skew, "The ID token has expired."},
        {"a second after", expires + skew + Seconds(1), "The ID token has expired."},
        {"issued the skew ahead", issued - skew, "verified"},
        {"issued a second more ahead", issued - skew - Seconds(1),
         "The ID token was issued in the future."},
    };
    // One token serves all cases and only the time passed in changes. Its signature is not checked
    // here, so no key set is needed.
    const auto decoded = VKTIDToken::decode(jwsToken(makeSigningKey("ES256"), "k1"));
    ASSERT_TRUE(decoded);
    const auto client = idTokenClient();
    client->setIssuer("https://kx.example");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verdict(decoded.value().validateClaims(*client, c.now)), c.outcome);
    }
    EXPECT_EQ(decoded.value().nonce(), "qx-nonce-1");
}

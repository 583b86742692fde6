/*
 * Splits a compact JWS into its parts and judges it in separate steps. Decoding only parses, so
 * what the accessors return is unproven until both validateClaims and verifySignature have given a
 * null ErrorPtr; neither of them calls the other. Verification goes from the header's algorithm
 * name to a row of a constant table, from there to the keys of the set that fit, and then tries an
 * OpenSSL key built from each. The helpers report trouble as an empty optional, a null handle or
 * false, and the public methods turn that into a refusal.
 */
#include "VeltraMobileSDK/Sources/Authentication/VKTIDToken.h"

#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/rsa.h>

#include <boost/json.hpp>

#include <algorithm>
#include <memory>

#include "Platform/Security/OpenSSLHandles.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationConfiguration.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTDataAdditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

using Code = VKTAuthenticationError::Code;

ErrorPtr refused(const std::string& message) {
    return makeLocalizedAuthenticationError(Code::authorizationFailed, message);
}

using openssl::DigestContext;
using openssl::ParamBuilder;
using openssl::Params;
using openssl::PKey;
using openssl::PKeyContext;

// The family selects the JWK's "kty" and the function that builds the key; ec also means that the
// signature must be converted to DER first.
enum class KeyType { rsa, ec, okp };

// One row for each accepted "alg" value. The token's header can only pick a row: digest, padding
// and curve then come from the table.
struct Algorithm {
    const char* name;
    KeyType keyType;
    const EVP_MD* (*digest)();  // none for EdDSA, which hashes on its own
    bool pss;                   // RSA only
    const char* curve;          // EC only: the JWK's "crv"
    const char* group;          // EC only: OpenSSL's name of the curve
    // Bytes in each of x, y, r and s, and 0 where there is no EC curve. P-521 takes 66 because 521
    // bits do not fit in 65 bytes (520 bits).
    std::size_t coordinateSize;
};

const Algorithm* algorithmNamed(const std::string& name) {
    // "EdDSA" has a null curve, so okpKey lets the JWK's "crv" decide, while "Ed25519" pins it.
    // Rows are static, so the returned pointers stay valid.
    static const Algorithm algorithms[] = {
        {"RS256", KeyType::rsa, EVP_sha256, false, nullptr, nullptr, 0},
        {"RS384", KeyType::rsa, EVP_sha384, false, nullptr, nullptr, 0},
        {"RS512", KeyType::rsa, EVP_sha512, false, nullptr, nullptr, 0},
        {"PS256", KeyType::rsa, EVP_sha256, true, nullptr, nullptr, 0},
        {"PS384", KeyType::rsa, EVP_sha384, true, nullptr, nullptr, 0},
        {"PS512", KeyType::rsa, EVP_sha512, true, nullptr, nullptr, 0},
        {"ES256", KeyType::ec, EVP_sha256, false, "P-256", "prime256v1", 32},
        {"ES384", KeyType::ec, EVP_sha384, false, "P-384", "secp384r1", 48},
        {"ES512", KeyType::ec, EVP_sha512, false, "P-521", "secp521r1", 66},
        {"EdDSA", KeyType::okp, nullptr, false, nullptr, nullptr, 0},
        {"Ed25519", KeyType::okp, nullptr, false, "Ed25519", nullptr, 0},
    };
    for (const auto& algorithm : algorithms)
        if (name == algorithm.name)
            return &algorithm;
    return nullptr;
}

const char* jwkType(KeyType type) {
    switch (type) {
        case KeyType::rsa:
            return "RSA";
        case KeyType::ec:
            return "EC";
        case KeyType::okp:
            return "OKP";
    }
    return "";
}

// Empty for bad base64url, for malformed JSON and for valid JSON that is not an object, such as an
// array.
std::optional<boost::json::object> jsonObjectOfPart(std::string_view part) {
    const auto bytes = base64URLDecoded(part);
    if (!bytes)
        return std::nullopt;
    boost::system::error_code error;
    // Passing an error code makes malformed text set it instead of throwing.
    auto value = boost::json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
    if (error || !value.is_object())
        return std::nullopt;
    return std::move(value.get_object());
}

// A member of another type counts as absent: a "kid" of 5 is treated like no "kid" at all.
std::optional<std::string> stringMember(const boost::json::object& object, std::string_view key) {
    const auto* value = object.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->get_string());
}

// A NumericDate: seconds since the epoch, possibly with a fraction.
std::optional<VKTIDToken::Date> dateMember(const boost::json::object& object,
                                           std::string_view key) {
    const auto* value = object.if_contains(key);
    if (!value || !value->is_number())
        return std::nullopt;
    const double seconds = value->to_number<double>();
    // The cast is explicit because a floating-point duration does not convert to an integral one
    // by itself. It drops what is finer than a clock tick, not the whole fraction of a second.
    return VKTIDToken::Date(std::chrono::duration_cast<VKTIDToken::Date::duration>(
        std::chrono::duration<double>(seconds)));
}

openssl::BigNumber numberOf(const std::optional<std::string>& base64URL) {
    const auto bytes = base64URL ? base64URLDecoded(*base64URL) : std::nullopt;
    if (!bytes || bytes->empty())
        return nullptr;
    return openssl::bigNumber(bytes->data(), bytes->size());
}

// A public key of the type ("RSA", "EC") from the parameters pushed into `builder`.
PKey publicKey(const char* type, OSSL_PARAM_BLD& builder) {
    // The builder keeps pointers to the pushed numbers and bytes until this call, so rsaKey and
    // ecKey must hold theirs alive while they call here.
    Params params(OSSL_PARAM_BLD_to_param(&builder));
    PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return nullptr;
    return PKey(key);
}

PKey rsaKey(const boost::json::object& jwk) {
    const auto n = numberOf(stringMember(jwk, "n"));
    const auto e = numberOf(stringMember(jwk, "e"));
    ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!n || !e || !builder ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
        !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
        return nullptr;
    return publicKey("RSA", *builder);
}

PKey ecKey(const boost::json::object& jwk, const Algorithm& algorithm) {
    const auto x = stringMember(jwk, "x");
    const auto y = stringMember(jwk, "y");
    const auto xBytes = x ? base64URLDecoded(*x) : std::nullopt;
    const auto yBytes = y ? base64URLDecoded(*y) : std::nullopt;
    // An absent "crv" compares unequal to the curve's name and is refused too. Coordinates must
    // have their full length, leading zeros included: for P-256 the point is 1 + 32 + 32 = 65
    // bytes, and a shorter x would shift y.
    if (stringMember(jwk, "crv") != algorithm.curve || !xBytes || !yBytes ||
        xBytes->size() != algorithm.coordinateSize || yBytes->size() != algorithm.coordinateSize)
        return nullptr;
    // The uncompressed point: 0x04, x, y.
    std::vector<unsigned char> point{0x04};
    point.insert(point.end(), xBytes->begin(), xBytes->end());
    point.insert(point.end(), yBytes->begin(), yBytes->end());
    ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!builder ||
        !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, algorithm.group,
                                         0) ||
        !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                          point.size()))
        return nullptr;
    return publicKey("EC", *builder);
}

// An Edwards-curve key (RFC 8037): "crv" names the curve, "x" is the public key.
PKey okpKey(const boost::json::object& jwk, const Algorithm& algorithm) {
    const auto curve = stringMember(jwk, "crv");
    const auto x = stringMember(jwk, "x");
    const auto bytes = x ? base64URLDecoded(*x) : std::nullopt;
    if (!curve || !bytes || (algorithm.curve && *curve != algorithm.curve))
        return nullptr;
    int type = 0;
    if (*curve == "Ed25519" && bytes->size() == 32)
        type = EVP_PKEY_ED25519;
    else if (*curve == "Ed448" && bytes->size() == 57)
        type = EVP_PKEY_ED448;
    else
        return nullptr;
    // A failure in OpenSSL gives a null handle, which verifySignature skips like the other keys
    // that cannot be built.
    return PKey(EVP_PKEY_new_raw_public_key(type, nullptr, bytes->data(), bytes->size()));
}

PKey keyOf(const boost::json::object& jwk, const Algorithm& algorithm) {
    switch (algorithm.keyType) {
        case KeyType::rsa:
            return rsaKey(jwk);
        case KeyType::ec:
            return ecKey(jwk, algorithm);
        case KeyType::okp:
            return okpKey(jwk, algorithm);
    }
    return nullptr;
}

// A JWS signature of ECDSA is r and s side by side; OpenSSL verifies their DER form.
std::optional<std::vector<unsigned char>> derSignature(const std::vector<unsigned char>& raw,
                                                       std::size_t coordinateSize) {
    // The halves are found by length alone, so it must be exact: 64 bytes for ES256, 132 for
    // ES512.
    if (raw.size() != 2 * coordinateSize)
        return std::nullopt;
    openssl::ECDSASignature signature(ECDSA_SIG_new());
    auto r = openssl::bigNumber(raw.data(), coordinateSize);
    auto s = openssl::bigNumber(raw.data() + coordinateSize, coordinateSize);
    // ECDSA_SIG_set0 takes the numbers over only when it succeeds. Until then the handles must
    // keep them, or a failure would leak both; keeping them afterwards would free them twice.
    if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r.get(), s.get()) != 1)
        return std::nullopt;
    // The signature owns them now.
    r.release();
    s.release();
    // With a null output this call only measures. The second one writes and moves its pointer past
    // the end, which is why it gets `out` and not the vector's own pointer.
    const int length = i2d_ECDSA_SIG(signature.get(), nullptr);
    if (length <= 0)
        return std::nullopt;
    std::vector<unsigned char> der(static_cast<std::size_t>(length));
    unsigned char* out = der.data();
    i2d_ECDSA_SIG(signature.get(), &out);
    return der;
}

bool verifies(EVP_PKEY* key, const Algorithm& algorithm, const std::string& input,
              const std::vector<unsigned char>& signature) {
    DigestContext context(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyContext = nullptr;
    // The digest context owns keyContext, so it is not freed here. EdDSA must be started with a
    // null digest.
    if (!context ||
        EVP_DigestVerifyInit(context.get(), &keyContext,
                             algorithm.digest ? algorithm.digest() : nullptr, nullptr, key) != 1)
        return false;
    // RSASSA-PSS as JWS uses it (RFC 7518 section 3.5): MGF1 with the same hash, a salt as long
    // as the hash.
    if (algorithm.pss &&
        (EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) != 1 ||
         EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST) != 1))
        return false;
    // The one-shot call is needed because OpenSSL's EdDSA has no incremental update. Only 1 means
    // a match: 0 is a mismatch and negative values are errors, so a plain truth test would accept
    // failures.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(input.data()),
                            input.size()) == 1;
}

// The keys of the set that may have signed a token of `algorithm` named `keyID`.
std::vector<const boost::json::object*> candidateKeys(const boost::json::value& keySet,
                                                      const Algorithm& algorithm,
                                                      const std::optional<std::string>& keyID) {
    // The pointers lead into `keySet`, which must outlive them. A set that is no object or has no
    // "keys" array yields an empty list.
    std::vector<const boost::json::object*> candidates;
    const auto* object = keySet.if_object();
    const auto* keys = object ? object->if_contains("keys") : nullptr;
    if (!keys || !keys->is_array())
        return candidates;
    for (const auto& key : keys->get_array()) {
        const auto* jwk = key.if_object();
        if (!jwk || stringMember(*jwk, "kty") != jwkType(algorithm.keyType))
            continue;
        // "use" and "alg" are optional in a JWK, so a key without them stays in. One marked "enc",
        // or "PS256" when the token says RS256, drops out.
        if (const auto use = stringMember(*jwk, "use"); use && *use != "sig")
            continue;
        if (const auto alg = stringMember(*jwk, "alg"); alg && *alg != algorithm.name)
            continue;
        // Without a key identifier this filter is off, and verifySignature then insists on a
        // single candidate.
        if (keyID && stringMember(*jwk, "kid") != keyID)
            continue;
        candidates.push_back(jwk);
    }
    return candidates;
}

}  // namespace

Result<VKTIDToken> VKTIDToken::decode(const std::string& token) {
    const auto firstDot = token.find('.');
    // The second search runs only after a first hit: npos + 1 would wrap to 0 and search from the
    // start again.
    const auto secondDot = firstDot == std::string::npos ? firstDot : token.find('.', firstDot + 1);
    // Exactly two dots are allowed, so the five-part form of an encrypted token is refused here.
    if (secondDot == std::string::npos || token.find('.', secondDot + 1) != std::string::npos)
        return refused("The ID token is not a signed JSON Web Token.");
    const auto header = jsonObjectOfPart(std::string_view(token).substr(0, firstDot));
    const auto claims =
        jsonObjectOfPart(std::string_view(token).substr(firstDot + 1, secondDot - firstDot - 1));
    const auto signature = base64URLDecoded(std::string_view(token).substr(secondDot + 1));
    if (!header || !claims || !signature)
        return refused("The ID token cannot be decoded.");
    VKTIDToken decoded;
    // The signature covers the encoded text of the first two parts with the dot between them. It
    // is kept as received, since encoding the parsed JSON again could give other bytes.
    decoded.signingInput_ = token.substr(0, secondDot);
    decoded.signature_.assign(signature->begin(), signature->end());
    // A missing "alg" does not fail here; it becomes an empty name that verifySignature refuses.
    decoded.algorithm_ = stringMember(*header, "alg").value_or("");
    decoded.keyID_ = stringMember(*header, "kid");
    const auto subject = stringMember(*claims, "sub");
    const auto issuer = stringMember(*claims, "iss");
    if (!subject || subject->empty() || !issuer)
        return refused("The ID token names no user or no issuer.");
    decoded.subject_ = *subject;
    decoded.issuer_ = *issuer;
    // "aud" may be one string or an array, whose items of other types are skipped. If it is absent
    // the list stays empty and validateClaims refuses the token.
    if (const auto* audience = claims->if_contains("aud")) {
        if (audience->is_string())
            decoded.audiences_.emplace_back(audience->get_string());
        else if (audience->is_array())
            for (const auto& item : audience->get_array())
                if (item.is_string())
                    decoded.audiences_.emplace_back(item.get_string());
    }
    decoded.authorizedParty_ = stringMember(*claims, "azp");
    decoded.nonce_ = stringMember(*claims, "nonce");
    // Absent dates are kept as empty, and validateClaims refuses a token that lacks either.
    decoded.expiresAt_ = dateMember(*claims, "exp");
    decoded.issuedAt_ = dateMember(*claims, "iat");
    return decoded;
}

// The first check that fails decides the message, so their order is visible to callers. `now` is
// passed in, so the result depends only on the arguments and the decoded claims.
ErrorPtr VKTIDToken::validateClaims(const VKTAuthenticationConfiguration& configuration,
                                    Date now) const {
    if (!configuration.isProviderIssuer(issuer_))
        return refused("The ID token was issued by another provider.");
    const auto& client = configuration.clientID();
    if (std::find(audiences_.begin(), audiences_.end(), client) == audiences_.end())
        return refused("The ID token was issued to another client.");
    // An absent "azp" compares unequal to the client. Several audiences without it are therefore
    // refused, while a single audience without it passes.
    if ((authorizedParty_ || audiences_.size() > 1) && authorizedParty_ != client)
        return refused("The ID token was issued to another client.");
    // With "exp" at 1000 and the skew of 120 seconds, the token still passes at 1119 and is
    // refused from 1120 on.
    if (!expiresAt_ || *expiresAt_ + allowedClockSkew <= now)
        return refused("The ID token has expired.");
    // With "iat" at 1000 the token passes from 880 on and is refused at 879.
    if (!issuedAt_ || *issuedAt_ - allowedClockSkew > now)
        return refused("The ID token was issued in the future.");
    return nullptr;
}

ErrorPtr VKTIDToken::verifySignature(const boost::json::value& keySet) const {
    const auto* algorithm = algorithmNamed(algorithm_);
    if (!algorithm) {
        if (algorithm_.empty() || algorithm_ == "none")
            return refused("The ID token is not signed with a supported algorithm.");
        return std::make_shared<const VKTAuthenticationError>(
            Code::authorizationFailed,
            VKTLocalizedFormat("The ID token is signed with %@, an algorithm this client does not "
                               "support.",
                               {algorithm_}));
    }
    // Work on a copy: signature_ keeps its JWS form, so the method stays const and can be run
    // again with another key set.
    auto signature = signature_;
    if (algorithm->keyType == KeyType::ec) {
        auto der = derSignature(signature_, algorithm->coordinateSize);
        if (!der)
            return refused("The ID token's signature is not valid.");
        signature = std::move(*der);
    }
    const auto candidates = candidateKeys(keySet, *algorithm, keyID_);
    // Without a key identifier only a set with one key of the type says which key signed.
    if (candidates.empty() || (!keyID_ && candidates.size() > 1))
        return refused("The provider's keys hold no key for the ID token.");
    // Several keys may share one "kid", so each is tried until one verifies. A key that cannot be
    // built does not stop the search.
    for (const auto* jwk : candidates) {
        const PKey key = keyOf(*jwk, *algorithm);
        if (key && verifies(key.get(), *algorithm, signingInput_, signature))
            return nullptr;
    }
    return refused("The ID token's signature is not valid.");
}

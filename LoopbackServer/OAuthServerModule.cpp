/*
 * Plays an OAuth 2 provider on a LocalServer: it signs users in, hands out codes and tokens,
 * publishes its signing key and guards a few resources with the tokens. A sign-in runs from
 * authorize() through the login page or cookie to redirectAfterLogin(), which stores a code that
 * token() later trades for tokens held in maps, where bearer() finds them again. Tests steer the
 * answers through the setters and read back what happened through the recorded events and forms.
 * Handlers run on serving threads, so the state they share with the tests sits behind mutex_.
 * Since record(), bearer() and redirectAfterLogin() take that mutex themselves, handlers call them
 * before locking or after unlocking.
 */
#include "LoopbackServer/OAuthServerModule.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <vector>

#include "LoopbackServer/ProviderPages.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JSONString.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/XMLText.h"
#include "Platform/Security/OpenSSLHandles.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;
using providerpages::base64URL;
using providerpages::Form;
using providerpages::formOf;
using providerpages::labelledInput;
using providerpages::providerPage;
using providerpages::queryOf;
using providerpages::value;
using providerpages::withQuery;

constexpr const char* signingKeyID = "qx-key-1";
constexpr const char* rotatedKeyID = "qx-key-2";

// The process's signing keys, made once: RSA key generation is slow.
EVP_PKEY* signingKey(bool own) {
    // Both keys are made on the first call, whichever is asked for, and stay for the life of the
    // process. Static initialization runs once even when several serving threads arrive together.
    static EVP_PKEY* const ownKey = EVP_RSA_gen(2048);
    static EVP_PKEY* const foreignKey = EVP_RSA_gen(2048);
    return own ? ownKey : foreignKey;
}

// Gives one RSA number (modulus or exponent) in the base64url form that a JSON key set uses; empty
// if the key doesn't yield that parameter.
std::string bigNumberParameter(EVP_PKEY* key, const char* name) {
    const auto bytes = openssl::numberParameter(key, name);
    return bytes ? base64URL(bytes->data(), bytes->size()) : std::string();
}

// Signs with RSA and SHA-256 and gives the base64url text that ends a JWT. Any OpenSSL failure
// gives an empty string, so the token would then end in a bare dot.
std::string rs256(EVP_PKEY* key, const std::string& input) {
    openssl::DigestContext context(EVP_MD_CTX_new());
    std::size_t length = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
        return {};
    // The first EVP_DigestSign call, with no buffer, only reports the largest size; the second
    // signs and sets `length` to the bytes written, which is why the encoding below uses `length`
    // and not the vector's size.
    std::vector<unsigned char> signature(length);
    if (EVP_DigestSign(context.get(), signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
        return {};
    return base64URL(signature.data(), length);
}

std::int64_t secondsSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               Clock::current()->date().time_since_epoch())
        .count();
}

// The PKCE S256 transform: token() applies it to the verifier and compares the result with the
// challenge kept from authorize(). A digest of 32 bytes makes 43 characters without padding, the
// length that authorize() demands.
std::string s256(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64URL(digest, sizeof digest);
}

// Joins the texts without escaping, so neither may hold a quote or a backslash; the callers here
// pass fixed phrases.
std::string oauthError(const std::string& error, const std::string& description) {
    return R"({"error":")" + error + R"(","error_description":")" + description + R"("})";
}

}  // namespace

OAuthServerModule::OAuthServerModule(std::string serverPath) : serverPath_(std::move(serverPath)) {}

void OAuthServerModule::install(LocalServer& server) {
    // Set before any route exists, because the handlers build absolute URLs from it. They capture
    // a plain `this`, so the module has to live as long as the server can call them.
    baseURL_ = server.baseURL();
    // Turns a member function into a handler, so that each route below needs only its path and its
    // method.
    const auto bind = [this](auto method) {
        return [this, method](const Request& request, Response& response) {
            (this->*method)(request, response);
        };
    };
    const std::string service = servicePath();
    server.on("GET", service + "/oauth2/v1/authorize", bind(&OAuthServerModule::authorize));
    server.on("POST", service + "/oauth2/v1/authorize/login", bind(&OAuthServerModule::login));
    server.on("POST", service + "/oauth2/v1/token", bind(&OAuthServerModule::token));
    server.on("POST", service + "/oauth2/v1/revoke", bind(&OAuthServerModule::revoke));
    server.on("GET", service + "/oauthclients/v1/userinfo/json",
              bind(&OAuthServerModule::userInfo));
    server.on("POST", service + "/mobile/v1/nologin/operator",
              bind(&OAuthServerModule::anonymousOperator));
    server.on("GET", service + "/api/v1/items/*", bind(&OAuthServerModule::resource));
    server.on("GET", keySetPath(), bind(&OAuthServerModule::keySet));
    // The discovery document, where a client that names no key set finds it.
    server.on("GET", discoveryPath(), [this](const Request&, Response& response) {
        boost::json::object document{
            {"issuer", issuer()},
            {"authorization_endpoint", baseURL_ + servicePath() + "/oauth2/v1/authorize"},
            {"token_endpoint", baseURL_ + servicePath() + "/oauth2/v1/token"},
            {"jwks_uri", baseURL_ + keySetPath()}};
        // Locked only from here on: the settings below can be changed by a test while the server
        // answers.
        veltra::MutexLock lock(mutex_);
        // Three cases: the member is left out, names the endpoint a test has set, or names this
        // module's own end-session page.
        if (namesEndSession_)
            document["end_session_endpoint"] =
                endSessionEndpoint_.value_or(baseURL_ + endSessionPath());
        if (keyCacheControl_)
            response.set_header("Cache-Control", *keyCacheControl_);
        response.set_content(boost::json::serialize(document), "application/json");
    });
    server.on("GET", endSessionPath(), bind(&OAuthServerModule::endSession));
    server.on("GET", serverPath_ + "/changePassword", bind(&OAuthServerModule::passwordChange));
    server.on("POST", serverPath_ + "/changePassword", bind(&OAuthServerModule::passwordChange));
    // A prefix route: a POST anywhere below the web path counts as a logoff, unless a more
    // specific route matches it.
    server.on("POST", webPath() + "/*", bind(&OAuthServerModule::logoff));
}

// --- Set-up

void OAuthServerModule::setClient(Client client) {
    // Like the other setters, this may run while requests are served; the lock makes a handler see
    // either the old client or the new one, never a mixture.
    veltra::MutexLock lock(mutex_);
    client_ = std::move(client);
}

void OAuthServerModule::setExchangeClient(Client client) {
    veltra::MutexLock lock(mutex_);
    exchangeClient_ = std::move(client);
}

void OAuthServerModule::addUser(const std::string& username, const std::string& password,
                                const std::string& claimsJSON) {
    // Adding the same name again replaces its password and claims. userInfo() sends the claims
    // text exactly as given here, so it has to be complete JSON.
    veltra::MutexLock lock(mutex_);
    users_[username] = {password, claimsJSON};
}

void OAuthServerModule::setAuthorizationError(std::optional<std::string> error,
                                              std::optional<std::string> description) {
    // Serves for one sign-in: redirectAfterLogin() clears the error once it has sent it. The
    // description goes out only together with an error.
    veltra::MutexLock lock(mutex_);
    authorizationError_ = std::move(error);
    authorizationErrorDescription_ = std::move(description);
}

void OAuthServerModule::setRequiresPasswordChange(bool required) {
    // When set, it holds for one sign-in and is then cleared. A pending authorization error goes
    // first and leaves this flag for the sign-in after it.
    veltra::MutexLock lock(mutex_);
    requiresPasswordChange_ = required;
}

void OAuthServerModule::setReturnsWrongState(bool wrong) {
    veltra::MutexLock lock(mutex_);
    wrongState_ = wrong;
}

void OAuthServerModule::setResponseIssuer(std::optional<std::string> issuer) {
    // Without a value, redirects name the module's own issuer; an empty string leaves `iss` out
    // altogether; any other text is sent as it is.
    veltra::MutexLock lock(mutex_);
    responseIssuer_ = std::move(issuer);
}

void OAuthServerModule::setIssuesIDTokens(bool issue) {
    veltra::MutexLock lock(mutex_);
    issuesIDTokens_ = issue;
}

void OAuthServerModule::setIDTokenSigning(Signing signing) {
    veltra::MutexLock lock(mutex_);
    signing_ = signing;
}

void OAuthServerModule::setNextIDTokenClaims(std::map<std::string, std::string> claims) {
    // The values are raw JSON, so a text needs its own quotes: {"exp", "0"} gives a number,
    // {"aud", "\"other\""} a string. The next ID token signed uses them up.
    veltra::MutexLock lock(mutex_);
    nextIDTokenClaims_ = std::move(claims);
}

void OAuthServerModule::expireAccessTokens() {
    // Refresh tokens stay, so a client can still obtain a new access token. issuedAccessTokens()
    // goes on listing the ones dropped here.
    veltra::MutexLock lock(mutex_);
    accessTokens_.clear();
}

bool OAuthServerModule::isLiveAccessToken(const std::string& token) const {
    // Revoking leaves a token in accessTokens_ and only adds it to revoked_, so both have to be
    // asked.
    veltra::MutexLock lock(mutex_);
    return accessTokens_.contains(token) && !revoked_.contains(token);
}

void OAuthServerModule::setRefusesRefresh(bool refuse, bool inHeader) {
    // `inHeader` shapes every failed refresh, also one for an unknown or used token while `refuse`
    // is false.
    veltra::MutexLock lock(mutex_);
    refusesRefresh_ = refuse;
    refusalInHeader_ = inHeader;
}

void OAuthServerModule::setGrantedScope(std::optional<std::string> scope) {
    // Compared as a whole string and only when a refresh request sends a scope: with "a b"
    // granted, both "a" and "b a" are refused.
    veltra::MutexLock lock(mutex_);
    grantedScope_ = std::move(scope);
}

void OAuthServerModule::setOmitsRefreshTokensOnRefresh(bool omits) {
    // While this is on, a refresh neither returns a new refresh token nor uses up the old one,
    // which goes on working.
    veltra::MutexLock lock(mutex_);
    omitsRefreshTokens_ = omits;
}

void OAuthServerModule::setEndSessionEndpoint(std::optional<std::string> endpoint) {
    veltra::MutexLock lock(mutex_);
    endSessionEndpoint_ = std::move(endpoint);
}

void OAuthServerModule::setKeyCacheControl(std::optional<std::string> cacheControl) {
    veltra::MutexLock lock(mutex_);
    keyCacheControl_ = std::move(cacheControl);
}

void OAuthServerModule::setRefreshAnswer(std::optional<Answer> answer) {
    // Stands in for the whole refresh grant, before refusal, scope and the token itself are looked
    // at; the client check still comes first. It stays until it is set to nothing.
    veltra::MutexLock lock(mutex_);
    refreshAnswer_ = std::move(answer);
}

void OAuthServerModule::setNamesEndSessionEndpoint(bool names) {
    veltra::MutexLock lock(mutex_);
    namesEndSession_ = names;
}

void OAuthServerModule::forgetAnonymousOperators() {
    // Their user names and passwords stop working at the token endpoint; tokens already issued to
    // them stay valid.
    veltra::MutexLock lock(mutex_);
    operators_.clear();
}

// --- Across restarts

namespace {

boost::json::object namesToValues(const std::map<std::string, std::string>& map) {
    boost::json::object object;
    for (const auto& [name, text] : map)
        object[name] = text;
    return object;
}

// Every member a text; nothing for anything else.
std::optional<std::map<std::string, std::string>> valuesOf(const boost::json::value* value) {
    // A missing member arrives here as a null pointer and fails just like one of the wrong type;
    // an empty object is valid and gives an empty map.
    if (!value || !value->is_object())
        return std::nullopt;
    std::map<std::string, std::string> map;
    for (const auto& [name, text] : value->as_object()) {
        if (!text.is_string())
            return std::nullopt;
        map.emplace(name, text.as_string());
    }
    return map;
}

}  // namespace

// Writes the state that restoreSignIns() reads back. Revoked tokens are left out, so the text
// needs no list of them. Pending codes, users, clients and the test settings are not part of it
// and have to be set up again.
std::string OAuthServerModule::savedSignIns() const {
    veltra::MutexLock lock(mutex_);
    // Clang's thread-safety analysis checks a lambda as a function of its own, so it has to state
    // that the mutex is held.
    const auto live = [&](const std::map<std::string, std::string>& tokens) REQUIRES(mutex_) {
        std::map<std::string, std::string> kept;
        for (const auto& [token, subject] : tokens) {
            if (!revoked_.contains(token))
                kept.emplace(token, subject);
        }
        return namesToValues(kept);
    };
    // The saved maps hold only token and subject, so the `exchanged` flag of a grant is kept by
    // sorting the tokens into two members.
    std::map<std::string, std::string> access, exchanged;
    for (const auto& [token, grant] : accessTokens_) {
        if (!revoked_.contains(token))
            (grant.exchanged ? exchanged : access).emplace(token, grant.subject);
    }
    // The serial goes along because token, code and operator names are built from it: starting
    // again from a lower number could repeat a name already handed out.
    return boost::json::serialize(boost::json::object{{"serial", serial_},
                                                      {"operators", namesToValues(operators_)},
                                                      {"accessTokens", namesToValues(access)},
                                                      {"exchangedTokens", namesToValues(exchanged)},
                                                      {"refreshTokens", live(refreshTokens_)},
                                                      {"idTokens", live(idTokens_)}});
}

// Checks the whole text before it takes the lock and changes anything, so a false answer leaves
// the current state as it was.
bool OAuthServerModule::restoreSignIns(std::string_view saved) {
    // With an error code, parse() reports malformed text instead of throwing.
    boost::system::error_code error;
    const auto parsed = boost::json::parse(saved, error);
    const auto* object = error ? nullptr : parsed.if_object();
    const auto* serial = object ? object->if_contains("serial") : nullptr;
    // The range keeps the cast to int below exact: 2147483647 is accepted, while 2147483648, -1,
    // 1.5 and a missing serial are refused. Passing this test also means that `object` is not
    // null, which `member` relies on.
    if (!serial || !serial->is_int64() || serial->as_int64() < 0 ||
        serial->as_int64() > std::numeric_limits<int>::max())
        return false;
    const auto member = [&](const char* name) { return valuesOf(object->if_contains(name)); };
    auto operators = member("operators");
    const auto access = member("accessTokens");
    const auto exchanged = member("exchangedTokens");
    auto refresh = member("refreshTokens");
    auto idTokens = member("idTokens");
    if (!operators || !access || !exchanged || !refresh || !idTokens)
        return false;
    veltra::MutexLock lock(mutex_);
    // Replaces the tables rather than merging into them, so tokens issued before the call that are
    // not in the text stop working. revoked_ is left alone and still applies.
    serial_ = static_cast<int>(serial->as_int64());
    operators_ = std::move(*operators);
    accessTokens_.clear();
    for (const auto& [token, subject] : *access)
        accessTokens_[token] = Grant{subject, false};
    for (const auto& [token, subject] : *exchanged)
        accessTokens_[token] = Grant{subject, true};
    refreshTokens_ = std::move(*refresh);
    idTokens_ = std::move(*idTokens);
    return true;
}

// --- Records

void OAuthServerModule::record(const std::string& event, Form form) {
    // The listener is copied under the lock and called after it, so it may itself call lastForm()
    // or a setter without deadlock. It runs on the serving thread before the handler goes on, so
    // it sees the state from before the request takes effect. Callers must not hold mutex_.
    std::function<void(const std::string&)> listener;
    {
        events_.add(event);
        veltra::MutexLock lock(mutex_);
        lastForms_[event] = std::move(form);
        listener = eventListener_;
    }
    if (listener)
        listener(event);
}

void OAuthServerModule::setEventListener(std::function<void(const std::string&)> listener) {
    // A request that has already copied the old listener may still call it after this returns.
    veltra::MutexLock lock(mutex_);
    eventListener_ = std::move(listener);
}

std::vector<std::string> OAuthServerModule::events() const {
    return events_.all();
}

int OAuthServerModule::count(const std::string& event) const {
    return events_.count(event);
}

std::vector<std::string> OAuthServerModule::revokedTokens() const {
    veltra::MutexLock lock(mutex_);
    return revokedOrder_;
}

int OAuthServerModule::verifiedCodeExchanges() const {
    // Counts the code exchanges whose redirect URI and PKCE verifier both matched; failed ones
    // leave it unchanged.
    veltra::MutexLock lock(mutex_);
    return verified_;
}

std::map<std::string, std::string> OAuthServerModule::lastForm(const std::string& event) const {
    // Only the latest form of each event is kept. An event that never happened and one recorded
    // without a form, such as "login", both give an empty map.
    veltra::MutexLock lock(mutex_);
    const auto found = lastForms_.find(event);
    return found == lastForms_.end() ? Form{} : found->second;
}

std::vector<std::string> OAuthServerModule::issuedAccessTokens() const {
    // Oldest first, exchanged tokens included; expiry and revocation remove nothing from it.
    veltra::MutexLock lock(mutex_);
    return issuedAccess_;
}

// --- Tokens

std::string OAuthServerModule::issueTokens(const std::string& subject, bool refresh, bool idToken,
                                           const std::string& nonce) {
    // The caller holds mutex_. One serial names everything issued together: with n = 7 and subject
    // "ann" the tokens are "at-7-ann" and "rt-7-ann", and the ID token carries "n":7. That keeps
    // two tokens for one subject distinct even within the same second.
    const int n = ++serial_;
    const std::string access = "at-" + std::to_string(n) + "-" + subject;
    accessTokens_[access] = Grant{subject, false};
    issuedAccess_.push_back(access);
    std::string json =
        R"({"token_type":"Bearer","expires_in":300,"access_token":")" + access + "\"";
    if (refresh) {
        const std::string refreshToken = "rt-" + std::to_string(n) + "-" + subject;
        refreshTokens_[refreshToken] = subject;
        json += R"(,"refresh_token":")" + refreshToken + "\"";
    }
    // Both the grant and the test setting have to allow it. The complete token text becomes the
    // key under which the exchange grant later finds the subject.
    if (idToken && issuesIDTokens_) {
        const std::string token = signedIDToken(subject, n, nonce);
        idTokens_[token] = subject;
        json += R"(,"id_token":")" + token + "\"";
    }
    return json + "}";
}

std::string OAuthServerModule::signedIDToken(const std::string& subject, int serial,
                                             const std::string& nonce) {
    const auto now = secondsSinceEpoch();
    // Values are kept as raw JSON, which lets numbers and quoted strings share one map and lets a
    // test replace a claim with any JSON type.
    std::map<std::string, std::string> claims{
        {"iss", jsonString(issuer())},   {"sub", jsonString(subject)},
        {"aud", jsonString(client_.id)}, {"azp", jsonString(client_.id)},
        {"iat", std::to_string(now)},    {"exp", std::to_string(now + 300)},
        {"n", std::to_string(serial)},
    };
    if (!nonce.empty())
        claims["nonce"] = jsonString(nonce);
    // Comes last so that a test's claims win over the standard ones and the nonce. The exchange
    // empties the member, so the following token is normal again.
    for (auto& [name, raw] : std::exchange(nextIDTokenClaims_, {}))
        claims[name] = std::move(raw);
    std::string payload = "{";
    // A size above 1 means that something follows the opening brace, so each claim but the first
    // gets a comma.
    for (const auto& [name, raw] : claims)
        payload += (payload.size() > 1 ? "," : "") + jsonString(name) + ":" + raw;
    payload += "}";
    // Three cases: `own` signs with the own key under the first key ID; `rotated` signs with the
    // foreign key under the second ID, and keySet() then publishes that key; any other setting
    // signs with the foreign key under the first ID while keySet() still publishes the own key, so
    // the signature doesn't verify.
    const bool rotated = signing_ == Signing::rotated;
    const std::string input = base64URL(std::string(R"({"alg":"RS256","typ":"JWT","kid":")") +
                                        (rotated ? rotatedKeyID : signingKeyID) + "\"}") +
                              "." + base64URL(payload);
    // The signature covers the encoded header and payload with the dot between them, exactly as
    // they are sent.
    return input + "." + rs256(signingKey(signing_ == Signing::own), input);
}

void OAuthServerModule::keySet(const Request&, Response& response) {
    veltra::MutexLock lock(mutex_);
    // The rotated key is the one the foreign key stands for, now published.
    const bool rotated = signing_ == Signing::rotated;
    // Publishes a single key. After a rotation the old one is gone at once, so a client with a
    // cached key set has to fetch it again to find the new key ID.
    EVP_PKEY* key = signingKey(!rotated);
    if (keyCacheControl_)
        response.set_header("Cache-Control", *keyCacheControl_);
    response.set_content(std::string(R"({"keys":[{"kty":"RSA","use":"sig","alg":"RS256","kid":")") +
                             (rotated ? rotatedKeyID : signingKeyID) + R"(","n":")" +
                             bigNumberParameter(key, OSSL_PKEY_PARAM_RSA_N) + R"(","e":")" +
                             bigNumberParameter(key, OSSL_PKEY_PARAM_RSA_E) + "\"}]}",
                         "application/json");
}

std::optional<OAuthServerModule::Grant> OAuthServerModule::bearer(const Request& request) const {
    // Takes mutex_ itself, so callers must not hold it. The result is a copy, which stays valid
    // after the lock is gone. Nothing is returned for a missing header, another scheme, or an
    // unknown, expired or revoked token.
    const std::string header = request.get_header_value("Authorization");
    if (header.rfind("Bearer ", 0) != 0)
        return std::nullopt;
    veltra::MutexLock lock(mutex_);
    // Seven is the length of "Bearer " with its space; the rest of the header is the token.
    const auto found = accessTokens_.find(header.substr(7));
    if (found == accessTokens_.end() || revoked_.count(found->first))
        return std::nullopt;
    return found->second;
}

void OAuthServerModule::invalidGrant(Response& response, const std::string& description,
                                     bool inHeader) const {
    response.status = 400;
    // In this form the body is an empty object, so a client learns the reason only if it reads the
    // header.
    if (inHeader) {
        response.set_header(
            "WWW-Authenticate",
            R"(Bearer error="invalid_grant", error_description=")" + description + "\"");
        response.set_content("{}", "application/json");
        return;
    }
    response.set_content(oauthError("invalid_grant", description), "application/json");
}

// --- Authorization

std::string OAuthServerModule::loginPage(const Form& query, const std::string& message,
                                         const std::string& username) const {
    std::string body;
    if (!message.empty())
        body += "<p class=\"error\">" + xmlEscaped(message) + "</p>";
    body += "<form method=\"post\" action=\"" + servicePath() + "/oauth2/v1/authorize/login\">";
    // The page carries the whole authorization request in hidden fields, because the server stores
    // nothing about it until the sign-in succeeds; login() gets it back from the form. Escaping
    // keeps a quote in a value from ending its attribute.
    for (const auto& [name, value] : query)
        body += "<input type=\"hidden\" name=\"" + xmlEscaped(name) + "\" value=\"" +
                xmlEscaped(value) + "\">";
    // The field to type into first has the focus as the page opens, as on providers' pages.
    body += labelledInput("User name", "username", "username", "text", "username", username,
                          username.empty()) +
            labelledInput("Password", "password", "password", "password", "current-password", {},
                          !username.empty()) +
            "<button type=\"submit\">Sign in</button></form>";
    return providerPage("Sign in", body);
}

// Picks one of three outcomes in a fixed order: the pending error, the pending password change, or
// a new code. The first two serve once, so with both set the first sign-in gets the error, the
// second the password change and the third a code. Takes mutex_, so callers must have released it.
std::string OAuthServerModule::redirectAfterLogin(const Form& query, const std::string& username) {
    const std::string redirect = value(query, "redirect_uri");
    veltra::MutexLock lock(mutex_);
    // The replacement goes into all three outcomes, so a client's state check can be tried with
    // errors as well as with codes.
    const std::string state = wrongState_ ? "forged-state" : value(query, "state");
    if (authorizationError_) {
        std::vector<std::pair<std::string, std::string>> items{{"error", *authorizationError_}};
        if (authorizationErrorDescription_)
            items.emplace_back("error_description", *authorizationErrorDescription_);
        items.emplace_back("state", state);
        authorizationError_.reset();
        return redirectWith(redirect, std::move(items));
    }
    if (requiresPasswordChange_) {
        requiresPasswordChange_ = false;
        return redirectWith(redirect, {{"error", "reset_password"},
                                       {"change_password_url",
                                        baseURL_ + serverPath_ + "/changePassword?redirect_uri=" +
                                            httplib::detail::encode_query_param(redirect)},
                                       {"state", state}});
    }
    const std::string code = "code-" + std::to_string(++serial_);
    // Keeps what token() needs later: the challenge and redirect URI to compare, the user to issue
    // for and the nonce to copy into the ID token.
    codes_[code] = {value(query, "code_challenge"), redirect, value(query, "client_id"), username,
                    value(query, "nonce")};
    return redirectWith(redirect, {{"code", code}, {"state", state}});
}

std::string OAuthServerModule::redirectWith(
    const std::string& redirect, std::vector<std::pair<std::string, std::string>> items) const {
    // Reads a guarded member, so the caller holds mutex_. Adding the issuer here puts it on errors
    // and codes alike.
    const std::string named = responseIssuer_.value_or(issuer());
    if (!named.empty())
        items.emplace_back("iss", named);
    return withQuery(redirect, items);
}

void OAuthServerModule::authorize(const Request& request, Response& response) {
    const Form query = queryOf(request);
    // Recorded before the checks, so a test can also inspect a request that is refused.
    record("authorize", query);
    {
        veltra::MutexLock lock(mutex_);
        // A failed check answers with a plain 400 and no redirect, since the redirect address is
        // itself part of what is checked. 43 is the length of an S256 challenge.
        const bool valid = value(query, "client_id") == client_.id &&
                           value(query, "response_type") == "code" &&
                           value(query, "code_challenge_method") == "S256" &&
                           value(query, "code_challenge").size() == 43 &&
                           !value(query, "redirect_uri").empty() && !value(query, "state").empty();
        if (!valid) {
            response.status = 400;
            response.set_content("Invalid authorization request.", "text/plain");
            return;
        }
    }
    // A browser that signed in before is not asked again.
    const std::string cookie = request.get_header_value("Cookie");
    // In "a=1; KXLogin=ann; b=2" the name starts at 5 and the next ';' is at 16, so the value
    // starts at 13 and has 16 - 5 - 8 = 3 characters: "ann". When no ';' follows, npos as the
    // count takes the rest of the header.
    const auto at = cookie.find("KXLogin=");
    if (at != std::string::npos) {
        const auto end = cookie.find(';', at);
        const std::string username =
            cookie.substr(at + 8, end == std::string::npos ? end : end - at - 8);
        veltra::MutexLock lock(mutex_);
        if (users_.count(username)) {
            // redirectAfterLogin() locks the same mutex, so it has to be free by then. A cookie
            // with an unknown name falls through to the login page.
            lock.unlock();
            response.set_redirect(redirectAfterLogin(query, username));
            return;
        }
    }
    response.set_content(loginPage(query, ""), "text/html");
}

void OAuthServerModule::login(const Request& request, Response& response) {
    Form form = formOf(request);
    const std::string username = value(form, "username");
    const std::string password = value(form, "password");
    // Recorded without the form, so the password doesn't end up among the recorded forms.
    record("login");
    // What remains after the two erasures is the original authorization query, which both the
    // repeated login page and the redirect need.
    form.erase("username");
    form.erase("password");
    bool known = false;
    {
        veltra::MutexLock lock(mutex_);
        const auto found = users_.find(username);
        known = found != users_.end() && found->second.first == password;
    }
    if (!known) {
        // As a provider's page does, it keeps the user name for the next try.
        response.set_content(loginPage(form, "Unknown user name or password.", username),
                             "text/html");
        return;
    }
    // The cookie holds the plain user name; authorize() looks it up to skip the login page next
    // time, and endSession() clears it.
    response.set_header("Set-Cookie", "KXLogin=" + username + "; Path=/; HttpOnly");
    response.set_redirect(redirectAfterLogin(form, username));
}

void OAuthServerModule::passwordChange(const Request& request, Response& response) {
    // One handler serves both steps: GET shows the form and passes the redirect address on in a
    // hidden field, POST reads it from there. Only the POST is recorded.
    const Form query = request.method == "POST" ? formOf(request) : queryOf(request);
    if (request.method == "GET") {
        response.set_content(
            providerPage("Change password",
                         "<p>Your password has expired. Choose a new one.</p><form "
                         "method=\"post\" action=\"" +
                             serverPath_ +
                             "/changePassword\"><input type=\"hidden\" name=\"redirect_uri\" "
                             "value=\"" +
                             xmlEscaped(value(query, "redirect_uri")) + "\">" +
                             labelledInput("New password", "new_password", "new_password",
                                           "password", "new-password") +
                             "<button type=\"submit\">Change password</button></form>"),
            "text/html");
        return;
    }
    record("password-change");
    // An empty password reports failure to the client. The new one isn't stored: users_ keeps the
    // old password for the next sign-in.
    const bool changed = !value(query, "new_password").empty();
    response.set_redirect(withQuery(value(query, "redirect_uri"),
                                    {{"password_reset_successful", changed ? "true" : "false"}}));
}

// --- Token endpoint

void OAuthServerModule::token(const Request& request, Response& response) {
    const Form form = formOf(request);
    const std::string grant = value(form, "grant_type");
    // The grant type is part of the event name, as in "token:refresh_token", so tests can count
    // each grant separately. It has to come before the lock, which record() takes itself.
    record("token:" + grant, form);
    veltra::MutexLock lock(mutex_);
    const bool exchange = grant == "urn:ietf:params:oauth:grant-type:jwt-bearer";
    // The exchange grant has a client of its own; every other grant is checked against the sign-in
    // client.
    const Client& client = exchange ? exchangeClient_ : client_;
    const auto sentSecret = form.find("client_secret");
    // A client with a secret has to send exactly that one; a client without may omit the field or
    // send it empty, but a non-empty secret is refused.
    const bool secretMatches =
        client.secret ? sentSecret != form.end() && sentSecret->second == *client.secret
                      : sentSecret == form.end() || sentSecret->second.empty();
    if (value(form, "client_id") != client.id || !secretMatches) {
        response.status = 401;
        response.set_content(oauthError("invalid_client", "Unknown client."), "application/json");
        return;
    }
    if (grant == "authorization_code") {
        const auto found = codes_.find(value(form, "code"));
        if (found == codes_.end())
            return invalidGrant(response, "Unknown or used authorization code.", false);
        // Copied because the erase below invalidates `found`, while the checks and the tokens
        // still need the entry.
        const PendingCode pending = found->second;
        codes_.erase(found);  // single use, whatever the outcome
        if (pending.redirectURI != value(form, "redirect_uri") ||
            s256(value(form, "code_verifier")) != pending.challenge)
            return invalidGrant(response, "PKCE verification failed.", false);
        ++verified_;
        response.set_content(issueTokens(pending.username, true, true, pending.nonce),
                             "application/json");
        return;
    }
    if (grant == "refresh_token" && refreshAnswer_) {
        response.status = refreshAnswer_->status;
        response.set_content(refreshAnswer_->body, refreshAnswer_->contentType);
        return;
    }
    if (grant == "refresh_token") {
        // A token that was rotated away is no longer in the map, so using it a second time fails
        // like an unknown one.
        const auto found = refreshTokens_.find(value(form, "refresh_token"));
        if (refusesRefresh_ || found == refreshTokens_.end() || revoked_.count(found->first))
            return invalidGrant(response, "The refresh token is no longer valid.",
                                refusalInHeader_);
        if (const auto scope = form.find("scope");
            grantedScope_ && scope != form.end() && scope->second != *grantedScope_) {
            response.status = 400;
            response.set_content(oauthError("invalid_scope", "More than the granted scope."),
                                 "application/json");
            return;
        }
        // Copied before the erase below destroys the entry that holds it.
        const std::string subject = found->second;
        if (omitsRefreshTokens_) {
            response.set_content(issueTokens(subject, false, true), "application/json");
            return;
        }
        refreshTokens_.erase(found);  // rotation: a refresh token serves once
        response.set_content(issueTokens(subject, true, true), "application/json");
        return;
    }
    if (grant == "password") {
        // Serves the operators made by anonymousOperator(), not the users who sign in on the page.
        // Their tokens come with a refresh token but no ID token.
        const auto found = operators_.find(value(form, "username"));
        if (found == operators_.end() || found->second != value(form, "password"))
            return invalidGrant(response, "Unknown operator.", false);
        response.set_content(issueTokens(found->first, true, false), "application/json");
        return;
    }
    if (grant == "client_credentials") {
        // The subject "client" marks a token that stands for the application alone:
        // anonymousOperator() demands it and resource() refuses it.
        response.set_content(issueTokens("client", false, false), "application/json");
        return;
    }
    if (exchange) {
        // The assertion is looked up as text among the ID tokens issued here, without checking its
        // signature or claims. It isn't used up, so it can be exchanged again, each time for a new
        // "xt-" token.
        const auto found = idTokens_.find(value(form, "assertion"));
        if (found == idTokens_.end())
            return invalidGrant(response, "Unknown assertion.", false);
        const int n = ++serial_;
        const std::string access = "xt-" + std::to_string(n) + "-" + found->second;
        accessTokens_[access] = Grant{found->second, true};
        issuedAccess_.push_back(access);
        response.set_content(R"({"token_type":"Bearer","access_token":")" + access + "\"}",
                             "application/json");
        return;
    }
    response.status = 400;
    response.set_content(oauthError("unsupported_grant_type", "Unsupported grant."),
                         "application/json");
}

void OAuthServerModule::revoke(const Request& request, Response& response) {
    const Form form = formOf(request);
    record("revoke", form);
    veltra::MutexLock lock(mutex_);
    // Unknown tokens are accepted too and also get 200. The set answers lookups; the list keeps
    // the order and shows a token twice if it is revoked twice.
    revoked_.insert(value(form, "token"));
    revokedOrder_.push_back(value(form, "token"));
    response.status = 200;
}

void OAuthServerModule::userInfo(const Request& request, Response& response) {
    record("userinfo");
    const auto grant = bearer(request);
    veltra::MutexLock lock(mutex_);
    // Every failure ends at users_.end(), so one test covers a missing or dead token and a subject
    // that isn't a user, such as "client" or an anonymous operator.
    const auto user = grant ? users_.find(grant->subject) : users_.end();
    if (user == users_.end()) {
        response.status = 401;
        response.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
        return;
    }
    response.set_content(user->second.second, "application/json");
}

void OAuthServerModule::anonymousOperator(const Request& request, Response& response) {
    record("operator", formOf(request));
    const auto grant = bearer(request);
    veltra::MutexLock lock(mutex_);
    // Only a token from the client credentials grant may create an operator; the operator then
    // signs in through the password grant.
    if (!grant || grant->subject != "client") {
        response.status = 401;
        response.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
        return;
    }
    // Name and password come from the same serial: 3 gives "anonymous-3" and "pw-23757". A test
    // can thus predict them, and no two operators share a name.
    const std::string username = "anonymous-" + std::to_string(++serial_);
    const std::string password = "pw-" + std::to_string(serial_ * 7919);
    operators_[username] = password;
    response.set_content(R"({"username":")" + username + R"(","password":")" + password + "\"}",
                         "application/json");
}

void OAuthServerModule::logoff(const Request& request, Response& response) {
    Form form = formOf(request);
    // The two headers join the recorded form under these names, so a test can read them through
    // lastForm("logoff"); they replace form fields of the same name.
    form["cookie"] = request.get_header_value("Cookie");
    form["authorization"] = request.get_header_value("Authorization");
    record("logoff", std::move(form));
    response.set_content("<html><body>Signed out.</body></html>", "text/html");
}

void OAuthServerModule::endSession(const Request& request, Response& response) {
    Form query = queryOf(request);
    // Added to the recorded query so that a test can see whether the browser sent its sign-in
    // cookie.
    query["cookie"] = request.get_header_value("Cookie");
    record("end-session", query);
    // The browser's sign-in goes; so does the session's.
    response.set_header("Set-Cookie", "KXLogin=; Path=/; Max-Age=0");
    // Without a return address the user stays on a closing page; with one, the browser goes back
    // with the state it came with, so the client can match the answer to its request.
    const std::string redirect = value(query, "post_logout_redirect_uri");
    if (redirect.empty()) {
        response.set_content(providerPage("Signed out", "<p>You are signed out.</p>"), "text/html");
        return;
    }
    response.set_redirect(withQuery(redirect, {{"state", value(query, "state")}}));
}

void OAuthServerModule::resource(const Request& request, Response& response) {
    const auto grant = bearer(request);
    // Users, operators and exchanged tokens all pass; only the application's own token is refused,
    // along with missing or dead ones.
    if (!grant || grant->subject == "client") {
        response.status = 401;
        response.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
        return;
    }
    // Takes the text after the last slash, so ".../items/42" requested by "ann" answers "item 42
    // for ann".
    const std::string item = request.path.substr(request.path.rfind('/') + 1);
    response.set_content("item " + item + " for " + grant->subject, "text/plain");
}

/*
 * A challenge bundles a protection space, a proposed credential and the details of the earlier
 * failure, all fixed at construction and read through getters. The string and pointer getters
 * return references into the object, so a caller must copy what has to outlive it. The credential
 * is held by shared pointer, so copies of a challenge refer to the same one.
 */
#pragma once
// Authentication challenges that a URL session puts to its delegate: the protection space (who
// asks, and how), a credential to answer with, and the delegate's disposition.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/URLLoading/URLResponse.h"

// These are C string pointers: comparing one with authenticationMethod(), a std::string, compares
// text, while comparing two of them with == compares addresses.
inline constexpr const char* NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr const char* NSURLAuthenticationMethodHTTPBasic =
    "NSURLAuthenticationMethodHTTPBasic";
inline constexpr const char* NSURLAuthenticationMethodHTTPDigest =
    "NSURLAuthenticationMethodHTTPDigest";
inline constexpr const char* NSURLAuthenticationMethodNTLM = "NSURLAuthenticationMethodNTLM";
inline constexpr const char* NSURLAuthenticationMethodNegotiate =
    "NSURLAuthenticationMethodNegotiate";
inline constexpr const char* NSURLAuthenticationMethodServerTrust =
    "NSURLAuthenticationMethodServerTrust";
inline constexpr const char* NSURLAuthenticationMethodClientCertificate =
    "NSURLAuthenticationMethodClientCertificate";

class URLProtectionSpace {
  public:
    URLProtectionSpace(std::string host, int port, std::optional<std::string> protocol,
                       std::optional<std::string> realm, std::string authenticationMethod);

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // "http" or "https".
    const std::optional<std::string>& protocol() const { return protocol_; }
    // The realm parameter of the server's challenge, as sent.
    const std::optional<std::string>& realm() const { return realm_; }
    const std::string& authenticationMethod() const { return authenticationMethod_; }
    // Exact, case-sensitive match: "https" gives true, while "HTTPS", "http" and an absent
    // protocol all give false.
    bool receivesCredentialSecurely() const { return protocol_ == "https"; }

    // Compares all five members, so the same host and port with another realm or method is a
    // different space. An absent realm is not equal to an empty one, and host names differing only
    // in case are unequal.
    bool operator==(const URLProtectionSpace&) const = default;

  private:
    std::string host_;
    int port_;
    std::optional<std::string> protocol_;
    std::optional<std::string> realm_;
    std::string authenticationMethod_;
};

class URLCredential {
  public:
    // The numbers match Foundation's NSURLCredentialPersistence and should stay as they are.
    enum class Persistence { none = 0, forSession = 1, permanent = 2, synchronizable = 3 };

    URLCredential(std::string user, std::string password,
                  Persistence persistence = Persistence::forSession);
    // Accepting the server's certificate chain; verification stays on, so this grants nothing
    // the default handling would refuse.
    static std::shared_ptr<URLCredential> forTrust();

    const std::optional<std::string>& user() const { return user_; }
    // Tells presence, not content: a credential built with an empty password still returns true,
    // and one from forTrust() returns false.
    bool hasPassword() const { return password_.has_value(); }
    const std::optional<std::string>& password() const { return password_; }
    Persistence persistence() const { return persistence_; }
    bool isServerTrust() const { return isServerTrust_; }

  private:
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    Persistence persistence_ = Persistence::none;
    // Set to true by forTrust() alone; a credential made through the public constructor keeps
    // false, even with empty strings.
    bool isServerTrust_ = false;
};

class URLAuthenticationChallenge {
  public:
    URLAuthenticationChallenge(URLProtectionSpace protectionSpace,
                               std::shared_ptr<URLCredential> proposedCredential,
                               int previousFailureCount, URLResponsePtr failureResponse,
                               ErrorPtr error);

    const URLProtectionSpace& protectionSpace() const { return protectionSpace_; }
    const std::shared_ptr<URLCredential>& proposedCredential() const { return proposedCredential_; }
    int previousFailureCount() const { return previousFailureCount_; }
    // The 401 response that raised the challenge.
    const URLResponsePtr& failureResponse() const { return failureResponse_; }
    const ErrorPtr& error() const { return error_; }

  private:
    URLProtectionSpace protectionSpace_;
    // May be null, since the constructor stores whatever pointer it gets; test it before use.
    std::shared_ptr<URLCredential> proposedCredential_;
    int previousFailureCount_;
    URLResponsePtr failureResponse_;
    ErrorPtr error_;
};

// How the delegate answers a challenge.
enum class AuthChallengeDisposition {
    useCredential = 0,
    performDefaultHandling = 1,
    cancelAuthenticationChallenge = 2,
    rejectProtectionSpace = 3,
};

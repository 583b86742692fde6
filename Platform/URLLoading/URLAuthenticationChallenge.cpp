/*
 * Moves the constructor arguments into the members of the three challenge types without checking
 * them, and builds the server-trust credential by altering a freshly made ordinary one before
 * anyone else holds it.
 */
#include "Platform/URLLoading/URLAuthenticationChallenge.h"

URLProtectionSpace::URLProtectionSpace(std::string host, int port,
                                       std::optional<std::string> protocol,
                                       std::optional<std::string> realm,
                                       std::string authenticationMethod)
    : host_(std::move(host)),
      port_(port),
      protocol_(std::move(protocol)),
      realm_(std::move(realm)),
      authenticationMethod_(std::move(authenticationMethod)) {}

URLCredential::URLCredential(std::string user, std::string password, Persistence persistence)
    : user_(std::move(user)), password_(std::move(password)), persistence_(persistence) {}

std::shared_ptr<URLCredential> URLCredential::forTrust() {
    auto credential =
        std::make_shared<URLCredential>(std::string{}, std::string{}, Persistence::none);
    // The constructor takes plain strings, so both optionals hold empty text at this point, and
    // hasPassword() would return true. Resetting them makes a trust credential differ from one
    // with an empty user and password.
    credential->user_.reset();
    credential->password_.reset();
    credential->isServerTrust_ = true;
    return credential;
}

URLAuthenticationChallenge::URLAuthenticationChallenge(
    URLProtectionSpace protectionSpace, std::shared_ptr<URLCredential> proposedCredential,
    int previousFailureCount, URLResponsePtr failureResponse, ErrorPtr error)
    : protectionSpace_(std::move(protectionSpace)),
      proposedCredential_(std::move(proposedCredential)),
      previousFailureCount_(previousFailureCount),
      failureResponse_(std::move(failureResponse)),
      error_(std::move(error)) {}

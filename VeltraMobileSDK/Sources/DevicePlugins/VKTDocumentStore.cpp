/*
 * Supplies the building blocks that stores share: errors in one domain, and default answers for
 * stores that override only part of the interface. The error code steers routing, so other code
 * tests it with hasCode() rather than by message. The defaults answer before they return, on the
 * caller's thread, and skip a null completion.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStore.h"

#include <utility>

#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSupport.h"

VKTDocumentStoreError::VKTDocumentStoreError(Code code, std::string message, ErrorPtr underlying)
    : Error(errorDomain, static_cast<std::int64_t>(code),
            UserInfo{{NSLocalizedDescriptionKey, std::move(message)}}) {
    // Without a cause the key is left out rather than stored as null.
    if (underlying)
        mutableUserInfo()[NSUnderlyingErrorKey] = std::move(underlying);
}

VKTDocumentStoreError::VKTDocumentStoreError(Code code, UserInfo userInfo)
    : Error(errorDomain, static_cast<std::int64_t>(code), std::move(userInfo)) {}

ErrorPtr VKTDocumentStoreError::wrapping(const ErrorPtr& error) {
    // Null stays null, and a store error comes back as the same object, so a `notFound` keeps its
    // code and is not turned into `internal`.
    if (!error || error->domain() == errorDomain)
        return error;
    return std::make_shared<const VKTDocumentStoreError>(Code::internal,
                                                         error->localizedDescription(), error);
}

bool VKTDocumentStoreError::hasCode(const ErrorPtr& error, Code code) {
    // Codes are unique only within a domain: code 3 from another domain is not `notFound`.
    return error && error->domain() == errorDomain &&
           error->code() == static_cast<std::int64_t>(code);
}

ErrorPtr VKTDocumentStore::notImplemented() {
    return std::make_shared<const VKTDocumentStoreError>(
        VKTDocumentStoreError::Code::internal, VKTLocalizedString(notImplementedErrorMsg));
}

std::string VKTDocumentStore::newDocumentID(const std::filesystem::path&) {
    return documentIDPrefix + makeUUIDString();
}

void VKTDocumentStore::addDocument(std::filesystem::path,
                                   CompletionHandler<void(Result<std::string>)> completion) {
    if (completion)
        completion(Result<std::string>(notImplemented()));
}

void VKTDocumentStore::openDocument(
    std::string, CompletionHandler<void(Result<std::filesystem::path>)> completion) {
    if (completion)
        completion(Result<std::filesystem::path>(notImplemented()));
}

void VKTDocumentStore::closeDocument(std::string,
                                     CompletionHandler<void(Result<void>)> completion) {
    if (completion)
        completion(Result<void>(notImplemented()));
}

void VKTDocumentStore::removeAllDocuments(CompletionHandler<void(Result<void>)> completion) {
    // Succeeds instead of failing, because a failure here would make a removal across several
    // stores fail as a whole.
    if (completion)
        completion(Result<void>::success());
}

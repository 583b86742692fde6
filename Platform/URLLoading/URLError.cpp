#include "Platform/URLLoading/URLError.h"

#include <map>

#include "Platform/Foundation/NoDestructor.h"

namespace {

UserInfo withDescription(URLError::Code code, UserInfo userInfo) {
    userInfo.try_emplace(NSLocalizedDescriptionKey, URLError::localizedDescription(code));
    return userInfo;
}

std::optional<std::int32_t> int32ForKey(const UserInfo& userInfo, const char* key) {
    auto found = userInfo.find(key);
    if (found == userInfo.end())
        return std::nullopt;
    if (auto value = std::any_cast<std::int32_t>(&found->second))
        return *value;
    return std::nullopt;
}

}  // namespace

URLError::URLError(Code code, UserInfo userInfo)
    : Error(NSURLErrorDomain, code, withDescription(code, std::move(userInfo))) {}

std::optional<URL> URLError::failingURL() const {
    auto found = userInfo().find(NSURLErrorFailingURLErrorKey);
    if (found == userInfo().end())
        return std::nullopt;
    if (auto url = std::any_cast<URL>(&found->second))
        return *url;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> URLError::downloadTaskResumeData() const {
    auto found = userInfo().find(NSURLSessionDownloadTaskResumeData);
    if (found == userInfo().end())
        return std::nullopt;
    if (auto data = std::any_cast<std::vector<std::uint8_t>>(&found->second))
        return *data;
    return std::nullopt;
}

std::optional<std::int32_t> URLError::streamErrorDomain() const {
    return int32ForKey(userInfo(), kCFStreamErrorDomainKey);
}

std::optional<std::int32_t> URLError::streamErrorCode() const {
    return int32ForKey(userInfo(), kCFStreamErrorCodeKey);
}

std::string URLError::localizedDescription(Code code) {
    // Never destroyed: a loading thread may still need it while the process exits.
    static const NoDestructor<std::map<Code, const char*>> texts(std::map<Code, const char*>{
        {unknown, "unknown error"},
        {cancelled, "cancelled"},
        {badURL, "unsupported URL"},
        {timedOut, "The request timed out."},
        {unsupportedURL, "unsupported URL"},
        {cannotFindHost, "A server with the specified hostname could not be found."},
        {cannotConnectToHost, "Could not connect to the server."},
        {networkConnectionLost, "The network connection was lost."},
        {dnsLookupFailed, "A server with the specified hostname could not be found."},
        {httpTooManyRedirects, "too many HTTP redirects"},
        {resourceUnavailable, "The requested resource is not available."},
        {notConnectedToInternet, "The Internet connection appears to be offline."},
        {redirectToNonExistentLocation, "redirected to nowhere"},
        {badServerResponse, "bad server response"},
        {userCancelledAuthentication, "The user cancelled authentication."},
        {userAuthenticationRequired, "The user must be authenticated."},
        {zeroByteResource, "zero byte resource"},
        {cannotDecodeRawData, "cannot decode raw data"},
        {cannotDecodeContentData, "cannot decode content data"},
        {cannotParseResponse, "cannot parse response"},
        {internationalRoamingOff, "International roaming is currently off."},
        {callIsActive, "A data connection cannot be established since a call is currently active."},
        {dataNotAllowed, "A data connection is not currently allowed."},
        {requestBodyStreamExhausted, "request body stream exhausted"},
        {appTransportSecurityRequiresSecureConnection,
         "The resource could not be loaded because the App Transport Security policy requires the "
         "use of a "
         "secure connection."},
        {fileDoesNotExist, "The requested URL was not found on this server."},
        {fileIsDirectory, "file is directory"},
        {noPermissionsToReadFile, "The file could not be read because you don't have permission."},
        {dataLengthExceedsMaximum, "resource exceeds maximum size"},
        {secureConnectionFailed,
         "An SSL error has occurred and a secure connection to the server cannot be made."},
        {serverCertificateHasBadDate,
         "The certificate for this server has expired or is not yet valid."},
        {serverCertificateUntrusted, "The certificate for this server is invalid."},
        {serverCertificateHasUnknownRoot,
         "The certificate for this server was signed by an unknown certifying authority."},
        {serverCertificateNotYetValid, "The certificate for this server is not yet valid."},
        {clientCertificateRejected, "The server did not accept the certificate."},
        {clientCertificateRequired, "The server requires a client certificate."},
        {cannotLoadFromNetwork, "The resource could not be loaded from the network."},
        {cannotCreateFile, "The file could not be created."},
        {cannotOpenFile, "The file could not be opened."},
        {cannotCloseFile, "The file could not be closed."},
        {cannotWriteToFile, "The file could not be written."},
        {cannotRemoveFile, "The file could not be removed."},
        {cannotMoveFile, "The file could not be moved."},
        {downloadDecodingFailedMidStream, "The download could not be decoded."},
        {downloadDecodingFailedToComplete, "The download could not be decoded."},
        {backgroundSessionRequiresSharedContainer,
         "The background session requires a shared container."},
        {backgroundSessionInUseByAnotherProcess,
         "The background session is in use by another process."},
        {backgroundSessionWasDisconnected, "The background session was disconnected."},
    });
    if (auto found = texts->find(code); found != texts->end())
        return found->second;
    return "unknown error";
}

ErrorPtr URLError::make(Code code, const std::optional<URL>& url, UserInfo userInfo) {
    if (url) {
        userInfo.try_emplace(NSURLErrorFailingURLErrorKey, *url);
        userInfo.try_emplace(NSURLErrorFailingURLStringErrorKey, url->absoluteString());
    }
    return std::make_shared<const URLError>(code, std::move(userInfo));
}

bool isURLError(const ErrorPtr& error, URLError::Code code) {
    return error && error->domain() == NSURLErrorDomain && error->code() == code;
}

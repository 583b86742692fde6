#pragma once
// Failures of URL loading, in the domain "NSURLErrorDomain" with the platform's codes. TLS
// failures also carry the stream error domain (3, TLS) and the platform's TLS result code
// (-9800...-9850) under the two stream error keys, as 32-bit integers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
// The failing URL (a URL) and its text (a std::string).
inline constexpr const char* NSURLErrorFailingURLErrorKey = "NSErrorFailingURLKey";
inline constexpr const char* NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";
// std::int32_t values.
inline constexpr const char* kCFStreamErrorDomainKey = "_kCFStreamErrorDomainKey";
inline constexpr const char* kCFStreamErrorCodeKey = "_kCFStreamErrorCodeKey";
inline constexpr std::int32_t kCFStreamErrorDomainSSL = 3;
// Resume data (Bytes) of a cancelled or failed download that can continue.
inline constexpr const char* NSURLSessionDownloadTaskResumeData =
    "NSURLSessionDownloadTaskResumeData";

class URLError : public Error {
  public:
    enum Code : std::int64_t {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        resourceUnavailable = -1008,
        notConnectedToInternet = -1009,
        redirectToNonExistentLocation = -1010,
        badServerResponse = -1011,
        userCancelledAuthentication = -1012,
        userAuthenticationRequired = -1013,
        zeroByteResource = -1014,
        cannotDecodeRawData = -1015,
        cannotDecodeContentData = -1016,
        cannotParseResponse = -1017,
        internationalRoamingOff = -1018,
        callIsActive = -1019,
        dataNotAllowed = -1020,
        requestBodyStreamExhausted = -1021,
        appTransportSecurityRequiresSecureConnection = -1022,
        fileDoesNotExist = -1100,
        fileIsDirectory = -1101,
        noPermissionsToReadFile = -1102,
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
        serverCertificateHasBadDate = -1201,
        serverCertificateUntrusted = -1202,
        serverCertificateHasUnknownRoot = -1203,
        serverCertificateNotYetValid = -1204,
        clientCertificateRejected = -1205,
        clientCertificateRequired = -1206,
        cannotLoadFromNetwork = -2000,
        cannotCreateFile = -3000,
        cannotOpenFile = -3001,
        cannotCloseFile = -3002,
        cannotWriteToFile = -3003,
        cannotRemoveFile = -3004,
        cannotMoveFile = -3005,
        downloadDecodingFailedMidStream = -3006,
        downloadDecodingFailedToComplete = -3007,
        backgroundSessionRequiresSharedContainer = -995,
        backgroundSessionInUseByAnotherProcess = -996,
        backgroundSessionWasDisconnected = -997,
    };

    // Without a description in `userInfo`, the platform's text for the code is added.
    explicit URLError(Code code, UserInfo userInfo = {});

    Code errorCode() const { return static_cast<Code>(code()); }
    std::optional<URL> failingURL() const;
    // Present for a download that can be continued.
    std::optional<std::vector<std::uint8_t>> downloadTaskResumeData() const;
    // The stream error keys, when present as 32-bit integers.
    std::optional<std::int32_t> streamErrorDomain() const;
    std::optional<std::int32_t> streamErrorCode() const;

    using Error::localizedDescription;
    // The platform's description of a code ("The request timed out.").
    static std::string localizedDescription(Code code);

    // An error for `url` with the failing URL keys filled in.
    static ErrorPtr make(Code code, const std::optional<URL>& url, UserInfo userInfo = {});
};

// True for URL errors of the given code.
bool isURLError(const ErrorPtr& error, URLError::Code code);

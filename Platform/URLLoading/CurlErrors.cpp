/*
 * Turns the way a curl transfer ended into the URL error a client sees. A first table goes by the
 * curl result; for a failed peer verification it hands over to a second one that goes by OpenSSL's
 * verification result. The pair they yield, an error code and perhaps a TLS code, is then packed
 * with curl's own text into the error's user info. Nothing here keeps state, so the outcome
 * depends on the arguments alone.
 */
#include "Platform/URLLoading/CurlErrors.h"

#include <openssl/x509_vfy.h>

#include "Platform/URLLoading/URLError.h"

namespace {

struct Mapping {
    URLError::Code code;
    // Empty for failures outside TLS, in which case the error carries no stream error domain or
    // code.
    std::optional<std::int32_t> tlsCode;
};

// What a failed certificate verification means, in the platform's terms.
Mapping verificationFailure(long verifyResult) {
    switch (verifyResult) {
        case X509_V_OK:
            // curl checks the host name itself, after OpenSSL accepted the chain.
            return {URLError::serverCertificateUntrusted, -9843};
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return {URLError::serverCertificateHasBadDate, -9814};
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return {URLError::serverCertificateNotYetValid, -9815};
        case X509_V_ERR_HOSTNAME_MISMATCH:
            return {URLError::serverCertificateUntrusted, -9843};
        // Chains that end in no trusted issuer share one TLS code, whether self-signed or lacking
        // an issuer certificate.
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
            return {URLError::serverCertificateUntrusted, -9813};
        case X509_V_ERR_CERT_UNTRUSTED:
            return {URLError::serverCertificateUntrusted, -9812};
        case X509_V_ERR_CERT_REVOKED:
            return {URLError::serverCertificateUntrusted, -9827};
        // A verification result without a case of its own still fails as untrusted, never as an
        // unknown error.
        default:
            return {URLError::serverCertificateUntrusted, -9807};
    }
}

// Has no case for CURLE_OK, which would come out as unknown: pass failures only. verifyResult
// counts for CURLE_PEER_FAILED_VERIFICATION alone.
Mapping mapping(CURLcode result, long verifyResult) {
    switch (result) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {URLError::unsupportedURL, {}};
        case CURLE_URL_MALFORMAT:
            return {URLError::badURL, {}};
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return {URLError::cannotFindHost, {}};
        case CURLE_COULDNT_CONNECT:
            return {URLError::cannotConnectToHost, {}};
        // CurlTransfer::errorFor also turns other results into this one, such as a receive error
        // over broken chunks, so that they count as the server's fault and not as a lost
        // connection.
        case CURLE_WEIRD_SERVER_REPLY:
            return {URLError::badServerResponse, {}};
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return {URLError::networkConnectionLost, {}};
        // A callback that returns 0 to curl ends here, unless the transfer recorded its own
        // failure, which errorFor returns first.
        case CURLE_WRITE_ERROR:
            return {URLError::cannotWriteToFile, {}};
        case CURLE_OPERATION_TIMEDOUT:
            return {URLError::timedOut, {}};
        case CURLE_ABORTED_BY_CALLBACK:
            return {URLError::cancelled, {}};
        case CURLE_TOO_MANY_REDIRECTS:
            return {URLError::httpTooManyRedirects, {}};
        case CURLE_BAD_CONTENT_ENCODING:
            return {URLError::cannotDecodeContentData, {}};
        case CURLE_FILESIZE_EXCEEDED:
            return {URLError::dataLengthExceedsMaximum, {}};
        // curl had to send the body again, but onSeek could not rewind its reader.
        case CURLE_SEND_FAIL_REWIND:
            return {URLError::requestBodyStreamExhausted, {}};
        case CURLE_LOGIN_DENIED:
            return {URLError::userAuthenticationRequired, {}};
        case CURLE_PEER_FAILED_VERIFICATION:
            return verificationFailure(verifyResult);
        case CURLE_SSL_CONNECT_ERROR:
            return {URLError::secureConnectionFailed, -9824};
        case CURLE_USE_SSL_FAILED:
            return {URLError::secureConnectionFailed, -9800};
        case CURLE_SSL_CERTPROBLEM:
            return {URLError::clientCertificateRejected, -9825};
        case CURLE_SSL_CIPHER:
            return {URLError::secureConnectionFailed, -9801};
        case CURLE_SSL_SHUTDOWN_FAILED:
            return {URLError::secureConnectionFailed, -9806};
        // Also what onSSLContext returns when an additional authority's file does not load: a
        // fault of this side's setup, so the server's certificate is not blamed.
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
            return {URLError::secureConnectionFailed, -9810};
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return {URLError::serverCertificateUntrusted, -9807};
        case CURLE_SSL_INVALIDCERTSTATUS:
            return {URLError::serverCertificateUntrusted, -9827};
        case CURLE_SSL_CLIENTCERT:
            return {URLError::clientCertificateRequired, -9842};
        default:
            return {URLError::unknown, {}};
    }
}

}  // namespace

ErrorPtr urlErrorForCurl(CURLcode result, long verifyResult, const std::optional<URL>& url,
                         const std::string& detail) {
    const Mapping mapped = mapping(result, verifyResult);
    UserInfo userInfo;
    // Domain and code go in together or not at all, since the code means nothing without its
    // domain.
    if (mapped.tlsCode) {
        userInfo.emplace(kCFStreamErrorDomainKey, kCFStreamErrorDomainSSL);
        userInfo.emplace(kCFStreamErrorCodeKey, *mapped.tlsCode);
    }
    // With the detail "reset by peer" the text is curl's message, then ": reset by peer"; an empty
    // detail adds no colon.
    userInfo.emplace("NSDebugDescription", std::string(curl_easy_strerror(result)) +
                                               (detail.empty() ? "" : ": " + detail));
    return URLError::make(mapped.code, url, std::move(userInfo));
}

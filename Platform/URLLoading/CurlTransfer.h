#pragma once
// One request and its response on a curl easy handle, driven by the load loop: the request as
// composed by the session (curl adds no cookies, follows no redirects and answers no
// challenge of its own accord), the body read from a body reader, the response handed to a
// client header block by header block (read in CurlResponseHeaders.cpp) and chunk by chunk,
// its content codings decoded here (not by curl; CurlBodyDecoding.cpp), so that a paused
// transfer holds at most one decoded block. Header blocks larger than a browser takes, and
// conflicting Content-Length values, end the transfer as a bad server response. Loop thread
// only. Internal.

#include <curl/curl.h>
#include <openssl/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"
#include "Platform/URLLoading/RequestBodySources.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSessionTaskMetrics.h"

class ContentDecoder;

class TransferClient {
  public:
    using HeaderLines = HTTPURLResponse::HeaderLines;
    virtual ~TransferClient() = default;
    enum class DataResult { accepted, pause, abort };

    // A complete header block of a final (non-1xx) response, its names in the platform's
    // spelling (canonicalHTTPHeaderName); false aborts the transfer.
    virtual bool transferDidReceiveHeaders(int statusCode, std::string httpVersion,
                                           HeaderLines lines) = 0;
    // Decoded body bytes. Pausing keeps them until receiving is resumed, when they come again.
    virtual DataResult transferDidReceiveData(const std::uint8_t* data, std::size_t length) = 0;
    // Body bytes moved in either direction. Header lines and interim (1xx) answers are not
    // progress: a server that trickles them must not keep a request alive.
    virtual void transferDidMakeProgress(std::int64_t totalBodyBytesSent) = 0;
    // Last call; the transfer may be destroyed from here.
    virtual void transferDidComplete(CURLcode result) = 0;
};

// A request's header lines as curl sends them, in one text: made by whoever composes the
// request, on any thread, and linked into curl's list by the transfer.
struct CurlHeaderLines {
    std::string text;                  // each line ends with a NUL
    std::vector<std::size_t> offsets;  // where each line starts

    // The lines of `request` (its own fields, sanitised; for a body, none of the "Expect" and
    // "Content-Type" that curl would add unasked; the Accept-Encoding of what is decoded, when
    // decoding).
    static CurlHeaderLines of(const URLRequest& request, bool hasBody, bool decodeContent);
    // A field to send; an empty value goes as an empty field ("Name;" in curl's terms).
    void add(std::string_view name, std::string_view value, bool empty);
    // Keeps curl from sending a field of its own ("Name:"); nothing of that name goes out.
    void suppress(std::string_view name);
};

struct TransferCredential {
    long curlAuthScheme;  // CURLAUTH_*
    std::string user;
    std::string password;
};

struct TransferSpec {
    // The session's connection and TLS session cache: connections are never shared between
    // sessions, whose trust settings may differ.
    CURLSH* share = nullptr;
    // URL, method and header fields as they go out (cookies included).
    URLRequest request;
    std::shared_ptr<BodySource> body;
    std::vector<std::filesystem::path> additionalCertificateAuthorities;
    // Ask for compressed bodies (ContentDecoder::acceptedCodings unless the request names its
    // own Accept-Encoding) and decode them.
    bool decodeContent = true;
    // The request's header lines when made already (CurlHeaderLines::of with this request,
    // body and decoding).
    std::optional<CurlHeaderLines> headerLines;
    std::optional<TransferCredential> credential;
};

class CurlTransfer {
  public:
    // Header blocks (status lines and fields, of the interim answers and the final one) larger
    // than this in all are refused, as browsers refuse them.
    static constexpr std::size_t maximumHeaderBytes = 256 * 1024;

    CurlTransfer(TransferSpec spec, TransferClient& client);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Configures the handle and adds it to the loop; an error when the body cannot be read.
    ErrorPtr start();
    // Receiving and sending can be held separately.
    void setPaused(bool receive, bool send);
    // The URL error for a result of this transfer (TLS verification details included).
    ErrorPtr errorFor(CURLcode result) const;
    // Timings and counts of the hop, with the fetch start given.
    void fillMetrics(URLSessionTaskTransactionMetrics& metrics, Clock::Date fetchStart) const;
    std::int64_t bodyBytesSent() const { return bodyBytesSent_; }
    const TransferSpec& spec() const { return spec_; }

    // From the load loop.
    void handleDone(CURLcode result);

    // curl's callbacks.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* self);
    static int onSeek(void* self, curl_off_t offset, int origin);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                          curl_off_t uploadTotal, curl_off_t uploaded);
    static CURLcode onSSLContext(CURL* handle, void* context, void* self);
    // OpenSSL's information callback of every TLS connection: hears the peer's close_notify.
    static void onTLSInformation(const SSL* tls, int where, int value);

  private:
    // curl reads the header lines through nodes of our own, into the lines' one text.
    curl_slist* linkHeaderLines();
    void applyPause();
    // The end of a final header block: checks it and hands it to the client; false aborts.
    bool finishHeaderBlock();
    // From now until the transfer ends, a close_notify on its TLS connection is noted.
    void watchTLSClose();
    void stopWatchingTLSClose();
    // A body piece through the decoder; returns what onWrite() returns to curl.
    std::size_t writeDecoded(const std::uint8_t* data, std::size_t length);

    TransferSpec spec_;
    TransferClient& client_;
    // Options a transfer may leave set away from curl's defaults: what the next transfer on the
    // handle must undo when it does not set them itself.
    enum LeftOver : unsigned {
        methodOrBody = 1,
        credential = 2,
    };
    CURL* handle_;
    unsigned previousLeftOver_ = 0;
    unsigned leftOver_ = 0;
    // Whether start() got past undoing the previous transfer's options.
    bool optionsApplied_ = false;
    // The usual few header lines link through nodes held here, more through `moreHeaderNodes_`.
    std::array<curl_slist, 16> headerNodes_{};
    std::vector<curl_slist> moreHeaderNodes_;
    std::unique_ptr<BodyReader> reader_;
    bool added_ = false;
    bool pausedReceive_ = false;
    bool pausedSend_ = false;
    bool sendBlocked_ = false;  // the body reader would block
    // For a body reader's readable handler, which may outlive the transfer.
    std::shared_ptr<bool> alive_;

    // The header block being read.
    int statusCode_ = 0;
    std::string httpVersion_;
    HTTPURLResponse::HeaderLines lines_;
    std::int64_t bodyBytesSent_ = 0;
    std::size_t headerBytes_ = 0;  // of every header block so far
    bool receivedFinalHeaders_ = false;
    std::int64_t lastProgress_ = -1;
    // Why the transfer was ended from here (a refused header block, a body that does not
    // decode); reported instead of curl's result.
    ErrorPtr failure_;
    // The final answer's body ends with the connection, and whether a TLS connection under it
    // ended with the server's close_notify.
    bool bodyEndsWithConnection_ = false;
    const SSL* watchedTLS_ = nullptr;
    bool receivedCloseNotify_ = false;

    // Decoding. A piece that the client paused at comes again from curl whole: `skip_` of its
    // bytes were taken in already, and the decoded block refused is held until then.
    std::unique_ptr<ContentDecoder> decoder_;
    std::vector<std::uint8_t> decoded_;
    std::size_t heldLength_ = 0;
    std::size_t skip_ = 0;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

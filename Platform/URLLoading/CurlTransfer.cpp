#include "Platform/URLLoading/CurlTransfer.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "Platform/Foundation/ASCII.h"
#include "Platform/URLLoading/ContentDecoder.h"
#include "Platform/URLLoading/CurlErrors.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/URLError.h"

namespace {

// The transfers that watch their TLS connection's end, by its OpenSSL session (load loop
// thread only: OpenSSL reads on the loop thread, within curl's calls).
std::unordered_map<const SSL*, CurlTransfer*>& closeWatchers() {
    static std::unordered_map<const SSL*, CurlTransfer*> watchers;
    return watchers;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f &&
               std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
    });
}

// Whether the environment names a proxy for curl to use; read once, as curl would read it for
// every transfer.
bool environmentNamesProxy() {
    static const bool names = [] {
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            if (const char* value = std::getenv(name); value && *value)
                return true;
        }
        return false;
    }();
    return names;
}

// The options that stay the same for every transfer, set once on a new easy handle.
void setConstantOptions(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TCP_NODELAY, 1L);
    // Over HTTP/2 curl hands a header line on in one piece of this buffer: at 64 KiB a longer
    // field failed the request, and on a kept connection left it waiting for good.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &CurlTransfer::onSSLContext);
    if (!environmentNamesProxy()) {
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    }
}

}  // namespace

CurlTransfer::CurlTransfer(TransferSpec spec, TransferClient& client)
    : spec_(std::move(spec)), client_(client) {
    // Made on the loop thread by the engine, from the handles earlier transfers gave back;
    // elsewhere (tests) a handle of its own.
    const auto taken = LoadLoop::shared().isCurrent()
                           ? LoadLoop::shared().takeEasyHandle()
                           : LoadLoop::EasyHandle{curl_easy_init(), std::nullopt};
    handle_ = taken.handle;
    if (taken.leftOver)
        previousLeftOver_ = *taken.leftOver;
    else
        setConstantOptions(handle_);
}

CurlTransfer::~CurlTransfer() {
    stopWatchingTLSClose();
    if (alive_)
        *alive_ = false;
    if (added_)
        LoadLoop::shared().removeHandle(handle_);
    if (LoadLoop::shared().isCurrent())
        LoadLoop::shared().returnEasyHandle(handle_,
                                            leftOver_ | (optionsApplied_ ? 0u : previousLeftOver_));
    else
        curl_easy_cleanup(handle_);
}

void CurlHeaderLines::add(std::string_view name, std::string_view value, bool empty) {
    offsets.push_back(text.size());
    text.append(name).append(empty ? ";" : ": ");
    // Header values come from callers: line breaks and NULs must never split a field.
    const std::size_t start = text.size();
    text.append(value);
    for (auto c = text.begin() + static_cast<std::ptrdiff_t>(start); c != text.end(); ++c) {
        if (static_cast<unsigned char>(*c) <= '\r' && (*c == '\r' || *c == '\n' || *c == '\0'))
            *c = ' ';
    }
    text.push_back('\0');
}

void CurlHeaderLines::suppress(std::string_view name) {
    offsets.push_back(text.size());
    text.append(name).append(":");
    text.push_back('\0');
}

CurlHeaderLines CurlHeaderLines::of(const URLRequest& request, bool hasBody, bool decodeContent) {
    CurlHeaderLines lines;
    lines.text.reserve(512);
    lines.offsets.reserve(request.allHTTPHeaderFields().size() + 3);
    const std::string* acceptEncoding = nullptr;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (!isToken(name))
            continue;
        if (decodeContent && equalsIgnoringCase(name, "Accept-Encoding")) {
            acceptEncoding = &value;
            continue;
        }
        lines.add(name, value, value.empty());
    }
    if (hasBody) {
        // A 100-continue round trip only delays bodies.
        if (!request.valueIfPresent("Expect"))
            lines.suppress("Expect");
        // A body is what the caller says it is; curl would call it a form.
        if (!request.valueIfPresent("Content-Type"))
            lines.suppress("Content-Type");
    }
    // Decoded here rather than by curl, which would hold a paused body's decoded bytes whole.
    if (decodeContent) {
        lines.add("Accept-Encoding",
                  acceptEncoding ? *acceptEncoding : ContentDecoder::acceptedCodings, false);
    }
    return lines;
}

curl_slist* CurlTransfer::linkHeaderLines() {
    if (!spec_.headerLines)
        spec_.headerLines =
            CurlHeaderLines::of(spec_.request, reader_ != nullptr, spec_.decodeContent);
    // The text no longer moves: the nodes point into it, as curl reads them.
    const auto& lines = *spec_.headerLines;
    const std::size_t count = lines.offsets.size();
    curl_slist* nodes = headerNodes_.data();
    if (count > headerNodes_.size()) {
        moreHeaderNodes_.resize(count);
        nodes = moreHeaderNodes_.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
        nodes[i].data = const_cast<char*>(lines.text.data() + lines.offsets[i]);
        nodes[i].next = i + 1 < count ? &nodes[i + 1] : nullptr;
    }
    return count == 0 ? nullptr : nodes;
}

ErrorPtr CurlTransfer::start() {
    const URLRequest& request = spec_.request;
    const std::string& method = request.httpMethod();
    if (!request.url() || !isToken(method))
        return URLError::make(URLError::badURL, request.url());

    if (spec_.body) {
        auto reader = spec_.body->makeReader();
        if (!reader)
            return reader.error();
        reader_ = std::move(reader).value();
    }

    CURL* h = handle_;
    // A reused handle keeps the options of its last transfer: those that vary with every
    // transfer are set here, and the others are set back to curl's defaults when the last
    // transfer left them otherwise (a plain GET leaves nothing to undo).
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    // Credentials in the URL answer challenges; curl must not send them unasked. Without an
    // "@" the URL has none, and its text goes as it is.
    const std::string& text = request.url()->absoluteString();
    if (text.find('@') == std::string::npos) {
        curl_easy_setopt(h, CURLOPT_URL, text.c_str());
    } else {
        URLComponents components(*request.url());
        components.setPercentEncodedUser(std::nullopt);
        components.setPercentEncodedPassword(std::nullopt);
        const auto target = components.string();
        if (!target)
            return URLError::make(URLError::badURL, request.url());
        curl_easy_setopt(h, CURLOPT_URL, target->c_str());
    }
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(h, CURLOPT_SHARE, spec_.share);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);

    // Every TLS context a transfer of this handle makes is set up by this transfer.
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);

    if (reader_ || method != "GET")
        leftOver_ |= methodOrBody;
    if ((leftOver_ | previousLeftOver_) & methodOrBody) {
        // Progress tells of bytes sent; a received body is seen as it is written.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, reader_ ? 0L : 1L);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, reader_ ? this : nullptr);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, reader_ ? &CurlTransfer::onRead : nullptr);
        curl_easy_setopt(h, CURLOPT_READDATA, reader_ ? this : nullptr);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, reader_ ? &CurlTransfer::onSeek : nullptr);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, reader_ ? this : nullptr);
    }
    if (reader_) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(reader_->length().value_or(-1)));
        alive_ = std::make_shared<bool>(true);
        reader_->setReadableHandler([alive = std::weak_ptr<bool>(alive_), self = this] {
            auto flag = alive.lock();
            if (!flag || !*flag)
                return;
            self->sendBlocked_ = false;
            self->applyPause();
        });
        if (method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "GET") {
        if (previousLeftOver_ & methodOrBody)
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, "");
    } else if (equalsIgnoringCase(method, "PUT") || equalsIgnoringCase(method, "PATCH")) {
        // An empty body still says so ("Content-Length: 0"), as browsers send it: servers may
        // refuse a PUT that announces none.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, "");
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    curl_easy_setopt(h, CURLOPT_HTTPHEADER, linkHeaderLines());

    if (spec_.credential) {
        leftOver_ |= credential;
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, spec_.credential->curlAuthScheme);
        curl_easy_setopt(h, CURLOPT_USERNAME, spec_.credential->user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, spec_.credential->password.c_str());
    } else if (previousLeftOver_ & credential) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(h, CURLOPT_PASSWORD, nullptr);
    }
    optionsApplied_ = true;

    LoadLoop::shared().addHandle(h);
    added_ = true;
    return nullptr;
}

void CurlTransfer::setPaused(bool receive, bool send) {
    pausedReceive_ = receive;
    pausedSend_ = send;
    applyPause();
}

void CurlTransfer::applyPause() {
    if (!added_)
        return;
    int mask = CURLPAUSE_CONT;
    if (pausedReceive_)
        mask |= CURLPAUSE_RECV;
    if (pausedSend_ || sendBlocked_)
        mask |= CURLPAUSE_SEND;
    curl_easy_pause(handle_, mask);
}

void CurlTransfer::handleDone(CURLcode result) {
    added_ = false;
    stopWatchingTLSClose();
    // curl takes a TLS connection's end without close_notify as the end of the data: a body
    // that only the connection's end delimits was then cut short, by the server or by whoever
    // sits between, and must not pass for whole.
    if (result == CURLE_OK && watchedTLS_ && !receivedCloseNotify_) {
        failure_ = URLError::make(
            URLError::networkConnectionLost, std::nullopt,
            {{"NSDebugDescription",
              std::string("The secure connection ended without the server's close_notify before "
                          "the body's end was known.")}});
        result = CURLE_RECV_ERROR;
    }
    client_.transferDidComplete(result);
}

void CurlTransfer::watchTLSClose() {
    struct curl_tlssessioninfo* information = nullptr;
    if (curl_easy_getinfo(handle_, CURLINFO_TLS_SSL_PTR, &information) != CURLE_OK ||
        !information || information->backend != CURLSSLBACKEND_OPENSSL || !information->internals)
        return;
    stopWatchingTLSClose();
    watchedTLS_ = static_cast<const SSL*>(information->internals);
    receivedCloseNotify_ = false;
    closeWatchers()[watchedTLS_] = this;
}

void CurlTransfer::stopWatchingTLSClose() {
    if (!watchedTLS_)
        return;
    auto& watchers = closeWatchers();
    if (auto found = watchers.find(watchedTLS_); found != watchers.end() && found->second == this)
        watchers.erase(found);
}

void CurlTransfer::onTLSInformation(const SSL* tls, int where, int value) {
    // An alert the peer sent (SSL_CB_READ_ALERT is SSL_CB_ALERT with SSL_CB_READ), not one
    // this side sends as it closes.
    if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value & 0xff) != SSL_AD_CLOSE_NOTIFY)
        return;
    auto& watchers = closeWatchers();
    if (auto found = watchers.find(tls); found != watchers.end())
        found->second->receivedCloseNotify_ = true;
}

ErrorPtr CurlTransfer::errorFor(CURLcode result) const {
    if (failure_) {
        UserInfo userInfo = failure_->userInfo();
        if (const auto& url = spec_.request.url()) {
            userInfo.try_emplace(NSURLErrorFailingURLErrorKey, *url);
            userInfo.try_emplace(NSURLErrorFailingURLStringErrorKey, url->absoluteString());
        }
        return std::make_shared<const URLError>(static_cast<URLError::Code>(failure_->code()),
                                                std::move(userInfo));
    }
    // curl refuses to build a request larger than it holds (1 MiB, a Cookie header of a full
    // jar can come near) as if memory had run out: nothing was sent, and the request is at fault.
    if (result == CURLE_OUT_OF_MEMORY) {
        long requestSize = 0;
        curl_easy_getinfo(handle_, CURLINFO_REQUEST_SIZE, &requestSize);
        if (requestSize == 0) {
            return URLError::make(
                URLError::dataLengthExceedsMaximum, spec_.request.url(),
                {{NSLocalizedDescriptionKey,
                  std::string("The request's header fields are too large to be sent.")}});
        }
    }
    // Faults of the server's answer that curl reports as something else: a header line larger
    // than it holds (as if memory had run out), a body framed by broken chunks (as a failed
    // receive), a status line that is not HTTP (as HTTP/0.9, which it refuses to speak).
    const bool sentRequest = [&] {
        curl_off_t pretransfer = 0;
        return curl_easy_getinfo(handle_, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK &&
               pretransfer > 0;
    }();
    // Over HTTP/2, curl refuses a header block past its own bound (or with fields it cannot
    // take) by failing the callback of nghttp2 that hands the fields over, before the block
    // reaches this transfer
    // (nghttp2's NGHTTP2_ERR_CALLBACK_FAILURE, which only HTTP/2 has).
    const bool refusedHTTP2Headers =
        !receivedFinalHeaders_ &&
        (result == CURLE_RECV_ERROR || result == CURLE_HTTP2 || result == CURLE_HTTP2_STREAM) &&
        std::strstr(errorBuffer_, "callback function failed") != nullptr;
    if (refusedHTTP2Headers || (result == CURLE_OUT_OF_MEMORY && !receivedFinalHeaders_) ||
        (result == CURLE_RECV_ERROR && std::strstr(errorBuffer_, "chunked-encod") != nullptr) ||
        (result == CURLE_UNSUPPORTED_PROTOCOL && sentRequest))
        result = CURLE_WEIRD_SERVER_REPLY;
    if (result == CURLE_ABORTED_BY_CALLBACK && reader_ && reader_->error()) {
        return URLError::make(URLError::requestBodyStreamExhausted, spec_.request.url(),
                              {{NSUnderlyingErrorKey, reader_->error()}});
    }
    // A proxy that refused the tunnel kept the server out of reach; curl calls it a failed
    // receive.
    long connectCode = 0;
    if (result != CURLE_OK &&
        curl_easy_getinfo(handle_, CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK &&
        connectCode >= 300) {
        const auto status = static_cast<int>(connectCode);
        return URLError::make(
            URLError::cannotConnectToHost, spec_.request.url(),
            {{NSLocalizedDescriptionKey,
              "The proxy refused the connection to the server: it answered " +
                  std::to_string(status) + " (" + HTTPURLResponse::localizedString(status) + ")."},
             {"NSDebugDescription",
              std::string(curl_easy_strerror(result)) + ": " + errorBuffer_}});
    }
    long verifyResult = 0;
    if (result == CURLE_PEER_FAILED_VERIFICATION)
        curl_easy_getinfo(handle_, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    return urlErrorForCurl(result, verifyResult, spec_.request.url(), errorBuffer_);
}

void CurlTransfer::fillMetrics(URLSessionTaskTransactionMetrics& metrics,
                               Clock::Date fetchStart) const {
    auto at = [&](CURLINFO info) -> std::optional<Clock::Date> {
        curl_off_t microseconds = 0;
        if (curl_easy_getinfo(handle_, info, &microseconds) != CURLE_OK || microseconds <= 0)
            return std::nullopt;
        return fetchStart + std::chrono::duration_cast<Clock::Date::duration>(
                                std::chrono::microseconds(microseconds));
    };
    metrics.fetchStartDate = fetchStart;
    long connects = 0;
    curl_easy_getinfo(handle_, CURLINFO_NUM_CONNECTS, &connects);
    metrics.isReusedConnection = connects == 0;
    if (!metrics.isReusedConnection) {
        metrics.domainLookupStartDate = fetchStart;
        metrics.domainLookupEndDate = at(CURLINFO_NAMELOOKUP_TIME_T);
        metrics.connectStartDate = metrics.domainLookupEndDate;
        metrics.connectEndDate = at(CURLINFO_APPCONNECT_TIME_T);
        if (metrics.connectEndDate) {
            metrics.secureConnectionStartDate = at(CURLINFO_CONNECT_TIME_T);
            metrics.secureConnectionEndDate = metrics.connectEndDate;
        } else {
            metrics.connectEndDate = at(CURLINFO_CONNECT_TIME_T);
        }
    }
    metrics.requestStartDate = at(CURLINFO_PRETRANSFER_TIME_T);
    metrics.requestEndDate = metrics.requestStartDate;
    metrics.responseStartDate = at(CURLINFO_STARTTRANSFER_TIME_T);
    metrics.responseEndDate = at(CURLINFO_TOTAL_TIME_T);
    long version = 0;
    curl_easy_getinfo(handle_, CURLINFO_HTTP_VERSION, &version);
    switch (version) {
        case CURL_HTTP_VERSION_1_0:
            metrics.networkProtocolName.emplace("http/1.0");
            break;
        case CURL_HTTP_VERSION_1_1:
            metrics.networkProtocolName.emplace("http/1.1");
            break;
        case CURL_HTTP_VERSION_2_0:
            metrics.networkProtocolName.emplace("h2");
            break;
        case CURL_HTTP_VERSION_3:
            metrics.networkProtocolName.emplace("h3");
            break;
        default:
            break;
    }
    long headerBytes = 0;
    curl_easy_getinfo(handle_, CURLINFO_HEADER_SIZE, &headerBytes);
    metrics.countOfResponseHeaderBytesReceived = headerBytes;
    long requestBytes = 0;
    curl_easy_getinfo(handle_, CURLINFO_REQUEST_SIZE, &requestBytes);
    metrics.countOfRequestHeaderBytesSent = requestBytes;
    curl_off_t uploaded = 0;
    curl_easy_getinfo(handle_, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    metrics.countOfRequestBodyBytesSent = uploaded;
    curl_off_t downloaded = 0;
    curl_easy_getinfo(handle_, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    metrics.countOfResponseBodyBytesReceived = downloaded;
    char* address = nullptr;
    if (curl_easy_getinfo(handle_, CURLINFO_PRIMARY_IP, &address) == CURLE_OK && address &&
        *address)
        metrics.remoteAddress.emplace(address);
    long port = 0;
    if (curl_easy_getinfo(handle_, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK && port > 0)
        metrics.remotePort = static_cast<int>(port);
    if (curl_easy_getinfo(handle_, CURLINFO_LOCAL_IP, &address) == CURLE_OK && address && *address)
        metrics.localAddress.emplace(address);
    if (curl_easy_getinfo(handle_, CURLINFO_LOCAL_PORT, &port) == CURLE_OK && port > 0)
        metrics.localPort = static_cast<int>(port);
}

std::size_t CurlTransfer::onRead(char* buffer, std::size_t size, std::size_t count, void* context) {
    auto& self = *static_cast<CurlTransfer*>(context);
    auto chunk = self.reader_->read(reinterpret_cast<std::uint8_t*>(buffer), size * count);
    switch (chunk.status) {
        case BodyReader::Status::data:
            return chunk.count;
        case BodyReader::Status::end:
            return 0;
        case BodyReader::Status::wouldBlock:
            self.sendBlocked_ = true;
            return CURL_READFUNC_PAUSE;
        case BodyReader::Status::failed:
            return CURL_READFUNC_ABORT;
    }
    return CURL_READFUNC_ABORT;
}

int CurlTransfer::onSeek(void* context, curl_off_t offset, int origin) {
    auto& self = *static_cast<CurlTransfer*>(context);
    if (offset != 0 || origin != SEEK_SET || !self.reader_->rewind())
        return CURL_SEEKFUNC_CANTSEEK;
    return CURL_SEEKFUNC_OK;
}

int CurlTransfer::onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t,
                             curl_off_t uploaded) {
    auto& self = *static_cast<CurlTransfer*>(context);
    const std::int64_t moved = downloaded + uploaded;
    if (moved != self.lastProgress_) {
        self.lastProgress_ = moved;
        self.bodyBytesSent_ = uploaded;
        self.client_.transferDidMakeProgress(uploaded);
    }
    return 0;
}

CURLcode CurlTransfer::onSSLContext(CURL*, void* context, void* self) {
    auto& transfer = *static_cast<CurlTransfer*>(self);
    auto* tls = static_cast<SSL_CTX*>(context);
    // A body delimited by the connection's end is whole only when the TLS session ended with
    // the peer's close_notify (RFC 8446 section 6.1), which curl does not tell: the callback
    // hears it.
    SSL_CTX_set_info_callback(tls, &CurlTransfer::onTLSInformation);
    X509_STORE* store = SSL_CTX_get_cert_store(tls);
    for (const auto& path : transfer.spec_.additionalCertificateAuthorities) {
        if (X509_STORE_load_file(store, path.c_str()) != 1)
            return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

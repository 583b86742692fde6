#include "Platform/URLLoading/CurlTransfer.h"

#include <fcntl.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/URLLoading/CurlErrors.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"

namespace {

// --- Body readers.

class DataReader final : public BodyReader {
  public:
    explicit DataReader(std::shared_ptr<const Bytes> data) : data_(std::move(data)) {}
    std::optional<std::int64_t> length() const override {
        return static_cast<std::int64_t>(data_->size());
    }
    Chunk read(std::uint8_t* buffer, std::size_t maxLength) override {
        const std::size_t count = std::min(maxLength, data_->size() - offset_);
        std::memcpy(buffer, data_->data() + offset_, count);
        offset_ += count;
        return {count == 0 ? Status::end : Status::data, count};
    }
    bool rewind() override {
        offset_ = 0;
        return true;
    }

  private:
    std::shared_ptr<const Bytes> data_;
    std::size_t offset_ = 0;
};

class FileReader final : public BodyReader {
  public:
    FileReader(FileDescriptor fd, std::int64_t length) : fd_(std::move(fd)), length_(length) {}
    std::optional<std::int64_t> length() const override { return length_; }
    Chunk read(std::uint8_t* buffer, std::size_t maxLength) override {
        ssize_t count;
        do {
            count = ::read(fd_.get(), buffer, maxLength);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            error_ = makePOSIXError(errno);
            return {Status::failed};
        }
        return {count == 0 ? Status::end : Status::data, static_cast<std::size_t>(count)};
    }
    bool rewind() override { return ::lseek(fd_.get(), 0, SEEK_SET) == 0; }
    ErrorPtr error() const override { return error_; }

  private:
    FileDescriptor fd_;
    std::int64_t length_;
    ErrorPtr error_;
};

// Reads a body stream on a pool thread, since a stream's read may block, and hands the bytes
// to the loop thread through a bounded buffer.
struct Pump {
    static constexpr std::size_t capacity = 256 * 1024;

    std::mutex mutex;
    std::condition_variable roomAvailable;
    std::deque<std::uint8_t> buffer;
    bool atEnd = false;
    bool stopped = false;
    bool readerWaiting = false;
    ErrorPtr error;
    std::function<void()> readable;

    void notifyReadable() {
        if (!readerWaiting || !readable)
            return;
        readerWaiting = false;
        LoadLoop::shared().post([handler = readable] { handler(); });
    }

    static void run(const std::shared_ptr<Pump>& pump, const std::shared_ptr<InputStream>& stream) {
        stream->open();
        std::vector<std::uint8_t> chunk(64 * 1024);
        while (true) {
            {
                std::unique_lock lock(pump->mutex);
                pump->roomAvailable.wait(
                    lock, [&] { return pump->stopped || pump->buffer.size() < capacity; });
                if (pump->stopped)
                    break;
            }
            const std::ptrdiff_t count = stream->read(chunk.data(), chunk.size());
            std::lock_guard lock(pump->mutex);
            if (count > 0) {
                pump->buffer.insert(pump->buffer.end(), chunk.begin(), chunk.begin() + count);
            } else if (count == 0) {
                pump->atEnd = true;
            } else {
                pump->error =
                    stream->streamError()
                        ? stream->streamError()
                        : makeError(NSURLErrorDomain, URLError::requestBodyStreamExhausted,
                                    "The request body stream failed.");
            }
            pump->notifyReadable();
            if (count <= 0)
                break;
        }
        stream->close();
    }
};

class StreamReader final : public BodyReader {
  public:
    StreamReader(std::shared_ptr<InputStream> stream, std::optional<std::int64_t> length)
        : pump_(std::make_shared<Pump>()), length_(length) {
        DispatchQueue::global()->async(
            [pump = pump_, stream = std::move(stream)] { Pump::run(pump, stream); });
    }
    ~StreamReader() override {
        std::lock_guard lock(pump_->mutex);
        pump_->stopped = true;
        pump_->readable = nullptr;
        pump_->roomAvailable.notify_all();
    }
    std::optional<std::int64_t> length() const override { return length_; }
    Chunk read(std::uint8_t* buffer, std::size_t maxLength) override {
        std::lock_guard lock(pump_->mutex);
        if (!pump_->buffer.empty()) {
            const std::size_t count = std::min(maxLength, pump_->buffer.size());
            std::copy_n(pump_->buffer.begin(), count, buffer);
            pump_->buffer.erase(pump_->buffer.begin(),
                                pump_->buffer.begin() + static_cast<std::ptrdiff_t>(count));
            pump_->roomAvailable.notify_all();
            return {Status::data, count};
        }
        if (pump_->error)
            return {Status::failed};
        if (pump_->atEnd)
            return {Status::end};
        pump_->readerWaiting = true;
        return {Status::wouldBlock};
    }
    bool rewind() override { return false; }
    void setReadableHandler(std::function<void()> handler) override {
        std::lock_guard lock(pump_->mutex);
        pump_->readable = std::move(handler);
    }
    ErrorPtr error() const override {
        std::lock_guard lock(pump_->mutex);
        return pump_->error;
    }

  private:
    std::shared_ptr<Pump> pump_;
    std::optional<std::int64_t> length_;
};

// --- Body sources.

class DataSource final : public BodySource {
  public:
    explicit DataSource(Bytes data) : data_(std::make_shared<const Bytes>(std::move(data))) {}
    Result<std::unique_ptr<BodyReader>> makeReader() override {
        return std::unique_ptr<BodyReader>(std::make_unique<DataReader>(data_));
    }
    bool isReplayable() const override { return true; }
    std::optional<std::int64_t> length() const override {
        return static_cast<std::int64_t>(data_->size());
    }

  private:
    std::shared_ptr<const Bytes> data_;
};

class FileSource final : public BodySource {
  public:
    explicit FileSource(std::filesystem::path path) : path_(std::move(path)) {}
    Result<std::unique_ptr<BodyReader>> makeReader() override {
        FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (!fd || ::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
            const int code = !fd ? errno : EISDIR;
            const auto urlCode = code == ENOENT   ? URLError::fileDoesNotExist
                                 : code == EISDIR ? URLError::fileIsDirectory
                                                  : URLError::noPermissionsToReadFile;
            return URLError::make(urlCode, URL::fileURL(path_),
                                  {{NSUnderlyingErrorKey, makePOSIXError(code)}});
        }
        return std::unique_ptr<BodyReader>(
            std::make_unique<FileReader>(std::move(fd), info.st_size));
    }
    bool isReplayable() const override { return true; }
    std::optional<std::int64_t> length() const override {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_, ec);
        if (ec)
            return std::nullopt;
        return static_cast<std::int64_t>(size);
    }

  private:
    std::filesystem::path path_;
};

class StreamSource final : public BodySource {
  public:
    StreamSource(std::shared_ptr<InputStream> stream, std::optional<std::int64_t> length)
        : stream_(std::move(stream)), length_(length) {}
    Result<std::unique_ptr<BodyReader>> makeReader() override {
        if (!stream_)
            return URLError::make(URLError::requestBodyStreamExhausted, std::nullopt);
        return std::unique_ptr<BodyReader>(
            std::make_unique<StreamReader>(std::exchange(stream_, nullptr), length_));
    }
    bool isReplayable() const override { return false; }
    std::optional<std::int64_t> length() const override { return length_; }

  private:
    std::shared_ptr<InputStream> stream_;
    std::optional<std::int64_t> length_;
};

// --- Request composition.

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f &&
               std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
    });
}

// Header values come from callers: line breaks and NULs must never split a field.
std::string safeHeaderValue(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (char c : value)
        result.push_back(c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
    return result;
}

}  // namespace

std::shared_ptr<BodySource> BodySource::fromData(Bytes data) {
    return std::make_shared<DataSource>(std::move(data));
}

std::shared_ptr<BodySource> BodySource::fromFile(std::filesystem::path path) {
    return std::make_shared<FileSource>(std::move(path));
}

std::shared_ptr<BodySource> BodySource::fromStream(std::shared_ptr<InputStream> stream,
                                                   std::optional<std::int64_t> length) {
    return std::make_shared<StreamSource>(std::move(stream), length);
}

CurlTransfer::CurlTransfer(TransferSpec spec, TransferClient& client)
    : spec_(std::move(spec)),
      client_(client),
      // Made on the loop thread by the engine; elsewhere (tests) a handle of its own.
      handle_(LoadLoop::shared().isCurrent() ? LoadLoop::shared().takeEasyHandle()
                                             : curl_easy_init()) {}

CurlTransfer::~CurlTransfer() {
    *alive_ = false;
    if (added_)
        LoadLoop::shared().removeHandle(handle_);
    if (LoadLoop::shared().isCurrent())
        LoadLoop::shared().returnEasyHandle(handle_);
    else
        curl_easy_cleanup(handle_);
    curl_slist_free_all(headers_);
}

ErrorPtr CurlTransfer::start() {
    const URLRequest& request = spec_.request;
    const std::string method = request.httpMethod();
    if (!request.url() || !isToken(method))
        return URLError::make(URLError::badURL, request.url());

    if (spec_.body) {
        auto reader = spec_.body->makeReader();
        if (!reader)
            return reader.error();
        reader_ = std::move(reader).value();
    }

    CURL* h = handle_;
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    // Credentials in the URL answer challenges; curl must not send them unasked. Without an
    // "@" the URL has none, and its text goes as it is.
    std::optional<std::string> target = request.url()->absoluteString();
    if (target->find('@') != std::string::npos) {
        URLComponents components(*request.url());
        components.setPercentEncodedUser(std::nullopt);
        components.setPercentEncodedPassword(std::nullopt);
        target = components.string();
    }
    if (!target)
        return URLError::make(URLError::badURL, request.url());
    curl_easy_setopt(h, CURLOPT_URL, target->c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 64L * 1024);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!spec_.additionalCertificateAuthorities.empty()) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &CurlTransfer::onSSLContext);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);
    }
    if (spec_.share)
        curl_easy_setopt(h, CURLOPT_SHARE, spec_.share);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);

    if (reader_) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &CurlTransfer::onRead);
        curl_easy_setopt(h, CURLOPT_READDATA, this);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &CurlTransfer::onSeek);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, this);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(reader_->length().value_or(-1)));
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
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    std::optional<std::string> acceptEncoding;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (!isToken(name))
            continue;
        if (spec_.decodeContent && equalsIgnoringCase(name, "Accept-Encoding")) {
            acceptEncoding = safeHeaderValue(value);
            continue;
        }
        const std::string line = value.empty() ? name + ";" : name + ": " + safeHeaderValue(value);
        headers_ = curl_slist_append(headers_, line.c_str());
    }
    // A 100-continue round trip only delays bodies.
    if (!request.value("Expect"))
        headers_ = curl_slist_append(headers_, "Expect:");
    // A body is what the caller says it is; curl would call it a form.
    if (reader_ && !request.value("Content-Type"))
        headers_ = curl_slist_append(headers_, "Content-Type:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_);
    if (spec_.decodeContent)
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, acceptEncoding ? acceptEncoding->c_str() : "");

    if (spec_.credential) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, spec_.credential->curlAuthScheme);
        curl_easy_setopt(h, CURLOPT_USERNAME, spec_.credential->user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, spec_.credential->password.c_str());
    }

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
    client_.transferDidComplete(result);
}

ErrorPtr CurlTransfer::errorFor(CURLcode result) const {
    // curl refuses a header block larger than it holds as if memory had run out: the fault is
    // the server's answer.
    if (result == CURLE_OUT_OF_MEMORY && !receivedFinalHeaders_)
        result = CURLE_WEIRD_SERVER_REPLY;
    if (result == CURLE_ABORTED_BY_CALLBACK && reader_ && reader_->error()) {
        return URLError::make(URLError::requestBodyStreamExhausted, spec_.request.url(),
                              {{NSUnderlyingErrorKey, reader_->error()}});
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
            metrics.networkProtocolName = "http/1.0";
            break;
        case CURL_HTTP_VERSION_1_1:
            metrics.networkProtocolName = "http/1.1";
            break;
        case CURL_HTTP_VERSION_2_0:
            metrics.networkProtocolName = "h2";
            break;
        case CURL_HTTP_VERSION_3:
            metrics.networkProtocolName = "h3";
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
        metrics.remoteAddress = std::string(address);
    long port = 0;
    if (curl_easy_getinfo(handle_, CURLINFO_PRIMARY_PORT, &port) == CURLE_OK && port > 0)
        metrics.remotePort = static_cast<int>(port);
    if (curl_easy_getinfo(handle_, CURLINFO_LOCAL_IP, &address) == CURLE_OK && address && *address)
        metrics.localAddress = std::string(address);
    if (curl_easy_getinfo(handle_, CURLINFO_LOCAL_PORT, &port) == CURLE_OK && port > 0)
        metrics.localPort = static_cast<int>(port);
}

std::size_t CurlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& self = *static_cast<CurlTransfer*>(context);
    const std::size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        self.lines_.clear();
        self.statusCode_ = 0;
        const auto space = line.find(' ');
        self.httpVersion_ = std::string(line.substr(0, space));
        if (space != std::string_view::npos) {
            auto rest = line.substr(space + 1);
            int status = 0;
            for (std::size_t i = 0; i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9';
                 ++i)
                status = status * 10 + (rest[i] - '0');
            self.statusCode_ = status;
        }
    } else if (line.empty()) {
        const bool final = self.statusCode_ >= 200;
        self.receivedFinalHeaders_ = self.receivedFinalHeaders_ || final;
        auto lines = std::move(self.lines_);
        self.lines_.clear();
        if (final && !self.client_.transferDidReceiveHeaders(self.statusCode_, self.httpVersion_,
                                                             std::move(lines)))
            return 0;
    } else if ((line.front() == ' ' || line.front() == '\t') && !self.lines_.empty()) {
        self.lines_.back().second.append(" ").append(http::trim(line));
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        self.lines_.emplace_back(std::string(http::trim(line.substr(0, colon))),
                                 std::string(http::trim(line.substr(colon + 1))));
    }
    self.client_.transferDidMakeProgress(self.bodyBytesSent_);
    return length;
}

std::size_t CurlTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* context) {
    auto& self = *static_cast<CurlTransfer*>(context);
    const std::size_t length = size * count;
    switch (
        self.client_.transferDidReceiveData(reinterpret_cast<const std::uint8_t*>(data), length)) {
        case TransferClient::DataResult::accepted:
            return length;
        case TransferClient::DataResult::pause:
            return CURL_WRITEFUNC_PAUSE;
        case TransferClient::DataResult::abort:
            return 0;
    }
    return 0;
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
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    for (const auto& path : transfer.spec_.additionalCertificateAuthorities) {
        if (X509_STORE_load_file(store, path.c_str()) != 1)
            return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

#include "Platform/WebKit/DevTools/ResponseRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/WebKit/DevTools/LoopbackListener.h"
#include "Platform/WebKit/DevTools/RandomToken.h"
#include "Platform/WebKit/DevTools/RequestHead.h"

namespace webpage {

namespace {

constexpr int bodyTimeoutSeconds = 30;
constexpr std::size_t maximumRelayRequestHead = 64 * 1024;

// Reads the request body: into `upload` (an exchange's, which may stop taking it), or nowhere, so
// that closing the connection does not reset it under the answer.
void readBody(int fd, const RequestHead& head, std::string_view alreadyRead,
              const std::shared_ptr<OutputStream>& upload) {
    std::size_t remaining = static_cast<std::size_t>(head.contentLength().value_or(0));
    alreadyRead = alreadyRead.substr(0, std::min(remaining, alreadyRead.size()));
    remaining -= alreadyRead.size();
    bool taking = upload != nullptr;
    auto give = [&](const char* bytes, std::size_t count) {
        if (taking && upload->writeBlock(Bytes(bytes, bytes + count)) < 0)
            taking = false;
    };
    give(alreadyRead.data(), alreadyRead.size());
    char chunk[16384];
    while (remaining > 0) {
        const ssize_t n = ::recv(fd, chunk, std::min(remaining, sizeof chunk), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        remaining -= static_cast<std::size_t>(n);
        give(chunk, static_cast<std::size_t>(n));
    }
    if (upload)
        upload->close();
}

}  // namespace

struct RelayedBody final : ResponseRelay::Body {
    enum class End { open, finished, failed, cancelled };

    // Set by open() before the body is published to the relay's connections, read-only after.
    std::string address;
    std::string token;
    std::function<void(std::size_t)> passedOn;
    std::weak_ptr<ResponseRelay::State> relay;

    veltra::Mutex mutex;
    std::condition_variable changed;
    int status GUARDED_BY(mutex) = 200;
    ResponseRelay::HeaderLines headers GUARDED_BY(mutex);
    std::optional<std::uint64_t> length GUARDED_BY(mutex);
    bool responded GUARDED_BY(mutex) = true;  // an exchange's answer waits for respond()
    // An exchange's request body: the browser's upload goes in, its reader takes it out.
    std::shared_ptr<OutputStream> upload GUARDED_BY(mutex);
    std::shared_ptr<InputStream> uploadReader GUARDED_BY(mutex);
    std::deque<Bytes> pieces GUARDED_BY(mutex);
    End end GUARDED_BY(mutex) = End::open;
    int connection GUARDED_BY(mutex) = -1;  // while the browser's request is answered

    const std::string& url() const override { return address; }
    void push(Bytes data) override {
        if (data.empty())
            return;
        veltra::MutexLock lock(mutex);
        if (end == End::open)
            pieces.push_back(std::move(data));
        changed.notify_all();
    }
    void finish() override { close(End::finished); }
    void fail() override { close(End::failed); }
    void cancel() override;
    void respond(int answerStatus, ResponseRelay::HeaderLines answerHeaders,
                 std::optional<std::uint64_t> answerLength) override {
        veltra::MutexLock lock(mutex);
        status = answerStatus;
        headers = std::move(answerHeaders);
        length = answerLength;
        responded = true;
        changed.notify_all();
    }

    void close(End how) {
        std::shared_ptr<InputStream> reader;
        {
            veltra::MutexLock lock(mutex);
            if (end == End::open)
                end = how;
            if (how == End::cancelled && connection >= 0)
                ::shutdown(connection, SHUT_RDWR);
            reader = uploadReader;
            changed.notify_all();
        }
        // Whatever of the request body was not taken will never be: its writer stops waiting.
        if (reader)
            reader->close();
    }

    // Takes the request's body and answers the browser's request on `fd`, on the connection's
    // thread.
    void answer(int fd, const RequestHead& head, std::string_view bodyStart);
};

struct ResponseRelay::State : std::enable_shared_from_this<ResponseRelay::State> {
    veltra::Mutex mutex;
    std::map<std::string, std::shared_ptr<RelayedBody>> waiting GUARDED_BY(mutex);  // by token

    std::shared_ptr<RelayedBody> take(const std::string& token) {
        veltra::MutexLock lock(mutex);
        auto node = waiting.extract(token);
        return node ? std::move(node.mapped()) : nullptr;
    }
    // Each connection carries one request.
    void serve(ArrivedRequest& request);
};

void RelayedBody::cancel() {
    if (auto state = relay.lock()) {
        veltra::MutexLock lock(state->mutex);
        state->waiting.erase(token);
    }
    close(End::cancelled);
}

void RelayedBody::answer(int fd, const RequestHead& head, std::string_view bodyStart) {
    std::shared_ptr<OutputStream> requestBody;
    {
        veltra::MutexLock lock(mutex);
        if (end == End::cancelled)
            return;
        connection = fd;
        requestBody = upload;
    }
    readBody(fd, head, bodyStart, requestBody);
    // The answer as respond() left it, read under the lock: it is written there.
    int answerStatus = 200;
    ResponseRelay::HeaderLines answerHeaders;
    std::optional<std::uint64_t> answerLength;
    {
        veltra::MutexLock lock(mutex);
        lock.wait(changed, [&]() REQUIRES(mutex) { return responded || end != End::open; });
        if (!responded) {
            // Broken off before any answer: the browser sees a failed load.
            connection = -1;
            return;
        }
        answerStatus = status;
        answerHeaders = headers;
        answerLength = length;
    }
    const bool withoutBody = head.method == "HEAD" || answerStatus == 204 || answerStatus == 304 ||
                             (answerStatus >= 100 && answerStatus < 200);
    // The browser checks the answer against the address the page asked for, so the fields go
    // on as the page's server sent them: its cross-origin fields decide what another origin may
    // read, as they would have without the relay.
    std::string text = fmt::format("HTTP/1.1 {} {}\r\n", answerStatus, reasonPhrase(answerStatus));
    for (const auto& [name, value] : answerHeaders) {
        // Cookies belong to the page's server, never to this address.
        if (equalsIgnoringCase(name, "Set-Cookie") || equalsIgnoringCase(name, "Set-Cookie2"))
            continue;
        text += name + ": " + value + "\r\n";
    }
    const bool chunked = !withoutBody && !answerLength;
    if (withoutBody) {
        text += "Content-Length: 0\r\n";
    } else if (answerLength) {
        text += fmt::format("Content-Length: {}\r\n", *answerLength);
    } else {
        text += "Transfer-Encoding: chunked\r\n";
    }
    text += "Connection: close\r\n\r\n";
    bool writing = sendAll(fd, text);
    std::uint64_t remaining = answerLength.value_or(0);
    for (;;) {
        veltra::MutexLock lock(mutex);
        lock.wait(changed, [&]() REQUIRES(mutex) { return !pieces.empty() || end != End::open; });
        if (end == End::cancelled)
            break;
        if (pieces.empty()) {
            const bool finished = end == End::finished;
            lock.unlock();
            // A broken-off answer ends without its last chunk (or short of its length), which
            // the browser reports as a failed load.
            if (finished && writing && chunked)
                sendAll(fd, "0\r\n\r\n");
            break;
        }
        Bytes piece = std::move(pieces.front());
        pieces.pop_front();
        lock.unlock();
        std::string_view bytes(reinterpret_cast<const char*>(piece.data()), piece.size());
        if (writing && chunked) {
            writing = sendAll(fd, fmt::format("{:x}\r\n", piece.size())) && sendAll(fd, bytes) &&
                      sendAll(fd, "\r\n");
        } else if (writing && answerLength) {
            // Never past the announced length: the browser would take the rest for garbage.
            bytes = bytes.substr(
                0, static_cast<std::size_t>(std::min<std::uint64_t>(remaining, bytes.size())));
            remaining -= bytes.size();
            writing = sendAll(fd, bytes);
        }
        passedOn(piece.size());
    }
    veltra::MutexLock lock(mutex);
    connection = -1;
    pieces.clear();
}

void ResponseRelay::State::serve(ArrivedRequest& request) {
    const int fd = request.connection.get();
    // A body that stalls this long is given up.
    timeval timeout{bodyTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const RequestHead& head = request.head;
    const std::string token = head.target.substr(head.target.rfind('/') + 1);
    auto body = take(token);
    if (!body) {
        sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    body->answer(fd, head, request.rest);
}

ResponseRelay& ResponseRelay::shared() {
    static NoDestructor<ResponseRelay> relay;  // serves the browser until the end
    return *relay;
}

ResponseRelay::ResponseRelay() : state_(std::make_shared<State>()) {
    // A connection that never sends its request (a browser's speculative one) is given up.
    LoopbackLimits limits;
    limits.firstHead = std::chrono::seconds(30);
    limits.headLimit = maximumRelayRequestHead;
    port_ = serveOnLoopback("the response relay's loopback endpoint", limits,
                            [state = state_](ArrivedRequest& request) {
                                state->serve(request);
                                return false;
                            });
}

std::shared_ptr<ResponseRelay::Body> ResponseRelay::openExchange(
    std::shared_ptr<OutputStream> upload, std::shared_ptr<InputStream> uploadReader,
    std::function<void(std::size_t)> passedOn) {
    auto body =
        std::static_pointer_cast<RelayedBody>(open(0, {}, std::nullopt, std::move(passedOn)));
    upload->open();
    veltra::MutexLock lock(body->mutex);
    body->responded = false;
    body->upload = std::move(upload);
    body->uploadReader = std::move(uploadReader);
    return body;
}

bool ResponseRelay::serves(const URL& url) const {
    return url.host() == "127.0.0.1" && url.port() == port_;
}

std::shared_ptr<ResponseRelay::Body> ResponseRelay::open(
    int status, HeaderLines headers, std::optional<std::uint64_t> length,
    std::function<void(std::size_t)> passedOn) {
    auto body = std::make_shared<RelayedBody>();
    body->token = randomToken();
    body->address = fmt::format("http://127.0.0.1:{}/{}", port_, body->token);
    body->passedOn = std::move(passedOn);
    body->relay = state_;
    {
        veltra::MutexLock lock(body->mutex);
        body->status = status;
        body->headers = std::move(headers);
        body->length = length;
    }
    veltra::MutexLock lock(state_->mutex);
    state_->waiting[body->token] = body;
    return body;
}

}  // namespace webpage

#include "Platform/WebKit/DevTools/PageProxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <openssl/crypto.h>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/URLLoading/BodyBlocks.h"
#include "Platform/URLLoading/LoadingProcessorHold.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/CredentialsMarker.h"
#include "Platform/WebKit/DevTools/LoopbackListener.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/ProxyAuthority.h"
#include "Platform/WebKit/DevTools/ProxyChannel.h"
#include "Platform/WebKit/DevTools/RandomToken.h"
#include "Platform/WebKit/DevTools/RequestHead.h"

namespace webpage {

namespace {

// A connection the browser keeps for later requests is let go after this long without one.
constexpr int idleSeconds = 60;
constexpr std::size_t maximumRequestHead = 256 * 1024;
constexpr std::size_t uploadBuffer = 256 * 1024;
// A body this large is relayed on the loading thread's processor (LoadingProcessorHold).
constexpr std::uint64_t besideTheLoadingFrom = 1024 * 1024;
// Fields that concern the hop to the proxy, not the request.
bool isHopField(std::string_view name) {
    constexpr std::string_view hop[] = {"Proxy-Connection",  "Proxy-Authorization",
                                        "Connection",        "Keep-Alive",
                                        "Transfer-Encoding", "TE",
                                        "Trailer",           "Host"};
    for (auto field : hop) {
        if (equalsIgnoringCase(name, field))
            return true;
    }
    return false;
}

// Whether `host` names this machine: a loopback name or address, or an unspecified address,
// which reaches its listeners too; an IPv6 form that maps an IPv4 address reaches it as well.
bool namesThisMachine(std::string_view host) {
    if (isLoopbackHost(host))
        return true;
    std::string name(host);
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_UNSPECIFIED(&v6))
            return true;
        if (!IN6_IS_ADDR_V4MAPPED(&v6))
            return false;
        char v4[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &v6.s6_addr[12], v4, sizeof v4);
        name = v4;
        if (isLoopbackHost(name))
            return true;
    }
    in_addr v4{};
    return ::inet_pton(AF_INET, name.c_str(), &v4) == 1 && v4.s_addr == INADDR_ANY;
}

// Whether `host`:`port` is one of this process's own endpoints (the proxy, the response relay):
// what a page sends there would come back to the proxy without the browser's credential.
bool isOwnEndpoint(const std::string& host, int port) {
    return namesThisMachine(host) && port > 0 && port <= 65535 &&
           isLoopbackEndpoint(static_cast<std::uint16_t>(port));
}

// A CORS preflight: the browser gives it none of the page's fields, so it cannot name its page.
bool isPreflight(const RequestHead& head) {
    return head.method == "OPTIONS" && !head.field("Access-Control-Request-Method").empty() &&
           !head.field("Origin").empty() && head.field("Origin") != "null" &&
           head.field("Upgrade").empty();
}

// Whether `given` is `expected`, in a time that does not tell how much of it matched.
bool sameSecret(std::string_view given, std::string_view expected) {
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The proxy

// Who a field value names: a page, or (for a shared worker) whichever live page shows a document
// of an origin.
struct Enrolled {
    std::weak_ptr<ChromiumPage> page;
    std::string origin;
};

struct PageProxy::State : std::enable_shared_from_this<PageProxy::State> {
    // "Basic " and the base64 of the credential the browser is given.
    const std::string user = "veltra";
    const std::string password = randomToken();
    const std::string authorization = [this] {
        const std::string pair = user + ":" + password;
        return "Basic " + pagescripts::base64Encode(Bytes(pair.begin(), pair.end()));
    }();

    mutable veltra::Mutex mutex;
    std::map<std::string, Enrolled> pages GUARDED_BY(mutex);              // by field value
    std::map<std::string, std::string> workerSessions GUARDED_BY(mutex);  // field by session
    bool admitted GUARDED_BY(mutex) = false;  // the browser sent its credential
    std::condition_variable admission;

    // The browser loses its credential with its network service, which it starts again on its
    // own, and then has only a person to ask, who is not there: the request would wait for good.
    // So a request without the credential waits until the browser was given it once more after
    // the request came (`readmit`, a round at a time, a second apart at least), and is challenged
    // only then, which the browser answers from what it was given. Whoever else sends one only
    // waits for the same 407; at most `heldLimit` wait at once, the rest are challenged at once.
    static constexpr std::size_t heldLimit = 32;
    static constexpr std::chrono::milliseconds roundSpacing{1000};
    static constexpr std::chrono::seconds heldLimitTime{6};
    std::function<void()> readmit GUARDED_BY(mutex);
    std::size_t held GUARDED_BY(mutex) = 0;
    std::size_t mostHeld GUARDED_BY(mutex) = 0;
    std::uint64_t roundsStarted GUARDED_BY(mutex) = 0;
    std::uint64_t roundsEnded GUARDED_BY(mutex) = 0;
    bool roundRunning GUARDED_BY(mutex) = false;
    std::chrono::steady_clock::time_point lastRound GUARDED_BY(mutex);
    std::condition_variable roundEnded;
    void awaitReadmission();

    std::optional<Enrolled> enrolled(const std::string& value) const {
        veltra::MutexLock lock(mutex);
        auto found = pages.find(value);
        if (found == pages.end())
            return std::nullopt;
        return found->second;
    }
    std::shared_ptr<ChromiumPage> pageFor(const std::string& value) const {
        auto found = enrolled(value);
        return found ? found->page.lock() : nullptr;
    }
    std::vector<std::weak_ptr<ChromiumPage>> livePages() const {
        veltra::MutexLock lock(mutex);
        std::vector<std::weak_ptr<ChromiumPage>> all;
        for (const auto& [_, entry] : pages) {
            if (entry.origin.empty())
                all.push_back(entry.page);
        }
        return all;
    }
    bool carriesCredential(const RequestHead& head) const {
        return sameSecret(head.field("Proxy-Authorization"), authorization);
    }
    // One request of a connection (a whole tunnel for a CONNECT); true when the connection may
    // carry the next one.
    bool serve(ArrivedRequest& arrived);
    // The browser sent its credential: it is taken from now on.
    void admit(Channel& browser);
    // One request on the connection; true when the connection may carry the next one.
    bool serveRequest(Channel& browser, const RequestHead& head, std::string& rest,
                      const std::string& tunnelOrigin);
    void tunnel(Channel& browser, const RequestHead& head, std::string& rest);
    void serveTunnelled(Channel& browser, const std::string& origin, std::string& rest);
    void relayWebSocket(Channel& browser, const RequestHead& head, const URL& url,
                        std::string& rest);
};

namespace {

// What anyone who is not the browser gets: the question for a credential they do not have.
void askForCredential(Channel& browser) {
    browser.send(
        "HTTP/1.1 407 Proxy Authentication Required\r\n"
        "Proxy-Authenticate: Basic realm=\"veltra\"\r\nContent-Length: 0\r\n"
        "Connection: close\r\n\r\n");
}

// A TCP connection to `host`:`port`, or -1.
int connectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    FileDescriptor fd;
    for (auto* address = found; address && !fd; address = address->ai_next) {
        fd.reset(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC,
                          address->ai_protocol));
        if (fd && ::connect(fd.get(), address->ai_addr, address->ai_addrlen) != 0)
            fd.reset();
    }
    ::freeaddrinfo(found);
    return fd ? fd.release() : -1;
}

// Whether the connection `fd` reached one of this process's own endpoints.
bool reachesOwnEndpoint(int fd) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    char name[INET6_ADDRSTRLEN] = {};
    int port = 0;
    if (peer.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer);
        ::inet_ntop(AF_INET, &v4->sin_addr, name, sizeof name);
        port = ntohs(v4->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            ::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], name, sizeof name);
        else
            ::inet_ntop(AF_INET6, &v6->sin6_addr, name, sizeof name);
        port = ntohs(v6->sin6_port);
    }
    return isOwnEndpoint(name, port);
}

// Streams a chunked body into `upload` as the browser sends it; the bytes after it stay in
// `rest`. True when the body came whole.
bool takeChunkedBody(Channel& browser, std::string& rest, OutputStream& upload) {
    ChunkedBody decoder;
    std::string input = std::move(rest);
    rest.clear();
    std::string body;
    bool taking = true;
    char chunk[64 * 1024];
    for (;;) {
        if (!decoder.take(input, body))
            break;
        // A reader that stopped taking (its request ended) lets the rest go unread.
        if (!body.empty() && taking)
            taking = upload.writeBlock(Bytes(body.begin(), body.end())) >= 0;
        body.clear();
        if (decoder.finished())
            break;
        const long n = browser.receive(chunk, sizeof chunk);
        if (n <= 0)
            break;
        input.append(chunk, static_cast<std::size_t>(n));
    }
    // A body cut short ends its stream without its end, which fails the handler's load.
    upload.close();
    rest = std::move(input);
    return decoder.finished();
}

}  // namespace

bool PageProxy::State::serve(ArrivedRequest& arrived) {
    const int fd = arrived.connection.get();
    // A body, a tunnel's next request or a TLS handshake that stalls this long is given up.
    timeval timeout{idleSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Channel browser(fd);
    const RequestHead& head = arrived.head;
    const auto url = head.method == "CONNECT" ? std::nullopt : URL::make(head.target);
    const bool admission = url && url->host() == admissionHost;
    // Before anything else, and on each request: the browser's credential.
    if (!carriesCredential(head)) {
        if (!admission)
            awaitReadmission();
        askForCredential(browser);
        return false;
    }
    if (head.method == "CONNECT") {
        tunnel(browser, head, arrived.rest);
        return false;
    }
    if (admission) {
        admit(browser);
        return true;
    }
    return serveRequest(browser, head, arrived.rest, {});
}

void PageProxy::State::awaitReadmission() {
    const auto deadline = std::chrono::steady_clock::now() + heldLimitTime;
    veltra::MutexLock lock(mutex);
    if (!readmit || held == heldLimit)
        return;
    ++held;
    mostHeld = std::max(mostHeld, held);
    // The first round that starts after this request came.
    const std::uint64_t wanted = roundsStarted + 1;
    while (roundsEnded < wanted && std::chrono::steady_clock::now() < deadline) {
        if (roundRunning) {
            lock.waitUntil(roundEnded, deadline);
            continue;
        }
        roundRunning = true;
        const auto start = std::max(lastRound + roundSpacing, std::chrono::steady_clock::now());
        lock.unlock();
        std::this_thread::sleep_until(start);
        lock.lock();
        ++roundsStarted;
        lastRound = start;
        auto give = readmit;
        lock.unlock();
        if (give)
            give();
        lock.lock();
        roundRunning = false;
        ++roundsEnded;
        roundEnded.notify_all();
    }
    --held;
}

void PageProxy::State::admit(Channel& browser) {
    {
        veltra::MutexLock lock(mutex);
        admitted = true;
    }
    admission.notify_all();
    browser.send("HTTP/1.1 204 No Content\r\nCache-Control: no-store\r\n\r\n");
}

bool PageProxy::State::serveRequest(Channel& browser, const RequestHead& head, std::string& rest,
                                    const std::string& tunnelOrigin) {
    const std::string value = head.field(pageField);
    const auto named = value.empty() ? std::nullopt : enrolled(value);
    auto page = named ? named->page.lock() : nullptr;
    // A shared worker's request is served by a live page that shows a document of its origin,
    // and so is a preflight of its `Origin`; anything else must name its page.
    const bool preflight = !named && isPreflight(head);
    const std::string origin = named ? named->origin : preflight ? head.field("Origin") : "";
    auto candidates =
        page || origin.empty() ? std::vector<std::weak_ptr<ChromiumPage>>() : livePages();
    if (!page && candidates.empty()) {
        answerAndClose(browser, 403);
        return false;
    }
    // To a proxy the browser names the whole address; through a tunnel, the path of its origin.
    auto url = URL::make(tunnelOrigin.empty() ? head.target : tunnelOrigin + head.target);
    if (!url || !url->host()) {
        answerAndClose(browser, 400);
        return false;
    }
    if (isOwnEndpoint(*url->host(), effectivePort(*url).value_or(0))) {
        browser.send(ProxyExchange::failedLoad);
        return false;
    }
    // A chunked body's length is known at its end only.
    const std::uint64_t length = head.contentLength().value_or(0);
    if (equalsIgnoringCase(head.field("Upgrade"), "websocket")) {
        relayWebSocket(browser, head, *url, rest);
        return false;
    }
    URLRequest request(url);
    request.setHTTPMethod(head.method);
    for (const auto& [name, fieldValue] : head.fields) {
        if (isHopField(name) || (equalsIgnoringCase(name, pageField) && named))
            continue;
        if (auto before = request.value(name))
            request.setValue(*before + ", " + fieldValue, name);
        else
            request.setValue(fieldValue, name);
    }
    ScriptModes modes = ScriptModes::takeFrom(request);
    std::shared_ptr<OutputStream> upload;
    std::uint64_t toRead = length;
    if (length > wholeBodyLimit || head.isChunked()) {
        auto [reader, writer] = Stream::getBoundStreams(uploadBuffer);
        request.setHTTPBodyStream(reader);
        if (!head.isChunked())
            request.setValue(std::to_string(length), "Content-Length");
        upload = std::move(writer);
        upload->open();
    } else if (length > 0) {
        // Received in place: a copy through a chunk of chars goes byte by byte.
        Bytes body(static_cast<std::size_t>(length));
        std::size_t have = std::min<std::size_t>(rest.size(), body.size());
        std::memcpy(body.data(), rest.data(), have);
        rest.erase(0, have);
        while (have < body.size()) {
            const long n =
                browser.receive(reinterpret_cast<char*>(body.data() + have), body.size() - have);
            if (n <= 0)
                return false;
            have += static_cast<std::size_t>(n);
        }
        request.setHTTPBody(std::move(body));
        toRead = 0;
    }
    auto exchange = std::make_shared<ProxyExchange>(head.method == "HEAD", modes.answersChallenge);
    if (!page) {
        DispatchQueue::main()->async([candidates = std::move(candidates), exchange, origin,
                                      request = std::move(request),
                                      modes = std::move(modes)]() mutable {
            for (const auto& weak : candidates) {
                auto owner = weak.lock();
                if (owner && owner->hasDocumentOf(origin)) {
                    owner->serveProxied(std::move(request), modes, exchange);
                    return;
                }
            }
            exchange->refuse(403);
        });
    } else {
        DispatchQueue::main()->async([weak = std::weak_ptr<ChromiumPage>(page), exchange,
                                      request = std::move(request),
                                      modes = std::move(modes)]() mutable {
            auto owner = weak.lock();
            if (!owner) {
                exchange->refuse(502);
                return;
            }
            owner->serveProxied(std::move(request), modes, exchange);
        });
    }
    page.reset();
    bool bodyWhole = toRead == 0;
    if (upload && head.isChunked()) {
        bodyWhole = takeChunkedBody(browser, rest, *upload);
    } else if (upload) {
        // The body goes on as the browser sends it, received into the blocks the handler's
        // reader takes at its pace (and gives back to be received into again).
        bool taking = true;
        const std::size_t taken = std::min<std::size_t>(rest.size(), toRead);
        if (taken > 0)
            taking = upload->writeBlock(Bytes(rest.begin(), rest.begin() + taken)) >= 0;
        rest.erase(0, taken);
        toRead -= taken;
        Bytes block;
        std::optional<LoadingProcessorHold> beside;
        if (toRead >= besideTheLoadingFrom)
            beside.emplace();
        while (toRead > 0) {
            if (block.capacity() < bodyblocks::blockSize)
                block = bodyblocks::take();
            block.resize(std::min<std::uint64_t>(bodyblocks::blockSize, toRead));
            const long n = browser.receive(reinterpret_cast<char*>(block.data()), block.size());
            if (n <= 0)
                break;
            toRead -= static_cast<std::uint64_t>(n);
            block.resize(static_cast<std::size_t>(n));
            // A reader that stopped taking (its request ended) lets the rest go unread.
            if (taking)
                taking = upload->writeBlock(std::move(block)) >= 0;
        }
        // A body cut short ends its stream short of its length, which fails the handler's load.
        upload->close();
        bodyWhole = toRead == 0;
    }
    const bool reusable =
        exchange->deliver([&](std::string_view bytes) { return browser.send(bytes); },
                          [&] { return browser.peerLeft(); });
    return reusable && bodyWhole;
}

void PageProxy::State::tunnel(Channel& browser, const RequestHead& head, std::string& rest) {
    // "host:port": an https origin, a WebSocket of the page (ws: or wss:).
    const auto colon = head.target.rfind(':');
    std::string host = head.target.substr(0, colon);
    const int port = colon == std::string::npos ? 443 : std::atoi(head.target.c_str() + colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || port <= 0 || port > 65535) {
        answerAndClose(browser, 400);
        return;
    }
    if (isOwnEndpoint(host, port)) {
        answerAndClose(browser, 403);
        return;
    }
    if (!browser.send("HTTP/1.1 200 Connection Established\r\n\r\n"))
        return;
    char first = 0;
    if (rest.empty()) {
        const long n = ::recv(browser.fd(), &first, 1, MSG_PEEK);
        if (n <= 0)
            return;
    } else {
        first = rest.front();
    }
    // A TLS session (https:, wss:): the proxy ends it with a certificate of its own authority
    // for the host, and reads the requests inside as any other; each must name its page.
    if (first == 0x16) {
        if (!rest.empty())
            return;
        auto secure = acceptTLS(browser.fd(), ProxyAuthority::shared().serverContextFor(host));
        if (!secure)
            return;
        const std::string origin =
            port == 443 ? "https://" + head.target.substr(0, colon) : "https://" + head.target;
        serveTunnelled(*secure, origin, rest);
        return;
    }
    serveTunnelled(browser,
                   port == 80 ? "http://" + head.target.substr(0, colon) : "http://" + head.target,
                   rest);
}

void PageProxy::State::serveTunnelled(Channel& browser, const std::string& origin,
                                      std::string& rest) {
    char chunk[16 * 1024];
    for (;;) {
        HeadReader reader(maximumRequestHead);
        auto inner = reader.read(rest);
        while (inner.status == HeadStatus::incomplete) {
            const long n = browser.receive(chunk, sizeof chunk);
            if (n <= 0)
                return;
            rest.append(chunk, static_cast<std::size_t>(n));
            inner = reader.read(rest);
        }
        if (inner.status != HeadStatus::complete) {
            answerAndClose(browser, inner.status == HeadStatus::tooLarge ? 431 : 400);
            return;
        }
        rest.erase(0, inner.size);
        if (!serveRequest(browser, inner.head, rest, origin))
            return;
    }
}

void PageProxy::State::relayWebSocket(Channel& browser, const RequestHead& head, const URL& url,
                                      std::string& rest) {
    // Where the page's main document came from, asked of the page on the main queue (which
    // never waits for this thread).
    auto page = pageFor(head.field(pageField));
    if (!page) {
        answerAndClose(browser, 403);
        return;
    }
    auto asked = std::make_shared<std::promise<std::string>>();
    auto answer = asked->get_future();
    DispatchQueue::main()->async([weak = std::weak_ptr<ChromiumPage>(page), asked] {
        auto owner = weak.lock();
        asked->set_value(owner ? owner->mainDocumentHost() : std::string());
    });
    page.reset();
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready ||
        !PageProxy::reaches(answer.get(), *url.host())) {
        answerAndClose(browser, 403);
        return;
    }
    const bool secure = protocol::schemeOf(url) == "https";
    const int port = url.port().value_or(secure ? 443 : 80);
    // Whatever the name resolved to: none of this process's own endpoints.
    FileDescriptor connection(connectTo(*url.host(), port));
    if (connection && reachesOwnEndpoint(connection.get()))
        connection.reset();
    // A wss: server is checked as the SDK's sessions check theirs.
    std::unique_ptr<Channel> upstream;
    if (connection && secure) {
        upstream = connectTLS(connection.get(), *url.host(),
                              URLSessionConfiguration().trustedCertificateAuthorities());
    } else if (connection) {
        upstream = std::make_unique<Channel>(connection.get());
    }
    if (!upstream) {
        answerAndClose(browser, 502);
        return;
    }
    std::string path = url.percentEncodedPath();
    if (path.empty())
        path = "/";
    if (auto query = url.query())
        path += "?" + *query;
    std::string text = head.method + " " + path + " HTTP/1.1\r\n";
    text += "Host: " + *url.host() + (url.port() ? ":" + std::to_string(*url.port()) : "") + "\r\n";
    URLRequest cookies(url);
    for (const auto& [name, value] : head.fields) {
        if (equalsIgnoringCase(name, pageField) || equalsIgnoringCase(name, "Host") ||
            equalsIgnoringCase(name, "Proxy-Connection") ||
            equalsIgnoringCase(name, "Proxy-Authorization"))
            continue;
        if (equalsIgnoringCase(name, "Cookie")) {
            cookies.setValue(value, "Cookie");
            continue;
        }
        text += name + ": " + value + "\r\n";
    }
    // The web view's markers are for the proxy, never for a server.
    CredentialsMarker::removeFrom(cookies);
    if (auto kept = cookies.value("Cookie"))
        text += "Cookie: " + *kept + "\r\n";
    text += "\r\n";
    if (!upstream->send(text) || (!rest.empty() && !upstream->send(rest)))
        return;
    rest.clear();
    timeval none{0, 0};
    ::setsockopt(browser.fd(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    splice(browser, *upstream);
}

bool PageProxy::reaches(const std::string& pageHost, const std::string& target) {
    using protocol::AddressSpace;
    const AddressSpace to = protocol::addressSpaceOf(target);
    return to == AddressSpace::publicSpace ||
           (!pageHost.empty() && protocol::addressSpaceOf(pageHost) == to);
}

PageProxy& PageProxy::shared() {
    static NoDestructor<PageProxy> proxy;  // serves the browser until the end
    return *proxy;
}

bool PageProxy::isEnabled() {
    const char* setting = std::getenv("VELTRA_WEB_VIEW_PROXY");
    return !setting || std::string_view(setting) != "0";
}

PageProxy::PageProxy() : state_(std::make_shared<State>()) {
    // A TLS session writes to its socket without MSG_NOSIGNAL: a browser that left must not end
    // the process.
    ignoreBrokenPipes();
    port_ = serveOnLoopback(
        "the page proxy's loopback endpoint", LoopbackLimits{},
        [state = state_](ArrivedRequest& request) { return state->serve(request); });
}

std::string PageProxy::enroll(std::weak_ptr<ChromiumPage> page) {
    std::string value = randomToken(TokenDigits::decimal);
    veltra::MutexLock lock(state_->mutex);
    state_->pages[value] = Enrolled{std::move(page), {}};
    return value;
}

std::string PageProxy::enrollWorker(std::string origin) {
    std::string value = randomToken(TokenDigits::decimal);
    veltra::MutexLock lock(state_->mutex);
    state_->pages[value] = Enrolled{{}, std::move(origin)};
    return value;
}

std::string PageProxy::authorization() const {
    return state_->authorization;
}

PageProxy::ChallengeCost PageProxy::challengeCost() const {
    veltra::MutexLock lock(state_->mutex);
    return {state_->roundsStarted, state_->mostHeld};
}

std::pair<std::string, std::string> PageProxy::credential() const {
    return {state_->user, state_->password};
}

bool PageProxy::awaitAdmission(std::chrono::seconds limit) {
    veltra::MutexLock lock(state_->mutex);
    return lock.waitFor(state_->admission, limit,
                        [this]() REQUIRES(state_->mutex) { return state_->admitted; });
}

void PageProxy::forgetAdmission() {
    veltra::MutexLock lock(state_->mutex);
    state_->admitted = false;
}

void PageProxy::readmitWith(std::function<void()> readmit) {
    veltra::MutexLock lock(state_->mutex);
    state_->readmit = std::move(readmit);
}

void PageProxy::workerAttached(const std::string& session, const std::string& value) {
    veltra::MutexLock lock(state_->mutex);
    state_->workerSessions[session] = value;
}

void PageProxy::workerDetached(const std::string& session) {
    veltra::MutexLock lock(state_->mutex);
    if (auto found = state_->workerSessions.find(session); found != state_->workerSessions.end()) {
        state_->pages.erase(found->second);
        state_->workerSessions.erase(found);
    }
}

void PageProxy::withdraw(const std::string& value) {
    veltra::MutexLock lock(state_->mutex);
    state_->pages.erase(value);
}

std::shared_ptr<ChromiumPage> PageProxy::pageFor(const std::string& value) const {
    return state_->pageFor(value);
}

}  // namespace webpage

// The page proxy's side of each request's scheme task: the script's modes taken off the request,
// and the task's answer on its way to the browser's connection.

#include "Platform/WebKit/DevTools/PageProxy.h"

#include <algorithm>
#include <initializer_list>

#include <fmt/format.h>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/RequestHead.h"

namespace webpage {

namespace {

// What only the proxy itself may say to the browser: a server's would be taken for its.
bool isProxyChallengeField(std::string_view name) {
    return equalsIgnoringCase(name, "Proxy-Authenticate") ||
           equalsIgnoringCase(name, "Proxy-Authentication-Info");
}

// Every answer ends its fields with this, so that the browser's cache keeps none and each
// request of a page reaches its handler, whose cache is the one that decides. The page's script
// takes it off again where the page reads the fields.
constexpr std::string_view unstorable = "Cache-Control: no-store\r\n";

bool noBodyStatus(int status) {
    return status == 204 || status == 304 || (status >= 100 && status < 200);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The script's modes

namespace {

void takeMode(ScriptModes& modes, std::string_view name, std::string_view value) {
    auto among = [&](std::initializer_list<std::string_view> known) {
        return std::find(known.begin(), known.end(), value) != known.end();
    };
    if (name == "cache" &&
        among({"no-store", "reload", "no-cache", "force-cache", "only-if-cached"}))
        modes.cache = std::string(value);
    else if (name == "credentials" && among({"omit", "same-origin", "include"}))
        modes.credentials = std::string(value);
    else if (name == "redirect" && among({"follow", "manual", "error"}))
        modes.followsRedirects = value == "follow";
    else if (name == "challenge" && value == "answer")
        modes.answersChallenge = true;
}

}  // namespace

ScriptModes ScriptModes::takeFrom(URLRequest& request) {
    ScriptModes modes;
    const auto field = request.value("Accept");
    if (!field)
        return modes;
    bool found = false;
    std::string kept;
    for (const auto& element : http::splitList(*field)) {
        const auto parsed = http::parseParameterizedValue(element);
        if (!equalsIgnoringCase(parsed.value, acceptType)) {
            kept += (kept.empty() ? "" : ", ") + element;
            continue;
        }
        found = true;
        for (const auto& [name, value] : parsed.parameters)
            takeMode(modes, name, value);
    }
    if (found)
        request.setValue(kept.empty() ? "*/*" : kept, "Accept");
    return modes;
}

// ---------------------------------------------------------------------------------------------
// The exchange

void ProxyExchange::attach(const std::shared_ptr<WKURLSchemeTask>& task,
                           std::function<void()> stop) {
    veltra::checkOnMainThread();
    stop_ = std::move(stop);
    veltra::MutexLock lock(mutex_);
    task_ = task;
}

void ProxyExchange::refuse(int status) {
    {
        veltra::MutexLock lock(mutex_);
        closeAfter_ = true;
    }
    respond(fmt::format("HTTP/1.1 {} {}\r\nContent-Length: 0\r\n{}\r\n", status,
                        reasonPhrase(status), unstorable),
            false, 0);
    close(End::finished);
}

void ProxyExchange::requireCredentialedAccess(std::string origin) {
    veltra::checkOnMainThread();
    credentialedOrigin_ = std::move(origin);
}

bool ProxyExchange::allowed(const URLResponsePtr& response) const {
    veltra::checkOnMainThread();
    if (credentialedOrigin_.empty())
        return true;
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    return http && http->value("Access-Control-Allow-Origin") == credentialedOrigin_ &&
           http->value("Access-Control-Allow-Credentials") == "true";
}

void ProxyExchange::cancel() {
    close(End::cancelled);
}

void ProxyExchange::respond(std::string head, bool chunked, std::optional<std::uint64_t> length) {
    veltra::MutexLock lock(mutex_);
    if (head_ || end_ != End::open)
        return;
    head_ = std::move(head);
    chunked_ = chunked;
    length_ = length;
    changed_.notify_all();
}

void ProxyExchange::close(End how) {
    veltra::MutexLock lock(mutex_);
    if (end_ == End::open)
        end_ = how;
    changed_.notify_all();
}

std::string ProxyExchange::headOf(int status, const boost::json::array& headers,
                                  std::string_view framing) const {
    std::string text = fmt::format("HTTP/1.1 {} {}\r\n", status, reasonPhrase(status));
    for (const auto& header : headers) {
        const auto& field = header.as_object();
        const std::string name = protocol::text(field, "name");
        // Cookies reach the browser through the web view's cookie store, not from the proxy.
        if (equalsIgnoringCase(name, "Set-Cookie") || equalsIgnoringCase(name, "Set-Cookie2") ||
            equalsIgnoringCase(name, "Connection") || equalsIgnoringCase(name, "Keep-Alive") ||
            isProxyChallengeField(name) || equalsIgnoringCase(name, pagescripts::challengeCarrier))
            continue;
        // The browser would answer a server's challenge with a prompt nobody sees, and the
        // request would wait for it for good; the page's script reads the field back.
        const bool challenge = !answersChallenge_ && equalsIgnoringCase(name, "WWW-Authenticate");
        text += (challenge ? std::string(pagescripts::challengeCarrier) : name) + ": " +
                protocol::text(field, "value") + "\r\n";
    }
    text += unstorable;
    text += framing;
    text += "\r\n";
    return text;
}

void ProxyExchange::taskDidPerformRedirection(WKURLSchemeTask&, URLResponsePtr response,
                                              URLRequest newRequest) {
    veltra::checkOnMainThread();
    if (!allowed(response)) {
        stop_ = nullptr;
        close(End::failed);
        return;
    }
    auto [status, headers] = protocol::describeResponse(response);
    if (status < 300 || status > 399)
        status = 302;
    boost::json::array kept;
    for (auto& header : headers) {
        if (!equalsIgnoringCase(header.as_object().at("name").as_string(), "Location"))
            kept.push_back(std::move(header));
    }
    const std::string location = newRequest.url() ? newRequest.url()->absoluteString() : "";
    respond(headOf(status, kept, "Location: " + location + "\r\nContent-Length: 0\r\n"), false, 0);
    stop_ = nullptr;
    close(End::finished);
}

void ProxyExchange::taskWillPerformRedirection(WKURLSchemeTask& task, URLResponsePtr response,
                                               URLRequest proposedRequest,
                                               WKURLSchemeTask::RedirectDecision) {
    taskDidPerformRedirection(task, std::move(response), std::move(proposedRequest));
}

void ProxyExchange::taskDidReceiveResponse(WKURLSchemeTask&, URLResponsePtr response) {
    veltra::checkOnMainThread();
    auto [status, headers] = protocol::describeResponse(response);
    // A server's 407 would reach the browser as its proxy's own challenge, and have it drop (or
    // wait for) the credential: it fails as it does where the browser reached the server itself.
    if (!allowed(response) || status == 407) {
        // As a failed load: the browser's connection closes before any answer, and the task
        // stops.
        if (auto stop = std::exchange(stop_, nullptr))
            DispatchQueue::main()->async(std::move(stop));
        close(End::failed);
        return;
    }
    const auto length = protocol::announcedBodyLength(response);
    if (headRequest_ || noBodyStatus(status)) {
        const std::string framing =
            headRequest_ && length ? fmt::format("Content-Length: {}\r\n", *length) : "";
        respond(headOf(status, headers, framing), false, 0);
        return;
    }
    if (length) {
        respond(headOf(status, headers, fmt::format("Content-Length: {}\r\n", *length)), false,
                length);
    } else {
        respond(headOf(status, headers, "Transfer-Encoding: chunked\r\n"), true, std::nullopt);
    }
}

void ProxyExchange::taskDidReceiveData(WKURLSchemeTask&, Bytes data) {
    if (data.empty())
        return;
    veltra::MutexLock lock(mutex_);
    if (end_ == End::open)
        pieces_.push_back(std::move(data));
    changed_.notify_all();
}

void ProxyExchange::taskDidFinish(WKURLSchemeTask&) {
    veltra::checkOnMainThread();
    stop_ = nullptr;
    close(End::finished);
}

void ProxyExchange::taskDidFail(WKURLSchemeTask&, ErrorPtr) {
    veltra::checkOnMainThread();
    stop_ = nullptr;
    close(End::failed);
}

bool ProxyExchange::deliver(const std::function<bool(std::string_view)>& send,
                            const std::function<bool()>& browserLeft) {
    veltra::MutexLock lock(mutex_);
    // Waits, and sees meanwhile whether the browser gave the request up.
    auto waitFor = [&](auto ready) NO_THREAD_SAFETY_ANALYSIS {
        while (!lock.waitFor(changed_, std::chrono::milliseconds(200), ready)) {
            lock.unlock();
            const bool left = browserLeft();
            lock.lock();
            if (left)
                return false;
        }
        return true;
    };
    auto gaveUp = [&]() NO_THREAD_SAFETY_ANALYSIS {
        end_ = End::cancelled;
        lock.unlock();
        DispatchQueue::main()->async([self = shared_from_this()] {
            veltra::checkOnMainThread();
            if (auto stop = std::exchange(self->stop_, nullptr))
                stop();
        });
        return false;
    };
    if (!waitFor([&]() REQUIRES(mutex_) { return head_ || end_ != End::open; }))
        return gaveUp();
    // Failed before any answer: a failed load. A head the browser cannot take fails it at once;
    // a connection that just closed would have the browser send the request again.
    if (!head_) {
        const bool failed = end_ == End::failed;
        lock.unlock();
        if (failed)
            send(failedLoad);
        return false;
    }
    std::string head = std::move(*head_);
    const bool chunked = chunked_;
    std::uint64_t remaining = length_.value_or(0);
    const bool counted = length_.has_value();
    lock.unlock();
    bool writing = send(head);
    lock.lock();
    for (;;) {
        if (!waitFor([&]() REQUIRES(mutex_) { return !pieces_.empty() || end_ != End::open; }))
            return gaveUp();
        if (pieces_.empty()) {
            const End end = end_;
            const bool reusable = end == End::finished && !closeAfter_;
            lock.unlock();
            // A broken-off answer ends without its last chunk, or short of its length: the
            // browser reports a failed load.
            if (end != End::finished || !writing)
                return false;
            if (chunked)
                writing = send("0\r\n\r\n");
            return writing && reusable && (!counted || remaining == 0);
        }
        Bytes piece = std::move(pieces_.front());
        pieces_.pop_front();
        auto task = task_.lock();
        lock.unlock();
        std::string_view bytes(reinterpret_cast<const char*>(piece.data()), piece.size());
        if (writing && chunked) {
            writing = send(fmt::format("{:x}\r\n", piece.size())) && send(bytes) && send("\r\n");
        } else if (writing && counted) {
            // Never past the announced length: the browser would take the rest for the next
            // answer.
            bytes = bytes.substr(
                0, static_cast<std::size_t>(std::min<std::uint64_t>(remaining, bytes.size())));
            remaining -= bytes.size();
            writing = send(bytes);
        }
        if (task)
            WKURLSchemeTaskAccess::didPassOn(*task, piece.size());
        lock.lock();
        if (!writing)
            return gaveUp();
    }
}

}  // namespace webpage

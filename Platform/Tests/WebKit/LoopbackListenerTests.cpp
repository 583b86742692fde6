#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Tests/WebKit/PageProxyTestSupport.h"
#include "Platform/WebKit/DevTools/LoopbackListener.h"
#include "Platform/WebKit/DevTools/RequestHead.h"

namespace {

// A connection to `port` that has sent `head` and not yet its end.
FileDescriptor startedHead(std::uint16_t port, const std::string& head) {
    FileDescriptor fd = connectedToLoopback(port);
    if (fd && !sendAll(fd.get(), head))
        fd.reset();
    return fd;
}

// The answer's first line on a connection to `port` that sent `request`.
std::string answerTo(std::uint16_t port, const std::string& request) {
    FileDescriptor fd = startedHead(port, request);
    const std::string answer = fd ? receivedUntil(fd.get(), "\r\n") : "";
    return answer.substr(0, answer.find("\r\n"));
}

// A head read as its bytes arrive, in pieces of any size, is the head read at once; one that
// grows past the bound is too large however it comes.
TEST(RequestHeadTest, AHeadReadAsItsBytesArriveIsTheHeadReadAtOnce) {
    const std::string wire =
        "POST http://qx.example/qxCases HTTP/1.1\r\nHost: qx.example\r\nX-Qx: one\r\n"
        "X-Qx: two\r\nContent-Length: 2\r\n\r\nqx";
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, wire.size()}) {
        webpage::HeadReader reader(1024);
        std::string bytes;
        webpage::ParsedHead parsed;
        for (std::size_t at = 0; parsed.status == webpage::HeadStatus::incomplete; at += piece) {
            bytes += wire.substr(at, piece);
            parsed = reader.read(bytes);
        }
        ASSERT_EQ(parsed.status, webpage::HeadStatus::complete) << piece;
        EXPECT_EQ(parsed.head.method, "POST") << piece;
        EXPECT_EQ(parsed.head.target, "http://qx.example/qxCases") << piece;
        EXPECT_EQ(parsed.head.fields.size(), 4u) << piece;
        EXPECT_EQ(parsed.head.field("X-Qx"), "one") << piece;
        EXPECT_EQ(parsed.head.length, 2u) << piece;
        EXPECT_EQ(parsed.size, wire.size() - 2) << piece;
    }
    for (std::size_t piece : {1u, 100u}) {
        webpage::HeadReader reader(256);
        std::string bytes = "GET / HTTP/1.1\r\n";
        webpage::ParsedHead parsed = reader.read(bytes);
        while (parsed.status == webpage::HeadStatus::incomplete && bytes.size() < 4096) {
            bytes += std::string(piece, 'q') + (bytes.size() % 50 == 0 ? ": q\r\n" : "");
            parsed = reader.read(bytes);
        }
        EXPECT_EQ(parsed.status, webpage::HeadStatus::tooLarge) << piece;
    }
}

// A listener of the test's own, within `limits`, whose every request `serve` answers.
std::uint16_t listenerWithin(webpage::LoopbackLimits limits,
                             std::function<void()> serve = nullptr) {
    return webpage::serveOnLoopback("a test's endpoint", limits,
                                    [serve](webpage::ArrivedRequest& request) {
                                        if (serve)
                                            serve();
                                        return sendAll(request.connection.get(),
                                                       "HTTP/1.1 200 OK\r\nContent-Length: "
                                                       "6\r\n\r\nserved");
                                    });
}

// A listener of the test's own, within `limits`, whose requests are each held on their thread
// until released.
class HeldRequests {
  public:
    explicit HeldRequests(webpage::LoopbackLimits limits)
        : port_(listenerWithin(limits, [state = state_, released = released_] {
              ++state->serving;
              released.wait();
          })) {}
    std::uint16_t port() const { return port_; }
    void release() { state_->release.set_value(); }
    // How many requests were held so far.
    const std::atomic<int>& serving() const { return state_->serving; }

  private:
    struct State {
        std::promise<void> release;
        std::atomic<int> serving{0};
    };
    // Kept by the listener, which outlives the test.
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::shared_future<void> released_ = state_->release.get_future().share();
    const std::uint16_t port_;  // last: its listener takes the two above
};

// Whether `condition` holds within `limit`.
bool within(const std::function<bool()>& condition,
            std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Whether the listener closed `fd` (reset, when it left bytes unread), rather than leaving it
// open past the connection's 10 s.
bool closedBy(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// What any local process can make the listener hold is bounded: past the bound of waiting
// connections the one waiting longest goes, a head that takes too long goes, and requests
// beyond the serving threads wait for one instead of starting another.
TEST(LoopbackListenerIntegrationTest, WaitingConnectionsHeadTimeAndServingThreadsAreBounded) {
    const std::string started = "GET / HTTP/1.1\r\nHost: qx.example\r\n";
    // Threads first, while no other connection comes or goes.
    {
        webpage::LoopbackLimits limits;
        limits.serving = 1;
        HeldRequests held(limits);
        const auto port = held.port();
        const auto& serving = held.serving();
        std::atomic<int> threads{0};
        webpage::setLoopbackThreadStarter([&](std::function<void()> work) {
            ++threads;
            std::thread(std::move(work)).detach();
        });
        const auto waitingBecomes = [](std::size_t count) {
            return within([&] { return webpage::loopbackLoad().waiting == count; });
        };
        const std::size_t idle = webpage::loopbackLoad().waiting;
        FileDescriptor two = startedHead(port, started);
        ASSERT_TRUE(waitingBecomes(idle + 1));
        FileDescriptor one = startedHead(port, started + "\r\n");
        ASSERT_TRUE(within([&] { return serving == 1; }));
        ASSERT_TRUE(sendAll(two.get(), "\r\n"));
        ASSERT_TRUE(waitingBecomes(idle));
        // The listener takes its events one by one: once a connection that came later waits,
        // the second request has been handed on.
        FileDescriptor later = startedHead(port, started);
        const bool handedOn = waitingBecomes(idle + 1);
        webpage::setLoopbackThreadStarter(nullptr);
        ASSERT_TRUE(handedOn);
        EXPECT_EQ(threads, 1);
        EXPECT_EQ(serving, 1);
        held.release();
        char answer[64];
        EXPECT_GT(::recv(two.get(), answer, sizeof answer, 0), 0);
        EXPECT_EQ(serving, 2);
    }
    {
        webpage::LoopbackLimits limits;
        limits.waiting = 2;
        const auto port = listenerWithin(limits);
        FileDescriptor first = startedHead(port, started);
        FileDescriptor second = startedHead(port, started);
        FileDescriptor third = startedHead(port, started);
        EXPECT_TRUE(closedBy(first.get()));
    }
    {
        webpage::LoopbackLimits limits;
        limits.firstHead = std::chrono::seconds(1);
        const auto port = listenerWithin(limits);
        FileDescriptor slow = startedHead(port, started);
        EXPECT_TRUE(closedBy(slow.get()));
    }
}

// Serving threads that a flood started end once their idle time has passed, though requests
// keep coming: each is given to the thread idle last, so the others stay idle. Before, any idle
// thread was woken, and steady traffic kept every one of them from ending.
TEST(LoopbackListenerIntegrationTest, ThreadsAFloodStartedEndThoughTrafficGoesOn) {
    webpage::LoopbackLimits limits;
    limits.serving = 16;
    limits.idleThread = std::chrono::milliseconds(500);
    HeldRequests held(limits);
    const auto port = held.port();
    const auto& serving = held.serving();
    // Those of this listener's threads that live: the flood's first.
    auto alive = std::make_shared<std::atomic<int>>(0);
    webpage::setLoopbackThreadStarter([alive](std::function<void()> work) {
        ++*alive;
        std::thread([alive, work = std::move(work)] {
            work();
            --*alive;
        }).detach();
    });
    const std::string request = "GET / HTTP/1.1\r\nHost: qx.example\r\n\r\n";
    std::vector<FileDescriptor> flood;
    for (std::size_t i = 0; i < limits.serving; ++i)
        flood.push_back(startedHead(port, request));
    const bool flooded = within([&] { return serving == static_cast<int>(limits.serving); });
    held.release();
    for (const auto& fd : flood)
        EXPECT_EQ(receivedUntil(fd.get(), "served").find("HTTP/1.1 200 OK"), 0u);
    flood.clear();
    ASSERT_TRUE(flooded);
    EXPECT_EQ(*alive, static_cast<int>(limits.serving));
    // One request after another, for at most twenty idle times, until the threads are the few
    // that traffic needs.
    const auto traffic = std::chrono::steady_clock::now();
    int answered = 0;
    const bool few = within(
        [&] {
            answered += answerTo(port, request) == "HTTP/1.1 200 OK";
            return *alive <= 2;
        },
        std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - traffic;
    webpage::setLoopbackThreadStarter(nullptr);
    EXPECT_TRUE(few) << *alive << " threads after " << answered << " requests";
    EXPECT_LT(took, 4 * limits.idleThread);
    EXPECT_GT(answered, 0);
}

// The bytes that came to the connections the listener on `port` accepted and that it has not
// read yet.
std::size_t unreadAt(std::uint16_t port) {
    std::size_t unread = 0;
    for (const auto& socket : kernelSocketsOn(port))
        if (socket.established)
            unread += socket.unread;
    return unread;
}

// Any local process can hold hundreds of connections whose long heads grow a byte at a time:
// the listener looks at each byte once, so its one thread still reads other heads, and request
// after request is answered while the flood goes on. Before, each byte had the whole head
// parsed again, and the thread fell seconds behind.
TEST(LoopbackListenerIntegrationTest, SlowBytesOnLongHeadsLeaveOtherRequestsServed) {
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur =
        std::max<rlim_t>(descriptors.rlim_cur, std::min<rlim_t>(descriptors.rlim_max, 4096));
    ::setrlimit(RLIMIT_NOFILE, &descriptors);
    webpage::LoopbackLimits limits;
    limits.firstHead = std::chrono::seconds(120);
    const auto port =
        webpage::serveOnLoopback("a test's endpoint", limits, [](webpage::ArrivedRequest& request) {
            return sendAll(request.connection.get(),
                           "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nserved");
        });
    // Below the bounds of waiting connections and of a head's size, in fields of 100 bytes,
    // each one more to read.
    std::string head = "GET / HTTP/1.1\r\nHost: qx.example\r\n";
    while (head.size() < 250 * 1024)
        head += "X-Qx: " + std::string(92, 'q') + "\r\n";
    head += "X-Qx: ";
    std::vector<FileDescriptor> slow;
    for (int i = 0; i < 500; ++i)
        slow.push_back(startedHead(port, head));
    ASSERT_EQ(std::count_if(slow.begin(), slow.end(), [](const auto& fd) { return !fd; }), 0);
    // The flood's clock starts once the listener has read the heads so far, which a loaded
    // machine takes seconds to do.
    ASSERT_TRUE(within(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return unreadAt(port) == 0;
        },
        std::chrono::seconds(60)))
        << unreadAt(port) << " bytes unread";
    // A byte on each, every 50 ms, for 3 s; an idle listener answers in a millisecond. One that
    // parses each whole head again at every byte answers a request once it has been round all
    // the heads, a few times a second at best, so the flood would end long before the 200th.
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::thread flood([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!stop && std::chrono::steady_clock::now() < until) {
            for (const auto& fd : slow)
                ::send(fd.get(), "q", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ended = true;
    });
    constexpr int wanted = 200;
    int answered = 0;
    while (answered < wanted && !ended &&
           answerTo(port, "GET / HTTP/1.1\r\nHost: qx.example\r\n\r\n") == "HTTP/1.1 200 OK")
        ++answered;
    const bool floodWasOn = !ended;
    stop = true;
    flood.join();
    EXPECT_EQ(answered, wanted);
    EXPECT_TRUE(floodWasOn) << "the requests were served only once the flood had ended";
}

}  // namespace

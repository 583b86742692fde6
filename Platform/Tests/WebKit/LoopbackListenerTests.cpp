#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/WebKit/DevTools/LoopbackListener.h"
#include "Platform/WebKit/DevTools/RequestHead.h"

namespace {

// A connection to `port` that has sent `head` and not yet its end.
FileDescriptor startedHead(std::uint16_t port, const std::string& head) {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        !sendAll(fd.get(), head))
        fd.reset();
    return fd;
}

// The answer's first line on a connection to `port` that sent `request`.
std::string answerTo(std::uint16_t port, const std::string& request) {
    FileDescriptor fd = startedHead(port, request);
    std::string answer;
    char chunk[256];
    while (fd && answer.find("\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd.get(), chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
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
    // A byte on each, every 50 ms, for 3 s; an idle listener answers in a millisecond.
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
    int answered = 0;
    while (answered < 10 && answerTo(port, "GET / HTTP/1.1\r\nHost: qx.example\r\n\r\n") ==
                                "HTTP/1.1 200 OK")
        ++answered;
    const bool floodWasOn = !ended;
    stop = true;
    flood.join();
    EXPECT_EQ(answered, 10);
    EXPECT_TRUE(floodWasOn) << "the requests were served only once the flood had ended";
}

}  // namespace

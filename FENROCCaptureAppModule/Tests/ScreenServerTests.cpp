// The screen's pictures: a new picture that changes part of the last is offered as that part, at
// its place, beside the whole picture.

#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FENROCCaptureAppModule/Program/ScreenServer.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIImage.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

constexpr UIImagePixel white{255, 255, 255, 255};
constexpr UIImagePixel red{255, 0, 0, 255};

UIImageBitmap blank(std::size_t width, std::size_t height) {
    return {width, height, std::vector<UIImagePixel>(width * height, white)};
}

UIImageBitmap with(UIImageBitmap bitmap, std::vector<std::pair<std::size_t, std::size_t>> points) {
    for (const auto& [x, y] : points)
        bitmap.pixels[y * bitmap.width + x] = red;
    return bitmap;
}

TEST(ScreenServer, TheChangedRegionHoldsEveryChangedPixel) {
    const struct {
        const char* what;
        UIImageBitmap after;
        std::optional<PictureRegion> within;  // the only part drawn again
        std::optional<PictureRegion> region;
    } cases[] = {
        {"the same picture", blank(40, 30), std::nullopt, std::nullopt},
        {"one pixel", with(blank(40, 30), {{7, 5}}), std::nullopt, PictureRegion{7, 5, 1, 1}},
        {"the corners", with(blank(40, 30), {{0, 0}, {39, 29}}), std::nullopt,
         PictureRegion{0, 0, 40, 30}},
        {"two apart", with(blank(40, 30), {{30, 2}, {3, 20}}), std::nullopt,
         PictureRegion{3, 2, 28, 19}},
        {"another size", blank(20, 30), PictureRegion{0, 0, 5, 5}, PictureRegion{0, 0, 20, 30}},
        {"inside the part drawn", with(blank(40, 30), {{12, 9}, {14, 10}}),
         PictureRegion{10, 8, 10, 10}, PictureRegion{12, 9, 3, 2}},
        {"at the part's far edges", with(blank(40, 30), {{19, 17}}), PictureRegion{10, 8, 10, 10},
         PictureRegion{19, 17, 1, 1}},
        {"the part drawn again the same", blank(40, 30), PictureRegion{10, 8, 10, 10},
         std::nullopt},
        {"no part drawn", with(blank(40, 30), {{1, 1}}), PictureRegion{}, std::nullopt},
        {"a part reaching beyond the picture", with(blank(40, 30), {{39, 29}}),
         PictureRegion{30, 20, 50, 50}, PictureRegion{39, 29, 1, 1}},
    };
    for (const auto& change : cases)
        EXPECT_EQ(changedRegion(blank(40, 30), change.after, change.within), change.region)
            << change.what;
}

// The page's requests, with the token.
struct Page {
    httplib::Client client;
    std::string token;

    explicit Page(const ScreenServer& server)
        : client("127.0.0.1", server.port()),
          token(server.url().substr(server.url().find("token=") + 6)) {}
    httplib::Result get(const std::string& path, const std::string& more = "") {
        return client.Get(path + "?token=" + token + more);
    }
    // The event stream's first message.
    std::string event() {
        std::string message;
        client.Get("/events?token=" + token, [&](const char* data, std::size_t size) {
            message.assign(data, size);
            return !message.starts_with("data:");
        });
        return message;
    }
};

std::shared_ptr<UIImage> decoded(const httplib::Result& result) {
    if (!result || result->status != 200)
        return nullptr;
    return UIImage::imageWithData(
        std::vector<std::uint8_t>(result->body.begin(), result->body.end()));
}

TEST(ScreenServer, APictureThatChangesAPartOffersThePartAtItsPlace) {
    auto server = ScreenServer::start(0, 2, [](std::string, auto reply) { reply({}); });
    ASSERT_TRUE(server);
    Page page(*server);
    server->publishFrame(UIImage::make(blank(40, 30), 2));
    EXPECT_EQ(page.event(), "data: 1\n\n");
    EXPECT_EQ(page.get("/patch.png", "&n=1")->status, 404);

    const auto changed = with(blank(40, 30), {{10, 4}, {12, 6}});
    server->publishFrame(UIImage::make(changed, 2));
    EXPECT_EQ(page.event(), "data: 2 1 10 4\n\n");
    const auto part = decoded(page.get("/patch.png", "&n=2"));
    ASSERT_TRUE(part);
    ASSERT_EQ(part->bitmap()->width, 3u);
    ASSERT_EQ(part->bitmap()->height, 3u);
    for (std::size_t y = 0; y < 3; ++y) {
        for (std::size_t x = 0; x < 3; ++x)
            EXPECT_EQ(part->bitmap()->at(x, y), changed.at(10 + x, 4 + y)) << x << "," << y;
    }
    const auto whole = page.get("/frame.png");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->get_header_value("X-Frame-Number"), "2");
    const auto picture = decoded(whole);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap()->pixels, changed.pixels);

    // The same picture again is nothing new; one that changes most of it comes whole.
    server->publishFrame(UIImage::make(changed, 2));
    EXPECT_EQ(page.event(), "data: 2 1 10 4\n\n");
    server->publishFrame(UIImage::make(with(changed, {{0, 0}, {39, 29}}), 2));
    EXPECT_EQ(page.event(), "data: 3\n\n");
    EXPECT_EQ(page.get("/patch.png", "&n=2")->status, 404);
    EXPECT_EQ(page.get("/patch.png", "&n=3")->status, 404);
    EXPECT_EQ(page.get("/frame.png")->get_header_value("X-Frame-Number"), "3");
}

// A screen whose program draws the picture of now a moment after it is asked for one, on another
// thread, as the program's main queue would.
struct LateDrawing {
    explicit LateDrawing(std::chrono::milliseconds late = std::chrono::milliseconds(300))
        : late(late) {}
    const std::chrono::milliseconds late;
    const UIImageBitmap now = with(blank(40, 30), {{5, 5}});
    std::atomic<int> asked{0};
    std::thread drawing;
    std::unique_ptr<ScreenServer> server = ScreenServer::start(
        0, 2, [](std::string, auto reply) { reply({}); },
        [this] {
            ++asked;
            drawing = std::thread([this] {
                std::this_thread::sleep_for(late);
                server->publishFrame(UIImage::make(now, 2));
            });
        });
    ~LateDrawing() {
        if (drawing.joinable())
            drawing.join();
    }
};

// No picture is drawn while no page looks: the first page to look asks for one, and a picture it
// fetches then is the one of now, drawn after it asked, not the one of when the last page stopped
// looking.
TEST(ScreenServer, APageThatStartsLookingGetsThePictureOfNow) {
    LateDrawing screen;
    ASSERT_TRUE(screen.server);
    screen.server->publishFrame(UIImage::make(blank(40, 30), 2));
    EXPECT_FALSE(screen.server->looked());

    Page page(*screen.server);
    const auto picture = decoded(page.get("/frame.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap()->pixels, screen.now.pixels);
    EXPECT_EQ(screen.asked.load(), 1);
    EXPECT_TRUE(screen.server->looked());

    // A page that looks on asks for nothing more: the pictures follow the screen meanwhile.
    EXPECT_TRUE(decoded(page.get("/frame.png")));
    EXPECT_TRUE(decoded(page.get("/patch.png", "&n=2")));
    EXPECT_EQ(screen.asked.load(), 1);
}

// A picture fetched while pages look but before the first one is drawn waits for it, rather than
// answering that nothing is on the screen.
TEST(ScreenServer, APictureFetchedBeforeTheFirstIsDrawnWaitsForIt) {
    LateDrawing screen;
    ASSERT_TRUE(screen.server);
    Page page(*screen.server);
    // A part is never waited for: the page looks from now on, and the first picture is asked for.
    EXPECT_EQ(page.get("/patch.png", "&n=1")->status, 404);
    const auto picture = decoded(page.get("/frame.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap()->pixels, screen.now.pixels);
    EXPECT_EQ(screen.asked.load(), 1);
}

// A busy program draws its first picture later than a fresh one is waited for; with nothing to
// fall back on, the fetch waits for it rather than answering that there is none.
TEST(ScreenServer, AFirstPictureDrawnLateStillReachesTheFetchThatAskedForIt) {
    LateDrawing screen(
        std::chrono::duration_cast<std::chrono::milliseconds>(ScreenServer::freshPictureLimit) +
        std::chrono::milliseconds(500));
    ASSERT_TRUE(screen.server);
    Page page(*screen.server);
    const auto picture = decoded(page.get("/frame.png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap()->pixels, screen.now.pixels);
}

// A screen that draws nothing says so, as a state that passes, not as a missing page.
TEST(ScreenServer, APictureOfAScreenThatDrewNoneIsRefusedForNowWithTheReason) {
    const auto server = ScreenServer::start(0, 2, [](std::string, auto reply) { reply({}); });
    ASSERT_TRUE(server);
    Page page(*server);
    const auto answer = page.get("/frame.png");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    EXPECT_EQ(answer->get_header_value("Retry-After"), "1");
    EXPECT_NE(answer->body.find("no picture yet"), std::string::npos) << answer->body;
}

// A command's body is taken whole up to the limit, whatever its declared type (`curl -d` says
// form-urlencoded), and refused beyond it with the reason; the handler, on the main queue, sees
// it as sent.
TEST(ScreenServer, ACommandUpToTheLimitIsTakenWhateverItsContentType) {
    std::size_t heard = 0;
    const auto server = ScreenServer::start(0, 2, [&](std::string body, auto reply) {
        heard = body.size();
        reply({200, "application/json", "{}"});
    });
    ASSERT_TRUE(server);
    Page page(*server);
    // Sent with its length, or chunked (a length nobody declared).
    const auto post = [&](std::size_t size, const char* type, bool chunked = false) {
        const std::string start = R"({"action":"wait","text":")";
        const auto command = start + std::string(size - start.size() - 2, 'q') + "\"}";
        auto answer = std::async(std::launch::async, [&, command, chunked] {
            const auto path = "/command?token=" + page.token;
            if (!chunked)
                return page.client.Post(path, command, type);
            return page.client.Post(
                path,
                [&command](std::size_t offset, httplib::DataSink& sink) {
                    if (offset < command.size())
                        sink.write(command.data() + offset,
                                   std::min<std::size_t>(4096, command.size() - offset));
                    else
                        sink.done();
                    return true;
                },
                type);
        });
        pumpMainQueueUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answer.get();
    };
    for (const char* type :
         {"application/x-www-form-urlencoded", "application/json", "text/plain"}) {
        SCOPED_TRACE(type);
        for (const std::size_t size : {std::size_t{9000}, ScreenServer::bodyLimit}) {
            heard = 0;
            const auto answer = post(size, type);
            ASSERT_TRUE(answer) << size;
            EXPECT_EQ(answer->status, 200) << size << ": " << answer->body;
            EXPECT_EQ(heard, size);
        }
        heard = 0;
        const auto over = post(ScreenServer::bodyLimit + 1, type);
        ASSERT_TRUE(over);
        EXPECT_EQ(over->status, 413);
        EXPECT_NE(over->body.find("The request's body is too large."), std::string::npos)
            << over->body;
        ASSERT_TRUE(drainMainQueue());
        EXPECT_EQ(heard, 0u);
    }
    heard = 0;
    const auto chunked = post(ScreenServer::bodyLimit, "application/json", true);
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 200) << chunked->body;
    EXPECT_EQ(heard, ScreenServer::bodyLimit);
    heard = 0;
    const auto overChunked = post(ScreenServer::bodyLimit + 1, "application/json", true);
    ASSERT_TRUE(overChunked);
    EXPECT_EQ(overChunked->status, 413) << overChunked->body;
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(heard, 0u);
}

// What the server on `port` answers to `request`, sent as raw bytes: everything until it closes,
// or until 10 s pass.
std::string rawAnswer(std::uint16_t port, const std::string& request) {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const timeval limit{10, 0};
    if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !fd.writeAll(request))
        return {};
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd.get(), buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    return answer;
}

// A command whose body could not be read whole (its chunks framed wrong) is refused with the
// reason, and nothing of it runs.
TEST(ScreenServer, ACommandWhoseBodyCouldNotBeReadIsRefusedUnrun) {
    bool heard = false;
    const auto server = ScreenServer::start(0, 2, [&](std::string, auto reply) {
        heard = true;
        reply({200, "application/json", "{}"});
    });
    ASSERT_TRUE(server);
    const Page page(*server);
    const std::string head = "POST /command?token=" + page.token +
                             " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) +
                             "\r\nConnection: close\r\n";
    const std::string command = R"({"action":"tree"})";
    const std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"a chunk size that is no number", chunked + "qz\r\n" + command + "\r\n0\r\n\r\n"},
        {"a chunk size past any length",
         chunked + "fffffffffffffffffffff\r\n" + command + "\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = rawAnswer(static_cast<std::uint16_t>(server->port()), c.request);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
        EXPECT_NE(answer.find("The request's body could not be read."), std::string::npos)
            << answer;
        ASSERT_TRUE(drainMainQueue());
        EXPECT_FALSE(heard);
    }
}

}  // namespace

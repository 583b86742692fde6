// Answers that reach a real page as they arrive: coded bodies of any size, media read while the
// rest of the file is still coming, event streams that connect again, and large answers of other
// origins, which the page reads only where their server allowed it.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <mutex>
#include <sstream>

#include "LoopbackServer/ContentCoding.h"
#include "TestSupport/HTTPTestRoutes.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;

// A WAV file of `dataSize` bytes of 8-bit mono silence at 8 kHz: one second per 8000 bytes.
std::string waveHeader(std::uint32_t dataSize) {
    std::string header;
    auto number = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    header += "RIFF";
    number(36 + dataSize, 4);
    header += "WAVEfmt ";
    number(16, 4);
    number(1, 2);     // PCM
    number(1, 2);     // mono
    number(8000, 4);  // samples per second
    number(8000, 4);  // bytes per second
    number(1, 2);     // block size
    number(8, 2);     // bits per sample
    header += "data";
    number(dataSize, 4);
    return header;
}

class ProxyBrowserStreamingTest : public ProxyBrowserTest {
  protected:
    ProxyBrowserStreamingTest() {
        // /KXAuth/coded/<coding>/<size>: the pattern of that size, coded.
        server.on("GET", "/KXAuth/coded/*", [](const Request& request, Response& response) {
            const std::string rest = request.path.substr(std::string("/KXAuth/coded/").size());
            const std::string coding = rest.substr(0, rest.find('/'));
            const std::size_t size = std::stoul(rest.substr(rest.find('/') + 1));
            response.set_header("Content-Encoding", coding);
            response.set_content(encodeContent(coding, HTTPTestRoutes::pattern(0, size)),
                                 "application/octet-stream");
        });
    }
};

// A coded answer announces its coded length; its reader gets far more. Sized by the announced
// length, the body's stream filled up before its reader started, and the writer waited on the
// queue that was to start the reader: every web view of the process stopped.
TEST_F(ProxyBrowserStreamingTest, CodedAnswersOfEveryCodingReachScriptsWhole) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    ASSERT_EQ(evaluateText(pageDigestScript), "ready");
    for (const char* coding : {"gzip", "deflate", "br", "zstd"}) {
        for (const std::size_t size :
             {std::size_t{64} * 1024, std::size_t{1024} * 1024 + 1, std::size_t{8} * 1024 * 1024}) {
            const std::string path = fmt::format("/KXAuth/coded/{}/{}", coding, size);
            EXPECT_EQ(awaitInPage(fmt::format("fetch('{}').then(r => r.arrayBuffer())"
                                              ".then(b => digest(new Uint8Array(b)))",
                                              path)),
                      bodyDigest(HTTPTestRoutes::pattern(0, size)))
                << path;
        }
    }
    EXPECT_TRUE(waitUntilProxyIsIdle());
}

// A media player reads a file from its start and needs its head only: the answer reaches it as it
// arrives, of any size. Loaded whole, this one never would: the server holds it after its first
// MiB (the player reads a few hundred KiB before it reports the metadata), and it is larger than
// a whole body may be (100 MiB).
TEST_F(ProxyBrowserStreamingTest, AMediaElementGetsItsMetadataWhileTheFileIsStillComing) {
    constexpr std::uint32_t dataSize = 100u * 1024 * 1024;
    // Shared with the server's threads, which may still serve the file after the test's end.
    struct Media {
        std::string header = waveHeader(dataSize);
        HTTPTestRoutes::Gate rest;
        std::mutex mutex;
        std::vector<std::string> ranges;
    };
    auto media = std::make_shared<Media>();
    server.on(
        "GET", "/KXAuth/media/sound.wav", [media](const Request& request, Response& response) {
            {
                std::lock_guard lock(media->mutex);
                media->ranges.push_back(request.get_header_value("Range"));
            }
            response.set_content_provider(
                media->header.size() + dataSize, "audio/wav",
                [media, held = false](std::size_t offset, std::size_t length,
                                      httplib::DataSink& sink) mutable {
                    if (offset >= 1024 * 1024 && !held) {
                        held = true;
                        if (!media->rest.wait())
                            return false;
                    }
                    const std::string& header = media->header;
                    std::string piece(std::min<std::size_t>(length, 16 * 1024), '\x80');
                    for (std::size_t i = 0; i < piece.size() && offset + i < header.size(); ++i)
                        piece[i] = header[offset + i];
                    return sink.write(piece.data(), piece.size());
                });
        });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    const std::string duration = awaitInPage(R"(new Promise((resolve, reject) => {
            const sound = new Audio();
            sound.preload = 'metadata';
            sound.onloadedmetadata = () => resolve(Math.round(sound.duration));
            sound.onerror = () => reject(new Error('media error ' + sound.error.code));
            sound.src = '/KXAuth/media/sound.wav';
            window.sound = sound;
        }))");
    EXPECT_EQ(duration, std::to_string(dataSize / 8000));
    // The player keeps its request open, only reading no further; without a source it ends it.
    evaluateText("sound.removeAttribute('src'); sound.load(); 'unloaded'");
    media->rest.open();
    EXPECT_TRUE(waitUntilProxyIsIdle());
    std::lock_guard lock(media->mutex);
    ASSERT_FALSE(media->ranges.empty());
    // The player asked for a range, and the request reached the server with it.
    EXPECT_EQ(media->ranges[0].rfind("bytes=0-", 0), 0u) << media->ranges[0];
}

// The browser adds "Last-Event-ID" after the point where the web view sees the request; without
// it, a stream that connects again starts over, for ever.
TEST_F(ProxyBrowserStreamingTest, AnEventSourceThatConnectsAgainSendsItsLastEventId) {
    struct Connections {
        std::mutex mutex;
        std::vector<std::string> lastIds;
    };
    auto connections = std::make_shared<Connections>();
    server.on(
        "GET", "/KXAuth/stream/events", [connections](const Request& request, Response& response) {
            std::size_t connection = 0;
            {
                std::lock_guard lock(connections->mutex);
                connection = connections->lastIds.size();
                connections->lastIds.push_back(request.has_header("Last-Event-ID")
                                                   ? request.get_header_value("Last-Event-ID")
                                                   : "<none>");
            }
            // The first connection ends after two events, the second after one without an id, which
            // keeps the last one for the third.
            const char* bodies[] = {"retry: 10\nid: qx-1\ndata: one\n\nid: qx-2\ndata: two\n\n",
                                    "data: three\n\n", "data: four\n\n"};
            response.set_content(bodies[std::min<std::size_t>(connection, 2)], "text/event-stream");
        });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(awaitInPage(R"(new Promise(resolve => {
            const seen = [];
            const source = new EventSource('/KXAuth/stream/events');
            source.onmessage = event => {
                seen.push(event.data + '#' + event.lastEventId);
                if (seen.length === 4) { source.close(); resolve(seen.join()); }
            };
        }))"),
              "one#qx-1,two#qx-2,three#qx-2,four#qx-2");
    std::lock_guard lock(connections->mutex);
    const auto& lastIds = connections->lastIds;
    ASSERT_GE(lastIds.size(), 3u);
    EXPECT_EQ(lastIds[0], "<none>");
    EXPECT_EQ(lastIds[1], "qx-2");
    EXPECT_EQ(lastIds[2], "qx-2");
}

// An EventSource that was redirected connects again to where it was sent, and there its last id
// once went missing: the web view kept it under the first address, so the events came again.
TEST_F(ProxyBrowserStreamingTest, ARedirectedEventSourceSendsItsLastEventIdWhereItWasSent) {
    struct Connections {
        std::mutex mutex;
        std::vector<std::string> lastIds;
    };
    auto connections = std::make_shared<Connections>();
    server.on("GET", "/KXAuth/stream/moved", [](const Request&, Response& response) {
        response.status = 302;
        response.set_header("Location", "/KXAuth/stream/events");
    });
    server.on(
        "GET", "/KXAuth/stream/events", [connections](const Request& request, Response& response) {
            std::size_t connection = 0;
            {
                std::lock_guard lock(connections->mutex);
                connection = connections->lastIds.size();
                connections->lastIds.push_back(request.has_header("Last-Event-ID")
                                                   ? request.get_header_value("Last-Event-ID")
                                                   : "<none>");
            }
            const char* bodies[] = {"retry: 10\nid: qx-1\ndata: one\n\nid: qx-2\ndata: two\n\n",
                                    "id: qx-3\ndata: three\n\n", "data: four\n\n"};
            response.set_content(bodies[std::min<std::size_t>(connection, 2)], "text/event-stream");
        });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(awaitInPage(R"(new Promise(resolve => {
            const seen = [];
            const source = new EventSource('/KXAuth/stream/moved');
            source.onmessage = event => {
                seen.push(event.data + '#' + event.lastEventId);
                if (seen.length === 4) { source.close(); resolve(seen.join()); }
            };
        }))"),
              "one#qx-1,two#qx-2,three#qx-3,four#qx-3");
    std::lock_guard lock(connections->mutex);
    const auto& lastIds = connections->lastIds;
    ASSERT_GE(lastIds.size(), 3u);
    EXPECT_EQ(lastIds[0], "<none>");
    EXPECT_EQ(lastIds[1], "qx-2");
    EXPECT_EQ(lastIds[2], "qx-3");
}

// Answers over 1 MiB reach the page through a loopback relay, which once allowed every origin to
// read them: a page read another origin's answer that its server never shared.
TEST_F(ProxyBrowserStreamingTest, ALargeAnswerOfAnotherOriginIsReadOnlyWhereItsServerAllowsIt) {
    const std::string pageOrigin = server.baseURL();
    constexpr std::size_t size = 2 * 1024 * 1024;
    server.on("GET", "/open/large/*", [pageOrigin](const Request& request, Response& response) {
        response.set_header("X-Qx-Secret", "hidden");
        if (request.path.ends_with("/shared"))
            response.set_header("Access-Control-Allow-Origin", pageOrigin);
        response.set_content(HTTPTestRoutes::pattern(0, size), "application/octet-stream");
    });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    const std::string other = fmt::format("http://localhost:{}", server.port());
    auto read = [&](const std::string& url) {
        return awaitInPage(
            "fetch('" + url +
            "').then(r => r.arrayBuffer().then("
            "b => b.byteLength + ' ' + r.type + ' ' + r.headers.get('X-Qx-Secret')))");
    };
    EXPECT_EQ(read(other + "/open/large/private"), "error: Failed to fetch");
    EXPECT_EQ(read(other + "/open/large/shared"), fmt::format("{} cors null", size));
    // The page's own origin reads its answers whole, every field included.
    EXPECT_EQ(read("/open/large/private"), fmt::format("{} basic hidden", size));
    EXPECT_TRUE(waitUntilProxyIsIdle());
}

// The browser reports a script's upload as it goes out; it went nowhere while the web view took
// the body from the paused request, so the page heard of no progress at all. The body now goes
// out through the relay, as fast as the server takes it.
TEST_F(ProxyBrowserStreamingTest, AScriptsLargeUploadReportsItsProgressAndArrivesWhole) {
    server.on("POST", "/KXAuth/upload/form", [](const Request& request, Response& response) {
        // The form's file as the server parsed it, and the length the request announced.
        response.set_content(fmt::format("{} {} {}", request.get_header_value("Content-Length"),
                                         request.get_file_value("file").filename,
                                         request.get_file_value("file").content ==
                                             std::string(10 * 1024 * 1024, 'q')),
                             "text/plain");
    });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    const std::string result = awaitInPage(R"(new Promise((resolve, reject) => {
            const progress = [];
            const request = new XMLHttpRequest();
            request.upload.onprogress = event => progress.push(event.loaded + '/' + event.total);
            request.upload.onload = () => progress.push('sent');
            request.onload = () => resolve(request.status + ' ' + request.responseText + ' ' +
                                           progress[progress.length - 2] + ' ' + progress.pop());
            request.onerror = () => reject(new Error('upload failed'));
            request.open('POST', '/KXAuth/upload/form');
            const form = new FormData();
            form.append('file', new Blob([new Uint8Array(10 * 1024 * 1024).fill(113)]), 'qx.bin');
            request.send(form);
        }))",
                                           std::chrono::seconds(90));
    // The multipart framing adds a little to the file's 10 MiB.
    std::istringstream words(result);
    std::string status, announced, filename, intact, lastProgress, sent;
    words >> status >> announced >> filename >> intact >> lastProgress >> sent;
    EXPECT_EQ(status, "200") << result;
    EXPECT_GT(std::stoul(announced), 10u * 1024 * 1024) << result;
    EXPECT_EQ(filename, "qx.bin");
    EXPECT_EQ(intact, "true");
    EXPECT_EQ(lastProgress, announced + "/" + announced);
    EXPECT_EQ(sent, "sent");
}

}  // namespace

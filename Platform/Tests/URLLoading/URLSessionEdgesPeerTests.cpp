// URL loading against servers we did not write at the edges of HTTP (Node.js's tls, http and
// http2 modules, TestSupport/Peers/http-edges.mjs): a TLS front that cuts a body, an HTTP/2
// server that sends GOAWAY and keeps the connection, header blocks past every bound over both
// versions, a Location whose host is UTF-8, and a proxy that refuses the tunnel.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "LoopbackServer/TemporaryDirectory.h"
#include "LoopbackServer/TestCertificates.h"
#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/NodePeer.h"
#include "TestSupport/TestProcess.h"

namespace {

std::string describeError(const ErrorPtr& error) {
    if (!error)
        return "no error";
    std::string text = std::to_string(error->code()) + " " + error->localizedDescription();
    if (const auto found = error->userInfo().find("NSDebugDescription");
        found != error->userInfo().end())
        if (const auto* debug = std::any_cast<std::string>(&found->second))
            text += " (" + *debug + ")";
    return text;
}

// The edges' servers, trusted through the test's authority.
class URLSessionEdgesPeerTest : public URLSessionIntegrationTest {
  protected:
    URLSessionEdgesPeerTest()
        : edges_(std::make_unique<NodePeer>(
              "http-edges.mjs",
              std::vector<std::string>{certificates_.serverCertificatePath().string(),
                                       certificates_.serverKeyPath().string()},
              false)) {}

    // The origin the peer printed after `label` ("TLS", "HTTP", "PROXY", "GOAWAY"); the HTTP/2
    // server is the peer's own origin.
    std::string origin(const std::string& label) const {
        std::istringstream lines(edges_->output());
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(label + " "))
                return line.substr(label.size() + 1);
        }
        ADD_FAILURE() << "the peer named no " << label << " server:\n" << edges_->output();
        return {};
    }

    // A session that trusts the test's authority, whose tasks `delegate` hears.
    std::shared_ptr<URLSession> trustingSession(std::shared_ptr<RecordingDelegate> delegate) {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration->setAdditionalCertificateAuthorities(
            {certificates_.certificateAuthorityPath()});
        auto session = URLSession::make(configuration, std::move(delegate));
        sessions_.push_back(session);
        return session;
    }

    std::shared_ptr<RecordingDelegate> load(const URLRequest& request, bool download = false) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = trustingSession(delegate);
        if (download)
            session->downloadTask(request)->resume();
        else
            session->dataTask(request)->resume();
        EXPECT_TRUE(waitForCompletion(*delegate)) << request.url()->absoluteString();
        return delegate;
    }

    TemporaryDirectory files_;
    TestCertificates certificates_{files_.path()};
    std::unique_ptr<NodePeer> edges_;
};

}  // namespace

// A body delimited by the connection's end is whole only when the TLS session ended with the
// peer's close_notify: a TCP connection cut under it (by the server, or by whoever sits between)
// fails the data and the download task as a lost connection, never as their success.
TEST_F(URLSessionEdgesPeerTest, ATLSBodyCutWithoutCloseNotifyIsALostConnection) {
    ASSERT_TRUE(edges_->listening());
    const auto front = origin("TLS");
    for (const bool download : {false, true}) {
        SCOPED_TRACE(download ? "download task" : "data task");
        const auto cut = load(URLRequest(*URL::make(front + "/cut")), download);
        EXPECT_TRUE(isURLError(cut->completionError(), URLError::networkConnectionLost))
            << describeError(cut->completionError());
        EXPECT_FALSE(cut->has("didFinishDownloading"));
        const auto clean = load(URLRequest(*URL::make(front + "/clean")), download);
        EXPECT_FALSE(clean->completionError()) << describeError(clean->completionError());
        if (download) {
            EXPECT_EQ(clean->downloadedContent(), std::string(500, 'q'));
        } else {
            EXPECT_EQ(text(clean->data()), std::string(500, 'q'));
        }
    }
}

// An HTTP/2 server that refuses the request's stream with GOAWAY and keeps the connection open
// has answered: the task ends as a lost connection at once, not at its time-out; on a new
// connection, and on a kept one whose first request it answered.
TEST_F(URLSessionEdgesPeerTest, AGoAwayThatKeepsTheConnectionEndsTheTask) {
    ASSERT_TRUE(edges_->listening());
    // Longer than the wait for the outcome: a task held to its time-out fails the test.
    const auto patient = [](const std::string& url) {
        URLRequest request(*URL::make(url));
        request.setTimeoutInterval(120);
        return request;
    };
    // The peer says which last stream each GOAWAY named: 0 when it went out before the peer read
    // the request, 1 when the request came first and the peer refused its stream by RST_STREAM
    // instead. Tried until a GOAWAY alone refused the request; every try ends at once.
    const auto printed = [&](const std::string& text) {
        const std::string output = edges_->output();
        int times = 0;
        for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            ++times;
        return times;
    };
    bool refusedByGoAwayAlone = false;
    for (int attempt = 1; attempt <= 5 && !refusedByGoAwayAlone; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        const auto refused = load(patient(origin("GOAWAY") + "/qx-item"));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_TRUE(isURLError(refused->completionError(), URLError::networkConnectionLost))
            << describeError(refused->completionError());
        ASSERT_TRUE(
            pumpMainQueueUntil([&] { return printed("GOAWAY-SENT ") >= attempt; }, kTestWaitLimit));
        refusedByGoAwayAlone = printed("GOAWAY-SENT last stream 0") > 0;
    }
    EXPECT_TRUE(refusedByGoAwayAlone) << edges_->output();

    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setAdditionalCertificateAuthorities({certificates_.certificateAuthorityPath()});
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::make(configuration, delegate);
    sessions_.push_back(session);
    const auto later = origin("GOAWAY-LATER");
    session->dataTask(patient(later + "/qx-first"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate));
    ASSERT_FALSE(delegate->completionError()) << describeError(delegate->completionError());
    session->dataTask(patient(later + "/qx-second"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate, 2));
    EXPECT_TRUE(isURLError(delegate->completionError(), URLError::networkConnectionLost))
        << describeError(delegate->completionError());

    // Two requests at once on a new connection: the first is answered, the second refused.
    auto together = std::make_shared<RecordingDelegate>();
    auto concurrent = URLSession::make(configuration, together);
    sessions_.push_back(concurrent);
    concurrent->dataTask(patient(later + "/qx-one"))->resume();
    concurrent->dataTask(patient(later + "/qx-two"))->resume();
    EXPECT_TRUE(waitForCompletion(*together, 2));
}

// Header fields past 256 KiB are a bad server response, whichever version of HTTP carried them.
TEST_F(URLSessionEdgesPeerTest, HugeHeaderBlocksAreBadServerResponsesOverBothVersions) {
    ASSERT_TRUE(edges_->listening());
    // The HTTP/2 server speaks HTTP/2 to this client.
    const auto hello = load(URLRequest(*URL::make(edges_->url("/hello"))));
    ASSERT_FALSE(hello->completionError()) << describeError(hello->completionError());
    ASSERT_TRUE(hello->metrics());
    EXPECT_EQ(hello->metrics()->transactionMetrics.back().networkProtocolName, "h2");
    for (const auto& server : {origin("HTTP"), edges_->origin()}) {
        SCOPED_TRACE(server);
        const auto huge = load(URLRequest(*URL::make(server + "/huge-headers")));
        EXPECT_TRUE(isURLError(huge->completionError(), URLError::badServerResponse))
            << describeError(huge->completionError());
    }
}

// One long response field is taken up to what the transport takes, over either version of
// HTTP, on a connection of the session's that served a request before too. Over HTTP/1.1 that is
// a header line of 100 KiB (libcurl's own bound): a longer one fails at once as a bad server
// response, the server asked once. Over HTTP/2 it is a field of 64 KiB as the server encodes it
// (nghttp2's bound; a field of one letter repeated is some 85 KB): a longer one ends the
// connection, which fails the request at once, though libcurl takes it for a stale connection
// and asks once more on a new one. Before, a field past 64 KiB over HTTP/2 (the receive buffer)
// failed, and on a kept connection its request waited for good.
TEST_F(URLSessionEdgesPeerTest, OneLongFieldIsTakenUpToTheTransportsBoundOrFailsAtOnce) {
    ASSERT_TRUE(edges_->listening());
    enum class Outcome { taken, badResponse, failed };
    struct Row {
        std::size_t size;
        Outcome outcome;
        int asked = 1;  // times at most
    };
    const std::pair<const char*, std::vector<Row>> versions[] = {
        {"HTTP",
         {{99 * 1024, Outcome::taken},
          {101 * 1024, Outcome::badResponse},
          {150 * 1024, Outcome::badResponse},
          {300 * 1024, Outcome::badResponse}}},
        {"HTTP2",
         {{63 * 1024, Outcome::taken},
          {65 * 1024, Outcome::taken},
          {80 * 1024, Outcome::taken},
          {150 * 1024, Outcome::failed, 2},
          {300 * 1024, Outcome::failed, 2}}},
    };
    for (const auto& [version, rows] : versions) {
        const std::string server =
            version == std::string("HTTP") ? origin("HTTP") : edges_->origin();
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session = trustingSession(delegate);
        int completed = 0;
        for (const auto& [size, outcome, asks] : rows) {
            const std::string path = "/field-" + std::to_string(size);
            SCOPED_TRACE(std::string(version) + " " + path);
            // The connection the field comes on has served a request before.
            session->dataTask(URLRequest(*URL::make(server + "/hello")))->resume();
            ASSERT_TRUE(waitForCompletion(*delegate, ++completed));
            const auto start = std::chrono::steady_clock::now();
            session->dataTask(URLRequest(*URL::make(server + path)))->resume();
            ASSERT_TRUE(waitForCompletion(*delegate, ++completed));
            const auto took = std::chrono::steady_clock::now() - start;
            const auto error = delegate->completionError();
            if (outcome == Outcome::taken) {
                EXPECT_FALSE(error) << describeError(error);
                const auto response =
                    std::dynamic_pointer_cast<const HTTPURLResponse>(delegate->response());
                EXPECT_EQ(response ? response->value("X-Qx-Field").value_or("").size() : 0, size);
            } else {
                EXPECT_TRUE(outcome == Outcome::failed
                                ? error != nullptr
                                : isURLError(error, URLError::badServerResponse))
                    << describeError(error);
                EXPECT_LT(took, std::chrono::seconds(2));
            }
            const std::string asked = std::string("ASKED ") + version + " " + path;
            std::istringstream lines(edges_->output());
            int count = 0;
            for (std::string line; std::getline(lines, line);)
                count += line == asked;
            EXPECT_GE(count, 1);
            EXPECT_LE(count, asks);
        }
    }
}

// A Location whose host is written in UTF-8 is followed to its host's ASCII form (IDNA), as
// browsers and curl follow it.
TEST_F(URLSessionEdgesPeerTest, AUTF8HostInALocationIsFollowed) {
    ASSERT_TRUE(edges_->listening());
    const auto delegate = load(URLRequest(*URL::make(origin("HTTP") + "/idn-redirect")));
    ASSERT_FALSE(delegate->completionError()) << describeError(delegate->completionError());
    EXPECT_EQ(text(delegate->data()), "landed");
    const auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(delegate->response());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->url()->host(), "xn--bcher-kva.localhost");
}

// A proxy that refuses the tunnel has not let the client reach the server: the task cannot
// connect to the host, and the error says what the proxy answered. The proxy comes from the
// environment, as curl reads it, in a process of its own.
TEST_F(URLSessionEdgesPeerTest, AProxyThatRefusesTheTunnelSaysSo) {
    ASSERT_TRUE(edges_->listening());
    TestProcess child("URLSessionProxyChild.DISABLED_ThroughTheRefusingProxy",
                      {{"https_proxy", origin("PROXY")},
                       {"QX_EDGES_TARGET", edges_->url("/hello")},
                       {"QX_EDGES_AUTHORITY", certificates_.certificateAuthorityPath().string()}});
    EXPECT_EQ(child.wait(std::chrono::seconds(60)), 0);
}

TEST(URLSessionProxyChild, DISABLED_ThroughTheRefusingProxy) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setAdditionalCertificateAuthorities({std::getenv("QX_EDGES_AUTHORITY")});
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::make(configuration, delegate);
    session->dataTask(URLRequest(*URL::make(std::getenv("QX_EDGES_TARGET"))))->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->completed(); }, kTestWaitLimit));
    const auto error = delegate->completionError();
    EXPECT_TRUE(isURLError(error, URLError::cannotConnectToHost)) << describeError(error);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("403"), std::string::npos)
        << error->localizedDescription();
    session->invalidateAndCancel();
}

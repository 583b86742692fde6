#include <gtest/gtest.h>

#include <fmt/format.h>
#include <openssl/evp.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCache.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTMultiPartRequest.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLErrorAdditions.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

using Method = VKTHTTPRequest::Method;

// Reads a body stream on a thread of its own, counting what arrived.
class StreamReader {
  public:
    explicit StreamReader(std::shared_ptr<InputStream> stream)
        : stream_(std::move(stream)), thread_([this] { run(); }) {}
    ~StreamReader() { thread_.join(); }

    std::size_t received() const {
        std::lock_guard lock(mutex_);
        return content_.size();
    }
    bool finished() const { return finished_.load(); }
    std::string content() const {
        std::lock_guard lock(mutex_);
        return content_;
    }
    std::ptrdiff_t lastResult() const { return lastResult_.load(); }

  private:
    void run() {
        stream_->open();
        std::uint8_t buffer[4096];
        while (true) {
            const auto count = stream_->read(buffer, sizeof buffer);
            lastResult_ = count;
            if (count <= 0)
                break;
            std::lock_guard lock(mutex_);
            content_.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
        }
        finished_ = true;
    }

    std::shared_ptr<InputStream> stream_;
    mutable std::mutex mutex_;
    std::string content_;
    std::atomic<bool> finished_{false};
    std::atomic<std::ptrdiff_t> lastResult_{0};
    std::thread thread_;
};

std::string sha256(std::string_view data) {
    return HTTPTestRoutes::sha256Hex(data);
}

std::size_t filesIn(const std::filesystem::path& folder) {
    std::error_code ec;
    std::size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file())
            ++count;
    }
    return count;
}

class PageResourceRequest : public VKTHTTPRequest {
  public:
    PageResourceRequest(URL url, URL page)
        : VKTHTTPRequest(Method::get, std::move(url), 30), page_(std::move(page)) {}
    URLRequest urlRequest() const override {
        URLRequest request = VKTHTTPRequest::urlRequest();
        request.setMainDocumentURL(page_);
        return request;
    }

  private:
    URL page_;
};

class HTTPTransferIntegrationTest : public HTTPSessionIntegrationTest {};

class HTTPTLSIntegrationTest : public HTTPSessionIntegrationTest {
  protected:
    HTTPTLSIntegrationTest() : HTTPSessionIntegrationTest(LocalServer::Scheme::https) {}
};

}  // namespace

TEST_F(HTTPTransferIntegrationTest, DownloadSavesTheBodyInAFolderOfItsOwn) {
    routes_->setResource("report.pdf",
                         {"PDF CONTENT", "\"e1\"", std::nullopt, std::nullopt, "application/pdf"});
    auto session = makeSession();
    Completion<VKTFileResponse> completion;
    session->download<VKTFileResponse>(get("/download/report.pdf"), completion.handler())->resume();
    ASSERT_TRUE(completion.wait());
    ASSERT_TRUE(completion.result());
    const auto response = completion.response();
    const std::filesystem::path file = response->fileURL().path();
    EXPECT_EQ(file.parent_path().parent_path(), httpSessionTemporaryDirectory());
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PDF CONTENT");
    EXPECT_EQ(response->mimeType(), "application/pdf");
}

TEST_F(HTTPTransferIntegrationTest, ADownloadAnsweredWithAnErrorFailsAndKeepsNothing) {
    server_.on("GET", "/denied", [](const LocalServer::Request&, LocalServer::Response& response) {
        response.status = 403;
        response.set_content(R"({"error":"insufficient_permissions"})", "application/json");
    });
    auto session = makeSession();
    for (const std::string path : {"/status/404", "/denied"}) {
        SCOPED_TRACE(path);
        Completion<VKTFileResponse> completion;
        session->download<VKTFileResponse>(get(path), completion.handler())->resume();
        ASSERT_TRUE(completion.wait());
        ASSERT_TRUE(completion.error());
        EXPECT_GE(completion.error()->statusCode().rawValue, 400);
    }
    Completion<VKTFileResponse> denied;
    session->download<VKTFileResponse>(get("/denied"), denied.handler())->resume();
    ASSERT_TRUE(denied.wait());
    EXPECT_TRUE(VKTHTTPError::isInsufficientPermissionsError(*denied.error()));
    EXPECT_EQ(filesIn(httpSessionTemporaryDirectory()), 0u);
}

TEST_F(HTTPTransferIntegrationTest, AHostileFileNameStaysInsideItsFolder) {
    server_.on("GET", "/evil", [](const LocalServer::Request&, LocalServer::Response& response) {
        response.set_header("Content-Disposition", R"(attachment; filename="../../../evil.sh")");
        response.set_content("rm -rf /", "application/octet-stream");
    });
    auto session = makeSession();
    Completion<VKTFileResponse> downloaded;
    session->download<VKTFileResponse>(get("/evil"), downloaded.handler())->resume();
    Completion<VKTFileResponse> written;
    session->send<VKTFileResponse>(get("/evil"), written.handler())->resume();
    ASSERT_TRUE(downloaded.wait());
    ASSERT_TRUE(written.wait());
    const auto root = std::filesystem::weakly_canonical(httpSessionTemporaryDirectory());
    for (const auto& response : {downloaded.response(), written.response()}) {
        const auto file =
            std::filesystem::weakly_canonical(std::filesystem::path(response->fileURL().path()));
        EXPECT_EQ(file.parent_path().parent_path(), root) << file;
        EXPECT_NE(file.filename(), "..");
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    EXPECT_EQ(written.response()->suggestedFilename().find('/'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home().root() / "evil.sh"));
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "evil.sh"));
    EXPECT_FALSE(std::filesystem::exists(root.parent_path().parent_path() / "evil.sh"));

    // The files go with their responses.
    const auto file = downloaded.response()->fileURL().path();
    downloaded.reset();
    written.reset();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(HTTPTransferIntegrationTest, AStreamIsReadWhileTheBodyDribblesIn) {
    auto session = makeSession();
    Completion<VKTBodyStreamResponse> completion;
    auto task = session->stream<VKTBodyStreamResponse>(get("/dribble?count=4&size=1000"),
                                                       completion.handler());
    task->resume();
    ASSERT_TRUE(completion.wait());
    ASSERT_TRUE(completion.result());
    StreamReader reader(completion.response()->bodyStream());
    // Each chunk is read before the server sends the next.
    for (std::size_t chunk = 1; chunk <= 3; ++chunk) {
        ASSERT_TRUE(pumpMainQueueUntil([&] { return reader.received() == chunk * 1000; })) << chunk;
        EXPECT_FALSE(reader.finished());
        routes_->gate().release();
    }
    ASSERT_TRUE(pumpMainQueueUntil([&] { return reader.finished(); }));
    EXPECT_EQ(reader.lastResult(), 0);
    EXPECT_EQ(reader.content(), HTTPTestRoutes::pattern(0, 4000));
    EXPECT_EQ(completion.calls(), 1);
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return task->state() == VKTAnyHTTPSessionTask::State::completed; }));
}

TEST_F(HTTPTransferIntegrationTest, AResetMidStreamIsAStreamErrorNotAShortBody) {
    auto session = makeSession();
    Completion<VKTBodyStreamResponse> completion;
    session->stream<VKTBodyStreamResponse>(get("/reset?size=5000"), completion.handler())->resume();
    ASSERT_TRUE(completion.wait());
    ASSERT_TRUE(completion.result());
    const auto stream = completion.response()->bodyStream();
    StreamReader reader(stream);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return reader.finished(); }));
    EXPECT_EQ(reader.received(), 5000u);
    EXPECT_EQ(reader.lastResult(), -1);
    EXPECT_EQ(stream->streamStatus(), StreamStatus::error);
    auto error = std::dynamic_pointer_cast<const VKTHTTPError>(stream->streamError());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unknown);
    EXPECT_EQ(completion.calls(), 1);
}

TEST_F(HTTPTransferIntegrationTest, AStreamOfAnErrorStatusFailsWithItsBody) {
    server_.on("GET", "/broken", [](const LocalServer::Request&, LocalServer::Response& response) {
        response.status = 500;
        response.set_content(R"({"error":"server_down","error_description":"Down"})",
                             "application/json");
    });
    auto session = makeSession();
    Completion<VKTBodyStreamResponse> completion;
    session->stream<VKTBodyStreamResponse>(get("/broken"), completion.handler())->resume();
    ASSERT_TRUE(completion.wait());
    auto error = completion.error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::internalServerError);
    EXPECT_EQ(error->localizedDescription(), "Down");
}

TEST_F(HTTPTransferIntegrationTest, AReaderThatStopsEndsTheExchange) {
    auto session = makeSession();
    Completion<VKTBodyStreamResponse> completion;
    auto task = session->stream<VKTBodyStreamResponse>(get("/chunked?count=200&size=65536"),
                                                       completion.handler());
    task->resume();
    ASSERT_TRUE(completion.wait());
    {
        auto stream = completion.response()->bodyStream();
        stream->open();
        std::uint8_t buffer[100];
        ASSERT_GT(stream->read(buffer, sizeof buffer), 0);
        stream->close();
    }
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return task->state() == VKTAnyHTTPSessionTask::State::completed; }));
    ASSERT_TRUE(task->error());
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*task->error()));
}

TEST_F(HTTPTransferIntegrationTest, AHundredMegabyteMultipartUploadArrivesIntact) {
    server_.on("POST", "/multipart",
               [](const LocalServer::Request& request, LocalServer::Response& response) {
                   std::string report;
                   for (const auto& [key, part] : request.files) {
                       report += part.name + "|" + part.filename + "|" + part.content_type + "|" +
                                 std::to_string(part.content.size()) + "|" + sha256(part.content) +
                                 "\n";
                   }
                   response.set_content(report, "text/plain");
               });
    const std::size_t size = 100 * 1000 * 1000;
    const auto path = home().root() / "big.bin";
    std::string hash;
    {
        std::ofstream out(path, std::ios::binary);
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        std::string block;
        for (std::size_t offset = 0; offset < size; offset += block.size()) {
            block = HTTPTestRoutes::pattern(offset, std::min<std::size_t>(1 << 20, size - offset));
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            EVP_DigestUpdate(context, block.data(), block.size());
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        for (unsigned int i = 0; i < length; ++i)
            hash += fmt::format("{:02x}", digest[i]);
    }
    auto session = makeSession();
    auto request = std::make_shared<VKTMultiPartRequest>(Method::post, url("/multipart"),
                                                         VKTMultiPartRequest::randomBoundary(), 60);
    request->append(bytes("a=1&b=2"), "params", std::nullopt, "application/x-www-form-urlencoded");
    request->append(URL::fileURL(path), "file", "big.bin", "application/octet-stream");
    const auto temporaryFile = request->fileURL().path();
    Completion<VKTHTTPResponse> completion;
    session->upload<VKTHTTPResponse>(request, completion.handler())->resume();
    ASSERT_TRUE(completion.wait(std::chrono::seconds(60)));
    ASSERT_TRUE(completion.result());
    const std::string report = text(*completion.response()->body());
    EXPECT_NE(report.find("params||application/x-www-form-urlencoded|7|" + sha256("a=1&b=2")),
              std::string::npos)
        << report;
    EXPECT_NE(
        report.find("file|big.bin|application/octet-stream|" + std::to_string(size) + "|" + hash),
        std::string::npos)
        << report;
    // The copy of the document is gone once the upload ended.
    EXPECT_FALSE(std::filesystem::exists(temporaryFile));
}

TEST_F(HTTPTransferIntegrationTest,
       ACachedResourceIsServedWithoutTheNetworkAndRevalidatedWithItsETag) {
    routes_->setResource("style.css",
                         {"body { color: red }", "\"v1\"", std::nullopt, "max-age=60", "text/css"});
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setURLCache(
        std::make_shared<VKTHTTPCache>(10'000'000, 0, "Test", "HTTPCache", nullptr));
    auto session = makeSession(configuration);
    auto fetch = [&] {
        Completion<VKTHTTPResponse> completion;
        session->send<VKTHTTPResponse>(get("/cached/style.css"), completion.handler())->resume();
        EXPECT_TRUE(completion.wait());
        return text(completion.response()->body().value_or(Bytes{}));
    };
    EXPECT_EQ(fetch(), "body { color: red }");
    EXPECT_EQ(fetch(), "body { color: red }");
    EXPECT_EQ(received("/cached/style.css").size(), 1u);

    clock().advance(std::chrono::seconds(61));
    EXPECT_EQ(fetch(), "body { color: red }");
    const auto requests = received("/cached/style.css");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("If-None-Match"), "\"v1\"");
}

TEST_F(HTTPTransferIntegrationTest, ABundledResourceIsServedWithoutTheNetwork) {
    const auto bundlePath = home().root() / "App.bundle";
    std::filesystem::create_directories(bundlePath / "HTTPCache" / "js");
    std::ofstream(bundlePath / "HTTPCache" / "js" / "main.js") << "console.log(1);";
    auto cache =
        std::make_shared<VKTHTTPCache>(1'000'000, 0, "Test", "HTTPCache", Bundle::make(bundlePath));
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setURLCache(cache);
    auto session = makeSession(configuration);
    auto request =
        std::make_shared<PageResourceRequest>(url("/app/js/main.js"), url("/app/index.html"));
    auto completion = fetch(session, request);
    ASSERT_TRUE(completion->result());
    EXPECT_EQ(text(*completion->response()->body()), "console.log(1);");
    EXPECT_EQ(completion->response()->headerFields().at("Server"), "VKA 8 Bundle");
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(HTTPTLSIntegrationTest, TheBearerGoesOverTLSToTheTrustedServer) {
    signIn("tls-token");
    auto session = makeSession();
    auto completion = fetch(session, get("/echo"));
    ASSERT_TRUE(completion->result());
    EXPECT_EQ(server_.lastRequest()->header("Authorization"), "Bearer tls-token");
}

TEST_F(HTTPTLSIntegrationTest, AnUntrustedCertificateFailsWithTheTLSError) {
    signIn("tls-token");
    // Only the system's authorities: the test's own is unknown.
    auto session = std::make_shared<VKTHTTPSession>(
        URLSessionConfiguration::ephemeralConfiguration(), delegate_);
    sessions_.push_back(session);
    auto completion = fetch(session, get("/echo"));
    auto error = completion->error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unknown);
    auto underlying = std::dynamic_pointer_cast<const URLError>(error->underlying());
    ASSERT_TRUE(underlying);
    EXPECT_EQ(underlying->errorCode(), URLError::serverCertificateUntrusted);
    EXPECT_EQ(
        extendedError(*underlying)->localizedDescription(),
        underlying->localizedDescription() + " No root certificate for the certificate chain.");
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(HTTPTransferIntegrationTest, CancellingAStreamDoesNotWaitForItsReader) {
    auto session = makeSession();
    Completion<VKTBodyStreamResponse> completion;
    auto task = session->stream<VKTBodyStreamResponse>(get("/chunked?count=100&size=65536"),
                                                       completion.handler());
    task->resume();
    ASSERT_TRUE(completion.wait());
    // Nobody reads: the body fills the stream's buffer (of the default size: the length is not
    // announced) and its writer waits. Received bytes are
    // counted on the delegate queue before they are written, so once the count passes the
    // buffer's size the writer holds that queue in a write that cannot end.
    const auto stream = completion.response()->bodyStream();
    stream->open();
    const auto received = task->underlyingTask()->progress();
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return received->completedUnitCount() >
               static_cast<std::int64_t>(VKTAnyHTTPSessionTask::defaultStreamBufferSize);
    }));
    std::atomic<bool> cancelled{false};
    std::thread canceller([&] {
        task->cancel();
        cancelled = true;
    });
    if (!pumpMainQueueUntil([&] { return cancelled.load(); })) {
        // The canceller is stuck behind the writer and holds this test's locals: nothing can
        // end cleanly any more.
        std::abort();
    }
    canceller.join();
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return task->state() == VKTAnyHTTPSessionTask::State::completed; }));
    // Cancelled, even when the transfer had ended before the cancel reached it: the writes
    // were given up, so the body is short.
    ASSERT_TRUE(task->error());
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*task->error()));
}

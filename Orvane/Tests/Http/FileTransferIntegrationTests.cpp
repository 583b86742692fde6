// Attachment transfer through the engine's HTTP client: the multipart upload as the server
// receives it, and downloads written to the caches folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "LoopbackServer/LocalServer.h"
#include "Orvane/Http/AttachmentsFolder.h"
#include "Orvane/Http/FileManager.h"
#include "Orvane/Http/HttpClientBuilder.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/URLLoading/Stream.h"
#include "TestSupport/TestSupport.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::FakeAuthorizationHelper;
using testing::InstalledLogger;

// Uploads start from a file written below the test's home folder, which FileManagerImpl turns into
// a multipart body for the client to post. Downloads go the other way: a test sets a route on the
// server, bodyOf() opens its response as a channel, and the file manager writes that to the
// attachments folder.
class FileTransferIntegrationTest : public VeltraTest {
  protected:
    // The name may hold quotes and line breaks, as one test needs. Binary mode keeps the byte
    // count exact, and the temporary stream closes at the end of its statement, so the file is
    // complete when the path is returned.
    fs::path writeFile(const std::string& name, const std::string& content) {
        const fs::path path = home().root() / "upload" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists the names sorted, because directory iteration has no fixed order and the tests compare
    // whole lists.
    std::vector<std::string> attachmentsFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(orvane::attachmentsFolder())) {
            const std::string name = entry.path().filename().string();
            // Matches ".bin" anywhere in the name, so a leftover such as "kept.bin.part" would be
            // listed as well and fail the comparison.
            if (name.find(".bin") != std::string::npos)
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    HttpRequest upload(std::shared_ptr<const OutgoingContent> body) const {
        HttpRequest request("POST", *URL::make(server.url("/attachments/upload")));
        request.body = std::move(body);
        return request;
    }
    // The body of a response from the server, as a channel.
    std::shared_ptr<ByteChannel> bodyOf(const std::string& path) {
        HttpResponse response =
            test::awaitTask(client->execute(HttpRequest("GET", *URL::make(server.url(path)))));
        // The fixture keeps a copy of the response until the test ends, because the caller goes on
        // reading its body after this method has returned.
        responses.push_back(response);
        return response.body;
    }

    LocalServer server;
    // The client is built with this helper, which supplies the tokens that the refresh test looks
    // for in the Authorization header.
    std::shared_ptr<FakeAuthorizationHelper> helper = std::make_shared<FakeAuthorizationHelper>();
    std::shared_ptr<HttpClient> client = HttpClientBuilderImpl(helper, "c", false).invoke();
    FileManagerImpl files;
    InstalledLogger logger;
    std::vector<HttpResponse> responses;
};

// The body as the client writes it: one part, its two headers, the file's bytes.
TEST_F(FileTransferIntegrationTest, AnUploadBodyIsOneFilePartWithEscapedNameAndDeclaredLength) {
    // More than the 1024-byte buffer below, so the body has to be put together correctly over
    // several reads.
    const std::string content(5000, 'a');
    struct Case {
        std::string fileName;
        std::string written;
    };
    // In the second name the quote would end the quoted file name and the line break would start a
    // header line of its own. The escaping turns them into %22, %0D and %0A, so the name stays one
    // value on one line.
    for (const Case& c : {Case{"report 2026.pdf", "report 2026.pdf"},
                          Case{"a\"b\r\nX-Injected: 1.txt", "a%22b%0D%0AX-Injected: 1.txt"}}) {
        std::vector<double> reports;
        const fs::path path = writeFile(c.fileName, content);
        auto body = test::awaitTask(
            files.uploadFile(path.string(), [&](double p) { reports.push_back(p); }));
        // The boundary belongs to the multipart type and not to the general body type, and the
        // expected text below cannot be written without it.
        const auto* multipart = dynamic_cast<const MultiPartFormDataContent*>(body.get());
        ASSERT_TRUE(multipart);
        const std::string boundary = multipart->boundary();

        auto stream = body->openStream();
        stream->open();
        std::string written;
        std::uint8_t buffer[1024];
        // Stops at the end of the stream, where read gives 0, and at an error, where it is
        // negative; the comparison below then shows a body that was cut short.
        for (std::ptrdiff_t n; (n = stream->read(buffer, sizeof buffer)) > 0;)
            written.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));

        EXPECT_EQ(body->contentType(), "multipart/form-data; boundary=" + boundary);
        EXPECT_EQ(written, "--" + boundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                               c.written + "\"\r\n" + "Content-Length: 5000\r\n\r\n" + content +
                               "\r\n--" + boundary + "--\r\n");
        // The declared length covers the boundaries and part headers too, not just the 5000 bytes
        // of the file. A length that differs from what is written would break the request.
        EXPECT_EQ(body->contentLength(), static_cast<std::int64_t>(written.size()));
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), 100.0);
    }
    // One line for each of the two file names.
    EXPECT_EQ(logger->count("DEBUG FileManagerImpl: Creating multipart body"), 2u);
}

// What the server receives, sent with its declared length.
TEST_F(FileTransferIntegrationTest, AnUploadReachesTheServerAsOneFilePart) {
    // The handler adds to the list while the server answers, and the test reads it afterwards.
    std::mutex mutex;
    std::vector<httplib::MultipartFormData> received;
    server.on("POST", "/attachments/upload",
              [&](const LocalServer::Request& request, LocalServer::Response& response) {
                  std::lock_guard lock(mutex);
                  for (const auto& [name, part] : request.files)
                      received.push_back(part);
                  response.status = 201;
              });
    const fs::path path = writeFile("report 2026.pdf", std::string(70000, 'r'));
    auto body = test::awaitTask(files.uploadFile(path.string(), nullptr));

    EXPECT_EQ(test::awaitTask(client->executeText(upload(body))).status, 201);

    // The server saw the length that the body declares, so the upload went out with a known size.
    EXPECT_EQ(server.lastRequest()->header("Content-Length"),
              std::to_string(*body->contentLength()));
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, "file");
    EXPECT_EQ(received[0].filename, "report 2026.pdf");
    EXPECT_EQ(received[0].content, std::string(70000, 'r'));
}

TEST_F(FileTransferIntegrationTest, AnUploadIsRepeatedWholeAfterATokenRefresh) {
    std::mutex mutex;
    std::vector<std::size_t> sizes;
    server.on("POST", "/attachments/upload",
              [&](const LocalServer::Request& request, LocalServer::Response& response) {
                  std::lock_guard lock(mutex);
                  // Noted before the answer is chosen, so the refused attempt counts too; a
                  // request without a file part is noted as 0.
                  sizes.push_back(
                      request.files.empty() ? 0 : request.files.begin()->second.content.size());
                  // Any token but the second gets 401, so the upload can succeed after a refresh
                  // and not before.
                  response.status =
                      request.get_header_value("Authorization") == "Bearer token-2" ? 201 : 401;
              });
    const fs::path path = writeFile("photo.jpg", std::string(3000, 'p'));
    auto body = test::awaitTask(files.uploadFile(path.string(), nullptr));

    // The caller sees just the final 201; the 401 and the refresh stay inside the client.
    EXPECT_EQ(test::awaitTask(client->executeText(upload(body))).status, 201);

    std::lock_guard lock(mutex);
    // The repeat must read the file from its start again. A body used up by the first attempt
    // would give 3000 and then something smaller.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3000, 3000}));
}

TEST_F(FileTransferIntegrationTest, AnEmptyOrMissingFileIsRefusedBeforeAnythingIsSent) {
    const fs::path empty = writeFile("empty.txt", "");
    try {
        test::awaitTask(files.uploadFile(empty.string(), nullptr));
        // Without this line the test would pass when no exception is thrown.
        ADD_FAILURE() << "an empty file was accepted";
    } catch (const Throwable& error) {
        EXPECT_STREQ(error.what(), "Cannot upload empty file");
    }
    EXPECT_EQ(logger->count("DEBUG FileManagerImpl: Attached file has zero or negative length"),
              1u);

    // Taken after the empty file's attempt, which has logged a line already, so the comparison
    // covers the missing file alone.
    const auto before = logger->lines().size();
    EXPECT_THROW(test::awaitTask(files.uploadFile((home().root() / "none.txt").string(), nullptr)),
                 NullValueException);
    // A missing file fails before the file manager logs anything, unlike an empty one.
    EXPECT_EQ(logger->lines().size(), before);
}

// A part whose source fails after some bytes: the server must never take the shortened body as
// a complete upload.
TEST_F(FileTransferIntegrationTest, AnUploadReadFailureFailsTheUpload) {
    // Hands out 1000 bytes and then throws, while the part that uses it declares 5000.
    class FailingInput final : public PullInput {
      public:
        std::int32_t fill(std::uint8_t* destination, std::int32_t offset,
                          std::int32_t length) override {
            if (served_ >= 1000)
                throw IllegalStateException("Cannot read the uploaded file");
            // Gives no more than was asked for and no more than remains of the 1000: after 900
            // bytes, a request for 512 gets 100, and the next call throws.
            const std::int32_t count = std::min(length, 1000 - served_);
            std::fill_n(destination + offset, count, 'f');
            served_ += count;
            return count;
        }
        void closeSource() override {}

      private:
        std::int32_t served_ = 0;
    };
    // Atomic because the handler sets it from the server's side while the test waits for the
    // client.
    std::atomic<bool> handled{false};
    server.on("POST", "/attachments/upload",
              [&handled](const LocalServer::Request&, LocalServer::Response& response) {
                  handled = true;
                  response.status = 201;
              });
    // The last argument makes a new source for each opening of the body, so a second attempt would
    // also start at byte 0 and fail at the same point.
    FormPart part{"\"file\"", {{"Content-Disposition", "filename=\"f.bin\""}}, 5000, [] {
                      return std::make_shared<FailingInput>();
                  }};
    auto body = std::make_shared<MultiPartFormDataContent>(std::vector<FormPart>{part});

    // The read failure reaches the caller as the client's own request failure, not as the
    // IllegalStateException thrown by the source.
    EXPECT_THROW(test::awaitTask(client->executeText(upload(body))), HttpRequestFailure);
    // The body stops short of its declared length, so the server must not pass the request on to
    // the route.
    EXPECT_FALSE(handled);
}

TEST_F(FileTransferIntegrationTest, ADownloadLandsInTheAttachmentsFolderOnlyOnceComplete) {
    const std::string content(10000, 'd');
    server.on("GET", "/file", LocalServer::reply(200, content, "application/octet-stream"));
    server.on("GET", "/encoded",
              LocalServer::reply(200, base64Encode(Bytes(content.begin(), content.end()))));
    // Takes the wanted name beforehand, so the download has to choose another.
    std::ofstream(orvane::attachmentsFolder() / "same.bin") << "older attachment";
    // Of the caches folder, only the attachments folder is the engine's.
    std::ofstream(ApplicationHome::cachesDirectory() / "same.bin") << "not an attachment";

    std::vector<double> reports;
    // Of "nested/same.bin" just the last part is used as the file's name; no subfolder appears in
    // the resulting path.
    const std::string path =
        test::awaitTask(files.downloadFile("nested/same.bin", 10000, bodyOf("/file"), false,
                                           nullptr, [&](double p) { reports.push_back(p); }));

    // The older attachment of that name keeps its file.
    EXPECT_EQ(path, (orvane::attachmentsFolder() / "same (2).bin").string());
    EXPECT_EQ(read(orvane::attachmentsFolder() / "same.bin"), "older attachment");
    EXPECT_EQ(read(ApplicationHome::cachesDirectory() / "same.bin"), "not an attachment");
    EXPECT_EQ(read(path), content);
    EXPECT_EQ(reports.size(), 3u);  // 40, 81, 100 for chunks of 4096
    EXPECT_EQ(reports.back(), 100.0);

    reports.clear();
    // The server sends Base64 text and the true flag has it decoded on the way to the file. With
    // -1 as the length no percentage can be worked out, so no progress is reported.
    const std::string decoded =
        test::awaitTask(files.downloadFile("decoded.bin", -1, bodyOf("/encoded"), true, nullptr,
                                           [&](double p) { reports.push_back(p); }));
    EXPECT_EQ(read(decoded), content);
    EXPECT_TRUE(reports.empty());
    // Nothing else with ".bin" in its name may remain from either download. "same (2).bin" sorts
    // before "same.bin" because a space comes before a dot.
    EXPECT_EQ(attachmentsFolder(),
              (std::vector<std::string>{"decoded.bin", "same (2).bin", "same.bin"}));
}

// Two attachments of one name (two cases' "scan.pdf") are two files: the second download does
// not change what the first one's path holds.
TEST_F(FileTransferIntegrationTest, TwoAttachmentsOfOneNameAreKeptApart) {
    server.on("GET", "/first", LocalServer::reply(200, "%PDF-first"));
    server.on("GET", "/second", LocalServer::reply(200, "%PDF-second!"));
    // The lengths passed are those of the bodies: "%PDF-first" has 10 bytes and "%PDF-second!" has
    // 12.
    const std::string first = test::awaitTask(
        files.downloadFile("scan.pdf", 10, bodyOf("/first"), false, nullptr, nullptr));
    const std::string second = test::awaitTask(
        files.downloadFile("scan.pdf", 12, bodyOf("/second"), false, nullptr, nullptr));
    EXPECT_EQ(fs::path(first).filename(), "scan.pdf");
    EXPECT_EQ(fs::path(second).filename(), "scan (2).pdf");
    EXPECT_EQ(read(first), "%PDF-first");
    EXPECT_EQ(read(second), "%PDF-second!");
}

TEST_F(FileTransferIntegrationTest, ACancelledOrFailedDownloadLeavesNoFileBehind) {
    std::ofstream(orvane::attachmentsFolder() / "kept.bin") << "complete";
    server.on("GET", "/file", LocalServer::reply(200, std::string(10000, 'd')));

    int chunks = 0;
    // The first question about cancelling is answered with no and the second with yes, so the
    // download is stopped after it has begun.
    const std::string cancelled = test::awaitTask(files.downloadFile(
        "kept.bin", 10000, bodyOf("/file"), false, [&] { return ++chunks > 1; }, nullptr));
    // Cancelling is not an error: the result is an empty path instead of an exception.
    EXPECT_EQ(cancelled, "");

    // Delivers 4 of the 100 declared bytes and then fails, like a connection lost in the middle of
    // a download.
    auto failing = ByteChannel::make();
    failing->write(reinterpret_cast<const std::uint8_t*>("abcd"), 4);
    failing->fail(std::make_exception_ptr(IllegalStateException("connection lost")));
    EXPECT_THROW(
        test::awaitTask(files.downloadFile("kept.bin", 100, failing, false, nullptr, nullptr)),
        IllegalStateException);

    // ".." names a folder and not a file, so it is refused as an argument.
    EXPECT_THROW(test::awaitTask(files.downloadFile("..", 1, ByteChannel::closedWith({}), false,
                                                    nullptr, nullptr)),
                 IllegalArgumentException);
    // None of the three attempts may leave a partial file or a "kept (2).bin", and the complete
    // attachment keeps its content.
    EXPECT_EQ(attachmentsFolder(), std::vector<std::string>{"kept.bin"});
    EXPECT_EQ(read(orvane::attachmentsFolder() / "kept.bin"), "complete");
}

TEST(FileTransferProgress, ReportsInStepsOfTwoAndNothingWithoutAKnownLength) {
    struct Case {
        std::int64_t total;
        std::size_t expectedReports;
    };
    // With a total of 1000, steps of 10 are one percent each, so each second step reports: 2, 4
    // and so on up to 100, which makes 50 reports. Totals of 0 and -1 give no percentage and must
    // stay silent.
    for (const Case& c : {Case{1000, 50}, Case{0, 0}, Case{-1, 0}}) {
        std::vector<double> reports;
        FileManagerImpl::Progress progress{c.total, [&](double p) { reports.push_back(p); }};
        // One step more than the total needs: the last one brings the size to 1010, and it must
        // add no report beyond 100.
        for (int i = 0; i < 101; ++i)
            progress.incrementSize(10);
        EXPECT_EQ(reports.size(), c.expectedReports) << c.total;
        // The other cases have no reports, and front() and back() must not be called on an empty
        // vector.
        if (c.expectedReports == 50) {
            EXPECT_EQ(reports.front(), 2.0);
            EXPECT_EQ(reports.back(), 100.0);
        }
    }
}

}  // namespace
}  // namespace orvane

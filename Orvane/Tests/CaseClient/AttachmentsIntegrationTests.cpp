// Attachment download in its text, binary and Base64 forms, with progress and cancellation, and
// the multipart upload, against the local server's case API.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "Orvane/CaseClient/HttpApiTransport.h"
#include "Orvane/CaseClient/OnlineZTAttachments.h"
#include "Orvane/Http/AttachmentsFolder.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"
#include "Platform/Foundation/Base64.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Download = Response<ZTAttachmentResponse, ContentContainer>;
using File = CaseApiServerModule::AttachmentFile;

// Binary mode keeps line endings as they are on disk. A file that can't be opened reads as an
// empty string, so comparing with non-empty content also proves that the file exists.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files in the attachments folder that a download may have written.
std::vector<std::string> downloads() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(orvane::attachmentsFolder())) {
        const std::string name = entry.path().filename().string();
        // Covers the names the tests hand out, which contain "qx", and the temporary names with or
        // without a leading dot, so half-written files are found as well.
        if (name.find("qx") != std::string::npos || name.find("temporaryFileName") == 0 ||
            name.find(".temporaryFileName") == 0)
            names.push_back(name);
    }
    // A directory is listed in no particular order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

class AttachmentsIntegrationTest : public CaseClientTest {
  protected:
    // Runs before the base class destructor, so a body that the server is still holding back is
    // let go while caseApi exists.
    ~AttachmentsIntegrationTest() override { caseApi->releaseAttachments(); }

    // The callback keeps the raw progress pointer, so the vector must outlive the task. Null means
    // no callback is set. A mode of nullopt is sent as mode=stream.
    Task<Download> download(std::string id, std::optional<ZTModeType> mode,
                            std::vector<double>* progress) const {
        auto root = client->getZTImplementation();
        auto attachments =
            std::dynamic_pointer_cast<ProgressAwareZTAttachments>(root->attachments());
        // An ASSERT can't be used here: it returns without a value, and this function returns a
        // Task.
        EXPECT_TRUE(attachments);
        ProgressCallback onProgress;
        if (progress)
            onProgress = [progress](double value) { progress->push_back(value); };
        return attachments->invoke(std::move(id), onProgress)
            ->get(std::make_shared<AttachmentModeParameter>(mode),
                  HeadersContainer::Empty::shared());
    }

    std::string queryOf(const std::string& path) const {
        const auto sent = requests("GET", path);
        // The last request wins when a path was asked for more than once. The placeholder text
        // makes a request that was not sent show up in the failed comparison.
        return sent.empty() ? "<not sent>" : sent.back().query;
    }

    // 7 and 256 share no factor, so the pattern runs through all 256 byte values before it repeats
    // (0, 7, 14, ... and 3 at i = 37). Zero bytes and line endings are therefore included, and
    // damage by text handling would show.
    const std::string binary = [] {
        std::string bytes;
        for (int i = 0; i < 20000; ++i)
            bytes.push_back(static_cast<char>(i * 7 % 256));
        return bytes;
    }();
};

TEST_F(AttachmentsIntegrationTest, EachVariantGivesTheRightBytes) {
    caseApi->setAttachment("T-1", {"the text", {{"Content-Type", "text/plain; charset=UTF-8"}}});
    caseApi->setAttachment("T-2", {"lower", {{"Content-Type", "text/plain;charset=utf-8"}}});
    caseApi->setAttachment(
        "B-1", {binary, {{"Content-Disposition", "attachment;filename=\"dir/../qxScan.bin\""}}});
    // The body is sent as Base64 text, while the file is expected to hold the decoded bytes.
    caseApi->setAttachment("E-1", {base64Encode(Bytes(binary.begin(), binary.end())),
                                   {{"Content-Disposition", "attachment;filename=qxEncoded.bin"},
                                    {"Content-Transfer-Encoding", "base64"}},
                                   true});

    std::vector<double> progress;
    // In string mode the id carries the text itself and not a path, and no progress is reported.
    const Download text = test::awaitTask(download("T-1", ZTModeType::STRING, &progress));
    ASSERT_TRUE(text.isSuccess());
    EXPECT_EQ(text.success()->value.id, "the text");
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(queryOf("/attachments/T-1"), "mode=string");

    const Download lower = test::awaitTask(download("T-2", std::nullopt, &progress));
    ASSERT_TRUE(lower.isSuccess());
    EXPECT_EQ(read(*lower.success()->value.id), "lower");
    // Without a Content-Disposition the file gets a temporary name. Calling rfind with position 0
    // tests for a prefix.
    EXPECT_EQ(
        fs::path(*lower.success()->value.id).filename().string().rfind("temporaryFileName-", 0),
        0u);
    EXPECT_EQ(queryOf("/attachments/T-2"), "mode=stream");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0.01);

    progress.clear();
    // The server's file name contains "dir/../", yet the file must lie directly in the attachments
    // folder and keep its extension.
    const Download scan = test::awaitTask(download("B-1", std::nullopt, &progress));
    ASSERT_TRUE(scan.isSuccess());
    const fs::path scanPath = *scan.success()->value.id;
    EXPECT_EQ(scanPath.parent_path(), orvane::attachmentsFolder());
    EXPECT_EQ(scanPath.extension(), ".bin");
    EXPECT_EQ(read(scanPath), binary);
    EXPECT_EQ(progress.front(), 0.01);
    // The length is known here, so progress runs from the first mark of 0.01 up to 100.
    EXPECT_EQ(progress.back(), 100.0);

    progress.clear();
    const Download encoded = test::awaitTask(download("E-1", std::nullopt, &progress));
    ASSERT_TRUE(encoded.isSuccess());
    EXPECT_EQ(read(*encoded.success()->value.id), binary);
    // The header still says base64 although the stored file is already decoded, so a reader must
    // not decode it again.
    EXPECT_EQ(encoded.success()->headers->contentTransferEncoding(), "base64");
    // Unknown length: the first mark only.
    EXPECT_EQ(progress, std::vector<double>{0.01});
}

// The first two have no file name and the last two share one, so both ways of naming a file are
// tested for clashes.
TEST_F(AttachmentsIntegrationTest, AttachmentsWithTheSameNameKeepTheirOwnFiles) {
    caseApi->setAttachment("A-1", {"first", {{"Content-Type", "application/pdf"}}});
    caseApi->setAttachment("A-2", {"second", {{"Content-Type", "application/pdf"}}});
    caseApi->setAttachment("A-3",
                           {"third", {{"Content-Disposition", "attachment;filename=qxSame.pdf"}}});
    caseApi->setAttachment("A-4",
                           {"fourth", {{"Content-Disposition", "attachment;filename=qxSame.pdf"}}});
    std::vector<std::string> paths;
    for (const char* id : {"A-1", "A-2", "A-3", "A-4"})
        paths.push_back(*test::awaitTask(download(id, std::nullopt, nullptr)).success()->value.id);
    // Read after all four downloads are done, since an overwritten file would not be noticed in
    // between.
    EXPECT_EQ(read(paths[0]), "first");
    EXPECT_EQ(read(paths[1]), "second");
    EXPECT_EQ(read(paths[2]), "third");
    EXPECT_EQ(read(paths[3]), "fourth");
    // An exact count, so a leftover temporary file would fail it. It relies on the folder having
    // no matching files beforehand.
    EXPECT_EQ(downloads().size(), 4u);
}

TEST_F(AttachmentsIntegrationTest, FailuresAndNotImplementedMembers) {
    const Download missing = test::awaitTask(download("NONE", std::nullopt, nullptr));
    ASSERT_TRUE(missing.httpFailure());
    EXPECT_EQ(missing.httpFailure()->code, 404);
    EXPECT_FALSE(missing.httpFailure()->failureResponse);
    // The exception comes from the call itself, before any task is awaited.
    EXPECT_THROW(
        static_cast<void>(client->getZTImplementation()->attachments()->id("X")->delete_()),
        UnsupportedOperationException);
}

TEST_F(AttachmentsIntegrationTest, CancellingMidBodyLeavesNoFile) {
    caseApi->setAttachment(
        "C-1",
        {binary, {{"Content-Disposition", "attachment;filename=qxCancelled.bin"}}, false, true});
    // The callbacks below hold these locals by reference, so the test has to wait for the end of
    // the task before it returns.
    std::stop_source stop;
    std::promise<void> ended;
    std::atomic<bool> halfWritten = false;
    auto root = client->getZTImplementation();
    auto attachments = std::dynamic_pointer_cast<ProgressAwareZTAttachments>(root->attachments());
    auto task = attachments
                    ->invoke("C-1",
                             [&](double value) {
                                 if (value > 0.01) {  // a piece of the first half is written
                                     halfWritten = true;
                                     stop.request_stop();
                                 }
                             })
                    ->get(std::make_shared<AttachmentModeParameter>(std::nullopt),
                          HeadersContainer::Empty::shared());
    // Tells the endings apart: a path after success, an empty string after cancellation, the
    // message of another exception, and nullopt for an answer that is no success.
    std::optional<std::string> id;
    // Started by hand because the task needs a context with this test's stop token.
    detail::startDetached(std::move(task), TaskContext{io(), stop.get_token()},
                          [&](detail::Outcome<Download> outcome) {
                              try {
                                  auto response = outcome.take();
                                  if (response.isSuccess())
                                      id = response.success()->value.id;
                              } catch (const CancellationException&) {
                                  id = "";  // stopped while waiting for the body
                              } catch (const std::exception& e) {
                                  id = e.what();
                              }
                              // Comes last, so that id is set before the waiting test goes on to
                              // read it.
                              ended.set_value();
                          });
    ASSERT_TRUE(waitForReady(ended.get_future()));
    EXPECT_TRUE(halfWritten);
    EXPECT_EQ(id, "");
    // The streamed name is evaluated on failure alone, when the list has a first entry.
    EXPECT_TRUE(downloads().empty()) << downloads().front();
}

TEST_F(AttachmentsIntegrationTest, AnUploadSendsOneFilePart) {
    const fs::path file = home().root() / "qxReceipt.pdf";
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the upload reads it.
    std::ofstream(file, std::ios::binary) << "%PDF-1.4 receipt";
    FileManagerImpl files;
    const auto content = test::awaitTask(files.uploadFile(file.string(), nullptr));
    const auto answer = test::awaitTask(client->call2([content](std::shared_ptr<ZT> zt) {
        return zt->attachments()->upload()->post(
            std::make_shared<const OutgoingRawContent>(content));
    }));
    ASSERT_TRUE(answer.isSuccess());
    EXPECT_EQ(answer.success()->value.id, "UP-1");
    const auto parts = caseApi->uploads();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "file");
    EXPECT_EQ(parts[0].fileName, "qxReceipt.pdf");
    EXPECT_EQ(parts[0].content, "%PDF-1.4 receipt");
    const auto posts = requests("POST", "/attachments/upload");
    ASSERT_EQ(posts.size(), 1u);
    // Compares the prefix and leaves the boundary text open.
    EXPECT_EQ(posts[0].header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
}

TEST_F(AttachmentsIntegrationTest, AHeldUploadIsTakenAndAnsweredOnlyOnceReleased) {
    const fs::path file = home().root() / "qxHeld.pdf";
    std::ofstream(file, std::ios::binary) << "%PDF-1.4 held";
    FileManagerImpl files;
    const auto content = test::awaitTask(files.uploadFile(file.string(), nullptr));
    // Set up before the upload starts; otherwise the request could pass before the gate exists.
    const auto gate = caseApi->hold("POST", "/attachments/upload");
    // Runs on another thread because awaitTask blocks until the answer, while this thread has to
    // pump the main queue and open the gate.
    auto answer = std::async(std::launch::async, [this, content] {
        return test::awaitTask(client->call2([content](std::shared_ptr<ZT> zt) {
            return zt->attachments()->upload()->post(
                std::make_shared<const OutgoingRawContent>(content));
        }));
    });
    // Taken by the server once it arrived: then it waits at the gate.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return !requests("POST", "/attachments/upload").empty(); }));
    // The request is already recorded on arrival, but its parts are not taken while the gate is
    // closed.
    EXPECT_TRUE(caseApi->uploads().empty());
    // A wait of zero seconds asks for the state without blocking: no answer has come yet.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds{0}), std::future_status::timeout);
    gate->open();
    ASSERT_TRUE(waitForReady(answer));
    // A future can be read once, so the answer is kept for both checks.
    const auto answered = answer.get();
    ASSERT_TRUE(answered.isSuccess());
    EXPECT_EQ(answered.success()->value.id, "UP-1");
    EXPECT_EQ(caseApi->uploads().size(), 1u);
}

}  // namespace
}  // namespace orvane::testing

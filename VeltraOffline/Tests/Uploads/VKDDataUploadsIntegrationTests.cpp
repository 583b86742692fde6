// Files of queued actions uploaded through the client store's runs against a local server that
// plays the binary upload service.

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUpload.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUploadSession.h"
#include "VeltraOffline/Tests/Uploads/UploadsTestSupport.h"

namespace {

using Answer = BinaryUploadService::Answer;
using Code = VKDClientStoreErrorCode;

// Both waits pump the main queue, because the uploads need it to make progress, and allow ten
// seconds for bodies of several megabytes.
class VKDDataUploadsIntegrationTest : public UploadsTest {
  protected:
    // Waits until the upload of `reference` satisfies `condition`.
    bool waitForUpload(
        const std::string& reference,
        const std::function<bool(const std::optional<VKDDataUploadInfo>&)>& condition) {
        // The upload is read anew at each check. The condition gets an empty optional when there
        // is no such upload, so it has to test for that before looking inside.
        return pumpMainQueueUntil([&] { return condition(upload(reference)); },
                                  std::chrono::seconds(10));
    }
    bool waitForServerRequests(std::size_t count) {
        return pumpMainQueueUntil([&] { return binaryUploads().uploads().size() >= count; },
                                  std::chrono::seconds(10));
    }
};

}  // namespace

TEST_F(VKDDataUploadsIntegrationTest, WithForwardingOnTheFileGoesFirstAndThenItsAction) {
    const std::string content = uploadPattern(10'000);
    queueFileAction("qx-photo.jpg", content);
    // Drops what queueing the file announced, so the list below starts with the run.
    uploadEvents.clear();

    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(
        uploadEvents.events(),
        (std::vector<std::string>{"modified qx-photo.jpg queued", "modified qx-photo.jpg started",
                                  "deleted qx-photo.jpg", "completed"}));
    // Compared inside EXPECT_TRUE, so a mismatch does not print 10,000 bytes twice.
    EXPECT_TRUE(binaryUploads().content("qx-photo.jpg") == content);
    const auto uploads = binaryUploads().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].byteStart, 0);
    EXPECT_EQ(uploads[0].installationId.size(), 32u);
    EXPECT_TRUE(uploads[0].hasProtocolVersion);
    // A completed upload leaves no record behind, which matches the "deleted" event above.
    EXPECT_FALSE(upload("qx-photo.jpg"));

    // The action followed the file, naming it.
    const auto actions = forwardedActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_NE(actions[0].find(R"("reference":{"filereferenceid":"qx-photo.jpg"})"),
              std::string::npos)
        << actions[0];
    std::size_t uploadAt = 0, forwardedAt = 0;
    const auto requests = server.requests();
    for (std::size_t index = 0; index < requests.size(); ++index) {
        if (requests[index].path == module->binaryUploadPath())
            uploadAt = index;
        // The first synchronisation request is compared with the last upload, so all uploads have
        // to come before any forwarding. Had no synchronisation request come, forwardedAt would
        // stay 0 and the comparison would fail.
        if (requests[index].path == module->synchronizationPath() && !forwardedAt)
            forwardedAt = index;
    }
    EXPECT_LT(uploadAt, forwardedAt);
}

TEST_F(VKDDataUploadsIntegrationTest, WithForwardingOffAnActionWaitsForItsFileAndTheOthersGo) {
    // Switched off before anything is queued, so the run meets both actions with forwarding
    // already off.
    service->synchronization()->changeForwardingStateTo(VKDFileForwardingState::offState());
    queueFileAction("qx-scan.pdf", uploadPattern(2'000));
    queueAction("qxApprove");

    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto actions = forwardedActions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_NE(actions[0].find("qxApprove"), std::string::npos) << actions[0];
    EXPECT_TRUE(binaryUploads().uploads().empty());
    ASSERT_TRUE(upload("qx-scan.pdf"));
    EXPECT_EQ(upload("qx-scan.pdf")->status, VKDDataUploadInfoStatus::queued);
    // One entry stays in the queue after a successful run: "qxApprove" was forwarded, the action
    // of the file was not.
    EXPECT_EQ(count("SELECT COUNT(*) FROM queue"), 1);
}

// The server's answers, and what the run and the upload make of them.
struct AnswerCase {
    // Also the name of the generated test, so it has to be unique and made of letters and digits.
    const char* name;
    // Given out one for each request, in this order. When they are used up, the standing answer
    // applies; with neither, the server accepts the upload.
    std::vector<Answer> answers;
    std::optional<Answer> standing;
    // The run's failure code; nothing: it succeeds.
    std::optional<Code> failure;
    // The byte starts of the requests the server saw, and the body lengths.
    std::vector<std::int64_t> byteStarts;
    // Runs in parallel with byteStarts. Each length is the file's size less the start: 10,000 -
    // 4,096 = 5,904.
    std::vector<std::size_t> bodyLengths;
    // The failed upload's details.
    std::string details;
};

// GoogleTest finds this function through the parameter's namespace, so it has to stay in the same
// one as AnswerCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const AnswerCase& answerCase, std::ostream* out) {
    *out << answerCase.name;
}

class VKDDataUploadsAnswerIntegrationTest : public VKDDataUploadsIntegrationTest,
                                            public testing::WithParamInterface<AnswerCase> {};

// Runs one file of 10,000 bytes against the scripted answers and compares the requests the server
// saw, the end of the run and the record of the upload. The answers are set before the run starts.
TEST_P(VKDDataUploadsAnswerIntegrationTest, TheServersAnswerDecidesTheUpload) {
    const auto& c = GetParam();
    for (const auto& answer : c.answers)
        binaryUploads().enqueueAnswer(answer);
    binaryUploads().setStandingAnswer(c.standing);
    const std::string content = uploadPattern(10'000);
    queueFileAction("qx-report.bin", content);

    const auto status = run();
    EXPECT_EQ(failureCode(status), c.failure) << messageOf(status->lastError());
    std::vector<std::int64_t> starts;
    std::vector<std::size_t> lengths;
    for (const auto& request : binaryUploads().uploads()) {
        // A request without a start is noted as -1, which no case expects, so it cannot pass for a
        // start at 0.
        starts.push_back(request.byteStart.value_or(-1));
        lengths.push_back(request.bodyLength);
    }
    EXPECT_EQ(starts, c.byteStarts);
    EXPECT_EQ(lengths, c.bodyLengths);
    // A successful case ends in this branch; what follows applies to failures.
    if (!c.failure) {
        EXPECT_TRUE(binaryUploads().content("qx-report.bin") == content);
        EXPECT_FALSE(upload("qx-report.bin"));
        return;
    }
    // A failed upload keeps its record, and its details are the same text as the error of the run.
    const auto failed = upload("qx-report.bin");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, VKDDataUploadInfoStatus::failed);
    EXPECT_EQ(failed->details, c.details);
    EXPECT_EQ(status->lastError()->localizedDescription(), c.details);
    // The action waits for its file.
    EXPECT_TRUE(forwardedActions().empty());
}

// A 422 carries the bytes the server holds. Below the file's size the upload goes on from there:
// after 4096 the next body has 5,904 bytes. At exactly 10,000 the file is complete without another
// request, and at 20,000 the upload fails. The standing 422 brings five requests: one from 0, the
// resume at 4096, which is progress, and three repeats without any. For a 400 the version decides:
// 6 means that the client is too old, 5 leaves a plain error with its status.
INSTANTIATE_TEST_SUITE_P(
    Answers, VKDDataUploadsAnswerIntegrationTest,
    testing::Values(
        AnswerCase{"AReportedOffsetResumesThere",
                   {{422, 4096, std::nullopt}},
                   std::nullopt,
                   std::nullopt,
                   {0, 4096},
                   {10'000, 5'904},
                   ""},
        AnswerCase{"AReportedWholeFileCompletes",
                   {{422, 10'000, std::nullopt}},
                   std::nullopt,
                   std::nullopt,
                   {0},
                   {10'000},
                   ""},
        AnswerCase{"ANewerProtocolFailsTheRun",
                   {{400, std::nullopt, 6}},
                   std::nullopt,
                   Code::protocolVersionTooHigh,
                   {0},
                   {10'000},
                   "Protocol negotiation failed. Client max supported protocol version less than "
                   "required by the server. Client upgrade needed."},
        AnswerCase{"ABadRequestOfTheSameProtocolFailsWithItsStatus",
                   {{400, std::nullopt, 5}},
                   std::nullopt,
                   Code::internalError,
                   {0},
                   {10'000},
                   "400"},
        AnswerCase{"ABusyServerIsANetworkFailure",
                   {{504, std::nullopt, std::nullopt}},
                   std::nullopt,
                   Code::networkFailure,
                   {0},
                   {10'000},
                   "Server busy, returned response HTTP 504 fileReferenceId: qx-report.bin"},
        AnswerCase{"AServerErrorFailsWithItsStatus",
                   {{500, std::nullopt, std::nullopt}},
                   std::nullopt,
                   Code::internalError,
                   {0},
                   {10'000},
                   "500"},
        AnswerCase{"RepeatedOffsetsWithoutProgressFail",
                   {},
                   Answer{422, 4096, std::nullopt},
                   Code::internalError,
                   {0, 4096, 4096, 4096, 4096},
                   {10'000, 5'904, 5'904, 5'904, 5'904},
                   "The server received no more of fileReferenceId qx-report.bin after 3 "
                   "attempts; it holds 4096 bytes"},
        AnswerCase{"AnOffsetBeyondTheFileFails",
                   {{422, 20'000, std::nullopt}},
                   std::nullopt,
                   Code::internalError,
                   {0},
                   {10'000},
                   "The server reports 20000 bytes received of the 10000 bytes of "
                   "fileReferenceId qx-report.bin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VKDDataUploadsIntegrationTest, PausedTwiceTheFileArrivesWholeAndResumesNeverGoBack) {
    // Larger than what the sockets buffer, so each pause falls in the middle of the body.
    const std::string content = uploadPattern(16 * 1024 * 1024);
    queueFileAction("qx-video.mp4", content);
    const auto uploads = service->dataUploads();
    // The server stops reading after this many bytes, so the transfer is still under way when the
    // pause comes. The gate has to be closed before the run starts.
    binaryUploads().closeGate(1024 * 1024);
    auto ended = startRun();

    // How far the file had got at the last pause. It starts at 0, so the first pause already has
    // to show some progress.
    std::int64_t recorded = 0;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(pumpMainQueueUntil([&] { return binaryUploads().waitsAtGate(); },
                                       std::chrono::seconds(10)));
        // A pause stops a started upload: the first bytes' record comes from the session's
        // delegate queue, which may lag behind what the server has read.
        ASSERT_TRUE(waitForUpload("qx-video.mp4", [](const auto& info) {
            return info && info->status == VKDDataUploadInfoStatus::started;
        }));
        uploads->pause();
        // The cancelled task records how far it got; then the server reads what it was sent.
        ASSERT_TRUE(waitForUpload("qx-video.mp4", [&](const auto& info) {
            // Asks for more bytes than at the last pause as well as for the paused state, so each
            // round has to move the file forward.
            return info && info->fileTransferredBytes > recorded &&
                   info->status == VKDDataUploadInfoStatus::paused;
        }));
        recorded = upload("qx-video.mp4")->fileTransferredBytes;
        binaryUploads().openGate();
        ASSERT_TRUE(waitForServerRequests(static_cast<std::size_t>(round)));
        // The client's record and the server's count agree to the byte, so the next request starts
        // without a gap or an overlap.
        EXPECT_EQ(binaryUploads().heldBytes("qx-video.mp4"), recorded);
        // The next gate is closed before the resume, so the second request cannot slip through to
        // the end. After the second round it stays open and the third request finishes the file.
        if (round == 1)
            binaryUploads().closeGate(recorded + 1024 * 1024);
        uploads->resume();
    }
    const auto status = finish(ended);
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_TRUE(binaryUploads().content("qx-video.mp4") == content);
    const auto requests = binaryUploads().uploads();
    // Two requests cut short by the pauses and one that reaches the end.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].byteStart, 0);
    EXPECT_GT(requests[1].byteStart.value_or(0), 0);
    EXPECT_GE(requests[2].byteStart.value_or(0), requests[1].byteStart.value_or(0));
    // The last request starts where the second pause left off, so nothing recorded is sent again.
    EXPECT_EQ(requests[2].byteStart, recorded);
    EXPECT_EQ(requests[2].status, 200);
}

// Changing the installation replaces the runner while a transfer is still going. The old transfer
// may finish on the server, but its end must not touch the upload's record or cause a
// notification. The uploads are driven directly here, without a run of the service.
TEST_F(VKDDataUploadsIntegrationTest, ATaskOfAReplacedRunnerEndsWithoutReachingIt) {
    const auto uploads = service->dataUploads();
    const URL url = *URL::make(server.url(module->binaryUploadPath()));
    uploads->configure(url, "qxFirstInstallation");
    const std::string content = uploadPattern(4 * 1024 * 1024);
    // The file has to be in the client store's file system before an upload can be registered
    // under its name.
    VKDClientStoreFileManager::fileSystem()->createFile(
        "qx-old.bin", std::vector<std::uint8_t>(content.begin(), content.end()));
    uploads->addUpload("qx-old.bin");
    // Holds the task in the middle of the body, so that it is still running when the runner is
    // replaced.
    binaryUploads().closeGate(64 * 1024);
    uploads->start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return binaryUploads().waitsAtGate(); }));
    // The start is recorded on the task's first progress, from the session's delegate queue: the
    // server may hold bytes before it has been, or heard of.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return uploadEvents.count("modified qx-old.bin started") > 0; }));

    // Another installation: a runner and session of their own; the old task runs on.
    const auto oldDelegateQueue = std::dynamic_pointer_cast<VKDFilesUpload>(uploads->filesUpload())
                                      ->session()
                                      ->session()
                                      ->delegateQueue();
    // The old delegate queue is fetched before this call, because filesUpload() gives the new
    // runner afterwards.
    uploads->configure(url, "qxSecondInstallation");
    // Cleared after the replacement and before the gate opens, so anything heard from here on
    // would come from the old task's end.
    uploadEvents.clear();
    binaryUploads().openGate();
    ASSERT_TRUE(waitForServerRequests(1));
    // The old transfer really succeeded, so the silence checked below does not come from a failed
    // request.
    EXPECT_EQ(binaryUploads().uploads()[0].status, 200);
    // The task's end has been delivered once its record is gone and its queue has run dry.
    ASSERT_TRUE(pumpMainQueueUntil([] {
        // The identifier of a background session contains the installation's, so the old session
        // can be told from the new one.
        const auto pending = URLSession::pendingBackgroundSessionIdentifiers();
        return std::find(pending.begin(), pending.end(), "FilesUpload_qxFirstInstallation") ==
               pending.end();
    }));
    // The order matters: first the session's record goes, then the delegate queue runs dry, then
    // the main queue is emptied. Checked any earlier, a late notification could be missed.
    oldDelegateQueue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(drainMainQueue());
    // Nothing heard of its end: the row stays as it was, no notification came.
    ASSERT_TRUE(upload("qx-old.bin"));
    // A task that reached its runner would have had its record deleted at the end; this one is
    // still there as started.
    EXPECT_EQ(upload("qx-old.bin")->status, VKDDataUploadInfoStatus::started);
    EXPECT_TRUE(uploadEvents.events().empty());
}

TEST_F(VKDDataUploadsIntegrationTest,
       AResumeRightAfterAPauseWaitsForTheCancelledTaskAndSendsTheRest) {
    const std::string content = uploadPattern(16 * 1024 * 1024);
    queueFileAction("qx-audio.m4a", content);
    const auto uploads = service->dataUploads();
    binaryUploads().closeGate(1024 * 1024);
    auto ended = startRun();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return binaryUploads().waitsAtGate(); },
                                   std::chrono::seconds(10)));
    // Back to back: the resume meets the task still being cancelled, and starts once it ended.
    uploads->pause();
    // The gate is still closed here, so the cancelled task has had no chance to finish the file. A
    // resume lost at this point would leave the upload paused and the run without its success.
    uploads->resume();
    binaryUploads().openGate();
    const auto status = finish(ended);
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    // The content is compared as a whole, so a part left out or sent to the wrong place at the
    // switch between the two tasks would show.
    EXPECT_TRUE(binaryUploads().content("qx-audio.m4a") == content);
    EXPECT_FALSE(upload("qx-audio.m4a"));
}

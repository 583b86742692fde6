// An attachment field on a live screen against the local case API: an upload shows its progress
// and reports the new value, a delete reports it too, a failed download keeps what the submit
// sends, and a cancelled one says so, also when its result already waits for the main thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Tests/ViewModels/HostHarness.h"
#include "Orvane/UseCases/EngineUseCases.h"
#include "Orvane/ViewModels/WidgetViewModelImpl.h"
#include "Orvane/Widgets/View/Intent.h"
#include "TestSupport/TestLabels.h"

namespace orvane::host_tests {
namespace {

using testing::formResponse;
using Status = view::AttachmentState::Status;

constexpr const char* kScan =
    R"([{"type": "Attachment", "config": {"value": "@P .Scan", "label": "@L Scan"}}])";
// The case's content when the server holds one file "qxScan.pdf" as attachment A-1.
constexpr const char* kHeldScan =
    R"({"Scan": {"qyCategoryName": "File", "qyCount": "1",
                "qxResults": [{"qyAttachName": "qxScan.pdf", "qzInsKey": "A-1"}]}})";

class AttachmentHostTest : public ::testing::Test {
  protected:
    AttachmentHostTest() { server.install(caseApi); }

    std::shared_ptr<view::AttachmentWidget> open(const char* content) {
        harness.build(formResponse(kScan, content));
        auto scan = std::dynamic_pointer_cast<view::AttachmentWidget>(harness.named("Scan"));
        auto model = scan ? std::dynamic_pointer_cast<view::WidgetViewModelImpl>(scan->viewModel())
                          : nullptr;
        if (model)
            subscription =
                model->states().subscribe([this](const view::HeldState<view::WidgetState>& held) {
                    const auto* state =
                        dynamic_cast<const view::AttachmentState*>(held.state.get());
                    if (state)
                        statuses.push_back(state->status);
                });
        return scan;
    }
    template <class S>
    static bool is(const std::shared_ptr<view::AttachmentWidget>& scan) {
        return std::holds_alternative<S>(scan->state()->status);
    }
    std::size_t valueChanges() const {
        return std::count_if(
            harness.engine->sent.begin(), harness.engine->sent.end(),
            [](const std::string& sent) { return sent.starts_with("ValueChanged"); });
    }

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    testing::HostHarness harness{server.url("/kxweb"), "OrderApp"};
    TemporaryDirectory directory{"attachments"};
    std::vector<Status> statuses;
    Subscription subscription;
};
VELTRA_FIXTURE_STARTS_SERVERS(AttachmentHostTest);

TEST_F(AttachmentHostTest, AnUploadShowsItsProgressAndADeleteReportsTheEmptyValue) {
    auto scan = open("{}");
    ASSERT_TRUE(scan);
    const std::string file = (directory.path() / "qxReceipt.txt").string();
    std::ofstream(file) << std::string(64 * 1024, 'q');

    scan->upload(file);
    ASSERT_TRUE(harness.drainUntil([&] {
        return valueChanges() == 1 && is<view::AttachmentState::Ready>(scan);
    })) << scan->state()->toString();
    EXPECT_EQ(scan->state()->value, "qxReceipt.txt");
    EXPECT_EQ(server.requests("POST", caseApi->apiPath() + "/attachments/upload").size(), 1u);
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](const Status& status) {
        return std::holds_alternative<view::AttachmentState::Uploading>(status);
    }));
    for (const Status& status : statuses) {
        if (const auto* uploading = std::get_if<view::AttachmentState::Uploading>(&status)) {
            EXPECT_GE(uploading->progress, 0.0);
            EXPECT_LE(uploading->progress, 100.0);
        }
    }
    EXPECT_EQ(valueChanges(), 1u);

    scan->delete_();
    harness.dispatchers->drain();
    EXPECT_EQ(scan->state()->value, "");
    EXPECT_EQ(valueChanges(), 2u);
}

TEST_F(AttachmentHostTest, AFailedDownloadKeepsTheValueAndACancelledOneSaysSo) {
    auto scan = open(kHeldScan);
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->state()->value, "qxScan.pdf");
    const auto failedWith = [&](const char* text) {
        const auto* error = std::get_if<view::AttachmentState::Error>(&scan->state()->status);
        return error && error->toString().find(text) != std::string::npos;
    };

    // The server does not hold the file: the download fails, the field keeps its attachment.
    scan->download();
    ASSERT_TRUE(harness.drainUntil([&] { return is<view::AttachmentState::Error>(scan); }))
        << scan->state()->toString();
    EXPECT_FALSE(failedWith("Cancelled")) << scan->state()->toString();
    EXPECT_EQ(scan->state()->value, "qxScan.pdf");

    caseApi->setAttachment("A-1", {"qx scan bytes", {}, false, true});
    scan->download();
    ASSERT_TRUE(harness.drainUntil([&] { return is<view::AttachmentState::Downloading>(scan); }));
    scan->cancel();
    harness.dispatchers->drain();
    EXPECT_TRUE(failedWith("Cancelled")) << scan->state()->toString();
    // What the cancelled transfer still delivers shows nothing.
    caseApi->releaseAttachments();
    ASSERT_TRUE(harness.fastForwardBy());
    EXPECT_TRUE(failedWith("Cancelled")) << scan->state()->toString();
    EXPECT_EQ(scan->state()->value, "qxScan.pdf");
    EXPECT_EQ(valueChanges(), 0u);
}

// A transfer that ends on the background queue with what `finish` answers, only when the test
// runs that queue: its result then waits on the main queue for the awaiting delegate.
class HeldTransfer final : public DownloadAttachment, public UploadAttachment {
  public:
    HeldTransfer(ExecutorPtr background, std::function<std::string()> finish)
        : background_(std::move(background)), finish_(std::move(finish)) {}

    Task<std::string> invoke(std::string, std::function<void(double)> onProgress) const override {
        ++calls;
        onProgress(0.0);
        return ending(background_, finish_);
    }

    mutable int calls = 0;

  private:
    static Task<std::string> ending(ExecutorPtr background, std::function<std::string()> finish) {
        co_await on(background);
        co_return finish();
    }

    ExecutorPtr background_;
    std::function<std::string()> finish_;
};

class HeldAttachmentTest : public AttachmentHostTest {
  protected:
    HeldAttachmentTest() {
        UseCaseFactories factories = engineUseCaseFactories();
        factories.downloadAttachment = [download = download](Injector&) { return download; };
        factories.uploadAttachment = [upload = upload](Injector&) { return upload; };
        harness.injector->useCaseFactories = std::make_shared<UseCaseFactories>(factories);
    }

    // Starts the transfer, then stops it while the transfer's result is queued behind the stop.
    void stopWithTheResultQueued(const std::function<void()>& start,
                                 const std::function<void()>& stop) {
        start();
        harness.dispatchers->queue->runAll();
        // The transfer waits for the background queue; the stop is queued first.
        ASSERT_GT(harness.dispatchers->background->pending(), 0u);
        stop();
        harness.dispatchers->background->runAll();
        ASSERT_TRUE(harness.fastForwardBy());
    }

    const std::string downloaded = (directory.path() / "qxScan.pdf").string();
    const std::function<std::string()> writeDownloaded = [file = downloaded] {
        std::ofstream(file) << "qx scan bytes";
        return file;
    };
    // How the next download ends.
    std::function<std::string()> finish;
    std::shared_ptr<HeldTransfer> download = std::make_shared<HeldTransfer>(
        harness.dispatchers->background, [this] { return finish(); });
    std::shared_ptr<HeldTransfer> upload = std::make_shared<HeldTransfer>(
        harness.dispatchers->background, [] { return std::string("qxFile-1"); });
};
// Its base's case server starts with it.
VELTRA_FIXTURE_STARTS_SERVERS(HeldAttachmentTest);

TEST_F(HeldAttachmentTest, ACancelledDownloadWhoseEndIsQueuedShowsTheCancelAndKeepsNoFile) {
    // What the download's end brings while the cancel is queued before it.
    const std::vector<std::pair<const char*, std::function<std::string()>>> ends = {
        {"its file", writeDownloaded},
        {"a failure", []() -> std::string { throw IllegalStateException("qx disk full"); }}};
    for (const auto& [what, end] : ends) {
        SCOPED_TRACE(what);
        std::filesystem::remove(downloaded);
        finish = end;
        auto scan = open(kHeldScan);
        ASSERT_TRUE(scan);
        stopWithTheResultQueued([&] { scan->download(); }, [&] { scan->cancel(); });
        const auto* error = std::get_if<view::AttachmentState::Error>(&scan->state()->status);
        EXPECT_TRUE(error && error->toString().find("Cancelled") != std::string::npos)
            << scan->state()->toString();
        EXPECT_EQ(scan->state()->filePath, "");
        EXPECT_FALSE(std::filesystem::exists(downloaded));
        EXPECT_EQ(scan->state()->value, "qxScan.pdf");
    }
    EXPECT_EQ(download->calls, 2);
}

TEST_F(HeldAttachmentTest, AnUploadWhoseFieldWasDeletedMeanwhileLeavesTheFieldEmpty) {
    auto scan = open("{}");
    ASSERT_TRUE(scan);
    const std::string file = (directory.path() / "qxReceipt.txt").string();
    std::ofstream(file) << "qx receipt";
    stopWithTheResultQueued([&] { scan->upload(file); }, [&] { scan->delete_(); });
    EXPECT_EQ(upload->calls, 1);
    EXPECT_TRUE(is<view::AttachmentState::Ready>(scan)) << scan->state()->toString();
    EXPECT_EQ(scan->state()->value, "");
    EXPECT_EQ(scan->state()->filePath, "");
    auto model = std::dynamic_pointer_cast<const view::WidgetViewModelImpl>(scan->viewModel());
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->internalState().attachment);
    EXPECT_EQ(model->internalState().attachment->fileId, "");
    // The delete's report only: the submit carries no file.
    EXPECT_EQ(valueChanges(), 1u);
}

}  // namespace
}  // namespace orvane::host_tests

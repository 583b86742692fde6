// A page's attachment downloads: the list in the drawer that follows each download from its first
// report, and, with the real engine against the local case server, a page's request answered on
// the device, downloaded natively, listed, and still known to the next launch.

#include <gtest/gtest.h>

#include <any>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/URLLoading/URLResponse.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/TestProcess.h"
#include "TestSupport/TouchDriver.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachments.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/OrvaneNotificationHandling.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

namespace fs = std::filesystem;
namespace view = orvane::view;

// The cancel requests the list sends to the shell, by attachment ID.
class WebAttachmentsCancels {
  public:
    // The handler captures this, so the object must stay at its address while it observes.
    WebAttachmentsCancels()
        : observation_(NotificationCenter::defaultCenter()->addObserver(
              OrvaneNotification::didReceiveActionNotification, nullptr,
              [this](const Notification& note) {
                  const auto action = std::any_cast<std::string>(
                      note.userInfo.at(OrvaneNotification::actionNameKey));
                  // The attachment key is read for the cancel action alone, because at() throws
                  // when a notification lacks the key.
                  if (action == OrvaneNotification::cancelDownloadAttachmentAction)
                      ids.push_back(std::any_cast<std::string>(
                          note.userInfo.at(OrvaneNotification::attachmentKey)));
              })) {}
    std::vector<std::string> ids;

  private:
    // Declared after ids, so ids exists before the handler is registered and outlives the token.
    ObservationToken observation_;
};

// The shared list over a native layout in a key window, fed by a scripted downloader.
// Each test finds the attachments of its own home, as a new process would.
struct WebAttachmentsFreshCache {
    WebAttachmentsFreshCache() {
        // The defaults go first, so that nothing of the previous test's defaults is left when the
        // shared record starts over.
        UserDefaults::resetStandardUserDefaults();
        WebAttachments::shared()->resetForTesting();
    }
};

// Bases are built from left to right and before the members. The cache is therefore reset after
// the setup of VeltraTest and the client resources, and before the drawer in shown is made.
class WebAttachmentsControllerTest : public VeltraTest,
                                     private form_test::WithClientResources,
                                     private WebAttachmentsFreshCache {
  protected:
    ~WebAttachmentsControllerTest() override {
        // The list is the process's: the next test starts with none of these rows.
        list()->viewWillDisappear(false);
        DrawerViewController::shared()->close();
        // Lets work queued by the closing finish while the fixture's members still exist.
        drainMainQueue();
    }
    fs::path attachment(const std::string& name) {
        const auto path = DocumentStore::attachmentsFolder() / name;
        // The stream is a temporary, so the file is written and closed when this statement ends. A
        // Ready report can then name a file that exists.
        std::ofstream(path) << "qx file";
        return path;
    }
    // A download whose engine reports `statuses` in order, each on its own turn.
    void download(const std::string& id, std::vector<view::AttachmentState::Status> statuses) {
        WebAttachments::shared()->download(id, [statuses](const std::string&, auto callback) {
            for (const auto& status : statuses)
                callback(status);
        });
        // The reports reach the list through the main queue; draining it here lets a caller check
        // the rows right after this returns.
        drainMainQueue();
    }
    // The list is shared by the whole process, so rows and state outlive a single test unless the
    // destructor clears them.
    static const std::shared_ptr<WebAttachmentsController>& list() {
        return WebAttachmentsController::shared();
    }

    form_test::SharedDrawerShown shown;
    WebAttachmentsCancels cancels;
};

TEST_F(WebAttachmentsControllerTest, ADownloadIsListedFromItsFirstReportAndShowsItsFile) {
    const auto file = attachment("qx-invoice.pdf");
    // The value is a percentage, so 0.01 is a download that has barely begun, and it is enough to
    // open a row.
    download("ATT-1", {view::AttachmentState::Downloading{0.01}});
    ASSERT_EQ(list()->cells().size(), 1u);
    const auto row = list()->cells()[0];
    // The file's name is not known before the Ready report, so the row shows a general text until
    // then.
    EXPECT_EQ(row->attachmentView()->nameLabel()->text(), "Downloading...");
    EXPECT_EQ(DrawerViewController::shared()->header()->titleLabel()->text(),
              "Download in progress...");

    // file is captured by reference, so the queue has to be drained while it is in scope.
    WebAttachments::shared()->download("ATT-2", [&](const std::string&, auto callback) {
        callback(view::AttachmentState::Downloading{0.01});
        callback(view::AttachmentState::Downloading{42.7});
        callback(view::AttachmentState::Ready{file.string()});
    });
    drainMainQueue();
    ASSERT_EQ(list()->cells().size(), 2u);
    // Rows keep the order in which the downloads began, so the second download is at index 1
    // although it finished first.
    const auto finished = list()->cells()[1];
    ASSERT_TRUE(finished->item);
    EXPECT_EQ(finished->item->name, "qx-invoice.pdf");
    EXPECT_EQ(finished->attachmentView()->nameLabel()->text(), "qx-invoice.pdf");
    // A finished download has nothing left to cancel, so its button goes.
    EXPECT_EQ(finished->attachmentView()->deleteButtonState(),
              FormAttachment::DeleteButtonState::hidden);
    EXPECT_EQ(WebAttachments::shared()->item("ATT-2"), finished->item) << "recorded";

    // The percentage is cut and not rounded: 42.7 is shown as "42%". A running transfer also
    // brings the cancel mark back.
    row->attachmentView()->showTransfer(true, 42.7);
    EXPECT_EQ(row->attachmentView()->infoLabel()->text(), "42%");
    EXPECT_EQ(row->attachmentView()->deleteButtonState(),
              FormAttachment::DeleteButtonState::cancel);
}

TEST_F(WebAttachmentsControllerTest, ADownloadHeardOnlyLaterShowsNoRowAndRecordsNothing) {
    const auto file = attachment("qx-late.pdf");
    // The first report is already at 30, while downloads that get a row begin at 0.01. Without
    // that beginning no row is opened, and the later Ready adds neither a row nor a record.
    download("ATT-LATE",
             {view::AttachmentState::Downloading{30}, view::AttachmentState::Downloading{60},
              view::AttachmentState::Ready{file.string()}});
    EXPECT_TRUE(list()->cells().empty());
    EXPECT_FALSE(WebAttachments::shared()->item("ATT-LATE"));
}

TEST_F(WebAttachmentsControllerTest, TheCancelMarkRemovesTheRowAndTheLastRowClosesTheDrawer) {
    download("ATT-A", {view::AttachmentState::Downloading{0.01}});
    download("ATT-B", {view::AttachmentState::Downloading{0.01}});
    ASSERT_EQ(list()->cells().size(), 2u);
    // The row goes at once, without waiting for an answer to the cancel request. ATT-B thereby
    // moves from index 1 to index 0, which is why the next step uses index 0 again.
    list()->cells()[0]->attachmentView()->deleteAction();
    EXPECT_EQ(cancels.ids, (std::vector<std::string>{"ATT-A"}));
    ASSERT_EQ(list()->cells().size(), 1u);
    EXPECT_EQ(list()->cells()[0]->attachmentId(), "ATT-B");
    list()->cells()[0]->attachmentView()->deleteAction();
    EXPECT_EQ(cancels.ids, (std::vector<std::string>{"ATT-A", "ATT-B"}));
    // The drawer reaches its dismissed state through later turns of the main queue, so the test
    // waits for it instead of checking straight away.
    ASSERT_TRUE(pumpMainQueueUntil([] {
        return DrawerViewController::shared()->state() == DrawerViewController::State::dismissed;
    }));
}

TEST_F(WebAttachmentsControllerTest, LeavingTheScreenCancelsOnlyTheRunningDownloads) {
    const auto file = attachment("qx-done.pdf");
    download("ATT-DONE", {view::AttachmentState::Downloading{0.01},
                          view::AttachmentState::Ready{file.string()}});
    download("ATT-RUN", {view::AttachmentState::Downloading{0.01}});
    ASSERT_EQ(list()->cells().size(), 2u);
    // Stands for the screen being left. Both rows go, but a cancel is sent for ATT-RUN alone,
    // since ATT-DONE has its file already.
    list()->viewWillDisappear(false);
    EXPECT_EQ(cancels.ids, (std::vector<std::string>{"ATT-RUN"}));
    EXPECT_TRUE(list()->cells().empty());
    EXPECT_TRUE(WebAttachments::shared()->item("ATT-DONE")) << "the file stays known";
}

// The drawer's list as drawn: a running download's ring, percent and cancel mark, and a finished
// one's file; each row laid out at its height across the drawer's width.
TEST_F(WebAttachmentsControllerTest, TheListDrawsARunningAndAFinishedDownload) {
    // Appearance settings belong to the whole process, so earlier ones are cleared before the
    // theme is applied, and the theme's own are cleared again at the end.
    UIAppearance::resetAll();
    MobileTheme::apply(std::nullopt);
    // The layout, and the drawer over it, in the window's picture.
    shown.root->view()->addSubview(shown.layout->view());
    const auto file = attachment("qx-invoice.pdf");
    download("ATT-RUN", {view::AttachmentState::Downloading{0.01}});
    download("ATT-DONE", {view::AttachmentState::Downloading{0.01},
                          view::AttachmentState::Ready{file.string()}});
    // Moves the running row on without another report from the downloader; the label is expected
    // to read "42%" below.
    list()->updateProgress("ATT-RUN", false, 42.7);
    ASSERT_EQ(list()->cells().size(), 2u);
    // Frames are read and the picture is taken only after this layout pass, so both see final
    // sizes.
    shown.window->layoutIfNeeded();
    TestPictures::PictureOnFailure guard(*shown.window, "web-attachments");
    const auto width = list()->tableView()->frame().size.width;
    // The rows are compared with this width, so a table without a size must stop the test instead
    // of matching rows that are 0 wide.
    ASSERT_GT(width, 0);
    for (const auto& row : list()->cells()) {
        SCOPED_TRACE(row->attachmentId());
        EXPECT_EQ(row->frame().size.height, WebAttachmentCell::rowHeight);
        EXPECT_EQ(row->frame().size.width, width);
        const auto attachment = row->attachmentView()->frame();
        EXPECT_EQ(attachment.size.height, 76);
        // The attachment view is 32 points narrower than its row: a list 390 wide would give it
        // 358.
        EXPECT_EQ(attachment.size.width, width - 32);
        EXPECT_GT(row->attachmentView()->nameLabel()->frame().size.width, 0);
    }
    EXPECT_EQ(list()->cells()[0]->attachmentView()->infoLabel()->text(), "42%");
    // A finished row names its file as the form's attachment cell does: the same fonts and
    // colours for the name and for its kind.
    auto formRow = FormAttachment::make();
    // A styled row of the form serves as the reference, so the check follows the theme and needs
    // no fixed fonts or colours here.
    formRow->applyStyle(true);
    const auto& done = list()->cells()[1]->attachmentView();
    EXPECT_EQ(done->infoLabel()->text(), "PDF file");
    // Inside this loop shown is a label and hides the fixture member of that name; the picture
    // below uses the member again.
    for (const auto& [shown, styled] : {std::pair{done->nameLabel(), formRow->nameLabel()},
                                        std::pair{done->infoLabel(), formRow->infoLabel()}}) {
        EXPECT_EQ(shown->font()->pointSize(), styled->font()->pointSize());
        EXPECT_EQ(shown->font()->fontName(), styled->font()->fontName());
        EXPECT_EQ(shown->textColor(), styled->textColor());
    }
    // The picture is compared last, after the frames, texts and styles, so a plain mismatch is
    // reported by its own check as well.
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*shown.window),
        "VeltraMobileClient/Tests/Navigation/Pictures/web-attachments.png", {16, 0.003}));
    UIAppearance::resetAll();
}

// The real engine behind the native layout; the page's request goes through the SDK's proxy.
class WebAttachmentsIntegrationTest : public form_test::FormScreenFixture,
                                      private WebAttachmentsFreshCache {
  protected:
    // What the page receives.
    struct Page final : WKURLSchemeTask::Client {
        void taskDidReceiveResponse(WKURLSchemeTask&, URLResponsePtr response) override {
            // status keeps its 0 when the response is not an HTTP one, so a check for 200 also
            // proves the kind of response.
            if (auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response))
                status = http->statusCode();
        }
        void taskDidReceiveData(WKURLSchemeTask&, Bytes data) override {
            // Data may arrive in several pieces, so each is appended.
            body.insert(body.end(), data.begin(), data.end());
        }
        void taskDidFinish(WKURLSchemeTask&) override { finished = true; }
        // A failure is not recorded by itself; it shows in finished staying false.
        void taskDidFail(WKURLSchemeTask&, ErrorPtr) override {}
        void taskDidPerformRedirection(WKURLSchemeTask&, URLResponsePtr, URLRequest) override {}
        int status = 0;
        Bytes body;
        bool finished = false;
    };

    ~WebAttachmentsIntegrationTest() override {
        // The list and the drawer belong to the process, so this fixture clears them as the
        // controller tests do.
        WebAttachmentsController::shared()->viewWillDisappear(false);
        DrawerViewController::shared()->close();
        drainMainQueue();
    }
    // Requests made here share one page, so what they receive adds up in it. The foreign request
    // below is never started and leaves the page untouched.
    std::shared_ptr<VKTWebResourceTask> pageRequest(const std::string& url) {
        return std::make_shared<VKTWebResourceTask>(
            std::make_shared<WKURLSchemeTask>(URLRequest{URL::make(url)}, page));
    }
    // The first of the proxy's handlers that takes the request, as the proxy chooses.
    static std::shared_ptr<VKTWebResourceHandler> handlerFor(
        const std::shared_ptr<VKTWebResourceTask>& task) {
        // The order of the handlers decides: the first that accepts wins, and null means that none
        // takes the request.
        for (const auto& handler : VKTWebViewProxy::shared()->resourceHandlers())
            if (handler->canLoad(nullptr, task))
                return handler;
        return nullptr;
    }

    std::shared_ptr<Page> page = std::make_shared<Page>();
};

TEST_F(WebAttachmentsIntegrationTest,
       APagesRequestIsAnsweredOnTheDeviceDownloadedNativelyAndKnownToTheNextLaunch) {
    // The body is 64 * 1024 = 65536 bytes, which the size check on the downloaded file expects in
    // full.
    caseApi->setAttachment("ATT-WEB",
                           {std::string(64 * 1024, 'w'),
                            {{"Content-Type", "application/pdf"},
                             {"Content-Disposition", "attachment;filename=qx-web.pdf"}}});
    ASSERT_TRUE(start());
    // Set before a request is offered to the handlers, because the attachments handler answers for
    // this server's addresses alone.
    VKTVeltra::shared()->setServerURL(URL::make(server->url("/kxweb")));
    const auto path = caseApi->apiPath() + "/attachments/ATT-WEB";

    // Another origin's attachment path is not the server's to answer.
    auto foreign = pageRequest("http://localhost:1/kxweb/api/application/v2/attachments/ATT-WEB");
    // Another handler or none may take the foreign request; only the attachments handler must
    // leave it.
    EXPECT_NE(handlerFor(foreign), WebAttachmentsHandler::shared());

    auto request = pageRequest(server->url(path));
    auto handler = handlerFor(request);
    ASSERT_EQ(handler, WebAttachmentsHandler::shared());
    // The page is answered before start returns, so the checks below need no pumping of the queue.
    handler->start(nullptr, request);
    EXPECT_EQ(page->status, 200);
    // The page gets a finished but empty 200 answer; the file's bytes go to the native download
    // instead.
    EXPECT_TRUE(page->body.empty());
    EXPECT_TRUE(page->finished);

    const auto& list = WebAttachmentsController::shared();
    // Waits for the row's item and not just for the row, because the row opens with the first
    // report while the item needs the finished file.
    const bool listed = pumpMainQueueUntil(
        [&] { return list->cells().size() == 1 && list->cells()[0]->item.has_value(); });
    ASSERT_TRUE(listed);
    // A copy, so the path stays usable whatever happens to the row later.
    const auto item = *list->cells()[0]->item;
    ASSERT_TRUE(fs::exists(item.path));
    EXPECT_EQ(fs::file_size(item.path), 64u * 1024);
    EXPECT_EQ(DrawerViewController::shared()->header()->titleLabel()->text(), "Download finished.");
    // The one GET the server saw is the native download's.
    EXPECT_EQ(server->requests("GET", path).size(), 1u);

    // A second process shares no memory with this one, so it can know the attachment only from
    // what was stored. The path goes along in the environment for comparison, and an exit code of
    // 0 means that the child's test did not fail.
    TestProcess relaunched("WebAttachmentsRelaunch.DISABLED_KnowsTheDownloadedFile",
                           {{"VELTRA_TEST_ATTACHMENT_PATH", item.path}});
    EXPECT_EQ(relaunched.wait(), 0);
}

// The DISABLED_ prefix keeps this test out of a normal run, since it needs the state and the
// environment that the test above prepares. The check for a child process also skips it when
// disabled tests are switched on by hand.
TEST(WebAttachmentsRelaunch, DISABLED_KnowsTheDownloadedFile) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    // Registered before the shared record is first asked, so that the lookup uses the defaults the
    // parent wrote to.
    registerClientBundle();  // the application's own defaults
    const auto item = WebAttachments::shared()->item("ATT-WEB");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->path, std::string(std::getenv("VELTRA_TEST_ATTACHMENT_PATH")));
    // The name is the last component of the path: a path ending in /qx-web.pdf gives "qx-web.pdf".
    EXPECT_EQ(item->name, fs::path(item->path).filename().string());
}

}  // namespace

// Attachments as documents: a downloaded attachment sent, previewed and cached by its path, a
// picked file handed over, and a page's path that leads anywhere else reaching nothing.

#include <gtest/gtest.h>

#include <fstream>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIDocumentInteractionController.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/DocumentsServerModule.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/TouchDriver.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentPicker.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/DocumentStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachments.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/Attachments/WebAttachmentsController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/HTTP/SendOperation.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"

namespace {

namespace fs = std::filesystem;

// Sets up a window with the native layout in it and a local server that records uploads. The
// stores, the drawer and the list of attachments are shared objects that outlive a test, so the
// destructor has to undo what the test did to them.
class AttachmentDocumentsTest : public VeltraTest {
  protected:
    AttachmentDocumentsTest() {
        // The bundle is registered and the window made visible before the layout is built, so that
        // its views find their images and a window to appear in.
        registerClientBundle();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The native layout registers the client's store, as it does when it starts.
        layout = makeNativeLayout<OrvaneLayout>(std::make_shared<RecordingEngine>());
        // The drawer that lists downloads lies over the layout.
        layout->view()->setFrame(window->bounds());
        root->addChild(layout);
        server.install(documents);
    }
    ~AttachmentDocumentsTest() override {
        WebAttachmentsController::shared()->viewWillDisappear(false);
        DrawerViewController::shared()->close();
        drainMainQueue();
        // Something presented may itself have presented more, and a dismissal ends on the main
        // queue. The loop therefore dismisses and drains until the root shows nothing.
        while (root->presentedViewController()) {
            root->dismiss(false);
            drainMainQueue();
        }
        window->setRootViewController(nullptr);
        // Undoes the registration made by the layout, so that the next test has only the store its
        // own layout registers.
        VKTDocumentStoreCoordinator::defaultCoordinator()->remove(DocumentStore::shared());
    }

    // Puts a file into the attachments folder as if it had been downloaded, without telling any
    // store about it. The stream is a temporary and closes at the end of its statement, so the
    // text is on disk when the path is returned.
    fs::path attachment(const std::string& name, const std::string& text) {
        const auto path = DocumentStore::attachmentsFolder() / name;
        std::ofstream(path) << text;
        return path;
    }
    // Uploads the document with this identifier and returns the operation once it has finished,
    // whether it succeeded or not; the caller judges its result.
    std::shared_ptr<SendOperation> send(const std::string& id) {
        auto operation =
            std::make_shared<SendOperation>(id, server.url(DocumentsServerModule::uploadPath),
                                            VKTWebViewProxy::shared()->httpSession());
        queue->addOperation(operation);
        EXPECT_TRUE(pumpMainQueueUntilFinished(*operation));
        return operation;
    }
    // Waits until the topmost presented controller is of the wanted type and has stopped moving,
    // and returns it. Callers check the result, as it is null when no such controller turned up in
    // time.
    template <class Controller>
    std::shared_ptr<Controller> presented() {
        std::shared_ptr<Controller> found;
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            auto controller = root->presentedViewController();
            // Controllers can be stacked, as when a picker follows an alert, so the chain is
            // followed to its end.
            while (controller && controller->presentedViewController())
                controller = controller->presentedViewController();
            found = std::dynamic_pointer_cast<Controller>(controller);
            // A controller still sliding in or out does not count, because the tests tap on its
            // controls right afterwards.
            return found && !found->isBeingPresented() && !found->isBeingDismissed();
        }));
        return found;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<OrvaneLayout> layout;
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
    LocalServer server;
    std::shared_ptr<DocumentsServerModule> documents = std::make_shared<DocumentsServerModule>();
};
VELTRA_FIXTURE_STARTS_SERVERS(AttachmentDocumentsTest);

}  // namespace

TEST_F(AttachmentDocumentsTest, APageSendsAnAttachmentByItsPathButNothingElseOfTheDevice) {
    // Left by an earlier run: still an attachment.
    const auto earlier = attachment("qx-earlier.pdf", "%PDF-earlier");
    // The path itself serves as the document's identifier. Nothing registered this file, so lying
    // in the attachments folder is what makes it an attachment.
    const auto sent = send(earlier.string());
    ASSERT_TRUE(sent->result() && sent->result()->isSuccess());
    ASSERT_EQ(documents->uploads().size(), 1u);
    EXPECT_EQ(documents->uploads()[0][0].content, "%PDF-earlier");

    const auto secret = home().root() / "Library" / "secret.db";
    fs::create_directories(secret.parent_path());
    std::ofstream(secret) << "keys";
    // The link lies in the folder and has a harmless name, but it leads to the file outside.
    // Judging by the path's text alone would let it through.
    fs::create_symlink(secret, DocumentStore::attachmentsFolder() / "innocent.pdf");
    // What else the caches folder holds (the log database, the URL cache's files) is no
    // attachment.
    const auto cached = ApplicationHome::cachesDirectory() / "qx-cached.db";
    std::ofstream(cached) << "log lines";
    // Four ways out of the folder: a path elsewhere in the home, one beside it in the caches, one
    // that climbs out with two dots, and the link. The last two begin with the folder's own path,
    // so comparing beginnings would accept them.
    for (const auto& id :
         {secret.string(), cached.string(),
          (DocumentStore::attachmentsFolder() / ".." / "Library" / "secret.db").string(),
          (DocumentStore::attachmentsFolder() / "innocent.pdf").string()}) {
        SCOPED_TRACE(id);
        const auto refused = send(id);
        ASSERT_TRUE(refused->result());
        ASSERT_FALSE(refused->result()->isSuccess());
        // The refusal is the error for a document that was not found, so the page does not learn
        // from it whether the file exists.
        EXPECT_TRUE(VKTDocumentStoreError::hasCode(refused->result()->error(),
                                                   VKTDocumentStoreError::Code::notFound));
    }
    // Still the one upload from the start: the refused paths were stopped before any request
    // reached the server.
    EXPECT_EQ(documents->uploads().size(), 1u) << "nothing else was sent";
}

TEST_F(AttachmentDocumentsTest,
       ClearingTheApplicationsDataEmptiesTheTemporaryStoreBehindTheClientsStore) {
    const auto source = home().root() / "qx-photo.jpg";
    std::ofstream(source) << "jpeg";
    std::promise<Result<std::string>> added;
    // Adds a document first, so that there is something to clear. The identifier arrives through a
    // callback, and the promise carries it, or the failure, back to the test.
    VKTDocumentStoreCoordinator::defaultCoordinator()->addDocument(
        source, [&](Result<std::string> id) { added.set_value(std::move(id)); });
    auto future = added.get_future();
    ASSERT_TRUE(waitForReady(future));
    ASSERT_TRUE(future.get().isSuccess());
    const auto stores = VKTDocumentStoreCoordinator::defaultCoordinator()->stores();
    // The client's store is the last in the list, with the temporary one ahead of it; clearing has
    // to reach that one too and not stop at the client's.
    ASSERT_EQ(stores.back(), DocumentStore::shared());
    auto plugin = std::make_shared<VeltraMobileSDK::ApplicationPlugin>();
    bool cleared = false;
    // Clearing reports its end through the callback, so the folders are looked at only after the
    // flag is set.
    plugin->clearData([&] { cleared = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return cleared; }));
    EXPECT_FALSE(fs::exists(TemporaryDocumentStore::temporaryFolderURL()));
    EXPECT_TRUE(fs::exists(DocumentStore::attachmentsFolder()))
        << "the attachments stay for the engine to manage";
}

TEST_F(AttachmentDocumentsTest, APickedDocumentIsHandedOverAsItsFile) {
    // Places the file where the document browser looks for the device's files; it has to be there
    // before the browser opens.
    std::ofstream(UIDocumentPickerViewController::deviceFilesFolder() / "qx-form.pdf")
        << "%PDF-form";
    // A list instead of a single path, so that a callback arriving twice would be noticed by the
    // size check.
    std::vector<fs::path> picked;
    DocumentPicker::shared()->pick(attachmentOperationQueue(), root,
                                   [&](const fs::path& file) { picked.push_back(file); });
    // Picking first asks where the document should come from; the browser opens only after Browse
    // is chosen in that alert.
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(TouchDriver::tap(*window, "Browse"));
    auto browser = presented<UIDocumentPickerViewController>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->modalPresentationStyle(), UIModalPresentationStyle::fullScreen);
    ASSERT_TRUE(TouchDriver::tap(*window, "qx-form.pdf"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !picked.empty(); }));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].filename(), "qx-form.pdf");
    std::ostringstream text;
    // The temporary stream lives until the end of this statement, long enough for its whole buffer
    // to be copied.
    text << std::ifstream(picked[0]).rdbuf();
    EXPECT_EQ(text.str(), "%PDF-form");
}

// Previews show their file in a browser page.
class AttachmentDocumentsBrowserTest : public AttachmentDocumentsTest {};

TEST_F(AttachmentDocumentsBrowserTest, ADownloadedAttachmentPreviewsByItsPathAndAgainFromTheCache) {
    // The text is no valid image on purpose: opening the preview and caching the item depend on
    // the path and not on the content.
    const auto file = attachment("qx-scan.png", "not really a picture");
    int downloads = 0;
    // Stands in for the engine: it reports some progress, then the finished file by its path, both
    // before it returns. The counter tells later whether it was asked again.
    WebAttachments::Downloader downloader = [&](const std::string&, auto callback) {
        ++downloads;
        callback(orvane::view::AttachmentState::Downloading{0.01});
        callback(orvane::view::AttachmentState::Ready{file.string()});
    };
    WebAttachments::shared()->download("qx-attachment-1", downloader);
    // Listed in the drawer; a tap on the finished row previews it.
    ASSERT_TRUE(pumpMainQueueUntil([] {
        // The row exists while the download is running; its item is filled in once the file is
        // ready, and only then can it be previewed.
        const auto& cells = WebAttachmentsController::shared()->cells();
        return cells.size() == 1 && cells[0]->item.has_value();
    }));
    WebAttachmentsController::shared()->cells()[0]->attachmentView()->selectAction();
    auto preview = presented<UIDocumentPreviewController>();
    ASSERT_TRUE(preview);
    // Compared with the canonical path because the preview holds the resolved one, which differs
    // when a folder on the way is a link.
    EXPECT_EQ(preview->url(), fs::canonical(file));
    ASSERT_TRUE(TouchDriver::tap(*window, UIDocumentPreviewController::doneTitle));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !root->presentedViewController(); }));
    EXPECT_TRUE(fs::exists(file)) << "closing a path's document leaves the attachment";
    // The list of downloaded items is kept in the user defaults, so it is searched there for the
    // file's name.
    const auto stored = UserDefaults::standard()->dataForKey(WebAttachments::itemsCacheKey);
    ASSERT_TRUE(stored);
    EXPECT_NE(std::string(stored->begin(), stored->end()).find("qx-scan.png"), std::string::npos);

    // Asked again: the cached file, no second download.
    clock().advance(std::chrono::seconds(1));
    // Same identifier, file still present: the preview opens without a tap in the drawer, and the
    // downloader is not called.
    WebAttachments::shared()->download("qx-attachment-1", downloader);
    ASSERT_TRUE(presented<UIDocumentPreviewController>());
    EXPECT_EQ(downloads, 1);
    ASSERT_TRUE(TouchDriver::tap(*window, UIDocumentPreviewController::doneTitle));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !root->presentedViewController(); }));

    // Its file gone, it is downloaded again.
    fs::remove(file);
    // A cached entry is worth only as much as its file. With the file removed the lookup finds
    // nothing, so the next request has to download.
    EXPECT_FALSE(WebAttachments::shared()->item("qx-attachment-1"));
    // This downloader just counts and reports nothing back, since being called at all is what is
    // checked: the count goes from 1 to 2.
    WebAttachments::shared()->download("qx-attachment-1",
                                       [&](const std::string&, auto) { ++downloads; });
    EXPECT_EQ(downloads, 2);
}

// Sharing and previewing stored and remote documents through the document interaction
// controller, and storing files and downloads as documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDocumentInteractionController.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/DocumentsServerModule.h"
#include "TestSupport/HTTPTestRoutes.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/CacheRemoteDocumentOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/StoreDocumentOperation.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentHandle.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTShareOperation.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/MediaTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Shares documents that were first put into the default store coordinator. stored files a document
// and gives its id, startShare queues an operation on it, the test then taps through the menu or
// preview, and isOpen tells afterwards whether the store still has the document. Store answers
// come through callbacks, which the helpers turn into plain return values by waiting on a future.
class ShareOperationTest : public MediaOperationTest {
  protected:
    // The device actions are static and so shared by the tests of the process. One test empties
    // them; setting them in the destructor puts them back also when an ASSERT ended that test
    // early.
    ~ShareOperationTest() override {
        UIDocumentInteractionController::setDeviceActions({"Copy", "Print", "Save to Files"});
    }

    std::string stored(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::promise<Result<std::string>> answer;
        VKTDocumentStoreCoordinator::defaultCoordinator()->addDocument(
            writeFile(name, bytes),
            [&](Result<std::string> id) { answer.set_value(std::move(id)); });
        auto future = answer.get_future();
        EXPECT_TRUE(waitForReady(future));
        return future.get().value();
    }
    // Asks by opening: a document that was closed can no longer be opened, so false after a share
    // means that the document was closed.
    bool isOpen(const std::string& id) {
        std::promise<bool> answer;
        VKTDocumentStoreCoordinator::defaultCoordinator()->openDocument(
            id, [&](Result<fs::path> result) { answer.set_value(result.isSuccess()); });
        auto future = answer.get_future();
        EXPECT_TRUE(waitForReady(future));
        return future.get();
    }
    std::shared_ptr<VKTShareOperation> startShare(
        VKTDocumentLocation location, VKTShareOperation::Mode mode,
        std::optional<std::string> mimeType = std::nullopt) {
        auto operation = std::make_shared<VKTShareOperation>(std::move(location), root);
        // Mode and MIME type are set before the operation is queued, since the queue may start it
        // at once.
        operation->setMode(mode);
        operation->setMimeType(std::move(mimeType));
        queue->addOperation(operation);
        return operation;
    }
    // Gives the id and leaves the other fields blank, so a share has to find the document by id
    // alone.
    static VKTDocumentLocation local(const std::string& id) {
        return VKTDocumentLocation::local(VKTDocumentHandle{id, "", 0, ""});
    }
    static bool succeeded(const VKTShareOperation& operation) {
        return operation.result() && operation.result()->isSuccess();
    }
};

}  // namespace

TEST(DocumentModel, PageValuesReadAsHandlesAndLocationsByTheirRules) {
    const auto handle =
        VKTDocumentHandle::fromJSValue(VKTJSValue::Dictionary{{"id", "veltra-doc://A"}});
    EXPECT_EQ(handle, (VKTDocumentHandle{"veltra-doc://A", "", 0, ""}));
    // A size is cut to a whole number and held to what 64 bits can hold: 12.7 gives 12, -4 gives 0
    // and 1e300 gives UINT64_MAX. A name that is not text does not make the handle invalid.
    EXPECT_EQ(VKTDocumentHandle::fromJSValue(
                  VKTJSValue::Dictionary{{"id", "a"}, {"size", 12.7}, {"name", 3}})
                  .size,
              12u);
    EXPECT_EQ(
        VKTDocumentHandle::fromJSValue(VKTJSValue::Dictionary{{"id", "a"}, {"size", -4}}).size, 0u);
    EXPECT_EQ(
        VKTDocumentHandle::fromJSValue(VKTJSValue::Dictionary{{"id", "a"}, {"size", 1e300}}).size,
        UINT64_MAX);
    // Three ways to have no usable id: it is a number, it is absent, or the page value is no
    // dictionary. The id is the one field a handle cannot do without.
    for (const auto& bad : {VKTJSValue(VKTJSValue::Dictionary{{"id", 5}}),
                            VKTJSValue(VKTJSValue::Dictionary{{"name", "a.pdf"}}), VKTJSValue(7)}) {
        try {
            VKTDocumentHandle::fromJSValue(bad);
            ADD_FAILURE() << "read " << bad.stringValue();
        } catch (const Error& error) {
            EXPECT_EQ(error.domain(), CocoaError::errorDomain);
            EXPECT_EQ(error.code(), CocoaError::coderValueNotFound);
            EXPECT_TRUE(error.userInfo().empty());
        }
    }
    EXPECT_EQ(handle.jsValue(),
              (VKTJSValue(VKTJSValue::Dictionary{
                  {"id", "veltra-doc://A"}, {"name", ""}, {"size", 0}, {"type", ""}})));

    struct Case {
        VKTJSValue page;
        std::optional<std::string> remote;
        std::string domain;
        std::int64_t code;
        std::string message;
    };
    const std::vector<Case> cases{
        {"https://server.example/doc.pdf", "https://server.example/doc.pdf", "", 0, ""},
        {"http://server.example/a", "http://server.example/a", "", 0, ""},
        {"ftp://server.example/a", std::nullopt, "NSURLErrorDomain", -1000,
         "Only remote URLs are supported."},
        {"file:///etc/passwd", std::nullopt, "NSURLErrorDomain", -1000,
         "Only remote URLs are supported."},
        {"word", std::nullopt, "NSURLErrorDomain", -1000, "Only remote URLs are supported."},
        {"", std::nullopt, CocoaError::errorDomain, 4866, "Invalid argument provided."},
        {"http://[bad", std::nullopt, CocoaError::errorDomain, 4866, "Invalid argument provided."},
        {7, std::nullopt, CocoaError::errorDomain, 4866, "Invalid argument provided."},
        {VKTJSValue::null(), std::nullopt, CocoaError::errorDomain, 4866,
         "Invalid argument provided."},
        {VKTJSValue::Array{}, std::nullopt, CocoaError::errorDomain, 4866,
         "Invalid argument provided."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.stringValue());
        try {
            const auto location = VKTDocumentLocation::fromJSValue(c.page);
            // Getting here means nothing was thrown, so a case that expects an error stops the
            // test at this line. The catch below checks the opposite, that no error came where a
            // URL was expected.
            ASSERT_TRUE(c.remote);
            ASSERT_TRUE(location.url());
            EXPECT_EQ(location.url()->absoluteString(), *c.remote);
        } catch (const Error& error) {
            EXPECT_FALSE(c.remote);
            EXPECT_EQ(error.domain(), c.domain);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(error.localizedDescription(), c.message);
        }
    }
    EXPECT_TRUE(VKTDocumentLocation::fromJSValue(VKTJSValue::Dictionary{{"id", "x"}}).isLocal());
}

TEST_F(ShareOperationTest, StoringGivesAHandlePerFileAndFailuresLeaveNothingStored) {
    const std::vector<fs::path> files{writeFile("a.jpg", std::vector<std::uint8_t>(10, 1)),
                                      writeFile("b.mov", {}),
                                      writeFile("c.qzx", std::vector<std::uint8_t>(2048, 2))};
    auto store = std::make_shared<StoreDocumentOperation>(files);
    queue->addOperation(store);
    ASSERT_TRUE(finished(*store));
    ASSERT_TRUE(store->result() && store->result()->isSuccess());
    auto handles = store->result()->value();
    ASSERT_EQ(handles.size(), 3u);
    // The stores answer in their own order (below); by name, each describes its file.
    std::sort(handles.begin(), handles.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(handles[0].name, "a.jpg");
    EXPECT_EQ(handles[0].size, 10u);
    EXPECT_EQ(handles[0].type, "image/jpeg");
    EXPECT_EQ(handles[1].name, "b.mov");
    EXPECT_EQ(handles[1].size, 0u);
    EXPECT_EQ(handles[1].type, "video/quicktime");
    EXPECT_EQ(handles[2].name, "c.qzx");
    EXPECT_EQ(handles[2].size, 2048u);
    EXPECT_EQ(handles[2].type, "");
    for (const auto& handle : handles)
        EXPECT_TRUE(handle.id.starts_with(VKTDocumentStore::documentIDPrefix)) << handle.id;
    // Storing takes the files over: the originals are gone once the operation has succeeded.
    for (const auto& file : files)
        EXPECT_FALSE(fs::exists(file));

    // With no files there is no store answer to wait for, so the operation has to finish by
    // itself, with an empty list as success.
    auto empty = std::make_shared<StoreDocumentOperation>(std::vector<fs::path>{});
    queue->addOperation(empty);
    ASSERT_TRUE(finished(*empty));
    EXPECT_TRUE(empty->result()->value().empty());

    // One file that cannot be stored: the others are closed again, nothing stays behind.
    auto partly = std::make_shared<StoreDocumentOperation>(std::vector<fs::path>{
        writeFile("d.txt", {'d'}), home().root() / "missing.txt", writeFile("e.txt", {'e'})});
    queue->addOperation(partly);
    ASSERT_TRUE(finished(*partly));
    ASSERT_TRUE(partly->result());
    EXPECT_FALSE(partly->result()->isSuccess());
    // The clean-up removes folders on its own queue while this counts: a folder gone under the
    // walk means another look.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        // Error and count start anew for each look. The iterator is given an error code so that a
        // folder vanishing under it gives an error to test, not an exception.
        std::error_code error;
        std::size_t left = 0;
        fs::recursive_directory_iterator entry(TemporaryDocumentStore::temporaryFolderURL(), error);
        for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
            left += entry->is_regular_file(error) ? 1 : 0;
        // The three documents of the first operation are still open, so 3 is the count once d.txt
        // and e.txt are gone.
        return !error && left == 3;  // the first three documents alone
    }));
}

namespace {

// Takes the files of one extension and answers for them once all have come, by their names from
// the last in the alphabet to the first.
class ReverseAnsweringStore final : public VKTDocumentStore {
  public:
    // expected must be the number of matching files that will come. With fewer, nothing is
    // answered and the operation waits on.
    explicit ReverseAnsweringStore(std::size_t expected) : expected_(expected) {}
    void addDocument(fs::path fileURL,
                     CompletionHandler<void(Result<std::string>)> completion) override {
        if (fileURL.extension() != ".qxlate")
            return completion(Result<std::string>(ErrorPtr(std::make_shared<VKTDocumentStoreError>(
                VKTDocumentStoreError::Code::cannotAdd, "not mine"))));
        // Declared outside the locked block so that the answers are given after the mutex is
        // released. A completion that came back into addDocument under the lock would try to take
        // it a second time.
        std::vector<std::pair<fs::path, CompletionHandler<void(Result<std::string>)>>> answering;
        {
            std::lock_guard lock(mutex_);
            waiting_.emplace_back(std::move(fileURL), std::move(completion));
            if (waiting_.size() < expected_)
                return;
            answering = std::move(waiting_);
        }
        // Compares whole paths, which for files in one folder is the order of their names. With
        // the greater path first, c comes before b and b before a.
        std::sort(answering.begin(), answering.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& [file, answer] : answering)
            answer(Result<std::string>("veltra-doc://" + file.filename().string()));
    }

  private:
    const std::size_t expected_;
    std::mutex mutex_;
    std::vector<std::pair<fs::path, CompletionHandler<void(Result<std::string>)>>> waiting_;
};

}  // namespace

// The handles come in the order in which the stores answered, which need not be the files'.
TEST_F(ShareOperationTest, StoringListsTheHandlesAsTheStoresAnswer) {
    const auto& coordinator = VKTDocumentStoreCoordinator::defaultCoordinator();
    auto late = std::make_shared<ReverseAnsweringStore>(3);
    coordinator->add(late);
    std::vector<fs::path> files;
    // files.size() is read before the new path is added, so a gets 1 byte, b gets 2 and c gets 3.
    for (const char* name : {"a", "b", "c"})
        files.push_back(writeFile(std::string(name) + ".qxlate",
                                  std::vector<std::uint8_t>(files.size() + 1, 'q')));
    auto store = std::make_shared<StoreDocumentOperation>(files);
    queue->addOperation(store);
    ASSERT_TRUE(finished(*store));
    coordinator->remove(late);
    ASSERT_TRUE(store->result() && store->result()->isSuccess());
    const auto handles = store->result()->value();
    // Id, name and size are joined per handle, so a name or size taken from another file shows up
    // even when the order of the ids is right.
    std::vector<std::string> answered;
    for (const auto& handle : handles)
        answered.push_back(handle.id + " " + handle.name + " " + std::to_string(handle.size));
    EXPECT_EQ(answered, (std::vector<std::string>{"veltra-doc://c.qxlate c.qxlate 3",
                                                  "veltra-doc://b.qxlate b.qxlate 2",
                                                  "veltra-doc://a.qxlate a.qxlate 1"}));
}

// The preview shows its document in a browser page.
class ShareOperationBrowserTest : public ShareOperationTest {};

TEST_F(ShareOperationBrowserTest, APreviewShowsTheStoredDocumentAndClosesItWhenDone) {
    const auto id = stored("scan.png", TestMedia::png(20, 20));
    auto share = startShare(local(id), VKTShareOperation::Mode::preview);
    auto preview = presented<UIDocumentPreviewController>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->url().filename(), "scan.png");
    // The share lasts as long as the preview is on screen; ending earlier would close the document
    // under it.
    EXPECT_FALSE(share->isFinished());
    ASSERT_TRUE(tap(UIDocumentPreviewController::doneTitle));
    ASSERT_TRUE(finished(*share));
    EXPECT_TRUE(succeeded(*share));
    EXPECT_FALSE(isOpen(id)) << "the temporary store deleted its copy";
}

TEST_F(ShareOperationBrowserTest, TheMenuServesFilesThatCannotBePreviewedAndEndsAsTheUserLeaves) {
    const auto id = stored("data.qzx", {1, 2, 3});
    auto share = startShare(local(id), VKTShareOperation::Mode::preview, "application/x-qz");
    auto menu = presented<UIAlertController>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->popoverPresentationController()->sourceRect(), CGRect::make(0, 844, 390, 0));
    ASSERT_TRUE(tap("Cancel"));
    ASSERT_TRUE(nothingShown());
    // Runs what is already due on the main queue, so the check after it shows that the share is
    // waiting and not just late.
    drainMainQueue();
    EXPECT_FALSE(share->isFinished()) << "a preview may still follow from the menu";
    // The clock is moved by hand, so the wait of 100 milliseconds after the menu closes passes
    // without real time.
    clock().advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(finished(*share));
    EXPECT_TRUE(succeeded(*share));

    // Turning the device takes the menu down.
    const auto turned = stored("notes.qzx", {4});
    auto rotated = startShare(local(turned), VKTShareOperation::Mode::share);
    ASSERT_TRUE(presented<UIAlertController>());
    // The turn is made and taken back, as the orientation belongs to the shared application and
    // would stay for what follows.
    UIApplication::shared()->setStatusBarOrientation(UIInterfaceOrientation::landscapeLeft);
    UIApplication::shared()->setStatusBarOrientation(UIInterfaceOrientation::portrait);
    drainMainQueue();
    EXPECT_FALSE(rotated->isFinished());
    clock().advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(finished(*rotated));
    EXPECT_FALSE(isOpen(turned));
    root->dismiss(false);
    ASSERT_TRUE(nothingShown());

    // A preview chosen from the menu keeps the share going until it ends.
    const auto picture = stored("photo.png", TestMedia::png(10, 10));
    auto chosen = startShare(local(picture), VKTShareOperation::Mode::share, "image/png");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap(UIDocumentInteractionController::previewActionTitle));
    ASSERT_TRUE(presented<UIDocumentPreviewController>());
    // A full second is well past the 100 milliseconds after which a closed menu ends a share. The
    // open preview must keep that wait from finishing it.
    clock().advance(std::chrono::seconds(1));
    drainMainQueue();
    EXPECT_FALSE(chosen->isFinished());
    ASSERT_TRUE(tap(UIDocumentPreviewController::doneTitle));
    ASSERT_TRUE(finished(*chosen));
    EXPECT_TRUE(succeeded(*chosen));
}

TEST_F(ShareOperationTest, NothingToShowEndsTheShareAndAnUnknownDocumentFailsIt) {
    // With no device actions and a type that cannot be previewed, the menu would have nothing in
    // it.
    UIDocumentInteractionController::setDeviceActions({});
    const auto id = stored("data.qzx", {1});
    auto share = startShare(local(id), VKTShareOperation::Mode::share);
    ASSERT_TRUE(finished(*share));
    // Nothing to show is a success, not an error, and the document is closed all the same.
    EXPECT_TRUE(succeeded(*share));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(isOpen(id));

    // The id has not been stored. The share passes on the store's own error, so the message names
    // the id that was not found.
    auto unknown = startShare(local("veltra-doc://QX-UNKNOWN"), VKTShareOperation::Mode::preview);
    ASSERT_TRUE(finished(*unknown));
    ASSERT_TRUE(unknown->result());
    ASSERT_FALSE(unknown->result()->isSuccess());
    EXPECT_EQ(unknown->result()->error()->domain(), VKTDocumentStoreError::errorDomain);
    EXPECT_EQ(unknown->result()->error()->localizedDescription(),
              "No document with ID: veltra-doc://QX-UNKNOWN");
}

// Downloads over HTTP from a local server into the document store. download queues an operation on
// the web view's session, and its result is a document id that fileOf resolves to the stored file.
// The modules are made by the member initialisers, before the constructor body installs them in
// the server.
class DocumentDownloadsIntegrationTest : public MediaOperationTest {
  protected:
    DocumentDownloadsIntegrationTest() {
        server.install(documents);
        server.install(routes);
    }
    // A stalled request may still be waiting at the gate when a test ends early. This body runs
    // before the members are destroyed, so the gate opens while the server is still there.
    ~DocumentDownloadsIntegrationTest() override { routes->gate().open(); }

    std::shared_ptr<CacheRemoteDocumentOperation> download(const std::string& path) {
        auto operation = CacheRemoteDocumentOperation::make(
            *URL::make(server.url(path)), VKTWebViewProxy::shared()->httpSession());
        queue->addOperation(operation);
        return operation;
    }
    fs::path fileOf(const std::string& id) {
        std::promise<fs::path> answer;
        VKTDocumentStoreCoordinator::defaultCoordinator()->openDocument(
            id, [&](Result<fs::path> result) {
                answer.set_value(result ? result.value() : fs::path());
            });
        auto future = answer.get_future();
        EXPECT_TRUE(waitForReady(future));
        return future.get();
    }
    static fs::path downloadsFolder() {
        return ApplicationHome::temporaryDirectory() / "Downloads";
    }

    LocalServer server;
    std::shared_ptr<DocumentsServerModule> documents = std::make_shared<DocumentsServerModule>();
    std::shared_ptr<HTTPTestRoutes> routes = std::make_shared<HTTPTestRoutes>();
};

TEST_F(DocumentDownloadsIntegrationTest, DownloadsKeepSafeNamesInFoldersOfTheirOwn) {
    struct Case {
        // Unset means that the response has no Content-Disposition header, which is not the same
        // as a header with an empty filename.
        std::optional<std::string> disposition;
        std::string name;
    };
    // Names a server may send: a step to the parent folder, a folder in front, no name, control
    // characters, and no header at all. The name becomes part of a local path, so none of these
    // may decide where the file goes.
    const std::vector<Case> cases{
        {"attachment; filename=\"report.pdf\"", "report.pdf"},
        {"attachment; filename=\"../x\"", "x"},
        {"attachment; filename=\"a/b\"", "b"},
        {"attachment; filename=\"\"", "doc"},
        {"attachment; filename=\"qx\x01\x1f.txt\"", "qx.txt"},
        {std::nullopt, "doc"},
    };
    // A file of the first case's name is already in the temporary folder. A download that used or
    // kept it would return "stale" instead of the body.
    std::ofstream(ApplicationHome::temporaryDirectory() / "report.pdf") << "stale";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposition.value_or("none"));
        documents->setDocument("doc", {"%PDF-" + c.name, "application/pdf", c.disposition});
        auto operation = download("/documents/download/doc");
        ASSERT_TRUE(finished(*operation));
        ASSERT_TRUE(operation->result() && operation->result()->isSuccess());
        const auto file = fileOf(operation->result()->value());
        EXPECT_EQ(file.filename().string().find_first_of("/\\\x01\x1f"), std::string::npos);
        EXPECT_TRUE(
            file.string().starts_with(TemporaryDocumentStore::temporaryFolderURL().string()));
        std::ostringstream text;
        text << std::ifstream(file).rdbuf();
        EXPECT_EQ(text.str(), "%PDF-" + c.name) << "the download itself, never an older file";
        EXPECT_EQ(operation->task()->response()->mimeType(), "application/pdf");
    }
    // Here is where "../x" would land if the parent step were followed from the Downloads folder.
    EXPECT_FALSE(fs::exists(ApplicationHome::temporaryDirectory() / "x"));
    EXPECT_TRUE(fs::is_empty(downloadsFolder()));
}

TEST_F(DocumentDownloadsIntegrationTest, FailedDownloadsStoreNothing) {
    auto missing = download("/documents/download/none");
    ASSERT_TRUE(finished(*missing));
    ASSERT_TRUE(missing->result());
    ASSERT_FALSE(missing->result()->isSuccess());
    // The status is on the concrete error type, so the cast also checks that a missing document is
    // reported as an HTTP error and not as a general one.
    const auto* status = dynamic_cast<const VKTHTTPError*>(missing->result()->error().get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->statusCode(), VKTHTTPError::StatusCode::notFound);

    // A body that stops coming is given up after the request's 60 seconds.
    auto stalled = download("/stall?size=64");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return routes->gate().waiting() == 1; }));
    // The clock moves once the client has the first half: bytes that reach it later are news,
    // and its 60 idle seconds start again from them.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return stalled->task() && stalled->task()->underlyingTask()->countOfBytesReceived() == 64;
    }));
    clock().advance(std::chrono::seconds(61));
    ASSERT_TRUE(finished(*stalled));
    ASSERT_FALSE(stalled->result()->isSuccess());
    EXPECT_TRUE(
        isURLError(
            std::dynamic_pointer_cast<const Error>(stalled->result()->error())->underlyingError(),
            URLError::timedOut) ||
        isURLError(stalled->result()->error(), URLError::timedOut));
    routes->gate().open();

    // Followed redirects download what they lead to.
    documents->setDocument("moved.txt", {"moved", "text/plain", std::nullopt});
    auto redirected = download("/redirect/302?to=" + server.url("/documents/download/moved.txt"));
    ASSERT_TRUE(finished(*redirected));
    ASSERT_TRUE(redirected->result()->isSuccess());
    // The name comes from the address at the end of the redirect, not from the one first asked
    // for.
    EXPECT_EQ(fileOf(redirected->result()->value()).filename(), "moved.txt");
    // exists is asked first because is_empty throws for a folder that is not there. Both states
    // mean that no download was left behind.
    EXPECT_TRUE(!fs::exists(downloadsFolder()) || fs::is_empty(downloadsFolder()));
}

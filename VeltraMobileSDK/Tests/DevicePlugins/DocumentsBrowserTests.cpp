// The page plug-in "documents" reached by real pages: picking by taps, uploading, sharing and
// previewing, and every way a call is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "LoopbackServer/LocalServer.h"
#include "Platform/AVFoundation/MediaCoding.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/PhotosUI/PHPickerViewController.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIDocumentInteractionController.h"
#include "Platform/UIKit/UIDocumentPickerViewController.h"
#include "Platform/UIKit/UIImagePickerController.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/DocumentsServerModule.h"
#include "TestSupport/TestMedia.h"
#include "TestSupport/TouchDriver.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/AudioRecorderController.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/DevicePluginsTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Drives the page's documents API through a real web view: a test starts a call in JavaScript,
// taps through the native screens it brings up, and checks what the promise settled with. Calls
// that need taps go through startPromise, then presented and tap for each screen, then
// promiseOutcome; settle serves the calls that need none. The loopback server's documents module,
// shared with the fixture, serves the downloads and records the uploads. Permissions, the photo
// library, the camera picture and the device actions are process-wide, so the destructor puts them
// back for the next test.
class DocumentsBrowserTest : public PagePluginBrowserTest {
  protected:
    DocumentsBrowserTest() {
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        PHPhotoLibrary::shared().reset();
        PermissionCenter::shared().reset();
        server.install(documents);
    }
    ~DocumentsBrowserTest() override {
        // Each turn starts one dismissal and lets the main queue finish it before looking again,
        // so a stack left behind by a failed test is gone before the root controller is taken
        // away.
        while (screen->presentedViewController()) {
            screen->dismiss(false);
            drainMainQueue();
        }
        window->setRootViewController(nullptr);
        PHPhotoLibrary::shared().reset();
        PermissionCenter::shared().reset();
        // The two resets above do not name the camera picture or the device actions. One test sets
        // a picture and another empties the actions, so without these lines later tests would
        // inherit them.
        UIImagePickerController::setCameraPicture(nullptr);
        UIDocumentInteractionController::setDeviceActions({"Copy", "Print", "Save to Files"});
    }

    // Puts the page's view under the screen's view, which gives the plug-in a controller to
    // present from. views.back() is the view just opened, so nothing may open another in between.
    // A page opened with open() alone stays off screen, as the refusals test needs.
    VKTWebView& shown() {
        auto& view = open();
        screen->view()->addSubview(views.back().view);
        return view;
    }
    // Pumps the main queue until the topmost controller is of the wanted type and at rest. A
    // failed wait is only an EXPECT, because the function must return a value; the result may then
    // be null, so callers assert on it before going on.
    template <class Controller>
    std::shared_ptr<Controller> presented() {
        std::shared_ptr<Controller> found;
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            // Walks to the top of the chain of presentations: an alert over the recorder is found
            // as the alert, and the recorder itself only after the alert has gone.
            auto controller = screen->presentedViewController();
            while (controller && controller->presentedViewController())
                controller = controller->presentedViewController();
            found = std::dynamic_pointer_cast<Controller>(controller);
            // A controller still arriving or leaving does not count. Otherwise a menu on its way
            // out could be taken for the next one, and a tap could land in the middle of a
            // transition.
            return found && !found->isBeingPresented() && !found->isBeingDismissed();
        }));
        return found;
    }
    bool tap(const std::string& name) { return TouchDriver::tap(*window, name); }
    // The page's outcome, parsed: {"ok": value} or {"name", "message"}.
    static boost::json::value parsed(const std::string& outcome) {
        // What follows "ok:" is JSON, so strings arrive quoted: ok:["a"] becomes {"ok": ["a"]}.
        if (outcome.starts_with("ok:"))
            return boost::json::object{{"ok", boost::json::parse(outcome.substr(3))}};
        // Only the first colon splits, so a message keeps its own: "Error:No document with ID: x"
        // gives the name "Error" and the message "No document with ID: x". Without a colon, name
        // and message are both the whole text, since npos + 1 wraps to 0.
        const auto colon = outcome.find(':');
        return boost::json::object{{"name", outcome.substr(0, colon)},
                                   {"message", outcome.substr(colon + 1)}};
    }
    // Turns the coordinator's callback into a plain return value. The handler holds the local
    // promise by reference, which works because get() below does not return before the handler has
    // set it. A failed open gives an empty path.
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
    // A document the page can name: stored through a pick of one file.
    std::string storedByPick(VKTWebView& view, const std::string& name, const std::string& text) {
        const auto file = UIDocumentPickerViewController::deviceFilesFolder() / name;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the file browser can list or copy the file.
        std::ofstream(file) << text;
        startPromise(view, "window.vkt.plugins.documents.pick().then(h => h.id)");
        EXPECT_TRUE(presented<UIAlertController>());
        EXPECT_TRUE(tap("Browse"));
        EXPECT_TRUE(presented<UIDocumentPickerViewController>());
        EXPECT_TRUE(tap(name));
        const auto outcome = parsed(promiseOutcome(view));
        // at("ok") throws when the pick was rejected, so a test cannot go on with an id that was
        // never given.
        return std::string(outcome.at("ok").as_string());
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> screen = UIViewController::make();
    LocalServer server;
    // Kept here as well as installed in the server, so that a test can set documents and answers
    // and read the uploads while the server runs.
    std::shared_ptr<DocumentsServerModule> documents = std::make_shared<DocumentsServerModule>();
};

}  // namespace

TEST_F(DocumentsBrowserTest, ACameraPhotoReachesThePageAsOneHandleOfAnUprightJPEG) {
    auto& view = shown();
    PermissionCenter::shared().setStatus(Permission::camera, PermissionStatus::authorized);
    // The picture's pixels lie on their side: 4032 by 3024 with orientation right is meant to be
    // seen as 3024 by 4032. The page must get pixels already turned, not pixels with an
    // orientation to apply.
    UIImagePickerController::setCameraPicture(
        UIImage::make(TestMedia::testCard(4032, 3024), 1, UIImageOrientation::right));
    startPromise(view, "window.vkt.plugins.documents.pick({imageSize: 1000, imageQuality: 0.8})");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Take Photo or Video"));
    ASSERT_TRUE(presented<UIImagePickerController>());
    ASSERT_TRUE(tap(UIImagePickerController::shutterIdentifier));
    const auto outcome = parsed(promiseOutcome(view));
    ASSERT_TRUE(outcome.as_object().contains("ok")) << outcome;
    const auto& handle = outcome.at("ok").as_object();
    // The four members are id, name, type and size, each checked below; the count catches any
    // further member that would start to reach the page.
    EXPECT_EQ(handle.size(), 4u);
    EXPECT_TRUE(std::string(handle.at("id").as_string()).starts_with("veltra-doc://"));
    const std::string name(handle.at("name").as_string());
    EXPECT_TRUE(name.starts_with("IMG_") && name.ends_with(".jpg")) << name;
    EXPECT_EQ(handle.at("type").as_string(), "image/jpeg");
    // Goes from the id back to the stored file, so the size the page was told is compared with the
    // real one and the picture is checked as it was stored.
    const auto file = fileOf(std::string(handle.at("id").as_string()));
    EXPECT_EQ(handle.at("size").to_number<std::uint64_t>(), fs::file_size(file));
    const auto header = ImageCodecs::readHeader(TestMedia::readFile(file));
    ASSERT_TRUE(header);
    // The longer side is brought to imageSize and the other follows: 4032 becomes 1000, and 3024 *
    // 1000 / 4032 is 750. Width below height shows that the turn was made before the file was
    // written.
    EXPECT_EQ(header->width, 750u);
    EXPECT_EQ(header->height, 1000u);
    // The corner colours tell a true turn from a mere swap of width and height, and from a turn
    // the wrong way.
    EXPECT_EQ(TestMedia::corners(*UIImage::imageWithData(TestMedia::readFile(file))->bitmap()),
              "blue red green grey");
}

TEST_F(DocumentsBrowserTest, PickingSeveralPhotosGivesAnArrayWithEveryItem) {
    auto& view = shown();
    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::authorized);
    auto& library = PHPhotoLibrary::shared();
    // The library mixes a format that gets converted, one that is kept, a movie, and two different
    // photos of the same name, which must both come through.
    library.addPhoto(TestMedia::heic(300, 200), "IMG_0001.HEIC");
    library.addPhoto(TestMedia::png(50, 50), "IMG_0002.PNG");
    const auto movie = home().root() / "clip.mov";
    TestMedia::writeMovie(movie, {});
    library.addMovie(movie, "IMG_0003.MOV");
    library.addPhoto(TestMedia::jpeg(40, 30), "IMG_0004.JPG");
    library.addPhoto(TestMedia::jpeg(30, 40), "IMG_0004.JPG");
    startPromise(view,
                 "window.vkt.plugins.documents.pickMultiple().then(hs => hs.map(h => h.name + ' ' "
                 "+ h.type))");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Select Photo"));
    auto picker = presented<PHPickerViewController>();
    ASSERT_TRUE(picker);
    // Identifiers are gathered in library order, so all[1] further down is the second asset added,
    // IMG_0002.PNG.
    std::vector<std::string> all;
    for (const auto& asset : library.assets())
        all.push_back(asset->localIdentifier());
    ASSERT_TRUE(picker->pick(all));
    const auto outcome = parsed(promiseOutcome(view));
    ASSERT_TRUE(outcome.as_object().contains("ok")) << outcome;
    // The handles come as the stores answer, so in any order: the slow HEIC conversion often
    // answers last.
    std::vector<std::string> names;
    for (const auto& name : outcome.at("ok").as_array())
        names.emplace_back(name.as_string());
    // Sorting gives each result a fixed index whatever the order of arrival.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 5u);
    // The HEIC photo arrives as a JPEG and its extension changes with it, while the PNG and JPEG
    // photos keep their names, upper-case extension included.
    EXPECT_EQ(names[0], "IMG_0001.jpg image/jpeg");
    EXPECT_EQ(names[1], "IMG_0002.PNG image/png");
    EXPECT_EQ(names[2], "IMG_0004.JPG image/jpeg");
    EXPECT_EQ(names[3], "IMG_0004.JPG image/jpeg");
    // Only the ending is checked for the movie, because its name does not have to be the library's
    // IMG_0003.MOV.
    EXPECT_TRUE(names[4].ends_with(".mov video/quicktime")) << names[4];

    // One item alone is still an array; a single pick is one object.
    startPromise(view, "window.vkt.plugins.documents.pickMultiple().then(hs => hs.length)");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Select Photo"));
    ASSERT_TRUE(presented<PHPickerViewController>()->pick({all[1]}));
    EXPECT_EQ(promiseOutcome(view), "ok:1");
}

TEST_F(DocumentsBrowserTest, ARecordingStoppedAtItsLimitReachesThePageAsOneAudioHandle) {
    auto& view = shown();
    PermissionCenter::shared().setStatus(Permission::microphone, PermissionStatus::authorized);
    // The recorder runs on the process clock: half a second a tick, each tick let run.
    const auto advance = [&](double seconds) {
        // Steps of 0.5 are exact in binary, so the number of ticks is exact too: advance(17.5)
        // makes 35 of them.
        for (double done = 0; done < seconds; done += 0.5) {
            clock().advance(std::chrono::milliseconds(500));
            drainMainQueue();
        }
    };
    startPromise(view, "window.vkt.plugins.documents.pick({maximumDuration: 30})");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Record Audio"));
    auto recorder = presented<AudioRecorderController>();
    ASSERT_TRUE(recorder);
    // One button starts, pauses and resumes the recording, so what a tap on it does depends on the
    // state the recorder is in.
    ASSERT_TRUE(tap(AudioRecorderController::recordIdentifier));
    advance(12);
    ASSERT_TRUE(tap(AudioRecorderController::recordIdentifier));
    EXPECT_EQ(recorder->state(), AudioRecorderController::State::recordingPaused);
    // Forty seconds pass while paused, more than the whole limit of 30. If paused time counted,
    // the recording would have ended before the resume.
    advance(40);
    ASSERT_TRUE(tap(AudioRecorderController::recordIdentifier));
    // 12 s before the pause and 17.5 s after it make 29.5 s, just under the limit, so it must
    // still be recording; the next second crosses 30.
    advance(17.5);
    EXPECT_EQ(recorder->state(), AudioRecorderController::State::recording);
    advance(1);
    auto stopped = presented<UIAlertController>();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->title(), "Audio Recording Stopped");
    ASSERT_TRUE(tap("OK"));
    // The alert has to be gone before the tap on Done, which belongs to the recorder beneath it.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !recorder->presentedViewController(); }));
    ASSERT_TRUE(tap(AudioRecorderController::doneIdentifier));
    // Done leads to another alert, and the take goes to the page only after "Use".
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Use"));

    const auto outcome = parsed(promiseOutcome(view));
    ASSERT_TRUE(outcome.as_object().contains("ok")) << outcome;
    const auto& handle = outcome.at("ok").as_object();
    const std::string name(handle.at("name").as_string());
    EXPECT_TRUE(name.starts_with("REC_") && name.ends_with(".m4a")) << name;
    EXPECT_EQ(handle.at("type").as_string(), "audio/x-m4a");
    const auto file = fileOf(std::string(handle.at("id").as_string()));
    EXPECT_EQ(handle.at("size").to_number<std::uint64_t>(), fs::file_size(file));
    const auto recorded = MediaCoding::decodeAudio(file);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded.value().sampleRate, 22050);
    // The clock was moved on to 30.5 s of recording, so a take that ran on to the last tick would
    // fall outside the tolerance of 0.1.
    EXPECT_NEAR(recorded.value().duration(), 30, 0.1);
    EXPECT_FALSE(fs::exists(*recorder->fileURL()))
        << "the document is the stored copy; the take itself is gone";
}

TEST_F(DocumentsBrowserTest, APickCalledDuringAnotherWaitsUntilTheFirstHasFinished) {
    auto& view = shown();
    std::ofstream(UIDocumentPickerViewController::deviceFilesFolder() / "qx-first.pdf") << "%PDF";
    // Both calls are made in one script, so the second arrives while the first is open. allSettled
    // keeps the result of each in call order even when one rejects, which a plain Promise.all
    // would not.
    startPromise(
        view,
        "Promise.allSettled([window.vkt.plugins.documents.pick(),"
        " window.vkt.plugins.documents.pick()])"
        ".then(rs => rs.map(r => r.status === 'fulfilled' ? r.value.name : r.reason.name))");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Browse"));
    ASSERT_TRUE(presented<UIDocumentPickerViewController>());
    // The second call's menu is not waiting behind the browser.
    drainMainQueue();
    // Looks at every controller in the chain and not just the topmost, since a second menu could
    // also lie beneath the file browser.
    for (auto shown = screen->presentedViewController(); shown;
         shown = shown->presentedViewController())
        EXPECT_FALSE(std::dynamic_pointer_cast<UIAlertController>(shown));
    ASSERT_TRUE(tap("qx-first.pdf"));
    // The first pick done, the second shows its menu.
    ASSERT_TRUE(presented<UIAlertController>());
    // Cancels the second menu only; the first pick has its file by then, so the outcome holds one
    // name and one error.
    ASSERT_TRUE(tap("Cancel"));
    EXPECT_EQ(promiseOutcome(view), R"(ok:["qx-first.pdf","CancelledError"])");
}

TEST_F(DocumentsBrowserTest, RefusalsAndCancelsRejectAsThePageContractSays) {
    auto& view = shown();
    PermissionCenter::shared().setStatus(Permission::camera, PermissionStatus::denied);
    startPromise(view, "window.vkt.plugins.documents.pick()");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Take Photo or Video"));
    // The menu was an alert too, so the title below is what proves that this is the one about
    // camera access.
    auto settings = presented<UIAlertController>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->title(), "Camera Access Disabled");
    ASSERT_TRUE(tap("Cancel"));
    EXPECT_EQ(promiseOutcome(view), "CancelledError:The operation was cancelled.");

    PermissionCenter::shared().setStatus(Permission::photos, PermissionStatus::denied);
    startPromise(view, "window.vkt.plugins.documents.pickMultiple()");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Select Photo"));
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Cancel"));
    // Cancelling after refused photo access ends in a plain Error, whereas after refused camera
    // access it ended in CancelledError. A page that tells the two apart depends on this
    // difference.
    EXPECT_TRUE(promiseOutcome(view).starts_with("Error:"));

    // An argument that is not an object is not refused by pick: the menu still opens and the call
    // ends by the user's cancel.
    startPromise(view, "window.vkt.plugins.documents.pick(5)");
    ASSERT_TRUE(presented<UIAlertController>());
    ASSERT_TRUE(tap("Cancel"));
    EXPECT_EQ(promiseOutcome(view), "CancelledError:The operation was cancelled.");

    // Calls that are refused before any screen appears, each with the exact text a page receives
    // as name, colon and message. The apostrophe in the messages is the typographic one, so a
    // straight one would not match.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"share('ftp://server.example/a')", "Error:Only remote URLs are supported."},
        {"share(5)", "Error:Invalid argument provided."},
        {"preview(null)", "Error:Invalid argument provided."},
        {"share({name: 'a.pdf'})", "Error:The data couldn\u2019t be read because it is missing."},
        {"preview({id: 'veltra-doc://QX-NONE'})",
         "Error:No document with ID: veltra-doc://QX-NONE"},
        {"send({}, '" + server.url(DocumentsServerModule::uploadPath) + "')",
         "Error:The data couldn\u2019t be read because it is missing."},
    };
    for (const auto& [call, outcome] : refused)
        EXPECT_EQ(settle(view, "window.vkt.plugins.documents." + call), outcome) << call;
    // The refused send named a real upload address, so an empty list shows that it was stopped
    // before any request went out.
    EXPECT_TRUE(documents->uploads().empty());

    // A page whose web view no screen shows has nothing to present from.
    auto& hidden = open();
    EXPECT_EQ(settle(hidden, "window.vkt.plugins.documents.pick()"),
              "Error:Parent view controller is nil.");
    EXPECT_EQ(
        settle(hidden, "window.vkt.plugins.documents.preview('https://server.example/a.png')"),
        "Error:Parent view controller is nil.");
}

TEST_F(DocumentsBrowserTest, SendPostsTheDocumentWithItsParametersAndAnswersWithAnyStatus) {
    auto& view = shown();
    const auto id = storedByPick(view, "qx-photo.jpg", "JPEG!");
    const std::string call = "window.vkt.plugins.documents.send({id: '" + id + "'}, '" +
                             server.url(DocumentsServerModule::uploadPath) +
                             "', 'image/jpeg', 'a=1')"
                             ".then(r => r.code + ' ' + typeof r.body)";
    // The result is JSON, hence the quotes around the string: code 200, and a body that is a
    // string.
    EXPECT_EQ(settle(view, call), "ok:\"200 string\"");
    const auto uploads = documents->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // Two parts in a fixed order: the file under its original name and the type given in the call,
    // then the parameters as they were passed.
    ASSERT_EQ(uploads[0].size(), 2u);
    EXPECT_EQ(uploads[0][0].name, "file");
    EXPECT_EQ(uploads[0][0].filename, "qx-photo.jpg");
    EXPECT_EQ(uploads[0][0].contentType, "image/jpeg");
    EXPECT_EQ(uploads[0][0].content, "JPEG!");
    EXPECT_EQ(uploads[0][1].name, "params");
    EXPECT_EQ(uploads[0][1].content, "a=1");

    // An HTTP error status does not reject the promise: the page gets 500 and the body and decides
    // for itself. This call also leaves out the type and the parameters, which are optional.
    documents->setUploadAnswer(DocumentsServerModule::Answer{500, "qx-down", "text/plain"});
    EXPECT_EQ(settle(view, "window.vkt.plugins.documents.send({id: '" + id + "'}, '" +
                               server.url(DocumentsServerModule::uploadPath) +
                               "').then(r => [r.code, r.body])"),
              "ok:[500,\"qx-down\"]");
    // An address that is not a string does reject, unlike an error status from the server.
    EXPECT_TRUE(settle(view, "window.vkt.plugins.documents.send({id: '" + id + "'}, 7)")
                    .starts_with("Error:"));
}

TEST_F(DocumentsBrowserTest, APreviewOfAWebDocumentDownloadsShowsAndRemovesItsCopy) {
    auto& view = shown();
    const auto png = TestMedia::png(20, 20);
    documents->setDocument("doc.png",
                           {std::string(png.begin(), png.end()), "image/png", std::nullopt});
    startPromise(view, "window.vkt.plugins.documents.preview('" +
                           server.url("/documents/download/doc.png") + "?__vlxa-action__open=1')");
    auto preview = presented<UIDocumentPreviewController>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->url().filename(), "doc.png");
    EXPECT_EQ(documents->downloadCount("doc.png"), 1);
    EXPECT_EQ(server.lastRequest()->query, "")
        << "the client's action markers stay with the client";
    // The path is taken while the preview is open, because the file must be gone once the promise
    // settles after Done.
    const auto copy = preview->url();
    EXPECT_TRUE(fs::exists(copy));
    ASSERT_TRUE(tap(UIDocumentPreviewController::doneTitle));
    EXPECT_EQ(promiseOutcome(view), "ok:null");
    EXPECT_FALSE(fs::exists(copy));

    // A hostile name stays inside the temporary folder; with nothing to show the call just ends.
    UIDocumentInteractionController::setDeviceActions({});
    // The file name in the header climbs two folders up. The checks below look in the temporary
    // folder's parent and in the application's root, where such a file could land.
    documents->setDocument("evil",
                           {"x", "application/x-qz", "attachment; filename=\"../../evil.sh\""});
    EXPECT_EQ(settle(view, "window.vkt.plugins.documents.share('" +
                               server.url("/documents/download/evil") + "')"),
              "ok:null");
    EXPECT_FALSE(fs::exists(ApplicationHome::temporaryDirectory().parent_path() / "evil.sh"));
    EXPECT_FALSE(fs::exists(ApplicationHome::root() / "evil.sh"));
    // The server was given no document of this name, so the download fails and the preview
    // rejects.
    EXPECT_TRUE(settle(view, "window.vkt.plugins.documents.preview('" +
                                 server.url("/documents/download/none.png") + "')")
                    .starts_with("Error:"));
}

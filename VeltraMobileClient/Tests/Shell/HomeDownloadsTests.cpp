/*
 * Downloads are played through the calls a web view makes to HomeDownloads: first the choice of a
 * destination, then the end or the failure, with the same WKDownload object in both. The basic
 * fixture looks at the chosen path alone. The on-screen fixture adds a window with a root
 * controller and reads the toast that results, taps its buttons and waits for what they present.
 * HomeDownloads and the toast coordinator are shared objects, so toasts and presented screens have
 * to be cleared after a test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/HomeDownloads.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastContainer.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"

namespace {

namespace fs = std::filesystem;

class HomeDownloadsTest : public VeltraTest {
  protected:
    // The destination HomeDownloads chooses for a download suggested as `name`, or nothing.
    std::optional<URL> destinationFor(const std::string& name) {
        auto response = HTTPURLResponse::make(*URL::make("https://qx.test/qx"), 200, "HTTP/1.1",
                                              HTTPHeaderFields{});
        auto download = WKDownload::make(std::nullopt, {}, response, {});
        std::optional<URL> chosen;
        // A separate flag is needed because "answered with nothing" is a valid result that cancels
        // the download, while no answer at all is a failure. The handler writes to local
        // variables, so it has to run before this method returns.
        bool answered = false;
        HomeDownloads::shared()->decideDestinationUsingResponse(
            download, response, name, [&](std::optional<URL> destination) {
                answered = true;
                chosen = std::move(destination);
            });
        EXPECT_TRUE(answered);
        return chosen;
    }
};

TEST_F(HomeDownloadsTest, ADownloadGoesToAPrivateFolderOfTheHomeUnderAFreeName) {
    const fs::path folder = ApplicationHome::root() / "Downloads";
    auto first = destinationFor("qx-report.pdf");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path(), (folder / "qx-report.pdf").string());
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    // The mask drops the file type bits. What remains must be read, write and search for the
    // owner, and nothing for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A name that is taken gets a number; a file is never replaced.
    std::ofstream(folder / "qx-report.pdf") << "kept";
    std::ofstream(folder / "qx-report (2).pdf") << "kept";
    std::ofstream(folder / "qx-notes") << "kept";
    // The number goes before the extension and is the first free one: the plain name and "(2)"
    // exist, so "(3)" is chosen. A name without an extension gets it at the end, and the leading
    // dot of ".qx-hidden" is kept as part of the name.
    EXPECT_EQ(destinationFor("qx-report.pdf")->path(), (folder / "qx-report (3).pdf").string());
    EXPECT_EQ(destinationFor("qx-notes")->path(), (folder / "qx-notes (2)").string());
    EXPECT_EQ(destinationFor(".qx-hidden")->path(), (folder / ".qx-hidden").string());
}

// A screen in a window, on which the downloads' toasts show.
class HomeDownloadsOnScreenTest : public HomeDownloadsTest {
  protected:
    HomeDownloadsOnScreenTest() {
        registerClientBundle();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Toasts go first, then the presented controllers one after another. The queue is drained
    // after each dismissal so that the loop sees its effect, and the root leaves the window last.
    ~HomeDownloadsOnScreenTest() override {
        VKTToastCoordinator::shared()->removeAllToasts();
        drainMainQueue();
        while (root->presentedViewController()) {
            root->dismiss(false);
            drainMainQueue();
        }
        window->setRootViewController(nullptr);
    }

    // A download that reaches its file, or fails, as the web view reports it.
    fs::path finish(const std::string& name, const std::string& text) {
        auto download = WKDownload::make(std::nullopt, {}, nullptr, {});
        std::optional<URL> chosen;
        HomeDownloads::shared()->decideDestinationUsingResponse(
            download, nullptr, name,
            [&](std::optional<URL> destination) { chosen = std::move(destination); });
        EXPECT_TRUE(chosen);
        const fs::path file = chosen ? chosen->path() : "";
        std::ofstream(file) << text;
        HomeDownloads::shared()->downloadDidFinish(download);
        drainMainQueue();
        return file;
    }
    // The failure call carries no file name, so the destination has to be asked for first: that is
    // where the name is given for this download.
    void fail(const std::string& name) {
        auto download = WKDownload::make(std::nullopt, {}, nullptr, {});
        HomeDownloads::shared()->decideDestinationUsingResponse(download, nullptr, name,
                                                                [](std::optional<URL>) {});
        HomeDownloads::shared()->didFailWithError(
            download, URLError::make(URLError::networkConnectionLost, std::nullopt), std::nullopt);
        drainMainQueue();
    }
    // The container is held weakly by the toast, so a toast that is gone or was not shown gives
    // null here instead of a stale view.
    std::shared_ptr<VKTToastView> toast() const {
        const auto shown = VKTToastCoordinator::shared()->toast(root);
        const auto container = shown ? shown->toastContainer.lock() : nullptr;
        return container ? container->toastView() : nullptr;
    }
    std::vector<std::string> toastActions() const {
        std::vector<std::string> titles;
        if (const auto shown = toast())
            for (const auto& button : shown->actionButtons())
                titles.push_back(button->title().value_or(""));
        return titles;
    }
    void tapAction(const std::string& title) {
        // This local pointer keeps the toast and its buttons alive while the action runs, since
        // the action itself takes the toast down. The assertion leaves just this helper, so
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        const auto shown = toast();
        ASSERT_TRUE(shown);
        for (const auto& button : shown->actionButtons())
            if (button->title() == title)
                return button->sendActions(UIControlEvent::touchUpInside);
        ADD_FAILURE() << "no action " << title;
    }
    template <class Controller>
    std::shared_ptr<Controller> presented() {
        std::shared_ptr<Controller> found;
        // Presentation takes turns of the main queue, so this waits until a controller of the
        // wanted type is up and no longer being presented. A controller of another type does not
        // end the wait and gives a null result.
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            found = std::dynamic_pointer_cast<Controller>(root->presentedViewController());
            return found && !found->isBeingPresented();
        }));
        return found;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
};

// An arrived file says so on the screen with its name, and opens from there: "Open" previews it
// (a text), "Share" offers what can be done with it; either takes the toast away.
TEST_F(HomeDownloadsOnScreenTest, AnArrivedFileShowsItsNameAndOpensOrSharesFromTheToast) {
    const auto file = finish("qx-open-cases.csv", "case,status\nQX-1001,open\n");
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->textLabel()->text(),
              std::optional<std::string>("Downloaded qx-open-cases.csv"));
    EXPECT_EQ(toastActions(), (std::vector<std::string>{"Open", "Share"}));
    EXPECT_TRUE(toast()->isDescendant(*window));

    ASSERT_NO_FATAL_FAILURE(tapAction("Open"));
    const auto preview = presented<UIDocumentPreviewController>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->url(), file);
    EXPECT_FALSE(toast()) << "a chosen action takes the toast away";
    ASSERT_TRUE(preview->tapDone());
    // The preview has to be gone before the next action, because the root presents one controller
    // at a time.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return !root->presentedViewController(); }));

    // The first file is still in the folder, so the same suggested name becomes "(2)". The toast
    // and the menu must show the name chosen, not the one suggested.
    finish("qx-open-cases.csv", "again");
    EXPECT_EQ(toast()->textLabel()->text(),
              std::optional<std::string>("Downloaded qx-open-cases (2).csv"));
    ASSERT_NO_FATAL_FAILURE(tapAction("Share"));
    const auto menu = presented<UIAlertController>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), std::optional<std::string>("qx-open-cases (2).csv"));
    std::vector<std::string> titles;
    for (const auto& action : menu->actions())
        titles.push_back(action->title().value_or(""));
    // The menu may hold further entries in some other order; just these two are required.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Save to Files"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Cancel"), titles.end());
}

TEST_F(HomeDownloadsOnScreenTest, AFailedDownloadSaysSoOnTheScreenWithNothingToOpen) {
    fail("qx-report.pdf");
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->textLabel()->text(),
              std::optional<std::string>("The download of qx-report.pdf failed."));
    EXPECT_TRUE(toastActions().empty());
}

TEST_F(HomeDownloadsTest, AHomeThatCannotHoldTheFolderCancelsTheDownload) {
    // A file where the folder would be.
    std::ofstream(ApplicationHome::root() / "Downloads") << "not a folder";
    // The folder cannot be made where a plain file has its name. The handler is still answered,
    // with no destination, and destinationFor checks that.
    EXPECT_FALSE(destinationFor("qx-report.pdf"));
}

}  // namespace

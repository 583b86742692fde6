#include "FENROCCaptureAppModule/Program/ProgramCapture.h"

#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKWebView.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

constexpr const char* captureLogTag = "veltra";

// The web views a person would see, in drawing order.
void visibleWebViews(const std::shared_ptr<UIView>& view,
                     std::vector<std::shared_ptr<WKWebView>>& found) {
    if (view->isHidden() || view->alpha() <= 0)
        return;
    if (auto webView = std::dynamic_pointer_cast<WKWebView>(view))
        found.push_back(std::move(webView));
    for (const auto& subview : view->subviews())
        visibleWebViews(subview, found);
}

void write(const std::filesystem::path& path, std::string_view bytes, std::string_view what) {
    if (writeFileAtomically(path, bytes) != 0) {
        VKTLogError(captureLogTag, [&] {
            return "Cannot write the " + std::string(what) + " " + path.string() + ".";
        });
        return;
    }
    VKTLogInfo(captureLogTag, [&] {
        return "Wrote the " + std::string(what) + " " + path.string() + " (" +
               std::to_string(bytes.size()) + " bytes).";
    });
}

}  // namespace

ProgramCapture::ProgramCapture()
    : observer_(NotificationCenter::defaultCenter()->addObserver(
          UIApplicationUserDidTakeScreenshotNotification, nullptr,
          [](const Notification&) { capture(); })) {}

void ProgramCapture::capture(UniqueFunction<void()> done) {
    const auto home = ApplicationHome::root();
    auto window = UIApplication::shared()->keyWindow();
    if (!window) {
        VKTLogWarning(captureLogTag, "No window is visible: nothing to capture.");
        if (done)
            done();
        return;
    }
    window->layoutIfNeeded();
    write(home / viewTreeFileName, window->treeDescription(), "view tree");
    std::vector<std::shared_ptr<WKWebView>> webViews;
    visibleWebViews(window, webViews);
    // The window is drawn once every visible page has given its current picture.
    struct Pending {
        std::shared_ptr<UIWindow> window;
        std::filesystem::path path;
        UniqueFunction<void()> done;
        std::size_t remaining;
    };
    auto pending = std::make_shared<Pending>(
        Pending{window, home / screenshotFileName, std::move(done), webViews.size() + 1});
    const auto finish = [pending] {
        if (--pending->remaining > 0)
            return;
        // As a screen shows it: what no view covers is white.
        const auto png = UIGraphicsImageRenderer(pending->window->bounds().size, {0, true})
                             .pngData(*pending->window);
        if (png.empty())
            VKTLogError(captureLogTag, "Cannot draw the window: it has no area.");
        else
            write(pending->path,
                  std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                  "screenshot");
        if (pending->done)
            std::exchange(pending->done, nullptr)();
    };
    for (const auto& webView : webViews) {
        webView->updateDisplayedSnapshot([finish](ErrorPtr error) {
            if (error) {
                VKTLogError(captureLogTag, [&] {
                    return "Cannot take a picture of a page: " + error->localizedDescription();
                });
            }
            finish();
        });
    }
    finish();
}

#include "FENROCCaptureAppModule/Program/ProgramCapture.h"

#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKWebView.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

constexpr const char* captureLogTag = "veltra";
constexpr auto pagePictureLimit = std::chrono::seconds(5);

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
    auto window = UIApplication::shared()->keyWindow();
    if (!window) {
        VKTLogWarning(captureLogTag, "No window is visible: nothing to capture.");
        if (done)
            done();
        return;
    }
    const auto home = ApplicationHome::root();
    window->layoutIfNeeded();
    write(home / viewTreeFileName, window->treeDescription(), "view tree");
    drawKeyWindow([path = home / screenshotFileName,
                   done = std::move(done)](std::vector<std::uint8_t> png) mutable {
        if (png.empty())
            VKTLogError(captureLogTag, "Cannot draw the window: it has no area.");
        else
            write(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                  "screenshot");
        if (done)
            done();
    });
}

void ProgramCapture::drawKeyWindow(UniqueFunction<void(std::vector<std::uint8_t>)> done) {
    auto window = UIApplication::shared()->keyWindow();
    if (!window)
        return done({});
    window->layoutIfNeeded();
    std::vector<std::shared_ptr<WKWebView>> webViews;
    visibleWebViews(window, webViews);
    // The window is drawn once every visible page has given its current picture.
    struct Pending {
        std::shared_ptr<UIWindow> window;
        UniqueFunction<void(std::vector<std::uint8_t>)> done;
        std::size_t remaining;

        void draw() {
            if (!done)
                return;
            // As a screen shows it: what no view covers is white.
            window->layoutIfNeeded();
            auto png = UIGraphicsImageRenderer(window->bounds().size, {0, true}).pngData(*window);
            std::exchange(done, nullptr)(std::move(png));
        }
    };
    auto pending = std::make_shared<Pending>(Pending{window, std::move(done), webViews.size() + 1});
    const auto finish = [pending] {
        if (--pending->remaining == 0)
            pending->draw();
    };
    // A page that gives no picture in time is drawn as it last did, rather than holding the
    // window's picture back.
    DispatchQueue::main()->asyncAfter(pagePictureLimit, [pending] {
        if (!pending->done)
            return;
        VKTLogWarning(captureLogTag, "A page gave no picture in time: drawn as it last did.");
        pending->draw();
    });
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

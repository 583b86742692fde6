#include "FENROCCaptureAppModule/Program/ProgramCapture.h"

#include <string_view>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKWebView.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

constexpr const char* captureLogTag = "veltra";

// The web view a person would look at: the last visible one in drawing order.
std::shared_ptr<WKWebView> visibleWebView(const std::shared_ptr<UIView>& view) {
    if (view->isHidden() || view->alpha() <= 0)
        return nullptr;
    std::shared_ptr<WKWebView> found = std::dynamic_pointer_cast<WKWebView>(view);
    for (const auto& subview : view->subviews()) {
        if (auto inner = visibleWebView(subview))
            found = inner;
    }
    return found;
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
    write(home / viewTreeFileName, window->treeDescription(), "view tree");
    auto webView = visibleWebView(window);
    if (!webView) {
        VKTLogInfo(captureLogTag, "No web view is visible: no screenshot.");
        if (done)
            done();
        return;
    }
    webView->takeSnapshot([path = home / screenshotFileName, done = std::move(done)](
                              Result<std::vector<std::uint8_t>> image) mutable {
        if (image) {
            const auto& bytes = image.value();
            write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  "screenshot");
        } else {
            VKTLogError(captureLogTag, [&] {
                return "Cannot take a screenshot: " + image.error()->localizedDescription();
            });
        }
        if (done)
            done();
    });
}

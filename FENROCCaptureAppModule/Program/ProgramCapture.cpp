#include "FENROCCaptureAppModule/Program/ProgramCapture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FENROCCaptureAppModule/Program/ScreenServer.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKError.h"
#include "Platform/WebKit/WKWebView.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

namespace {

constexpr const char* captureLogTag = "veltra";
// Tests make it longer ($VELTRA_PAGE_PICTURE_LIMIT, in seconds), so that a picture held back
// for a page that owes none outlasts their wait.
std::chrono::seconds pagePictureLimit() {
    static const auto limit = [] {
        const char* text = std::getenv("VELTRA_PAGE_PICTURE_LIMIT");
        const int seconds = text ? std::atoi(text) : 0;
        return std::chrono::seconds(seconds > 0 ? seconds : 5);
    }();
    return limit;
}
// How often a picture that waits for pages looks whether they are still shown.
constexpr auto pageGoneInterval = std::chrono::milliseconds(50);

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

// `top` laid over the opaque `base` of the same size, as a transparent window lies over another.
void blendOver(UIImageBitmap& base, const UIImageBitmap& top) {
    if (top.width != base.width || top.height != base.height)
        return;
    for (std::size_t i = 0; i < base.pixels.size(); ++i) {
        const auto& over = top.pixels[i];
        if (over.alpha == 0)
            continue;
        auto& under = base.pixels[i];
        const auto mix = [a = over.alpha](std::uint8_t from, std::uint8_t to) {
            return static_cast<std::uint8_t>((to * a + from * (255 - a) + 127) / 255);
        };
        under = {mix(under.red, over.red), mix(under.green, over.green), mix(under.blue, over.blue),
                 255};
    }
}

// The smallest rectangle holding both; an empty one holds nothing.
PictureRegion unite(const PictureRegion& a, const PictureRegion& b) {
    if (a.width == 0 || a.height == 0)
        return b;
    if (b.width == 0 || b.height == 0)
        return a;
    const std::size_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const std::size_t right = std::max(a.x + a.width, b.x + b.width);
    const std::size_t bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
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

void ProgramCapture::drawKeyWindow(UniqueFunction<void(std::vector<std::uint8_t>)> done,
                                   std::vector<std::shared_ptr<UIWindow>> above) {
    draw(
        Drawing::png, [done = std::move(done)](Drawn drawn) mutable { done(std::move(drawn.png)); },
        std::move(above));
}

void ProgramCapture::drawKeyWindowPicture(UniqueFunction<void(Picture)> done,
                                          std::vector<std::shared_ptr<UIWindow>> above,
                                          bool whole) {
    draw(
        Drawing::picture,
        [done = std::move(done)](Drawn drawn) mutable { done(std::move(drawn.picture)); },
        std::move(above), whole);
}

void ProgramCapture::draw(Drawing drawing, UniqueFunction<void(Drawn)> done,
                          std::vector<std::shared_ptr<UIWindow>> above, bool whole) {
    auto window = UIApplication::shared()->keyWindow();
    if (!window)
        return done({});
    window->layoutIfNeeded();
    std::vector<std::shared_ptr<WKWebView>> webViews;
    visibleWebViews(window, webViews);
    // The window is drawn once every visible page has given its current picture, or has left
    // the window (a closed sheet's page owes none).
    struct Pending {
        std::shared_ptr<UIWindow> window;
        std::vector<std::shared_ptr<UIWindow>> above;
        Drawing drawing;
        bool whole;
        UniqueFunction<void(Drawn)> done;
        // The pages asked for a picture that did not give it yet, with what they showed then.
        struct Owed {
            std::weak_ptr<WKWebView> page;
            std::string url;
        };
        std::vector<Owed> owing;

        void answered(const std::weak_ptr<WKWebView>& page) {
            std::erase_if(owing, [&](const Owed& other) {
                return !other.page.owner_before(page) && !page.owner_before(other.page);
            });
            if (owing.empty())
                draw();
        }

        // Drops the pages that are no longer shown; true when none is owed any more.
        bool dropGone() {
            std::vector<std::shared_ptr<WKWebView>> shown;
            visibleWebViews(window, shown);
            std::erase_if(owing, [&](const Owed& owed) {
                const auto locked = owed.page.lock();
                return !locked || std::find(shown.begin(), shown.end(), locked) == shown.end();
            });
            return owing.empty();
        }

        // Looks again now and then while pages are owed.
        static void watch(const std::shared_ptr<Pending>& pending) {
            DispatchQueue::main()->asyncAfter(pageGoneInterval, [pending] {
                if (!pending->done)
                    return;
                if (pending->dropGone())
                    return pending->draw();
                watch(pending);
            });
        }

        void draw() {
            if (!done)
                return;
            // As a screen shows it: what no view covers is white.
            window->layoutIfNeeded();
            const UIGraphicsImageRenderer renderer(window->bounds().size, {0, true});
            if (above.empty() && drawing == Drawing::png)
                return std::exchange(done, nullptr)({renderer.pngData(*window), {}});
            // The screen's pictures follow one another: only what changed is drawn again.
            static NoDestructor<UIWindowPictureRenderer> pictures;
            // The windows laid over the last picture, as they were drawn.
            struct Overlay {
                std::weak_ptr<UIWindow> window;
                std::shared_ptr<UIImage> image;
            };
            static NoDestructor<std::vector<Overlay>> overlaysBefore;
            std::shared_ptr<UIImage> picture;
            std::optional<PictureRegion> redrawn;
            if (drawing == Drawing::picture) {
                auto drawn = pictures->draw(*window, whole);
                picture = std::move(drawn.image);
                // Nothing drawn again (no area): the same picture as before.
                redrawn = drawn.redrawn.value_or(PictureRegion{});
            } else {
                picture = renderer.image(*window);
            }
            if (!picture || !picture->bitmap())
                return std::exchange(done, nullptr)({});
            std::vector<Overlay> overlays;
            if (!above.empty()) {
                UIImageBitmap bitmap = *picture->bitmap();
                for (const auto& overlay : above) {
                    overlay->layoutIfNeeded();
                    auto drawn =
                        UIGraphicsImageRenderer(window->bounds().size, {0, false}).image(*overlay);
                    if (!drawn || !drawn->bitmap())
                        continue;
                    blendOver(bitmap, *drawn->bitmap());
                    overlays.push_back({overlay, std::move(drawn)});
                }
                picture = UIImage::make(std::move(bitmap), picture->scale());
            }
            if (drawing == Drawing::picture) {
                // What changed is what changed in the window and in each window over it, as long
                // as the same windows lie over it; otherwise the picture is compared whole.
                const bool sameOverlays = std::ranges::equal(
                    overlays, *overlaysBefore, [](const Overlay& now, const Overlay& before) {
                        return now.window.lock() == before.window.lock();
                    });
                for (std::size_t i = 0; sameOverlays && redrawn && i < overlays.size(); ++i) {
                    if (const auto changed = changedRegion(*(*overlaysBefore)[i].image->bitmap(),
                                                           *overlays[i].image->bitmap()))
                        redrawn = unite(*redrawn, *changed);
                }
                if (!sameOverlays)
                    redrawn.reset();
                *overlaysBefore = std::move(overlays);
            }
            if (drawing == Drawing::picture)
                return std::exchange(done, nullptr)({{}, {std::move(picture), redrawn}});
            std::exchange(done, nullptr)({UIGraphicsImageRenderer::pngData(*picture), {}});
        }
    };
    if (webViews.empty())
        return Pending{window, std::move(above), drawing, whole, std::move(done), {}}.draw();
    std::vector<Pending::Owed> owing;
    for (const auto& webView : webViews) {
        const auto url = webView->url();
        owing.push_back({webView, url ? url->absoluteString() : "no address"});
    }
    auto pending = std::make_shared<Pending>(
        Pending{window, std::move(above), drawing, whole, std::move(done), std::move(owing)});
    // A page that gives no picture in time is drawn as it last did, rather than holding the
    // window's picture back.
    DispatchQueue::main()->asyncAfter(pagePictureLimit(), [pending] {
        if (!pending->done)
            return;
        VKTLogWarning(captureLogTag, [&] {
            std::string pages;
            for (const auto& owed : pending->owing)
                pages += (pages.empty() ? "" : ", ") + owed.url;
            return "A page gave no picture in time: drawn as it last did (" + pages + ").";
        });
        pending->draw();
    });
    Pending::watch(pending);
    for (const auto& webView : webViews) {
        webView->updateDisplayedSnapshot([pending, page = std::weak_ptr<WKWebView>(webView)](
                                             ErrorPtr error) {
            // A page that closed meanwhile owes no picture.
            if (error &&
                !(error->domain() == WKErrorDomain &&
                  error->code() == static_cast<std::int64_t>(WKErrorCode::webViewInvalidated))) {
                VKTLogError(captureLogTag, [&] {
                    return "Cannot take a picture of a page: " + error->localizedDescription();
                });
            }
            pending->answered(page);
        });
    }
}

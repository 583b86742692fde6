#include "FENROCCaptureAppModule/Program/ProgramCapture.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIApplicationMain.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UISystemWindow.h"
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

// A page that could give no picture (it is changing its document, say) is drawn as it last did:
// nothing a person can act on, so the detail stays in the log.
void logNoPicture(const ErrorPtr& error) {
    // A page that closed meanwhile owes no picture.
    if (!error || (error->domain() == WKErrorDomain &&
                   error->code() == static_cast<std::int64_t>(WKErrorCode::webViewInvalidated)))
        return;
    VKTLogDebug(captureLogTag,
                [&] { return "No picture of a page this time: " + error->localizedDescription(); });
}

// The screen's pictures never wait for a page: each page is drawn as it last gave itself, and
// is asked for its current picture, which draws the window again where the page lies once it
// comes and differs. A page is asked again only once it answered, or after the time a page may
// take, so that a page that never answers is not asked at every picture.
void askPagesForPictures(const std::vector<std::shared_ptr<WKWebView>>& pages) {
    struct Asked {
        std::weak_ptr<WKWebView> page;
        Clock::TimePoint when;
    };
    static NoDestructor<std::vector<Asked>> asked;
    const auto now = Clock::current()->now();
    std::erase_if(*asked, [&](const Asked& entry) {
        return entry.page.expired() || now - entry.when >= pagePictureLimit();
    });
    for (const auto& page : pages) {
        const bool waiting = std::ranges::any_of(
            *asked, [&](const Asked& entry) { return entry.page.lock() == page; });
        if (waiting)
            continue;
        asked->push_back({page, now});
        page->updateDisplayedSnapshot([weak = std::weak_ptr<WKWebView>(page)](ErrorPtr error) {
            logNoPicture(error);
            std::erase_if(*asked, [&](const Asked& entry) {
                return !entry.page.owner_before(weak) && !weak.owner_before(entry.page);
            });
        });
    }
}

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

// What both hold; empty when they do not meet.
PictureRegion intersect(const PictureRegion& a, const PictureRegion& b) {
    const std::size_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const std::size_t right = std::min(a.x + a.width, b.x + b.width);
    const std::size_t bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

PictureRegion wholeOf(const UIImageBitmap& bitmap) {
    return {0, 0, bitmap.width, bitmap.height};
}

// `top` laid over the opaque `base` of the same size within `region`, as a transparent window
// lies over another.
void blendOver(UIImageBitmap& base, const UIImageBitmap& top, const PictureRegion& region) {
    if (top.width != base.width || top.height != base.height)
        return;
    const auto within = intersect(region, wholeOf(base));
    for (std::size_t y = within.y; y < within.y + within.height; ++y) {
        for (std::size_t i = y * base.width + within.x;
             i < y * base.width + within.x + within.width; ++i) {
            const auto& over = top.pixels[i];
            if (over.alpha == 0)
                continue;
            auto& under = base.pixels[i];
            const auto mix = [a = over.alpha](std::uint8_t from, std::uint8_t to) {
                return static_cast<std::uint8_t>((to * a + from * (255 - a) + 127) / 255);
            };
            under = {mix(under.red, over.red), mix(under.green, over.green),
                     mix(under.blue, over.blue), 255};
        }
    }
}

// The smallest rectangle within `region` that holds every pixel of `bitmap` that is not clear.
PictureRegion contentOf(const UIImageBitmap& bitmap, const PictureRegion& region) {
    const auto within = intersect(region, wholeOf(bitmap));
    std::size_t left = within.x + within.width, right = within.x;
    std::size_t top = within.y + within.height, bottom = within.y;
    for (std::size_t y = within.y; y < within.y + within.height; ++y) {
        const auto* row = bitmap.pixels.data() + y * bitmap.width;
        for (std::size_t x = within.x; x < within.x + within.width; ++x) {
            if (row[x].alpha == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

// The system's status bar reads over the window under it.
void adaptStatusBars(const std::vector<std::shared_ptr<UIWindow>>& above, const UIImage& under) {
    for (const auto& overlay : above)
        if (auto system = std::dynamic_pointer_cast<UISystemWindow>(overlay))
            system->adaptStatusBar(under);
}

// The screen's pictures, one after another: the window's, and the windows laid over it, each
// drawn again only where it changed, and laid over the window only where either did and the
// overlay has anything to show. Each is the same picture as one drawn whole and laid over whole.
class LayeredPictures {
  public:
    ProgramCapture::Picture draw(UIWindow& window,
                                 const std::vector<std::shared_ptr<UIWindow>>& above, bool whole) {
        auto drawn = windowPictures_.draw(window, whole);
        if (!drawn.image || !drawn.image->bitmap()) {
            last_ = nullptr;
            return {};
        }
        const UIImageBitmap& under = *drawn.image->bitmap();
        const PictureRegion all = wholeOf(under);
        // The same windows over the same window's picture as before: only what changed is laid
        // again; otherwise everything is, and the picture is compared whole.
        const bool same =
            last_ && last_->bitmap() && last_->bitmap()->width == under.width &&
            last_->bitmap()->height == under.height &&
            std::ranges::equal(above, layers_, [](const auto& overlay, const auto& layer) {
                return overlay == layer->window.lock();
            });
        if (!same) {
            layers_.clear();
            for (const auto& overlay : above)
                layers_.push_back(std::make_unique<Layer>(overlay));
        }
        PictureRegion changed = same ? drawn.redrawn.value_or(PictureRegion{}) : all;
        adaptStatusBars(above, *drawn.image);
        for (std::size_t i = 0; i < above.size(); ++i) {
            auto& layer = *layers_[i];
            if (const auto redrawn = layer.draw(*above[i], window.bounds().size, under))
                changed = unite(changed, *redrawn);
        }
        if (above.empty()) {
            last_ = drawn.image;
            return {last_, same ? std::optional(changed) : std::nullopt};
        }
        if (same && (changed.width == 0 || changed.height == 0))
            return {last_, changed};
        // The window's pixels where anything changed, the overlays laid over them there.
        UIImageBitmap bitmap = same ? *last_->bitmap() : under;
        if (same) {
            for (std::size_t y = changed.y; y < changed.y + changed.height; ++y)
                std::copy_n(under.pixels.begin() + std::ptrdiff_t(y * under.width + changed.x),
                            changed.width,
                            bitmap.pixels.begin() + std::ptrdiff_t(y * under.width + changed.x));
        }
        for (const auto& layer : layers_)
            if (layer->image && layer->image->bitmap())
                blendOver(bitmap, *layer->image->bitmap(), intersect(changed, layer->content));
        last_ = UIImage::make(std::move(bitmap), drawn.image->scale());
        return {last_, same ? std::optional(changed) : std::nullopt};
    }

  private:
    struct Layer {
        explicit Layer(const std::shared_ptr<UIWindow>& overlay) : window(overlay) {}

        // Draws the overlay again where it changed; the pixels that changed, nothing when none.
        std::optional<PictureRegion> draw(UIWindow& overlay, CGSize size,
                                          const UIImageBitmap& under) {
            overlay.layoutIfNeeded();
            const auto scale = UIScreen::mainScreenScale();
            if (overlay.bounds().size != size) {
                // Not the window's size: drawn whole at its size, as it is laid over it.
                image = UIGraphicsImageRenderer(size, {scale, false}).image(overlay);
                if (!image || !image->bitmap())
                    return wholeOf(under);
                content = contentOf(*image->bitmap(), wholeOf(*image->bitmap()));
                return wholeOf(under);
            }
            auto drawn = pictures.draw(overlay);
            image = std::move(drawn.image);
            if (!drawn.redrawn || !image || !image->bitmap())
                return drawn.redrawn;
            const auto& bitmap = *image->bitmap();
            // Where it shows anything: what it drew whole, or grown by what it drew now.
            content = *drawn.redrawn == wholeOf(bitmap)
                          ? contentOf(bitmap, *drawn.redrawn)
                          : unite(content, contentOf(bitmap, *drawn.redrawn));
            return drawn.redrawn;
        }

        std::weak_ptr<UIWindow> window;
        UIWindowPictureRenderer pictures{0, false};
        std::shared_ptr<UIImage> image;
        PictureRegion content;
    };

    UIWindowPictureRenderer windowPictures_;
    std::vector<std::unique_ptr<Layer>> layers_;
    std::shared_ptr<UIImage> last_;
};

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
            if (drawing == Drawing::picture) {
                // The screen's pictures follow one another: only what changed is drawn again.
                static NoDestructor<LayeredPictures> pictures;
                auto picture = pictures->draw(*window, above, whole);
                return std::exchange(done, nullptr)({{}, std::move(picture)});
            }
            if (above.empty())
                return std::exchange(done, nullptr)({renderer.pngData(*window), {}});
            const auto picture = renderer.image(*window);
            if (!picture || !picture->bitmap())
                return std::exchange(done, nullptr)({});
            adaptStatusBars(above, *picture);
            UIImageBitmap bitmap = *picture->bitmap();
            for (const auto& overlay : above) {
                overlay->layoutIfNeeded();
                const auto drawn =
                    UIGraphicsImageRenderer(window->bounds().size, {0, false}).image(*overlay);
                if (drawn && drawn->bitmap())
                    blendOver(bitmap, *drawn->bitmap(), wholeOf(bitmap));
            }
            std::exchange(done, nullptr)({UIGraphicsImageRenderer::pngData(
                                              *UIImage::make(std::move(bitmap), picture->scale())),
                                          {}});
        }
    };
    if (webViews.empty() || drawing == Drawing::picture) {
        askPagesForPictures(webViews);
        return Pending{window, std::move(above), drawing, whole, std::move(done), {}}.draw();
    }
    std::vector<Pending::Owed> owing;
    for (const auto& webView : webViews) {
        const auto url = webView->url();
        owing.push_back({webView, url ? loggedAddress(*url) : "no address"});
    }
    auto pending = std::make_shared<Pending>(
        Pending{window, std::move(above), drawing, whole, std::move(done), std::move(owing)});
    // A page that gives no picture in time is drawn as it last did, rather than holding the
    // window's picture back.
    DispatchQueue::main()->asyncAfter(pagePictureLimit(), [pending] {
        if (!pending->done)
            return;
        std::string pages;
        // A page still loading its document (a tab's page at the start) has no picture to give
        // yet: nothing a person can act on, so the detail stays in the log.
        bool loading = true;
        for (const auto& owed : pending->owing) {
            pages += (pages.empty() ? "" : ", ") + owed.url;
            const auto page = owed.page.lock();
            loading = loading && page && page->isLoading();
        }
        if (loading)
            VKTLogDebug(captureLogTag, [&] {
                return "A page still loading gave no picture in time: drawn as it last did (" +
                       pages + ").";
            });
        else
            VKTLogWarning(captureLogTag, [&] {
                return "A page gave no picture in time: drawn as it last did (" + pages + ").";
            });
        pending->draw();
    });
    Pending::watch(pending);
    for (const auto& webView : webViews) {
        webView->updateDisplayedSnapshot(
            [pending, page = std::weak_ptr<WKWebView>(webView)](ErrorPtr error) {
                logNoPicture(error);
                pending->answered(page);
            });
    }
}

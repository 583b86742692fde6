/*
 * Connects a view to a browser page that page() makes on first need. Loading, evaluation and
 * snapshots go through page() and so may create it, while stopping, input and size or user-agent
 * changes act on page_ only if it exists. The user agent and the viewport are kept in the view and
 * handed over when the page is made, so they can be set before anything loads. Local files are
 * shown through an https address on a reserved host, whose requests a handler made for each grant
 * answers. Touches are gathered in finger_ and end as a tap or as wheel scrolling.
 */
#include "Platform/WebKit/WKWebView.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MIMEType.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/WebKit/DevTools/WebPage.h"
#include "Platform/WebKit/WKError.h"

namespace {

// Guards the hook, as neither of the two static methods that use it checks for the main thread.
veltra::Mutex hookMutex;
WKWebView::HandlesURLSchemeHook& schemeHook() {
    // Built on the first call, so the hook can be used from static initialisers of other files.
    static NoDestructor<WKWebView::HandlesURLSchemeHook> hook;
    return *hook;
}

}  // namespace

WKWebView::WKWebView(CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
    : UIView(frame),
      configuration_(configuration ? std::move(configuration) : WKWebViewConfiguration::make()) {
    veltra::checkOnMainThread();
}

WKWebView::~WKWebView() {
    if (page_)
        page_->close();
}

bool WKWebView::handlesURLScheme(const std::string& scheme) {
    // Both the hook and the list see the scheme in lower case: "HTTPS" is looked up as "https".
    const std::string lower = asciiLowercase(scheme);
    {
        veltra::MutexLock lock(hookMutex);
        // An empty hook, or one that returns nothing, falls through to the built-in list. Only a
        // definite true or false overrides it.
        if (auto& hook = schemeHook()) {
            if (auto answer = hook(lower))
                return *answer;
        }
    }
    constexpr std::string_view builtIn[] = {"http", "https", "file", "data", "about",
                                            "blob", "ws",    "wss",  "ftp",  "javascript"};
    return std::ranges::find(builtIn, lower) != std::end(builtIn);
}

void WKWebView::setHandlesURLSchemeHook(HandlesURLSchemeHook hook) {
    veltra::MutexLock lock(hookMutex);
    schemeHook() = std::move(hook);
}

WebPage& WKWebView::page() {
    veltra::checkOnMainThread();
    // Settings made before the first use are applied here, before the caller gets the page; a
    // later change goes to the page from its own setter. A new setting that is kept in the view
    // needs both places.
    if (!page_) {
        page_ = WebPage::make(*this, configuration_);
        if (customUserAgent_)
            page_->setUserAgent(customUserAgent_);
        if (viewport_)
            page_->setViewport(viewport_, UIScreen::mainScreenScale());
    }
    return *page_;
}

std::shared_ptr<WKNavigation> WKWebView::load(const URLRequest& request) {
    veltra::checkOnMainThread();
    return page().load(request);
}

namespace {

// A text that a browser would save rather than show (comma- or tab-separated values, a calendar,
// a script) shows as the plain text it is; pages, pictures and style sheets keep their type.
std::string shownType(std::string type) {
    // The comparison is on the bare type, without parameters. For example "text/csv" becomes
    // "text/plain; charset=utf-8", while "text/css" and "image/png" come back unchanged.
    static constexpr std::string_view shown[] = {"text/html", "text/plain", "text/css", "text/xml"};
    if (!type.starts_with("text/") ||
        std::find(std::begin(shown), std::end(shown), type) != std::end(shown))
        return type;
    return "text/plain; charset=utf-8";
}

// Serves the files of one grant under the local-file host: the granted file, or the files below
// a granted folder; 404 for any other path.
class LocalFileSchemeHandler final : public WKURLSchemeHandler {
  public:
    LocalFileSchemeHandler(std::filesystem::path root, bool folder)
        : root_(std::move(root)), folder_(folder) {}

    void start(const std::shared_ptr<WKWebView>&,
               const std::shared_ptr<WKURLSchemeTask>& task) override {
        const auto& url = task->request().url();
        if (!url)
            return;
        // The grant is checked again for each request, so subresources of the page pass the same
        // test as the page itself.
        const auto path = granted(url->path());
        std::string body;
        if (path) {
            std::ifstream in(*path, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            if (in)
                body = bytes.str();
            else
                body.clear();
        }
        const int status = path ? 200 : 404;
        std::string type = "text/plain";
        // extension() includes its dot, which substr drops: ".html" is looked up as "html". For a
        // name without extension the start is 0, as substr(1) on an empty string would throw.
        if (path)
            type = shownType(mimeTypeForExtension(path->extension().string().substr(
                                                      path->extension().empty() ? 0 : 1))
                                 .value_or("application/octet-stream"));
        auto response = HTTPURLResponse::make(
            *url, status, "HTTP/1.1",
            HTTPURLResponse::HeaderLines{{"Content-Type", type},
                                         {"Content-Length", std::to_string(body.size())},
                                         {"Cache-Control", "no-store"}});
        // A scheme task expects its response first, then data, then the finish. All three are sent
        // before start() returns, which leaves stop() nothing to cancel.
        task->didReceiveResponse(response);
        task->didReceiveData(Bytes(body.begin(), body.end()));
        task->didFinish();
    }
    void stop(const std::shared_ptr<WKWebView>&, const std::shared_ptr<WKURLSchemeTask>&) override {
    }

  private:
    // The file of a request path, when the grant covers it.
    std::optional<std::filesystem::path> granted(const std::string& requestPath) const {
        std::error_code error;
        // Resolves symbolic links and ".." before comparing, so a link inside the folder is judged
        // by its target. The comparison relies on root_ being canonical too, as loadFileURL makes
        // it.
        const auto candidate = std::filesystem::weakly_canonical(requestPath, error);
        // Folders and paths that do not exist end here as well, and so get a 404.
        if (error || !std::filesystem::is_regular_file(candidate, error))
            return std::nullopt;
        if (!folder_)
            return candidate == root_ ? std::optional(candidate) : std::nullopt;
        // With the root /docs, /docs/a/x.css gives "a/x.css" and is served, while /other/x.css
        // gives "../other/x.css" and is refused.
        const auto relative = candidate.lexically_relative(root_);
        if (relative.empty() || relative.native().starts_with(".."))
            return std::nullopt;
        return candidate;
    }

    std::filesystem::path root_;
    bool folder_;
};

}  // namespace

std::shared_ptr<WKNavigation> WKWebView::loadFileURL(const URL& fileURL, const URL& readAccessURL) {
    veltra::checkOnMainThread();
    if (!fileURL.isFileURL() || !readAccessURL.isFileURL())
        return nullptr;
    std::error_code error;
    // The canonical forms serve three purposes: the check below, the root of the handler, and the
    // address, whose path granted() later reads as a file system path.
    const auto file = std::filesystem::weakly_canonical(fileURL.path(), error);
    const auto access = std::filesystem::weakly_canonical(readAccessURL.path(), error);
    if (error)
        return nullptr;
    const bool folder = std::filesystem::is_directory(access, error);
    const auto relative = file.lexically_relative(access);
    // A folder covers what lies below it; anything else covers only the very same path. This is
    // the test that granted() applies to later requests.
    const bool covered =
        folder ? !relative.empty() && !relative.native().starts_with("..") : file == access;
    if (!covered)
        return nullptr;
    // Set before the load, because the page asks localFileHandler() for the handler of this host's
    // requests. It replaces the handler of an earlier grant.
    localFileHandler_ = std::make_shared<LocalFileSchemeHandler>(access, folder);
    auto url = URL::make(std::string("https://") + localFileHost +
                         URL::fileURL(file).percentEncodedPath());
    if (!url)
        return nullptr;
    // Goes to the page directly, not through the virtual load(), so a subclass that overrides
    // load() does not see the internal address.
    return page().load(URLRequest(*url));
}

void WKWebView::pageContentSizeDidChange(CGSize size) {
    veltra::checkOnMainThread();
    scrollView()->setContentSize(size);
}

std::shared_ptr<WKNavigation> WKWebView::reload() {
    veltra::checkOnMainThread();
    return page().reload();
}

void WKWebView::stopLoading() {
    veltra::checkOnMainThread();
    if (page_)
        page_->stopLoading();
}

std::optional<URL> WKWebView::url() const {
    veltra::checkOnMainThread();
    auto url = page_ ? page_->url() : std::nullopt;
    // A granted file shows as itself.
    if (url && url->host() == localFileHost)
        return URL::fileURL(url->path());
    return url;
}

bool WKWebView::isLoading() const {
    veltra::checkOnMainThread();
    return page_ && page_->isLoading();
}

void WKWebView::evaluateJavaScript(const std::string& script, const WKFrameInfo& frame,
                                   EvaluationHandler completionHandler) {
    // An empty document must be refused here: the overload without a frame passes an empty one to
    // mean the current document, so the script would run in whatever is shown now. The failure is
    // dispatched, so the handler does not run before this method returns.
    if (!frame.isMainFrame() || frame.document().empty()) {
        DispatchQueue::main()->async([completionHandler = std::move(completionHandler)]() mutable {
            if (completionHandler)
                completionHandler(makeWKError(WKErrorCode::javaScriptInvalidFrameTarget));
        });
        return;
    }
    page().evaluateJavaScript(script, frame.document(), std::move(completionHandler));
}

void WKWebView::evaluateJavaScript(const std::string& script, EvaluationHandler completionHandler) {
    page().evaluateJavaScript(script, {}, std::move(completionHandler));
}

void WKWebView::takeSnapshot(SnapshotHandler completionHandler) {
    veltra::checkOnMainThread();
    page().takeSnapshot(std::move(completionHandler));
}

void WKWebView::updateDisplayedSnapshot(UniqueFunction<void(ErrorPtr)> completionHandler) {
    veltra::checkOnMainThread();
    // A web view that never loaded has no page to draw, and no browser is started for it.
    if (!page_) {
        if (completionHandler)
            completionHandler(makeWKError(WKErrorCode::unknown));
        return;
    }
    // Held weakly, so that a snapshot under way does not keep the view alive.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    takeSnapshot([weak, completionHandler = std::move(completionHandler)](
                     Result<std::vector<std::uint8_t>> png) mutable {
        auto self = std::static_pointer_cast<WKWebView>(weak.lock());
        if (!png || !self) {
            if (completionHandler)
                completionHandler(png ? makeWKError(WKErrorCode::webViewInvalidated) : png.error());
            return;
        }
        // The picture's pixels per point follow from the view's width.
        const CGFloat width = self->frame().size.width;
        // Decoded at scale 1 first to learn the width in pixels. A picture 780 pixels wide in a
        // view 390 points wide is then decoded again at scale 2. A view without width keeps scale
        // 1.
        auto image = UIImage::imageWithData(png.value(), 1);
        if (image && width > 0)
            image = UIImage::imageWithData(png.value(), image->size().width / width);
        // The same picture again changes nothing on the screen, which would otherwise draw
        // again only to take the same picture.
        const auto hash = std::hash<std::string_view>()(std::string_view(
            reinterpret_cast<const char*>(png.value().data()), png.value().size()));
        if (image) {
            // Missing contents count as a change even if the hash matches, so a picture that was
            // cleared is drawn again.
            const bool changed = hash != self->snapshotHash_ || !self->layer().contents;
            self->snapshotHash_ = hash;
            self->layer().contents = image;
            if (changed)
                self->setNeedsDisplay();
        }
        if (completionHandler)
            completionHandler(image ? nullptr : makeWKError(WKErrorCode::unknown));
    });
}

void WKWebView::layoutSubviews() {
    veltra::checkOnMainThread();
    UIView::layoutSubviews();
    const CGSize size = frame().size;
    // A side below one point gives no viewport at all. Comparing with the stored value keeps
    // repeated layouts of the same size from reaching the page.
    const std::optional<CGSize> viewport =
        size.width >= 1 && size.height >= 1 ? std::optional(size) : std::nullopt;
    if (viewport == viewport_)
        return;
    viewport_ = viewport;
    // A page not made yet takes the size when it is.
    if (page_)
        page_->setViewport(viewport_, UIScreen::mainScreenScale());
}

void WKWebView::setCustomUserAgent(std::optional<std::string> userAgent) {
    veltra::checkOnMainThread();
    customUserAgent_ = std::move(userAgent);
    if (page_)
        page_->setUserAgent(customUserAgent_);
}

void WKWebView::terminateWebContentProcess() {
    veltra::checkOnMainThread();
    page().terminateContentProcess();
}

const std::shared_ptr<UIScrollView>& WKWebView::scrollView() {
    veltra::checkOnMainThread();
    if (!scrollView_) {
        scrollView_ = UIScrollView::make();
        scrollView_->setFrame(bounds());
        // It tells of the page's size; the page scrolls itself, so a finger over it touches the
        // web view, whose drags no scroll view takes.
        scrollView_->setUserInteractionEnabled(false);
        addSubview(scrollView_);
    }
    return scrollView_;
}

void WKWebView::touchesBegan(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    if (touches.empty())
        return;
    // Whether it taps or scrolls is known once it travels or lifts.
    const CGPoint at = touches.front()->locationInView(this);
    // Only the first touch is followed; other fingers have no effect.
    finger_ = Finger{at, at};
}

void WKWebView::touchesMoved(const UITouches& touches, const UIEvent&) {
    veltra::checkOnMainThread();
    // A finger that travels this far scrolls rather than taps, as a phone's does.
    constexpr CGFloat tapSlop = 10;
    if (touches.empty() || !finger_)
        return;
    const CGPoint at = touches.front()->locationInView(this);
    // Distance is measured from the landing point, and only until the finger first scrolls; after
    // that, small moves count too. Landing at y 200, a move to 195 is ignored. At 188 the finger
    // has gone 12 points and scrolls by all 12, since last still holds 200; a further move to 180
    // adds 8.
    if (!finger_->scrolls &&
        std::hypot(at.x - finger_->landed.x, at.y - finger_->landed.y) <= tapSlop)
        return;
    finger_->scrolls = true;
    // The content follows the finger: a finger moving up shows what is below.
    const CGPoint delta{finger_->last.x - at.x, finger_->last.y - at.y};
    finger_->last = at;
    // Nothing has loaded: there is no page to touch, and no browser is started for it.
    if (page_)
        page().dispatchWheel(finger_->landed, delta);
}

void WKWebView::touchesEnded(const UITouches&, const UIEvent&) {
    veltra::checkOnMainThread();
    // Cleared before anything is dispatched, so the gesture is over whatever the calls below lead
    // to.
    const auto finger = std::exchange(finger_, std::nullopt);
    if (!finger || finger->scrolls)
        return;
    if (page_) {
        // Both events use the landing point, so a finger that drifted within the slop still taps
        // where it came down.
        page().dispatchMouse(WebPage::Mouse::pressed, finger->landed);
        page().dispatchMouse(WebPage::Mouse::released, finger->landed);
    }
    becomeFirstResponder();
}

void WKWebView::touchesCancelled(const UITouches&, const UIEvent&) {
    veltra::checkOnMainThread();
    // Neither a tap nor focus follows, but scrolling already sent to the page stays.
    finger_.reset();
}

void WKWebView::insertText(const std::string& text) {
    veltra::checkOnMainThread();
    if (page_ && !text.empty())
        page().insertText(text);
}

void WKWebView::deleteBackward() {
    veltra::checkOnMainThread();
    pressKey("Backspace");
}

void WKWebView::pressKey(const std::string& key) {
    veltra::checkOnMainThread();
    if (page_)
        page().dispatchKey(key);
}

void WKWebView::scrollPage(CGPoint at, CGPoint delta) {
    veltra::checkOnMainThread();
    if (page_)
        page().dispatchWheel(at, delta);
}

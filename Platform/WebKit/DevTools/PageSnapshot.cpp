// Snapshots of the page's visible area (Page.captureScreenshot), each capture in a turn of its
// own beside the input, and shared by every request made before it started.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"

namespace webpage {

using namespace protocol;

namespace {

// Answers the handler exactly once: with the image, or with an error when the browser never
// replied (the page closed, the browser went away).
class PendingSnapshot {
  public:
    explicit PendingSnapshot(WKWebView::SnapshotHandler handler) : handler_(std::move(handler)) {}
    PendingSnapshot(const PendingSnapshot&) = delete;
    PendingSnapshot& operator=(const PendingSnapshot&) = delete;
    ~PendingSnapshot() {
        if (handler_) {
            DispatchQueue::main()->async([handler = std::move(handler_)]() mutable {
                handler(makeWKError(WKErrorCode::unknown));
            });
        }
    }

    void complete(Result<std::vector<std::uint8_t>> result) {
        if (handler_)
            std::exchange(handler_, nullptr)(std::move(result));
    }

  private:
    WKWebView::SnapshotHandler handler_;
};

}  // namespace

// The snapshots that one capture answers: those asked for before it started, so that what it
// shows is not older than any of them.
class SnapshotBatch {
  public:
    // False once the capture started: the snapshot needs a capture of its own.
    bool join(std::shared_ptr<PendingSnapshot> pending) {
        veltra::MutexLock lock(mutex_);
        if (started_)
            return false;
        pending_.push_back(std::move(pending));
        return true;
    }
    void start() {
        veltra::MutexLock lock(mutex_);
        started_ = true;
    }
    // Main thread.
    void complete(const json::object* result, const ErrorPtr& error) {
        std::vector<std::shared_ptr<PendingSnapshot>> answered;
        {
            veltra::MutexLock lock(mutex_);
            answered.swap(pending_);
        }
        std::optional<std::vector<std::uint8_t>> image;
        if (result)
            image = base64Decode(text(*result, "data"));
        for (const auto& pending : answered) {
            if (image && !image->empty()) {
                pending->complete(*image);
                continue;
            }
            UserInfo info;
            if (error)
                info[NSUnderlyingErrorKey] = error;
            pending->complete(makeWKError(WKErrorCode::unknown, std::move(info)));
        }
    }
    // Main thread: every snapshot not answered yet fails with `code`, on a later turn of the
    // main queue (the web view that asked may be going away now).
    void fail(WKErrorCode code) {
        std::vector<std::shared_ptr<PendingSnapshot>> failed;
        {
            veltra::MutexLock lock(mutex_);
            failed.swap(pending_);
        }
        if (failed.empty())
            return;
        DispatchQueue::main()->async([failed = std::move(failed), code] {
            for (const auto& pending : failed)
                pending->complete(makeWKError(code));
        });
    }

  private:
    veltra::Mutex mutex_;
    bool started_ GUARDED_BY(mutex_) = false;
    std::vector<std::shared_ptr<PendingSnapshot>> pending_ GUARDED_BY(mutex_);
};

namespace {

const OSLog& snapshotLog() {
    static const NoDestructor<OSLog> log("com.veltra.WebKit", "Snapshot");
    return *log;
}

// The path whose pages' answers are held back (main thread), and the captures held back: an
// answer that never comes keeps its capture waiting, as the browser's own would.
std::optional<std::string>& heldPath() {
    static NoDestructor<std::optional<std::string>> path;
    return *path;
}
std::vector<std::shared_ptr<SnapshotBatch>>& heldCaptures() {
    static NoDestructor<std::vector<std::shared_ptr<SnapshotBatch>>> captures;
    return *captures;
}

}  // namespace

void ChromiumPage::takeSnapshot(WKWebView::SnapshotHandler completionHandler) {
    auto pending = std::make_shared<PendingSnapshot>(std::move(completionHandler));
    if (crashed_ || failed_) {
        pending->complete(makeWKError(crashed_ ? WKErrorCode::webContentProcessTerminated
                                               : WKErrorCode::unknown));
        return;
    }
    if (nextCapture_ && nextCapture_->join(pending))
        return;
    nextCapture_ = std::make_shared<SnapshotBatch>();
    nextCapture_->join(std::move(pending));
    std::erase_if(captures_, [](const auto& capture) { return capture.expired(); });
    captures_.push_back(nextCapture_);
    whenReady([weak = weak_from_this(), batch = nextCapture_] {
        if (auto page = weak.lock())
            page->capture(batch);
    });
}

void ChromiumPage::capture(const std::shared_ptr<SnapshotBatch>& batch) {
    // A window a page opened is a tab of its opener's browser window, hidden (its frames
    // stopped) while another tab is in front: the one asked for a picture is the one shown.
    if (isOpenedWindow_)
        bringToFront();
    sendInTurn(
        "Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", false}},
        onMain([batch](ChromiumPage& page, const json::object* result, ErrorPtr error) {
            if (heldPath() && page.url_ && page.url_->path() == *heldPath()) {
                heldCaptures().push_back(batch);
                os_log_with_type(
                    snapshotLog(), OSLogType::defaultType,
                    "The browser's snapshot of " + loggedAddress(*page.url_) + " is held back.");
                return;
            }
            batch->complete(result, error);
        }),
        [batch] { batch->start(); }, true);
}

void ChromiumPage::failSnapshots(WKErrorCode code) {
    for (const auto& capture : std::exchange(captures_, {})) {
        if (auto locked = capture.lock())
            locked->fail(code);
    }
}

std::vector<ObservationToken> watchMainDocument(DevToolsConnection& connection,
                                                const std::string& sessionId,
                                                const std::string& targetId,
                                                const std::shared_ptr<PageTurns>& turns) {
    // The loader of the main frame's navigation under way: when its request fails, the
    // navigation ends without a new document and the old one stays (or an error page commits).
    struct Navigation {
        veltra::Mutex mutex;
        std::string loaderId GUARDED_BY(mutex);
    };
    auto navigation = std::make_shared<Navigation>();
    std::weak_ptr<PageTurns> weak = turns;
    std::vector<ObservationToken> tokens;
    tokens.push_back(connection.subscribe(
        "Page.frameStartedNavigating",
        [weak, navigation, targetId](const json::object& params, const std::string&) {
            // A fragment or history entry of the page keeps its document.
            if (text(params, "frameId") != targetId ||
                text(params, "navigationType") == "sameDocument")
                return;
            {
                veltra::MutexLock lock(navigation->mutex);
                navigation->loaderId = text(params, "loaderId");
            }
            if (auto locked = weak.lock())
                locked->setHasDocument(false);
        },
        sessionId));
    tokens.push_back(connection.subscribe(
        "Page.frameNavigated",
        [weak, navigation, targetId](const json::object& params, const std::string&) {
            const auto* frame = child(params, "frame");
            if (!frame || text(*frame, "id") != targetId)
                return;
            {
                veltra::MutexLock lock(navigation->mutex);
                navigation->loaderId.clear();
            }
            if (auto locked = weak.lock())
                locked->setHasDocument(true);
        },
        sessionId));
    tokens.push_back(connection.subscribe(
        "Network.loadingFailed",
        [weak, navigation](const json::object& params, const std::string&) {
            {
                veltra::MutexLock lock(navigation->mutex);
                if (navigation->loaderId.empty() ||
                    text(params, "requestId") != navigation->loaderId)
                    return;
                navigation->loaderId.clear();
            }
            if (auto locked = weak.lock())
                locked->setHasDocument(true);
        },
        sessionId));
    return tokens;
}

}  // namespace webpage

std::string loggedAddress(const URL& url) {
    const auto& address = url.absoluteString();
    return address.substr(0, address.find_first_of("?#"));
}

void WKWebView::holdSnapshotAnswers(std::optional<std::string> path) {
    veltra::checkOnMainThread();
    webpage::heldPath() = std::move(path);
}

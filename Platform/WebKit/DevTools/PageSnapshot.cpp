// Snapshots of the page's visible area (Page.captureScreenshot), each capture in a turn of its
// own beside the input, and shared by every request made before it started.

#include "Platform/Foundation/Base64.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"

namespace webpage {

using namespace protocol;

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

void ChromiumPage::takeSnapshot(WKWebView::SnapshotHandler completionHandler) {
    auto pending = std::make_shared<PendingSnapshot>(std::move(completionHandler));
    if (crashed_ || failed_) {
        pending->complete(makeWKError(crashed_ ? WKErrorCode::webContentProcessTerminated
                                               : WKErrorCode::unknown));
        return;
    }
    waitingSnapshots_.push_back(std::move(pending));
    if (waitingSnapshots_.size() > 1)
        return;  // the capture asked for already answers it
    whenReady([weak = weak_from_this()] {
        auto page = weak.lock();
        if (!page)
            return;
        if (!page->capturable_) {
            page->whenCapturable_.push_back([weak] {
                if (auto page = weak.lock())
                    page->captureWaitingSnapshots();
            });
            return;
        }
        page->captureWaitingSnapshots();
    });
}

void ChromiumPage::setCapturable(bool capturable) {
    capturable_ = capturable;
    if (!capturable)
        return;
    auto waiting = std::move(whenCapturable_);
    whenCapturable_.clear();
    for (auto& work : waiting)
        work();
}

void ChromiumPage::captureWaitingSnapshots() {
    inTurn([weak = weak_from_this()](DevToolsConnection::ReplyHandler endOfTurn) {
        auto page = weak.lock();
        if (!page)
            return;
        // Asked for before the capture starts: what it shows is not older than the request.
        auto sharing = std::exchange(page->waitingSnapshots_, {});
        auto captured =
            page->onMain([sharing = std::move(sharing)](ChromiumPage&, const json::object* result,
                                                        ErrorPtr error) {
                std::optional<std::vector<std::uint8_t>> image;
                if (result)
                    image = base64Decode(text(*result, "data"));
                for (const auto& pending : sharing) {
                    if (image && !image->empty()) {
                        pending->complete(*image);
                        continue;
                    }
                    UserInfo info;
                    if (error)
                        info[NSUnderlyingErrorKey] = error;
                    pending->complete(makeWKError(WKErrorCode::unknown, std::move(info)));
                }
            });
        page->send(page->mainSessionId_, "Page.captureScreenshot",
                   {{"format", "png"}, {"captureBeyondViewport", false}},
                   [endOfTurn = std::move(endOfTurn), captured = std::move(captured)](
                       const json::object* result, ErrorPtr error) mutable {
                       endOfTurn(result, error);
                       captured(result, std::move(error));
                   });
    });
}

}  // namespace webpage

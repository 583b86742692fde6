// Snapshots of the page's visible area (Page.captureScreenshot).

#include "Platform/Foundation/Base64.h"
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

void ChromiumPage::takeSnapshot(WKWebView::SnapshotHandler completionHandler) {
    auto pending = std::make_shared<PendingSnapshot>(std::move(completionHandler));
    if (crashed_ || failed_) {
        pending->complete(makeWKError(crashed_ ? WKErrorCode::webContentProcessTerminated
                                               : WKErrorCode::unknown));
        return;
    }
    whenReady([weak = weak_from_this(), pending] {
        auto page = weak.lock();
        if (!page)
            return;
        page->send(
            page->mainSessionId_, "Page.captureScreenshot",
            {{"format", "png"}, {"captureBeyondViewport", false}},
            page->onMain([pending](ChromiumPage&, const json::object* result, ErrorPtr error) {
                std::optional<std::vector<std::uint8_t>> image;
                if (result)
                    image = base64Decode(text(*result, "data"));
                if (!image || image->empty()) {
                    UserInfo info;
                    if (error)
                        info[NSUnderlyingErrorKey] = error;
                    pending->complete(makeWKError(WKErrorCode::unknown, std::move(info)));
                    return;
                }
                pending->complete(std::move(*image));
            }));
    });
}

}  // namespace webpage

// Downloads of a page: a document's response that the navigation delegate made a download. The
// scheme task that loads it goes on, and its body goes to the download's file instead of the
// browser, which never sees the response and so neither shows nor saves it.

#include "Platform/WebKit/DevTools/ChromiumPage.h"

namespace webpage {

void ChromiumPage::becomeDownload(const std::shared_ptr<TaskRecord>& record) {
    const WKNavigationResponse response(record->response, record->isMainFrame);
    if (record->exchanged && record->relayed) {
        record->relayed->fail();
        record->relayed.reset();
        record->exchanged = false;
    } else {
        failRequest(record->sessionId, record->interceptionId, "Aborted");
    }
    // The browser's end of the request is over; the task is the download's now.
    forgetTask(*record);
    record->awaitingPolicy = false;
    const bool isCurrent = current_ && current_->task == record;
    if (isCurrent)
        current_->task.reset();
    auto webView = view();
    WKDownload::Source source;
    source.stop = [weak = std::weak_ptr<TaskRecord>(record),
                   webView = std::weak_ptr<WKWebView>(webView)] {
        auto owner = weak.lock();
        if (!owner || owner->done)
            return;
        owner->done = true;
        WKURLSchemeTaskAccess::markStopped(*owner->task);
        owner->handler->stop(webView.lock(), owner->task);
    };
    source.keepAlive = record;
    record->download =
        WKDownload::make(record->task->request(), webView, record->response, std::move(source));
    auto download = record->download;
    if (isCurrent)
        endNavigation(makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
    if (auto delegate = navigationDelegate(); delegate && webView) {
        if (record->downloadAction) {
            delegate->navigationActionDidBecomeDownload(webView, *record->downloadAction, download);
        } else {
            delegate->navigationResponseDidBecomeDownload(webView, response, download);
        }
    }
    download->start();
    record->pumpDownload();
}

void TaskRecord::pumpDownload() {
    if (pumping)
        return;
    pumping = true;
    // The download may end meanwhile and let the record go: keep it until the loop is over.
    auto keep = shared_from_this();
    while (!answers.empty() && download) {
        Answer answer = std::move(answers.front());
        answers.pop_front();
        switch (answer.kind) {
            case Answer::Kind::data:
                download->receive(std::move(answer.data),
                                  [task = std::weak_ptr<WKURLSchemeTask>(task)](std::size_t count) {
                                      if (auto owner = task.lock())
                                          WKURLSchemeTaskAccess::didPassOn(*owner, count);
                                  });
                break;
            case Answer::Kind::finish:
                done = true;
                download->finishReceiving();
                break;
            case Answer::Kind::fail:
                done = true;
                download->failReceiving(std::move(answer.error));
                break;
            case Answer::Kind::redirect:
            case Answer::Kind::response:
                // Out of order after the response: the task refuses them first.
                break;
        }
    }
    pumping = false;
}

}  // namespace webpage

// Downloads of a page: a document's response that the navigation delegate made a download. The
// scheme task that loads it goes on, and its body goes to the download's file instead of the
// browser, which never sees the response and so neither shows nor saves it. And links the page
// asks to save, which the browser downloads itself into its private folder (BrowserDownloads):
// the navigation delegate decides, and the download takes the browser's file when it is whole.
// A served link the page asks to save, and a navigation the delegate made a download, are
// downloads from the delegate's decision on: it hears of them before any answer, so that a load
// that fails first fails the download it knows of.

#include <algorithm>
#include <chrono>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/UniformTypeIdentifiers/UTType.h"
#include "Platform/WebKit/DevTools/BrowserDownloads.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"

namespace webpage {

namespace {

// Whether the response names its file (Content-Disposition), which comes before a link's name.
bool namesFile(const URLResponsePtr& response) {
    auto answer = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    auto disposition = answer ? answer->value("Content-Disposition") : std::nullopt;
    if (!disposition)
        return false;
    const auto parsed = http::parseParameterizedValue(*disposition);
    return parsed.parameter("filename") || parsed.parameter("filename*");
}

// What is known of a download the browser makes before its end: the address, and the name the
// page or the server gave it; its type from that name.
class BrowserDownloadResponse final : public URLResponse {
  public:
    BrowserDownloadResponse(std::optional<URL> url, std::optional<std::string> filename)
        : URLResponse(std::move(url), typeOf(filename), -1, std::nullopt),
          filename_(std::move(filename)) {}

    std::optional<std::string> suggestedFilename() const override {
        return filename_ ? filename_ : URLResponse::suggestedFilename();
    }

  private:
    static std::optional<std::string> typeOf(const std::optional<std::string>& filename) {
        if (!filename)
            return std::nullopt;
        const auto dot = filename->rfind('.');
        if (dot == std::string::npos)
            return std::nullopt;
        auto type = UTType::typeWithFilenameExtension(std::string_view(*filename).substr(dot + 1));
        return type ? type->preferredMIMEType() : std::nullopt;
    }

    std::optional<std::string> filename_;
};

// The download the browser's download `guid` becomes: stopping it stops the browser's.
std::shared_ptr<WKDownload> adoptBrowserDownload(const std::string& guid,
                                                 std::weak_ptr<WKWebView> webView,
                                                 const std::optional<URL>& url,
                                                 URLResponsePtr response,
                                                 const std::optional<std::string>& filename) {
    WKDownload::Source source;
    source.stop = [guid] { BrowserDownloads::shared().cancel(guid); };
    auto download = WKDownload::make(URLRequest(url), std::move(webView), std::move(response),
                                     std::move(source));
    if (filename)
        download->setSuggestedFilename(*filename);
    BrowserDownloads::shared().adopt(guid, download);
    return download;
}

}  // namespace

void ChromiumPage::onSavedLinkRequest(Session& session, const json::object& params,
                                      URLRequest request) {
    using protocol::text;
    const std::string requestId = text(params, "requestId");
    if (!handlerFor(request.url())) {
        // The browser loads it into its folder, and offers it then (offerDownload).
        continueRequest(session.id, requestId, &request);
        return;
    }
    const std::string frameId = text(params, "frameId");
    WKNavigationAction action(request, WKNavigationType::linkActivated, frameInfo(frameId),
                              frameInfo(frameId), true);
    // Tasks are known by their network id, which this request lacks.
    json::object taskParams = params;
    taskParams["networkId"] = "saved-link:" + requestId;
    pendingPolicies_[taskKey(session.id, requestId)] = {session.id, {}};
    askActionPolicy(action, [weak = weak_from_this(), sessionId = session.id, action,
                             params = std::move(taskParams), request = std::move(request)](
                                WKNavigationActionPolicy policy) mutable {
        auto page = weak.lock();
        const std::string requestId = text(params, "requestId");
        if (!page || page->closed_ ||
            page->pendingPolicies_.erase(taskKey(sessionId, requestId)) == 0)
            return;
        if (policy == WKNavigationActionPolicy::cancel) {
            page->failRequest(sessionId, requestId, "Aborted");
            return;
        }
        page->startTask(sessionId, params, std::move(request), nullptr, nullptr, std::move(action));
    });
}

void ChromiumPage::saveResponse(const std::string& sessionId, const std::string& requestId,
                                const std::string& frameId, const URLResponsePtr& response,
                                const json::value& headers) {
    json::array fields;
    if (headers.is_array()) {
        for (const auto& header : headers.get_array()) {
            if (header.is_object() &&
                !equalsIgnoringASCIICase(protocol::text(header.get_object(), "name"),
                                         "Content-Disposition"))
                fields.push_back(header);
        }
    }
    // Kept as the server gave it where it says attachment already (its file name with it).
    auto answer = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    const auto disposition = answer ? answer->value("Content-Disposition") : std::nullopt;
    fields.push_back(json::object{
        {"name", "Content-Disposition"},
        {"value", disposition && isAttachmentResponse(*response) ? *disposition : "attachment"}});
    if (response->url())
        savedResponses_.emplace(frameId + ' ' + response->url()->absoluteString(), response);
    send(sessionId, "Fetch.continueResponse",
         {{"requestId", requestId},
          {"responseCode", answer ? answer->statusCode() : 200},
          {"responseHeaders", std::move(fields)}});
}

void ChromiumPage::offerDownload(const std::string& guid, const json::object& params) {
    veltra::checkOnMainThread();
    using protocol::text;
    const std::string frameId = text(params, "frameId");
    const auto url = URL::make(text(params, "url"));
    if (handlerFor(url)) {
        // Its request was the handler's (onSavedLinkRequest), which the browser never received.
        BrowserDownloads::shared().cancel(guid);
        if (url)
            nameSavedLink(frameId, *url, text(params, "suggestedFilename"));
        return;
    }
    if (auto saved = savedResponses_.find(frameId + ' ' + text(params, "url"));
        saved != savedResponses_.end()) {
        // A document answer the delegate already decided on: it becomes the download.
        const WKNavigationResponse response(saved->second, frameId == targetId_);
        savedResponses_.erase(saved);
        auto webView = view();
        auto download = adoptBrowserDownload(guid, webView, url, response.response(),
                                             sanitizedFileName(text(params, "suggestedFilename")));
        if (auto delegate = navigationDelegate(); delegate && webView)
            delegate->navigationResponseDidBecomeDownload(webView, response, download);
        download->start();
        return;
    }
    auto filename = sanitizedFileName(text(params, "suggestedFilename"));
    const WKNavigationAction action(URLRequest(url), WKNavigationType::linkActivated,
                                    frameInfo(frameId), frameInfo(frameId), true);
    askActionPolicy(action, [weak = weak_from_this(), guid, action, url,
                             filename = std::move(filename)](WKNavigationActionPolicy policy) {
        auto page = weak.lock();
        if (!page || page->closed_ || policy == WKNavigationActionPolicy::cancel) {
            BrowserDownloads::shared().cancel(guid);
            return;
        }
        auto webView = page->view();
        auto download = adoptBrowserDownload(
            guid, webView, url, std::make_shared<BrowserDownloadResponse>(url, filename), filename);
        if (auto delegate = page->navigationDelegate(); delegate && webView)
            delegate->navigationActionDidBecomeDownload(webView, action, download);
        download->start();
    });
}

void ChromiumPage::becomeDownload(const std::shared_ptr<TaskRecord>& record) {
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
    if (auto decided = std::exchange(record->decidedDownload, nullptr)) {
        decided->setResponse(record->response);
        record->download = std::move(decided);
    } else {
        record->download = WKDownload::make(record->task->request(), view(), record->response,
                                            downloadSource(record));
    }
    if (isCurrent)
        endNavigation(makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
    if (record->downloadAction && record->downloadAction->shouldPerformDownload() &&
        !record->followedAsNavigation && !namesFile(record->response)) {
        // The page's name for the link comes with the browser's word that it gave the request
        // up; the body waits in the download meanwhile.
        unnamedDownloads_.push_back(record);
        DispatchQueue::main()->asyncAfter(
            std::chrono::seconds(2), [weak = weak_from_this(), task = std::weak_ptr(record)] {
                auto page = weak.lock();
                auto record = task.lock();
                if (!page || !record || std::erase(page->unnamedDownloads_, record) == 0)
                    return;
                page->announceDownload(record);
            });
        record->pumpDownload();
        return;
    }
    announceDownload(record);
}

std::shared_ptr<TaskRecord> ChromiumPage::followSavedLink(const std::string& sessionId,
                                                          const std::string& frameId,
                                                          const std::optional<URL>& url) {
    if (!url)
        return nullptr;
    for (const auto& [_, record] : tasks_) {
        if (record->downloadAction && !record->done && record->interceptionId.empty() &&
            record->sessionId == sessionId && record->frameId == frameId && record->redirectedTo &&
            protocol::sameDocument(*record->redirectedTo, *url)) {
            record->redirectedTo.reset();
            record->followedAsNavigation = true;
            return record;
        }
    }
    return nullptr;
}

void ChromiumPage::announceDownload(const std::shared_ptr<TaskRecord>& record) {
    auto download = record->download;
    auto webView = view();
    // A download the delegate asked for was its own from the decision on.
    if (auto delegate = navigationDelegate(); delegate && webView && !record->downloadAction) {
        const WKNavigationResponse response(record->response, record->isMainFrame);
        delegate->navigationResponseDidBecomeDownload(webView, response, download);
    }
    download->start();
    record->pumpDownload();
}

WKDownload::Source ChromiumPage::downloadSource(const std::shared_ptr<TaskRecord>& record) {
    WKDownload::Source source;
    source.stop = [weak = std::weak_ptr<TaskRecord>(record),
                   webView = std::weak_ptr<WKWebView>(view())] {
        auto owner = weak.lock();
        if (!owner || owner->done)
            return;
        // Before the response the browser still waits for the request.
        if (auto page = owner->page.lock(); page && !owner->download) {
            page->failRequest(owner->sessionId, owner->interceptionId, "Aborted");
            page->stopTask(owner);
            return;
        }
        owner->done = true;
        WKURLSchemeTaskAccess::markStopped(*owner->task);
        owner->handler->stop(webView.lock(), owner->task);
    };
    source.keepAlive = record;
    return source;
}

void ChromiumPage::makeDecidedDownload(const std::shared_ptr<TaskRecord>& record) {
    record->decidedDownload =
        WKDownload::make(record->task->request(), view(), nullptr, downloadSource(record));
}

void ChromiumPage::tellDecidedDownload(const std::shared_ptr<TaskRecord>& record,
                                       const std::shared_ptr<WKDownload>& download) {
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView)
        delegate->navigationActionDidBecomeDownload(webView, *record->downloadAction, download);
}

void ChromiumPage::failDecidedDownload(TaskRecord& record, ErrorPtr error) {
    auto download = std::exchange(record.decidedDownload, nullptr);
    if (!download)
        return;
    if (!error)
        error = URLError::make(URLError::cancelled, record.task->request().url());
    download->failReceiving(std::move(error));
}

void ChromiumPage::nameSavedLink(const std::string& frameId, const URL& url,
                                 const std::string& name) {
    const std::string address = url.absoluteString();
    auto found =
        std::find_if(unnamedDownloads_.begin(), unnamedDownloads_.end(), [&](auto& record) {
            const auto& requested = record->task->request().url();
            const auto& answered = record->response ? record->response->url() : std::nullopt;
            return record->frameId == frameId &&
                   ((requested && requested->absoluteString() == address) ||
                    (answered && answered->absoluteString() == address));
        });
    if (found == unnamedDownloads_.end())
        return;
    auto record = *found;
    unnamedDownloads_.erase(found);
    if (auto filename = sanitizedFileName(name))
        record->download->setSuggestedFilename(*filename);
    announceDownload(record);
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

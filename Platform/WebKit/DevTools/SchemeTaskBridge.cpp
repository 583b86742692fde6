// The bridge between the browser's paused requests and URL-scheme tasks: a task per request,
// its answers handed to the browser in order as the request can take them.

#include <algorithm>

#include "Platform/Foundation/ASCII.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/CredentialsMarker.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/SessionDirectory.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace webpage {

using namespace protocol;

namespace {

ResponseRelay::HeaderLines headerLines(const json::array& headers) {
    ResponseRelay::HeaderLines lines;
    for (const auto& header : headers) {
        const auto& field = header.as_object();
        lines.emplace_back(text(field, "name"), text(field, "value"));
    }
    return lines;
}

std::pair<int, ResponseRelay::HeaderLines> relayedHead(const URLResponsePtr& response) {
    auto [status, headers] = describeResponse(response);
    return {status, headerLines(headers)};
}

// The relay tells the task of each piece that went on to the browser.
std::function<void(std::size_t)> passOn(const std::shared_ptr<WKURLSchemeTask>& task) {
    return [task = std::weak_ptr<WKURLSchemeTask>(task)](std::size_t count) {
        if (auto owner = task.lock())
            WKURLSchemeTaskAccess::didPassOn(*owner, count);
    };
}

bool isEventStream(const URLResponsePtr& response) {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    if (!http || http->statusCode() != 200)
        return false;
    const std::string type = asciiLowercase(http->value("Content-Type").value_or(""));
    return type.starts_with("text/event-stream");
}

}  // namespace

void TaskRecord::notify() {
    if (download) {
        pumpDownload();
        return;
    }
    if (auto owner = page.lock())
        owner->pumpTask(shared_from_this());
}

void TaskRecord::abandonRedirects() {
    if (auto decision = std::move(pendingDecision))
        decision(std::nullopt);
    for (auto& answer : answers) {
        if (auto decision = std::move(answer.decision))
            decision(std::nullopt);
    }
}

void ChromiumPage::startTask(const std::string& sessionId, const json::object& params,
                             URLRequest request, std::optional<NavigationState>* navigation,
                             std::shared_ptr<OutputStream> upload,
                             std::optional<WKNavigationAction> downloadAction) {
    const std::string requestId = text(params, "requestId");
    auto handler = handlerFor(request.url());
    auto webView = view();
    if (!handler) {
        continueRequest(sessionId, requestId, &request);
        return;
    }
    if (!webView) {
        failRequest(sessionId, requestId, "Aborted");
        return;
    }
    auto record = std::make_shared<TaskRecord>();
    record->page = weak_from_this();
    record->handler = handler;
    record->sessionId = sessionId;
    record->networkId = text(params, "networkId");
    record->frameId = text(params, "frameId");
    record->interceptionId = requestId;
    record->isDocument = text(params, "resourceType") == "Document";
    record->isMainFrame = record->isDocument && record->frameId == targetId_;
    record->downloadAction = std::move(downloadAction);
    if (isEventStreamRequest(request)) {
        record->eventStream.emplace(request.value("Last-Event-ID").value_or(""));
        record->eventStreamKey = eventStreamKey(sessionId, record->frameId, *request.url());
    }
    auto uploadReader = request.httpBodyStream();
    record->task = std::make_shared<WKURLSchemeTask>(std::move(request), record);
    if (navigation && *navigation)
        (*navigation)->task = record;
    tasks_[taskKey(sessionId, record->networkId)] = record;
    if (upload) {
        record->relayed = ResponseRelay::shared().openExchange(std::move(upload), uploadReader,
                                                               passOn(record->task));
        record->exchanged = true;
        send(sessionId, "Fetch.continueRequest",
             {{"requestId", record->interceptionId}, {"url", record->relayed->url()}});
    }
    if (!record->downloadAction) {
        handler->start(webView, record->task);
        return;
    }
    // The delegate hears of the download once the handler started, before any answer of it.
    makeDecidedDownload(record);
    auto decided = record->decidedDownload;
    record->pumping = true;
    handler->start(webView, record->task);
    tellDecidedDownload(record, decided);
    record->pumping = false;
    pumpTask(record);
}

namespace {

constexpr std::size_t bridgeUploadBuffer = 256 * 1024;

}  // namespace

std::shared_ptr<OutputStream> ChromiumPage::prepareUpload(URLRequest& request, std::uint64_t size) {
    auto [reader, writer] = Stream::getBoundStreams(bridgeUploadBuffer);
    request.setHTTPBodyStream(reader);
    request.setValue(std::to_string(size), "Content-Length");
    return writer;
}

bool ChromiumPage::startUpload(Session& session, const json::object& params) {
    auto requestObject = child(params, "request");
    const std::string type = text(params, "resourceType");
    // A body too long for the event reaches the handler through the relay; documents and a
    // redirect's follow-up take that road later.
    const PausedBody body = pausedBody(params);
    if (!requestObject || body.kind != PausedBody::Kind::omitted || type == "Document" ||
        !text(params, "redirectedRequestId").empty())
        return false;
    URLRequest request = requestFromPause(*requestObject, std::nullopt);
    if (!request.url() || !handlerFor(request.url()))
        return false;
    completeRequest(session, params, request);
    auto writer = prepareUpload(request, body.size);
    startTask(session.id, params, std::move(request), nullptr, writer);
    return true;
}

void ChromiumPage::continueRequest(const std::string& sessionId, const std::string& requestId,
                                   const URLRequest* request, bool asLoaded) {
    json::object params{{"requestId", requestId}};
    if (request && asLoaded && request->httpMethod() != "GET") {
        params["method"] = request->httpMethod();
        if (request->httpBody())
            params["postData"] = pagescripts::base64Encode(*request->httpBody());
    }
    // The web view's markers are for the requests it serves; its cookies otherwise go as the
    // browser attaches them. An empty field keeps the browser from attaching the markers again.
    if (URLRequest sent = request ? *request : URLRequest(std::nullopt);
        request && CredentialsMarker::removeFrom(sent)) {
        json::array headers;
        for (const auto& [name, value] : sent.allHTTPHeaderFields())
            headers.push_back(json::object{{"name", name}, {"value", value}});
        if (!sent.value("Cookie"))
            headers.push_back(json::object{{"name", "Cookie"}, {"value", ""}});
        params["headers"] = std::move(headers);
    }
    send(sessionId, "Fetch.continueRequest", std::move(params));
}

void ChromiumPage::failRequest(const std::string& sessionId, const std::string& requestId,
                               const std::string& reason) {
    if (requestId.empty())
        return;
    // A request the page gave up is answered "Invalid InterceptionId"; nothing to do then.
    send(sessionId, "Fetch.failRequest", {{"requestId", requestId}, {"errorReason", reason}});
}

// ---------------------------------------------------------------------------------------------
// Scheme tasks

void ChromiumPage::pumpTask(const std::shared_ptr<TaskRecord>& record) {
    if (record->pumping || closed_)
        return;
    record->pumping = true;
    while (!record->done && !record->awaitingPolicy && !record->interceptionId.empty() &&
           !record->answers.empty() && !record->download) {
        TaskRecord::Answer answer = std::move(record->answers.front());
        record->answers.pop_front();
        switch (answer.kind) {
            case TaskRecord::Answer::Kind::redirect:
                sendRedirect(*record, answer);
                break;
            case TaskRecord::Answer::Kind::response:
                record->response = std::move(answer.response);
                if (record->eventStream && !isEventStream(record->response))
                    record->eventStream.reset();
                if (record->downloadAction) {
                    becomeDownload(record);
                } else if (record->isDocument) {
                    askResponsePolicy(record);
                } else {
                    deliverResponse(record);
                }
                break;
            case TaskRecord::Answer::Kind::data:
                if (record->eventStream) {
                    record->eventStream->feed(std::string_view(
                        reinterpret_cast<const char*>(answer.data.data()), answer.data.size()));
                }
                if (record->relayed) {
                    record->relayed->push(std::move(answer.data));
                    break;
                }
                WKURLSchemeTaskAccess::didPassOn(*record->task, answer.data.size());
                if (record->body.empty()) {
                    record->body = std::move(answer.data);
                } else {
                    record->body.insert(record->body.end(), answer.data.begin(), answer.data.end());
                }
                break;
            case TaskRecord::Answer::Kind::finish:
                endEventStream(*record);
                if (record->relayed) {
                    record->relayed->finish();
                } else {
                    fulfil(*record);
                }
                record->done = true;
                forgetTask(*record);
                break;
            case TaskRecord::Answer::Kind::fail:
                failTask(record, std::move(answer.error));
                break;
        }
    }
    record->pumping = false;
    // It became a download meanwhile: the download takes the rest.
    if (record->download)
        record->pumpDownload();
}

void ChromiumPage::sendRedirect(TaskRecord& record, TaskRecord::Answer& answer) {
    const auto& location = answer.request ? answer.request->url() : std::nullopt;
    auto [status, headers] = describeResponse(answer.response);
    if (status < 300 || status > 399)
        status = 302;
    json::array fields;
    for (auto& header : headers) {
        if (!equalsIgnoringCase(header.at("name").as_string(), "Location")) {
            fields.push_back(std::move(header));
        }
    }
    headers = std::move(fields);
    headers.push_back(json::object{
        {"name", "Location"}, {"value", location ? location->absoluteString() : std::string()}});
    if (record.exchanged) {
        // The browser follows it from the relay's answer, as from a fulfilled one.
        record.relayed->respond(status, headerLines(headers), 0);
        record.relayed->finish();
        record.relayed.reset();
        record.exchanged = false;
    } else {
        send(record.sessionId, "Fetch.fulfillRequest",
             {{"requestId", record.interceptionId},
              {"responseCode", status},
              {"responseHeaders", headers}});
    }
    record.redirectedFrom = std::exchange(record.interceptionId, {});
    record.redirectedTo = location;
    record.pendingDecision = std::move(answer.decision);
    if (record.isMainFrame && current_ && current_->task.get() == &record) {
        auto webView = view();
        if (auto delegate = navigationDelegate(); delegate && webView) {
            delegate->didReceiveServerRedirectForProvisionalNavigation(webView,
                                                                       current_->navigation);
        }
    }
}

void ChromiumPage::deliverResponse(const std::shared_ptr<TaskRecord>& record) {
    if (record->exchanged) {
        auto [status, lines] = relayedHead(record->response);
        record->relayed->respond(status, std::move(lines), announcedBodyLength(record->response));
        return;
    }
    chooseDelivery(record);
}

void ChromiumPage::askResponsePolicy(const std::shared_ptr<TaskRecord>& record) {
    if (!navigationDelegate()) {
        deliverResponse(record);
        return;
    }
    record->awaitingPolicy = true;
    // Asked on a later turn, as the platform does: the handler finishes its answers first.
    DispatchQueue::main()->async([weak = weak_from_this(), record] {
        auto page = weak.lock();
        if (!page || page->closed_ || record->done)
            return;
        auto delegate = page->navigationDelegate();
        auto webView = page->view();
        if (!delegate || !webView) {
            record->awaitingPolicy = false;
            page->deliverResponse(record);
            page->pumpTask(record);
            return;
        }
        delegate->decidePolicyForNavigationResponse(
            webView, WKNavigationResponse(record->response, record->isMainFrame),
            [weak, record](WKNavigationResponsePolicy policy) {
                auto decide = [weak, record, policy] {
                    auto page = weak.lock();
                    if (!page || page->closed_ || record->done)
                        return;
                    record->awaitingPolicy = false;
                    if (policy == WKNavigationResponsePolicy::allow) {
                        page->deliverResponse(record);
                        page->pumpTask(record);
                        return;
                    }
                    if (policy == WKNavigationResponsePolicy::download) {
                        page->becomeDownload(record);
                        return;
                    }
                    page->failRequest(record->sessionId, record->interceptionId, "Aborted");
                    const bool isCurrent = page->current_ && page->current_->task == record;
                    page->stopTask(record);
                    if (isCurrent) {
                        page->endNavigation(
                            makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
                    }
                };
                if (Thread::isMainThread()) {
                    decide();
                } else {
                    DispatchQueue::main()->async(std::move(decide));
                }
            });
    });
}

void ChromiumPage::fulfil(TaskRecord& record) {
    auto [status, headers] = describeResponse(record.response);
    // The body goes whole and as its server sent it: its length is the announced one, which
    // scripts read.
    if (auto length = announcedBodyLength(record.response))
        headers.push_back(
            json::object{{"name", "Content-Length"}, {"value", std::to_string(*length)}});
    // Large bodies are encoded away from the main thread.
    DispatchQueue::global()->async(
        [connection = connection_, sessionId = record.sessionId, requestId = record.interceptionId,
         status = status, headers = std::move(headers), body = std::move(record.body)]() mutable {
            json::object params{{"requestId", requestId},
                                {"responseCode", status},
                                {"responseHeaders", std::move(headers)},
                                {"body", pagescripts::base64Encode(body)}};
            connection->send(
                "Fetch.fulfillRequest", std::move(params), sessionId,
                [connection, sessionId, requestId](const json::object*, ErrorPtr error) {
                    // Refused (an unusable status, say): the page sees a failure
                    // rather than waiting forever.
                    if (error && error->localizedDescription().find("Invalid InterceptionId") ==
                                     std::string::npos) {
                        connection->send("Fetch.failRequest",
                                         {{"requestId", requestId}, {"errorReason", "Failed"}},
                                         sessionId);
                    }
                });
        });
}

void ChromiumPage::chooseDelivery(const std::shared_ptr<TaskRecord>& record) {
    record->awaitingPolicy = true;
    // Chosen on a later turn: a handler that answers whole gives its data and end first.
    DispatchQueue::main()->async([weak = weak_from_this(), record] {
        auto page = weak.lock();
        if (!page || page->closed_ || record->done)
            return;
        record->awaitingPolicy = false;
        const bool ended = std::any_of(record->answers.begin(), record->answers.end(),
                                       [](const TaskRecord::Answer& next) {
                                           return next.kind == TaskRecord::Answer::Kind::finish ||
                                                  next.kind == TaskRecord::Answer::Kind::fail;
                                       });
        // The body is still coming: the page gets each piece as it arrives. An answer only a
        // cache may give ("only-if-cached") goes whole: the browser would look for the relay's
        // in its own cache.
        const bool fromCacheOnly = record->task->request().cachePolicy() ==
                                   URLRequest::CachePolicy::returnCacheDataDontLoad;
        if (!ended && !fromCacheOnly)
            page->relay(*record);
        page->pumpTask(record);
    });
}

void ChromiumPage::relay(TaskRecord& record) {
    auto [status, lines] = relayedHead(record.response);
    record.relayed = ResponseRelay::shared().open(
        status, std::move(lines), announcedBodyLength(record.response), passOn(record.task));
    send(record.sessionId, "Fetch.continueRequest",
         {{"requestId", record.interceptionId}, {"url", record.relayed->url()}});
}

void ChromiumPage::endEventStream(const TaskRecord& record) {
    // The page's EventSource connects again, unless it is closed first.
    if (record.eventStream && !record.eventStream->lastEventId().empty())
        eventStreamIds_[record.eventStreamKey] = record.eventStream->lastEventId();
}

void ChromiumPage::failTask(const std::shared_ptr<TaskRecord>& record, ErrorPtr error) {
    record->done = true;
    forgetTask(*record);
    record->abandonRedirects();
    endEventStream(*record);
    failDecidedDownload(*record, error);
    if (record->relayed) {
        record->relayed->fail();
        return;
    }
    // A failed document leaves the frame as it was, without an error page.
    failRequest(record->sessionId, record->interceptionId,
                record->isDocument ? "Aborted" : errorReason(error));
    if (record->isMainFrame && current_ && current_->task == record) {
        current_->task.reset();
        endNavigation(std::move(error));
    }
}

void ChromiumPage::stopTask(const std::shared_ptr<TaskRecord>& record, bool tellHandler) {
    if (record->done)
        return;
    record->done = true;
    forgetTask(*record);
    WKURLSchemeTaskAccess::markStopped(*record->task);
    record->abandonRedirects();
    if (record->relayed)
        record->relayed->cancel();
    failDecidedDownload(*record, nullptr);
    if (!tellHandler)
        return;
    record->handler->stop(view(), record->task);
}

void ChromiumPage::forgetTask(const TaskRecord& record) {
    auto found = tasks_.find(taskKey(record.sessionId, record.networkId));
    if (found != tasks_.end() && found->second.get() == &record)
        tasks_.erase(found);
}

}  // namespace webpage

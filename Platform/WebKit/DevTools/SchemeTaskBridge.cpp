// The bridge between the browser's paused requests and URL-scheme tasks: a task per request,
// its answers handed to the browser in order as the request can take them.

#include <algorithm>

#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/SessionDirectory.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace webpage {

using namespace protocol;

void TaskRecord::notify() {
    if (auto owner = page.lock())
        owner->pumpTask(shared_from_this());
}

void ChromiumPage::startTask(const std::string& sessionId, const json::object& params,
                             URLRequest request, std::optional<NavigationState>* navigation) {
    const std::string requestId = text(params, "requestId");
    auto handler = configuration_->urlSchemeHandler(schemeOf(request.url()));
    auto webView = view();
    if (!handler) {
        continueRequest(sessionId, requestId);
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
    record->task = std::make_shared<WKURLSchemeTask>(std::move(request), record);
    if (navigation && *navigation)
        (*navigation)->task = record;
    tasks_[taskKey(sessionId, record->networkId)] = record;
    handler->start(webView, record->task);
}

void ChromiumPage::continueRequest(const std::string& sessionId, const std::string& requestId,
                                   const URLRequest* override) {
    json::object params{{"requestId", requestId}};
    if (override && override->httpMethod() != "GET") {
        params["method"] = override->httpMethod();
        if (override->httpBody())
            params["postData"] = pagescripts::base64Encode(*override->httpBody());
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
           !record->answers.empty()) {
        TaskRecord::Answer answer = std::move(record->answers.front());
        record->answers.pop_front();
        switch (answer.kind) {
            case TaskRecord::Answer::Kind::redirect:
                sendRedirect(*record, answer);
                break;
            case TaskRecord::Answer::Kind::response:
                record->response = std::move(answer.response);
                if (record->isDocument) {
                    askResponsePolicy(record);
                } else {
                    chooseDelivery(record);
                }
                break;
            case TaskRecord::Answer::Kind::data:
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
    send(record.sessionId, "Fetch.fulfillRequest",
         {{"requestId", record.interceptionId},
          {"responseCode", status},
          {"responseHeaders", headers}});
    record.redirectedFrom = std::exchange(record.interceptionId, {});
    if (record.isMainFrame && current_ && current_->task.get() == &record) {
        auto webView = view();
        if (auto delegate = navigationDelegate(); delegate && webView) {
            delegate->didReceiveServerRedirectForProvisionalNavigation(webView,
                                                                       current_->navigation);
        }
    }
}

void ChromiumPage::askResponsePolicy(const std::shared_ptr<TaskRecord>& record) {
    if (!navigationDelegate())
        return;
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
                        page->pumpTask(record);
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
        // The body is still coming: the page gets each piece as it arrives.
        if (!ended)
            page->relay(*record);
        page->pumpTask(record);
    });
}

void ChromiumPage::relay(TaskRecord& record) {
    auto [status, headers] = describeResponse(record.response);
    ResponseRelay::HeaderLines lines;
    for (const auto& header : headers) {
        const auto& field = header.as_object();
        lines.emplace_back(text(field, "name"), text(field, "value"));
    }
    record.relayed = ResponseRelay::shared().open(
        status, std::move(lines),
        [task = std::weak_ptr<WKURLSchemeTask>(record.task)](std::size_t count) {
            if (auto owner = task.lock())
                WKURLSchemeTaskAccess::didPassOn(*owner, count);
        });
    send(record.sessionId, "Fetch.continueRequest",
         {{"requestId", record.interceptionId}, {"url", record.relayed->url()}});
}

void ChromiumPage::failTask(const std::shared_ptr<TaskRecord>& record, ErrorPtr error) {
    record->done = true;
    forgetTask(*record);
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
    if (record->relayed)
        record->relayed->cancel();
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

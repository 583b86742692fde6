// JavaScript evaluation in the page's main frame, with results as property lists.

#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/SessionDirectory.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace webpage {

using namespace protocol;

// ---------------------------------------------------------------------------------------------
// Evaluation

void ChromiumPage::evaluateJavaScript(const std::string& script, const std::string& document,
                                      WKWebView::EvaluationHandler completionHandler) {
    // The id stands for the script from here on. Its handler stays in evaluations_ until the first
    // completeEvaluation with that id takes it out, so a later reply for the same id finds nothing
    // to call.
    const std::uint64_t id = nextEvaluation_++;
    evaluations_.emplace(id, std::move(completionHandler));
    // Checked before anything starts: a page whose document went would be given a blank one,
    // which its reload would then find instead of the document it showed.
    if (!crashed_)
        ensureStarted();
    // The handler is already registered, so this failure takes the common way through
    // completeEvaluation and reaches the caller before evaluateJavaScript returns.
    if (crashed_ || failed_) {
        completeEvaluation(id, makeWKError(crashed_ ? WKErrorCode::webContentProcessTerminated
                                                    : WKErrorCode::unknown));
        return;
    }
    whenReady([weak = weak_from_this(), id, script, document] {
        auto page = weak.lock();
        if (!page)
            return;
        json::object params{
            {"expression", script}, {"returnByValue", false}, {"userGesture", true}};
        // The browser refuses it once that document is gone, even for another process's.
        if (!document.empty())
            params["uniqueContextId"] = document;
        // Whether a document was named is kept beside the parameters, since sendNextScript moves
        // those away and its reply still has to choose the error by it.
        page->waitingScripts_.push_back({id, std::move(params), !document.empty()});
        page->sendNextScript();
    });
}

// Scripts go to the browser one at a time, in the order they were queued; scriptInBrowser_ holds
// the id of the one awaiting its reply, 0 when there is none. The loop goes round again for
// entries it skips and ends once one is sent.
void ChromiumPage::sendNextScript() {
    while (scriptInBrowser_ == 0 && !waitingScripts_.empty()) {
        auto next = std::move(waitingScripts_.front());
        waitingScripts_.pop_front();
        // Failed meanwhile (the page closed or its process ended).
        if (!evaluations_.contains(next.id))
            continue;
        scriptInBrowser_ = next.id;
        send(mainSessionId_, "Runtime.evaluate", std::move(next.params),
             onMain([id = next.id, targeted = next.targeted](
                        ChromiumPage& page, const json::object* result, ErrorPtr error) {
                 // With a document named, a reply without a result is reported as that document
                 // being gone, whatever the error says.
                 if (targeted && !result) {
                     page.completeEvaluation(
                         id, makeWKError(WKErrorCode::javaScriptInvalidFrameTarget));
                 } else {
                     page.onEvaluated(id, result, std::move(error));
                 }
                 // Not one that the page's end let go of.
                 if (page.scriptInBrowser_ == id) {
                     // If script 4 was in the browser when failEvaluations ran and script 5 was
                     // sent since, the late reply to 4 finds 5 here and leaves it alone.
                     page.scriptInBrowser_ = 0;
                     page.sendNextScript();
                 }
             }));
    }
}

// Primitives are answered from this first reply. An object needs a second call, which is sent from
// here before sendNextScript lets the next script go.
void ChromiumPage::onEvaluated(std::uint64_t id, const json::object* result, ErrorPtr error) {
    if (!evaluations_.contains(id))
        return;
    if (!result) {
        UserInfo info;
        if (error)
            info[NSUnderlyingErrorKey] = error;
        completeEvaluation(id, makeWKError(WKErrorCode::unknown, std::move(info)));
        return;
    }
    // Looked at before the result, because the reply to a script that threw carries both.
    if (auto details = child(*result, "exceptionDetails")) {
        completeEvaluation(id, exceptionError(*details));
        return;
    }
    auto remote = child(*result, "result");
    if (!remote) {
        completeEvaluation(id, makeWKError(WKErrorCode::unknown));
        return;
    }
    const std::string type = text(*remote, "type");
    // undefined gives a result without a value, while null below gives one holding an empty
    // PropertyList, so the caller can tell them apart.
    if (type == "undefined") {
        completeEvaluation(id, WKWebView::JavaScriptResult());
        return;
    }
    if (type == "object" && text(*remote, "subtype") == "null") {
        completeEvaluation(id, WKWebView::JavaScriptResult(PropertyList()));
        return;
    }
    if (type == "number" || type == "string" || type == "boolean") {
        // Numbers that JSON cannot express come as text: NaN, the two infinities and, as the
        // remaining case, negative zero.
        if (auto unserializable = text(*remote, "unserializableValue"); !unserializable.empty()) {
            double number = unserializable == "NaN" ? std::numeric_limits<double>::quiet_NaN()
                            : unserializable == "Infinity" ? std::numeric_limits<double>::infinity()
                            : unserializable == "-Infinity"
                                ? -std::numeric_limits<double>::infinity()
                                : -0.0;
            completeEvaluation(id, WKWebView::JavaScriptResult(PropertyList(number)));
            return;
        }
        auto value = remote->if_contains("value");
        auto decoded = pagescripts::decodePageValue(value ? json::serialize(*value) : "null");
        completeEvaluation(id, WKWebView::JavaScriptResult(decoded.value_or(PropertyList())));
        return;
    }
    const std::string objectId = text(*remote, "objectId");
    // A function or a symbol has a type of its own, so it ends here even though it comes with an
    // object id.
    if (type != "object" || objectId.empty()) {
        completeEvaluation(id, makeWKError(WKErrorCode::javaScriptResultTypeIsUnsupported));
        return;
    }
    send(mainSessionId_, "Runtime.callFunctionOn",
         {{"objectId", objectId},
          {"functionDeclaration", pagescripts::encodeThisFunctionSource()},
          {"returnByValue", true}},
         onMain([id](ChromiumPage& page, const json::object* result, ErrorPtr) {
             if (!page.evaluations_.contains(id))
                 return;
             auto remote = result ? child(*result, "result") : nullptr;
             // A conversion that threw counts as an unsupported type, like a value that cannot be
             // decoded below.
             if (!remote || result->contains("exceptionDetails")) {
                 page.completeEvaluation(
                     id, makeWKError(WKErrorCode::javaScriptResultTypeIsUnsupported));
                 return;
             }
             auto value = remote->if_contains("value");
             auto decoded = pagescripts::decodePageValue(value ? json::serialize(*value) : "null");
             if (!decoded) {
                 page.completeEvaluation(
                     id, makeWKError(WKErrorCode::javaScriptResultTypeIsUnsupported));
                 return;
             }
             page.completeEvaluation(id, WKWebView::JavaScriptResult(std::move(*decoded)));
         }));
    // Has to follow the call above: released first, the id would no longer name an object for it.
    send(mainSessionId_, "Runtime.releaseObject", {{"objectId", objectId}});
}

void ChromiumPage::completeEvaluation(std::uint64_t id,
                                      Result<WKWebView::JavaScriptResult> result) {
    auto found = evaluations_.find(id);
    if (found == evaluations_.end())
        return;
    auto handler = std::move(found->second);
    // Erased before the handler runs, as the handler may start another evaluation and change the
    // map under the iterator.
    evaluations_.erase(found);
    if (handler)
        handler(std::move(result));
}

void ChromiumPage::failEvaluations(WKErrorCode code, bool later) {
    // The handlers are called from a map of their own, so one that evaluates again adds to
    // evaluations_ and not to what is being walked.
    auto evaluations = std::move(evaluations_);
    evaluations_.clear();
    // The one in the browser may never answer; those after it wait for nothing.
    waitingScripts_.clear();
    scriptInBrowser_ = 0;
    for (auto& [_, handler] : evaluations) {
        if (!handler)
            continue;
        // With later set, each handler runs in a main queue turn of its own and cannot re-enter
        // the caller.
        if (later) {
            DispatchQueue::main()->async(
                [handler = std::move(handler), code]() mutable { handler(makeWKError(code)); });
        } else {
            handler(makeWKError(code));
        }
    }
}

}  // namespace webpage

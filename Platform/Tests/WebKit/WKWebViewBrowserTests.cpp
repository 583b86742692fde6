/*
 * Drives a web view backed by a running browser and checks what the navigation delegate, the UI
 * delegate, the scheme handler and the page itself see. A test registers its pages with the stub
 * handler, loads one, and then either pumps the main queue until a recorded event arrives or asks
 * the page by script. The recorders keep exact lists in order, so an event too many fails a test
 * as surely as a missing one. Answers from the browser come later through the main queue, so a
 * check made without pumping states that its effect takes place within the call. Tests that use
 * touches first put the web view into a window and lay it out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Platform/Foundation/RunLoop.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/WKError.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"
#include "TestSupport/WindowTouches.h"

namespace {

using Policy = WKNavigationActionPolicy;

// The stub handler answers for this address; the ending .test is reserved for tests, so no public
// host can answer instead.
const char* const indexURL = "http://app.test/index.html";

TEST_F(WebKitBrowserTest, LoadsAPageServedByTheSchemeHandler) {
    handler->page(indexURL, "<html><head><title>Fixture</title></head><body>hello</body></html>");
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "commit", "finish"}));
    // The first and the last event carry the same navigation object, which is how an application
    // matches an end to the load it began.
    EXPECT_EQ(navigation->navigations.front(), navigation->navigations.back());
    // One request for one page: anything the browser fetched on its own account would show up in
    // this list.
    EXPECT_EQ(handler->startedURLs(), std::vector<std::string>{indexURL});
    EXPECT_EQ(evaluateText("document.body.textContent"), "hello");
    EXPECT_EQ(webView->url()->absoluteString(), indexURL);
    EXPECT_FALSE(webView->isLoading());

    // Changes the address within the document. The web view has to follow it without a load, so
    // the three events from before must stay three.
    run("history.pushState({}, '', '/pushed#part')");
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return webView->url()->absoluteString() == "http://app.test/pushed#part"; }));
    EXPECT_EQ(navigation->events.size(), 3u);
}

// Each script adds its name to one list in its window, so the joined list is the order in which
// they ran. The main frame and the inner frame have lists of their own, which shows the scripts
// for all frames running in both and "main-only" in one.
TEST_F(WebKitBrowserTest, RunsUserScriptsAtDocumentStartInRegistrationOrder) {
    auto controller = configuration->userContentController();
    auto script = [](std::string name, bool mainFrameOnly) {
        // Whichever script runs first has to make the list, so each of them creates it if it is
        // missing.
        return WKUserScript::make("(window.order = window.order || []).push('" + name + "');",
                                  WKUserScriptInjectionTime::atDocumentStart, mainFrameOnly);
    };
    controller->addUserScript(script("first", false));
    controller->addUserScript(script("main-only", true));
    controller->addUserScript(script("third", false));
    // Asks for the last element of the body, so it yields "end:true" only if the document has been
    // parsed by then; run at the start it would yield "end:false".
    controller->addUserScript(WKUserScript::make(
        "(window.order = window.order || []).push('end:' + !!document.getElementById('last'));",
        WKUserScriptInjectionTime::atDocumentEnd, true));
    handler->page(
        indexURL,
        "<html><head><script>(window.order = window.order || []).push('page');</script>"
        "</head><body><iframe src='/frame.html'></iframe><p id='last'></p></body></html>");
    handler->page("http://app.test/frame.html",
                  "<script>(window.order = window.order || []).push('frame');</script>");
    ASSERT_TRUE(loadAndWait(indexURL));
    // Five entries are due in the main frame: three scripts at the start, the page's own and the
    // one at the end.
    ASSERT_TRUE(waitForScript("window.order.length === 5"));
    EXPECT_EQ(evaluateText("window.order.join(',')"), "first,main-only,third,page,end:true");
    // The inner frame fills its own list, so it is waited for by itself.
    ASSERT_TRUE(waitForScript("frames[0].order && frames[0].order.includes('frame')"));
    EXPECT_EQ(evaluateText("frames[0].order.join(',')"), "first,third,frame");
}

TEST_F(WebKitBrowserTest, ScriptsAddedLaterApplyToTheNextDocumentAndRemovalStopsThem) {
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    auto controller = configuration->userContentController();
    controller->addUserScript(WKUserScript::make(
        "window.marker = 'added';", WKUserScriptInjectionTime::atDocumentStart, false));
    // The document already loaded is left alone; the script waits for the next one.
    EXPECT_EQ(evaluateText("typeof window.marker"), "undefined");
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(evaluateText("window.marker"), "added");
    controller->removeAllUserScripts();
    // Loaded once more because removal does not undo what a script already did; the new document
    // shows that it did not run.
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(evaluateText("typeof window.marker"), "undefined");
}

// Three frames post one message each: the main one, one of the same origin and one of another. The
// first body holds each kind of value a message can carry here, and its `undefined` member arrives
// as null.
TEST_F(WebKitBrowserTest, PostedMessagesReachTheHandlerWithBodyAndFrame) {
    auto messages = std::make_shared<RecordingMessageHandler>();
    configuration->userContentController()->add(messages, "native");
    handler->page(
        indexURL,
        "<script>window.webkit.messageHandlers.native.postMessage({n: 1, f: 1.5, s: 'x',"
        " b: true, d: new Date(1700000000000), a: [1, null, 'y'], nested: {k: 'v'},"
        " u: undefined});</script>"
        "<iframe src='/same.html'></iframe><iframe src='http://other.test/cross.html'></iframe>");
    handler->page(
        "http://app.test/same.html",
        "<script>window.webkit.messageHandlers.native.postMessage('same-origin frame');</script>");
    handler->page(
        "http://other.test/cross.html",
        "<script>window.webkit.messageHandlers.native.postMessage('cross-origin frame');</script>");
    ASSERT_TRUE(loadAndWait(indexURL));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return messages->messages.size() == 3; },
                                   std::chrono::seconds(10)));

    // The frames load independently, so the messages may come in any order. Their described bodies
    // serve as keys to find each one again.
    std::map<std::string, ReceivedMessage> byBody;
    for (const auto& message : messages->messages)
        byBody[describe(message.body)] = message;
    // `at` throws if the body was not received exactly as written, so a value converted wrongly
    // fails here and not in a later check.
    const auto& main = byBody.at(
        "{n: 1, f: 1.5, s: \"x\", b: true, d: date(1700000000000), a: [1, null, \"y\"], "
        "nested: {k: \"v\"}, u: null}");
    EXPECT_EQ(main.name, "native");
    EXPECT_TRUE(main.isMainFrame);
    // The port is 0 because the address names none.
    EXPECT_EQ(main.origin, (WKSecurityOrigin{"http", "app.test", 0}));
    EXPECT_EQ(main.frameURL, indexURL);

    const auto& same = byBody.at("\"same-origin frame\"");
    EXPECT_FALSE(same.isMainFrame);
    EXPECT_EQ(same.frameURL, "http://app.test/same.html");

    const auto& cross = byBody.at("\"cross-origin frame\"");
    EXPECT_FALSE(cross.isMainFrame);
    EXPECT_EQ(cross.origin, (WKSecurityOrigin{"http", "other.test", 0}));
    EXPECT_EQ(cross.frameURL, "http://other.test/cross.html");
}

TEST_F(WebKitBrowserTest, MessageHandlersFollowTheController) {
    auto controller = configuration->userContentController();
    auto first = std::make_shared<RecordingMessageHandler>();
    controller->add(first, "first");
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(evaluateText("typeof window.webkit.messageHandlers.first"), "object");
    EXPECT_EQ(evaluateText("typeof window.webkit.messageHandlers.second"), "undefined");
    // A name can be taken once. The second attempt throws, and the first handler stays as it was.
    EXPECT_THROW(controller->add(first, "first"), std::invalid_argument);

    auto second = std::make_shared<RecordingMessageHandler>();
    // Added after the page has loaded, and used in that same document: handlers follow at once,
    // unlike user scripts, which wait for the next document.
    controller->add(second, "second");
    run("window.webkit.messageHandlers.second.postMessage(2)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return second->messages.size() == 1; }));

    controller->removeScriptMessageHandler("first");
    // The first part is guarded because the removed handler's entry may be gone. The message to
    // the second handler is sent last, so its arrival shows that one to the first would have had
    // its chance before the list is checked.
    run("window.webkit.messageHandlers.first && window.webkit.messageHandlers.first.postMessage(1);"
        "window.webkit.messageHandlers.second.postMessage(3)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return second->messages.size() == 2; }));
    EXPECT_TRUE(first->messages.empty());
}

TEST_F(WebKitBrowserTest, AnswersPanelsThroughTheUIDelegate) {
    // Builds the answer from the question, so the page's value proves that the text went out and
    // the answer came back.
    ui->promptAnswer = [](const std::string& text) { return "native answer to " + text; };
    handler->page(indexURL,
                  "<script>window.answer = prompt('question', 'default');"
                  "window.confirmed = confirm('sure?'); alert('hello');</script>");
    // The panels open while the page is parsed, and each holds the script until it is answered, so
    // a load that ends shows that all three were.
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(evaluateText("window.answer"), "native answer to question");
    EXPECT_EQ(evaluateText("String(window.confirmed)"), "true");
    // A prompt is noted with its default after the bar. The order is that of the calls in the
    // page.
    EXPECT_EQ(ui->panels, (std::vector<std::string>{"prompt:question|default", "confirm:sure?",
                                                    "alert:hello"}));
    EXPECT_EQ(ui->panelFromMainFrame, (std::vector<bool>{true, true, true}));
}

// Without a delegate each panel is dismissed as if by its cancel button: null for the prompt and
// false for the confirmation. `done` is set after the alert, so it shows that the script was not
// left hanging there.
TEST_F(WebKitBrowserTest, PanelsWithoutUIDelegateAreDismissed) {
    webView->setUIDelegate({});
    handler->page(
        indexURL,
        "<script>window.answer = String(prompt('question'));"
        "window.confirmed = confirm('sure?'); alert('hello'); window.done = true;</script>");
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(evaluateText("window.answer"), "null");
    EXPECT_EQ(evaluateText("String(window.confirmed) + String(window.done)"), "falsetrue");
}

TEST_F(WebKitBrowserTest, EvaluatesScriptsToValues) {
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    // Expected values are in the notation of `describe`, where strings keep their quotes, so the
    // number 1 and the text '1' could not be confused. An `undefined` member of an object turns
    // into null.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 + 1", "2"},
        {"0.5", "0.5"},
        {"'text'", "\"text\""},
        {"true", "true"},
        {"null", "null"},
        {"[1, 'a', [false]]", "[1, \"a\", [false]]"},
        {"({a: 1, b: {c: 'd'}, f: undefined})", "{a: 1, b: {c: \"d\"}, f: null}"},
        {"new Date(86400000)", "date(86400000)"},
        {"var declared = 7; declared", "7"},
    };
    for (const auto& [script, expected] : cases) {
        auto result = evaluate(script);
        ASSERT_TRUE(result) << script;
        // A script that yields null still has a value, one that describes as null. A bare
        // `undefined`, tried after the loop, has none at all.
        ASSERT_TRUE(result.value().has_value()) << script;
        EXPECT_EQ(describe(*result.value()), expected) << script;
    }
    auto undefinedResult = evaluate("undefined");
    ASSERT_TRUE(undefinedResult);
    EXPECT_FALSE(undefinedResult.value().has_value());
    // The variable came from an evaluation in the loop; it is still there because the evaluations
    // share the page's global scope.
    EXPECT_EQ(describe(*evaluate("declared").value()), "7");
}

TEST_F(WebKitBrowserTest, ReportsExceptionsAndUnsupportedResultsAsErrors) {
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    auto thrown = evaluate("throw new Error('boom')");
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error()->domain(), WKErrorDomain);
    EXPECT_EQ(thrown.error()->code(),
              static_cast<std::int64_t>(WKErrorCode::javaScriptExceptionOccurred));
    // The message the script threw stays under its own key, while the general description stays
    // the same for each exception.
    EXPECT_EQ(thrown.error()->stringForKey(WKJavaScriptExceptionMessage), "Error: boom");
    EXPECT_EQ(thrown.error()->localizedDescription(), "A JavaScript exception occurred");

    // A script that does not even parse reports the same code as one that throws.
    auto syntax = evaluate("this is not javascript");
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error()->code(),
              static_cast<std::int64_t>(WKErrorCode::javaScriptExceptionOccurred));

    // Values with no native counterpart are refused, even when one is just a member of an
    // otherwise plain object. The script itself ran, so the code differs from that of an
    // exception.
    for (const char* script : {"(function () {})", "Symbol('s')", "({f: function () {}})"}) {
        auto unsupported = evaluate(script);
        ASSERT_FALSE(unsupported) << script;
        EXPECT_EQ(unsupported.error()->code(),
                  static_cast<std::int64_t>(WKErrorCode::javaScriptResultTypeIsUnsupported))
            << script;
    }
}

TEST_F(WebKitBrowserTest, ARedirectReachesThePageAsPartOfTheSameTask) {
    // The target is a relative path and is resolved against the address that redirected.
    handler->on("http://app.test/start", StubResponse{.status = 302, .redirectTo = "/final"});
    handler->page("http://app.test/final", "<p>final</p>");
    ASSERT_TRUE(loadAndWait("http://app.test/start"));
    // The handler is started once, for the address first asked for; the redirect goes on within
    // that task and does not begin another.
    EXPECT_EQ(handler->startedURLs(), std::vector<std::string>{"http://app.test/start"});
    EXPECT_EQ(navigation->events,
              (std::vector<std::string>{"start", "redirect", "commit", "finish"}));
    EXPECT_EQ(evaluateText("location.href"), "http://app.test/final");
    EXPECT_EQ(webView->url()->absoluteString(), "http://app.test/final");
    // The redirect's request was put to the delegate as well.
    ASSERT_EQ(navigation->actions.size(), 2u);
    EXPECT_EQ(navigation->actions[1].request().url()->absoluteString(), "http://app.test/final");
}

// Follows two redirects, from one to two to data. The page sees the last address and knows it was
// redirected, while the handler sees a single task for the first.
TEST_F(WebKitBrowserTest, SubresourceRedirectChainsStayOneTask) {
    handler->page(indexURL, "<p>page</p>");
    handler->on("http://app.test/api/one", StubResponse{.status = 302, .redirectTo = "/api/two"});
    handler->on("http://app.test/api/two", StubResponse{.status = 302, .redirectTo = "/api/data"});
    handler->on("http://app.test/api/data",
                StubResponse{.body = "{\"ok\":true}", .contentType = "application/json"});
    ASSERT_TRUE(loadAndWait(indexURL));
    // Gathers address, redirect mark and body in one text, so one comparison covers all three.
    run("fetch('/api/one').then(r => r.text().then(t => window.fetched = r.url + ' ' + "
        "r.redirected + ' ' + t))");
    ASSERT_TRUE(waitForScript("window.fetched"));
    EXPECT_EQ(evaluateText("window.fetched"), "http://app.test/api/data true {\"ok\":true}");
    EXPECT_EQ(handler->startedURLs(),
              (std::vector<std::string>{indexURL, "http://app.test/api/one"}));
}

TEST_F(WebKitBrowserTest, AFailedDocumentFailsTheNavigationWithTheHandlersOwnError) {
    handler->page(indexURL, "<p>before</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    // An error of the application's own domain, which the web view must hand on without turning it
    // into one of its own.
    auto failure = makeError("com.veltra.VKTHTTPErrorDomain", 404, "Not found");
    handler->on("http://app.test/broken", StubResponse{.failure = failure});
    EXPECT_FALSE(loadAndWait("http://app.test/broken"));
    // No commit is in the list, so the failure came while the old document was still in place,
    // which the last check relies on.
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "failProvisional"}));
    ASSERT_EQ(navigation->errors.size(), 1u);
    // Compares pointers: the delegate gets the handler's very error object.
    EXPECT_EQ(navigation->errors[0], failure);
    // No error page: the previous document stays.
    EXPECT_EQ(evaluateText("document.body.textContent"), "before");
}

TEST_F(WebKitBrowserTest, AFailedSubresourceFailsInThePage) {
    handler->page(indexURL, "<p>page</p>");
    handler->on("http://app.test/api/fail",
                StubResponse{.failure = URLError::make(URLError::timedOut,
                                                       URL::make("http://app.test/api/fail"))});
    ASSERT_TRUE(loadAndWait(indexURL));
    // Notes either outcome, so a fetch that wrongly succeeds ends the wait as "loaded" instead of
    // running into its limit.
    run("fetch('/api/fail').then(() => window.outcome = 'loaded', e => window.outcome = e.name)");
    ASSERT_TRUE(waitForScript("window.outcome"));
    // What `fetch` rejects with for any network failure; the page does not learn the handler's
    // error.
    EXPECT_EQ(evaluateText("window.outcome"), "TypeError");
}

// A navigation can be refused at two points. Refused as a request, it leaves no event and never
// starts; refused as a response, it has started and so fails as provisional, and its task is
// stopped.
TEST_F(WebKitBrowserTest, NavigationPoliciesCanCancelRequestsAndResponses) {
    handler->page(indexURL, "<a id='link' href='/blocked.html'>x</a>");
    handler->page("http://app.test/blocked.html", "blocked");
    handler->page("http://app.test/refused.html", "refused");
    navigation->actionPolicy = [](const WKNavigationAction& action) {
        return action.request().url()->path() == "/blocked.html" ? Policy::cancel : Policy::allow;
    };
    navigation->responsePolicy = [](const WKNavigationResponse& response) {
        return response.response()->url()->path() == "/refused.html"
                   ? WKNavigationResponsePolicy::cancel
                   : WKNavigationResponsePolicy::allow;
    };
    ASSERT_TRUE(loadAndWait(indexURL));
    // Drops what the first load recorded, so the click's action is the first in the list.
    navigation->clear();
    run("document.getElementById('link').click()");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->actions.size() == 1; }));
    EXPECT_EQ(navigation->actions[0].navigationType(), WKNavigationType::linkActivated);
    EXPECT_TRUE(navigation->actions[0].targetFrame()->isMainFrame());
    // The click was put to the delegate and went no further, so the page is still the first one.
    EXPECT_TRUE(navigation->events.empty());
    EXPECT_EQ(evaluateText("location.pathname"), "/index.html");

    EXPECT_FALSE(loadAndWait("http://app.test/refused.html"));
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "failProvisional"}));
    EXPECT_EQ(navigation->errors[0]->domain(), WebKitErrorDomain);
    EXPECT_EQ(navigation->errors[0]->code(), 102);
    // The answer had begun when the policy refused it, so the handler is told to stop. Anything it
    // still sends throws, as the attempt to finish below shows.
    ASSERT_EQ(handler->stoppedTasks.size(), 1u);
    EXPECT_EQ(handler->stoppedTasks[0]->request().url()->path(), "/refused.html");
    EXPECT_THROW(handler->stoppedTasks[0]->didFinish(), WKURLSchemeTaskException);

    // Neither cancelled navigation took the page's document away: pictures are still taken.
    bool pictured = false;
    // The callback writes to a local, so the test pumps until the picture has come before it
    // leaves the scope.
    webView->takeSnapshot([&](auto picture) { pictured = picture.isSuccess(); });
    EXPECT_TRUE(pumpMainQueueUntil([&] { return pictured; }));
}

TEST_F(WebKitBrowserTest, TasksThePageGivesUpAreStoppedAndRefuseLateAnswers) {
    handler->page(indexURL, "<p>page</p>");
    // A held answer leaves the task open until the test answers it or the page gives it up.
    handler->on("http://app.test/slow", StubResponse{.hold = true});
    ASSERT_TRUE(loadAndWait(indexURL));
    run("window.controller = new AbortController();"
        "fetch('/slow', {signal: controller.signal}).catch(e => window.outcome = e.name)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
    run("controller.abort()");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->stoppedTasks.size() == 1; }));
    // The same task object is stopped that was started, so a handler can find the work it belongs
    // to.
    EXPECT_EQ(handler->stoppedTasks[0], handler->heldTasks[0]);
    EXPECT_TRUE(handler->heldTasks[0]->isStopped());
    // A handler may not have noticed the stop yet; its late answer throws instead of reaching a
    // page that no longer waits.
    EXPECT_THROW(handler->heldTasks[0]->didReceiveResponse(HTTPURLResponse::make(
                     *URL::make("http://app.test/slow"), 200, "HTTP/1.1", HTTPHeaderFields{})),
                 WKURLSchemeTaskException);
    ASSERT_TRUE(waitForScript("window.outcome"));
    EXPECT_EQ(evaluateText("window.outcome"), "AbortError");
}

TEST_F(WebKitBrowserTest, SimultaneousRequestsForOneURLAreSeparateTasks) {
    handler->page(indexURL, "<p>page</p>");
    handler->on("http://app.test/same", StubResponse{.hold = true});
    ASSERT_TRUE(loadAndWait(indexURL));
    // `Promise.all` keeps the order of the calls, not that of the answers. The tasks are answered
    // in reverse below, so "first,second" comes out only if each answer reached its own request.
    run("Promise.all([fetch('/same').then(r => r.text()), fetch('/same').then(r => r.text())])"
        ".then(texts => window.texts = texts.join(','))");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 2; }));
    // Two requests for one address must not be merged, or one answer would have to serve both.
    EXPECT_NE(handler->heldTasks[0], handler->heldTasks[1]);
    StubSchemeHandler::answer(handler->heldTasks[1],
                              StubResponse{.body = "second", .contentType = "text/plain"});
    StubSchemeHandler::answer(handler->heldTasks[0],
                              StubResponse{.body = "first", .contentType = "text/plain"});
    ASSERT_TRUE(waitForScript("window.texts"));
    EXPECT_EQ(evaluateText("window.texts"), "first,second");
}

TEST_F(WebKitBrowserTest, RequestBodiesAndFieldsReachTheHandler) {
    handler->page(indexURL, "<p>page</p>");
    handler->on("http://app.test/api/post",
                StubResponse{.body = "posted", .contentType = "text/plain"});
    ASSERT_TRUE(loadAndWait(indexURL));
    // Sent by the page, so the method, the body and the field the page set itself all have to come
    // through the browser to the handler.
    run("fetch('/api/post', {method: 'POST', headers: {'X-Requested-With': 'XMLHttpRequest',"
        " 'Content-Type': 'application/json'}, body: JSON.stringify({a: 1})})"
        ".then(r => r.text()).then(t => window.posted = t)");
    ASSERT_TRUE(waitForScript("window.posted"));
    const URLRequest& request = handler->tasks.back()->request();
    EXPECT_EQ(request.httpMethod(), "POST");
    ASSERT_TRUE(request.httpBody());
    EXPECT_EQ(std::string(request.httpBody()->begin(), request.httpBody()->end()), "{\"a\":1}");
    // Asked for in lower case although the page wrote capitals: names of fields are found whatever
    // their case.
    EXPECT_EQ(request.value("x-requested-with"), "XMLHttpRequest");
    EXPECT_EQ(request.mainDocumentURL()->absoluteString(), indexURL);

    // A load keeps the caller's method, fields and body.
    URLRequest load(URL::make("http://app.test/api/post"));
    load.setHTTPMethod("POST");
    load.setValue("yes", "X-Custom");
    load.setHTTPBody(Bytes{'a', '=', '1'});
    ASSERT_TRUE(loadAndWait(webView, load));
    const URLRequest& loaded = handler->tasks.back()->request();
    EXPECT_EQ(loaded.httpMethod(), "POST");
    EXPECT_EQ(loaded.value("X-Custom"), "yes");
    // Compared as bytes, so the body has to arrive unchanged.
    EXPECT_EQ(*loaded.httpBody(), (Bytes{'a', '=', '1'}));
    // The caller set none; the browser's own is added to the request.
    EXPECT_TRUE(loaded.value("User-Agent").has_value());
}

TEST_F(WebKitBrowserTest, TheCustomUserAgentReachesRequestsAndThePage) {
    // Set before the load, so both the document's request and the script's view of the browser
    // carry it.
    webView->setCustomUserAgent("Fixture/1.0 WKWebView/42");
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(handler->tasks.back()->request().value("User-Agent"), "Fixture/1.0 WKWebView/42");
    EXPECT_EQ(evaluateText("navigator.userAgent"), "Fixture/1.0 WKWebView/42");
}

TEST_F(WebKitBrowserTest, AContentProcessCrashReachesTheDelegate) {
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    // Empties the record of the load, so that "terminate" must stand alone: the crash is not
    // reported as a failed navigation too.
    navigation->clear();
    webView->terminateWebContentProcess();
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return !navigation->events.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(navigation->events, std::vector<std::string>{"terminate"});
    // Without a page to answer, the evaluation has to fail with its own code and not wait for
    // ever.
    auto afterCrash = evaluate("1");
    ASSERT_FALSE(afterCrash);
    EXPECT_EQ(afterCrash.error()->code(),
              static_cast<std::int64_t>(WKErrorCode::webContentProcessTerminated));
    // A new load brings the page back.
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(evaluateText("document.body.textContent"), "page");
}

// Whether twenty timers of 1 ms run in `view` within 5 s; a hidden page's take twenty seconds.
bool runsItsTimers(WKWebView& view) {
    // The first tick runs at once and 19 timers follow, since the count stops asking for more at
    // 20. Held to one a second they would take about 19 seconds, far beyond the limit of 5.
    runInPage(view,
              "window.ticks = 0; window.tick = () => ++window.ticks < 20 && "
              "setTimeout(window.tick, 1); window.tick()");
    return ::waitForScript(view, "window.ticks === 20", std::chrono::seconds(5));
}

TEST_F(WebKitBrowserTest, WindowsOpenAndCloseThroughTheUIDelegate) {
    handler->page(indexURL, "<a id='blank' href='/popup.html' target='_blank'>x</a>");
    handler->page("http://app.test/popup.html", "<p>popup</p>");
    // From here on the UI delegate answers a request for a window with a new web view, kept in
    // `opened`.
    openWindowsInWebViews();
    ASSERT_TRUE(loadAndWait(indexURL));
    // The script gets its window object as the result of the call, so the delegate's answer is
    // needed while the page's script is still running.
    EXPECT_EQ(evaluateText(
                  "String(window.open('/popup.html', 'name', 'width=300,height=200,menubar=no'))"),
              "[object Window]");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return ui->openedURLs.size() == 1; }));
    EXPECT_EQ(ui->openedURLs[0], "http://app.test/popup.html");
    EXPECT_EQ(ui->openedFeatures[0].width, 300);
    EXPECT_EQ(ui->openedFeatures[0].height, 200);
    // "menubar=no" is a stated false, which is not the same as a feature the page left out.
    EXPECT_EQ(ui->openedFeatures[0].menuBarVisibility, false);
    ASSERT_TRUE(opened);
    // The new web view loads the request through its own page.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return handler->startedBy.size() == 2 && handler->startedBy[1].lock() == opened; }));

    // The delegate now makes no web view. The request must still reach it, with its address and
    // its type, when it comes from a link with a target of its own.
    ui->makeWebView = nullptr;
    run("document.getElementById('blank').click()");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return ui->openedURLs.size() == 2; }));
    EXPECT_EQ(ui->openedTypes[1], WKNavigationType::linkActivated);

    run("window.close()");
    // Closing is a request too: the delegate is told and decides what becomes of the web view.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return ui->closeCount == 1; }));
}

// Every page was a tab of one browser window, in which only the last one made is shown: the page
// of a web view made before another was hidden, its frames stopped and its timers held to one a
// second.
TEST_F(WebKitBrowserTest, AWebViewsPageStaysShownBesideAWebViewMadeAfterIt) {
    handler->page(indexURL, "<p>first</p>");
    handler->page("http://app.test/second.html", "<p>second</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    // Made after the first page has loaded; the older of the two is the one at risk of being
    // hidden.
    auto second = makeWebView();
    ASSERT_TRUE(loadAndWait(second, URLRequest(URL::make("http://app.test/second.html"))));
    for (const auto& view : {webView, second}) {
        EXPECT_EQ(::evaluateText(*view, "document.visibilityState"), "visible");
        // A hidden page gets no animation frames, so the mark is set only while the page is really
        // being drawn. The visibility it reports could be right without that.
        runInPage(*view,
                  "window.framed = false; requestAnimationFrame(() => window.framed = true)");
        EXPECT_TRUE(::waitForScript(*view, "window.framed"));
        EXPECT_TRUE(runsItsTimers(*view));
    }
}

// A window a page opens without features is a tab in front of its opener, which the browser then
// counted as hidden: the opener's timers, its script waiting for the pop-up's answer among them,
// ran once a second.
TEST_F(WebKitBrowserTest, AnOpenerBehindTheWindowItOpenedKeepsItsTimers) {
    handler->page(indexURL, "<p>opener</p>");
    handler->page("http://app.test/popup.html", "<p>popup</p>");
    openWindowsInWebViews();
    ASSERT_TRUE(loadAndWait(indexURL));
    run("window.open('/popup.html')");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return opened && handler->startedBy.size() == 2; }));
    // Waits until the pop-up is completely loaded, so that it stands in front of its opener when
    // the timers are measured.
    ASSERT_TRUE(::waitForScript(*opened, "document.readyState === 'complete'"));
    EXPECT_TRUE(runsItsTimers(*webView));
}

TEST_F(WebKitBrowserTest, CookiesAreSharedWithThePageAndRemovable) {
    auto store = WKWebsiteDataStore::defaultDataStore();
    auto cookie = HTTPCookie::make({{HTTPCookiePropertyKey::name, std::string("session")},
                                    {HTTPCookiePropertyKey::value, std::string("abc")},
                                    {HTTPCookiePropertyKey::domain, std::string("app.test")},
                                    {HTTPCookiePropertyKey::path, std::string("/")}});
    bool set = false;
    store->httpCookieStore()->setCookie(cookie, [&] { set = true; });
    // The first call starts the browser.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return set; }, std::chrono::seconds(20)));
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    // The cookie was put into the store before any page was loaded, and the page's script can read
    // it.
    EXPECT_EQ(evaluateText("document.cookie"), "session=abc");
    run("document.cookie = 'page=1; path=/'");

    // The page's write reaches the browser's cookie store a moment after the script returns:
    // ask again until it is there.
    const std::set<std::string> expected{"session=abc@app.test", "page=1@app.test"};
    // Name, value and domain are joined to one text each and kept in a set, so the order in which
    // the store lists them does not matter.
    std::set<std::string> names;
    // A steady clock does not jump when the system's time is changed, so the limit holds.
    const auto giveUp = std::chrono::steady_clock::now() + kTestWaitLimit;
    while (names != expected && std::chrono::steady_clock::now() < giveUp) {
        // New for each question, so an earlier answer cannot end the wait for this one.
        std::optional<std::vector<HTTPCookiePtr>> cookies;
        store->httpCookieStore()->getAllCookies(
            [&](std::vector<HTTPCookiePtr> all) { cookies = std::move(all); });
        ASSERT_TRUE(pumpMainQueueUntil([&] { return cookies.has_value(); }));
        names.clear();
        for (const auto& c : *cookies)
            names.insert(c->name() + "=" + c->value() + "@" + c->domain());
    }
    EXPECT_EQ(names, expected);

    bool removed = false;
    store->removeData(WKWebsiteDataStore::allWebsiteDataTypes(), Clock::Date{},
                      [&] { removed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return removed; }));
    // Asked in the same document without a reload: removal reaches the page that is open.
    EXPECT_EQ(evaluateText("document.cookie"), "");
}

// What a page kept in its origin's storage goes with the website data: a user who signs out leaves
// nothing the next one's pages could read.
TEST_F(WebKitBrowserTest, RemovingWebsiteDataClearsWhatPagesStored) {
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    run("localStorage.setItem('qx', 'kept')");
    // Makes an empty database and waits until it is open. The connection is closed again, because
    // an open one would hold up the deletion that follows.
    ASSERT_EQ(settlePromise(*webView,
                            "new Promise(r => { const open = indexedDB.open('qz'); "
                            "open.onupgradeneeded = () => open.result.createObjectStore('s'); "
                            "open.onsuccess = () => { open.result.close(); r('made'); }; })"),
              "ok:\"made\"");
    bool removed = false;
    WKWebsiteDataStore::defaultDataStore()->removeData(WKWebsiteDataStore::allWebsiteDataTypes(),
                                                       Clock::Date{}, [&] { removed = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return removed; }));
    // Loads a new document, which has to read the storage afresh.
    ASSERT_TRUE(loadAndWait(indexURL));
    // `getItem` gives null for a key that is not there; as a string it can be compared like the
    // others.
    EXPECT_EQ(evaluateText("String(localStorage.getItem('qx'))"), "null");
    EXPECT_EQ(settlePromise(*webView, "indexedDB.databases().then(all => all.length)"), "ok:0");
}

// Served pages have a browser of their own, which starts when the first of them needs it: a
// cookie the store set while only the plain pages' browser ran reaches it as it starts.
TEST_F(WebKitBrowserTest, TheStoresCookiesReachTheBrowserOfServedPagesThatStartsLater) {
    // Starts the browser of the plain pages and waits for its answer, so the cookie is set while
    // that one is running and the one for served pages is not.
    DevToolsConnection::shared()->sendAndWait("Browser.getVersion");
    auto store = WKWebsiteDataStore::defaultDataStore();
    bool set = false;
    store->httpCookieStore()->setCookie(
        HTTPCookie::make({{HTTPCookiePropertyKey::name, std::string("early")},
                          {HTTPCookiePropertyKey::value, std::string("qx")},
                          {HTTPCookiePropertyKey::domain, std::string("app.test")},
                          {HTTPCookiePropertyKey::path, std::string("/")}}),
        [&] { set = true; });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return set; }));
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    EXPECT_EQ(evaluateText("document.cookie"), "early=qx");
}

TEST_F(WebKitBrowserTest, ReleasingTheWebViewStopsItsTasksAndFailsItsEvaluations) {
    handler->page(indexURL, "<p>page</p>");
    handler->on("http://app.test/slow", StubResponse{.hold = true});
    ASSERT_TRUE(loadAndWait(indexURL));
    run("fetch('/slow')");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; }));
    // Three states are kept apart: no answer yet, an answer with a value, and an answer with an
    // error.
    std::optional<Result<WKWebView::JavaScriptResult>> pending;
    // A promise that never settles, so the evaluation is still open when the web view goes.
    webView->evaluateJavaScript("new Promise(() => {})",
                                [&](auto result) { pending.emplace(std::move(result)); });
    // Gives up the fixture's web view. The held task is checked right after it without pumping, so
    // it is stopped within the release; the evaluation's error may arrive later through the queue.
    webView.reset();
    EXPECT_EQ(handler->stoppedTasks.size(), 1u);
    EXPECT_TRUE(handler->heldTasks[0]->isStopped());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return pending.has_value(); }));
    ASSERT_FALSE(*pending);
    EXPECT_EQ(pending->error()->code(), static_cast<std::int64_t>(WKErrorCode::webViewInvalidated));
}

}  // namespace

namespace {

// The document is contained in its address, so there is nothing to fetch. The navigation must
// still report the same three events as one from the handler.
TEST_F(WebKitBrowserTest, DocumentsWithoutRequestsLoadWithoutTheHandler) {
    ASSERT_TRUE(loadAndWait("data:text/html,%3Cp%3Einline%3C/p%3E"));
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "commit", "finish"}));
    EXPECT_TRUE(handler->tasks.empty());
    EXPECT_EQ(evaluateText("document.body.textContent"), "inline");
}

// Two ways to give up a load that has not been answered: stopping it, and starting another. Both
// end it as cancelled, and both stop its task.
TEST_F(WebKitBrowserTest, StoppedAndReplacedNavigationsFailAsCancelled) {
    handler->on("http://app.test/held-one", StubResponse{.hold = true});
    handler->on("http://app.test/held-two", StubResponse{.hold = true});
    handler->page(indexURL, "<p>page</p>");
    auto first = webView->load(URLRequest(URL::make("http://app.test/held-one")));
    // Waits until the handler holds the request, so the stop meets a load in progress; the long
    // limit leaves room for the browser's start.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 1; },
                                   std::chrono::seconds(20)));
    EXPECT_TRUE(webView->isLoading());
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    // Checked without pumping: the failure is reported before `stopLoading` returns.
    ASSERT_EQ(navigation->events, (std::vector<std::string>{"start", "failProvisional"}));
    // Navigations are recorded side by side with the events, so index 1 belongs to
    // "failProvisional".
    EXPECT_EQ(navigation->navigations[1], first);
    EXPECT_EQ(navigation->errors[0]->code(), URLError::cancelled);
    EXPECT_TRUE(handler->heldTasks[0]->isStopped());

    navigation->clear();
    auto second = webView->load(URLRequest(URL::make("http://app.test/held-two")));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return handler->heldTasks.size() == 2; }));
    auto third = webView->load(URLRequest(URL::make(indexURL)));
    // Five events are due: two of the load that is replaced, then three of the one that replaces
    // it. The old one must end before the new one starts, so index 1 is the second load and index
    // 4 the third.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->events.size() == 5; }));
    EXPECT_EQ(navigation->events,
              (std::vector<std::string>{"start", "failProvisional", "start", "commit", "finish"}));
    EXPECT_EQ(navigation->navigations[1], second);
    EXPECT_EQ(navigation->errors[0]->code(), URLError::cancelled);
    EXPECT_EQ(navigation->navigations[4], third);
    EXPECT_TRUE(handler->heldTasks[1]->isStopped());
}

TEST_F(WebKitBrowserTest, OtherSchemesAreOfferedToTheNavigationDelegate) {
    handler->page(indexURL, "<a id='mail' href='mailto:someone@example.com'>mail</a>");
    ASSERT_TRUE(loadAndWait(indexURL));
    navigation->clear();
    run("document.getElementById('mail').click()");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->actions.size() == 1; }));
    EXPECT_EQ(navigation->actions[0].request().url()->absoluteString(),
              "mailto:someone@example.com");
    EXPECT_EQ(navigation->actions[0].navigationType(), WKNavigationType::linkActivated);
    // The delegate is asked and nothing follows, since the web view cannot load such an address
    // itself. Opening it is left to the application.
    EXPECT_TRUE(navigation->events.empty());
}

TEST_F(WebKitBrowserTest, PanelsOfOtherOriginFramesAreAnsweredToo) {
    ui->promptAnswer = [](const std::string&) { return "from native"; };
    auto messages = std::make_shared<RecordingMessageHandler>();
    configuration->userContentController()->add(messages, "native");
    // Both the page and its frame are served as https, because a frame counts as a secure context
    // only if the pages around it do as well.
    const std::string secureURL = "https://app.test/index.html";
    handler->page(secureURL, "<iframe src='https://other.test/frame.html'></iframe>");
    handler->page("https://other.test/frame.html",
                  "<script>window.webkit.messageHandlers.native.postMessage("
                  "[prompt('in frame'), window.isSecureContext]);</script>");
    ASSERT_TRUE(loadAndWait(secureURL));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return messages->messages.size() == 1; }));
    EXPECT_EQ(describe(messages->messages[0].body), "[\"from native\", true]");
    EXPECT_EQ(messages->messages[0].origin, (WKSecurityOrigin{"https", "other.test", 0}));
    // The panel came from the inner frame, and the delegate can tell.
    EXPECT_EQ(ui->panelFromMainFrame, std::vector<bool>{false});
}

TEST_F(WebKitBrowserTest, ErrorStatusesOfSubresourcesReachThePageWithTheirBodies) {
    handler->page(indexURL, "<p>page</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    // No page is registered for this address, so the stub answers with its own 404. To `fetch`
    // that is an answer and not a failure, so the promise resolves and the body can be read.
    run("fetch('/missing').then(r => r.text().then(t => window.outcome = r.status + ' ' + t))");
    ASSERT_TRUE(waitForScript("window.outcome"));
    EXPECT_EQ(evaluateText("window.outcome"), "404 not found");
}

// A finger on the web view in its window reaches the page as a mouse: a tap clicks, and the
// tapped field then takes typed text and keys.
TEST_F(WebKitBrowserTest, TouchesAndTypedTextReachThePage) {
    // A touch finds the web view through its window, so the view needs a frame and a finished
    // layout before the first tap.
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 600));
    webView->setFrame(window->bounds());
    window->addSubview(webView);
    window->layoutIfNeeded();
    handler->page(indexURL,
                  "<body style='margin:0'>"
                  "<input id='field' style='position:absolute;left:0;top:0;width:200px;"
                  "height:40px'>"
                  "<button style='position:absolute;left:0;top:100px;width:200px;height:40px'"
                  " onclick=\"document.title = 'clicked'\">Go</button></body>");
    ASSERT_TRUE(loadAndWait(indexURL));
    const auto tap = [&](CGPoint at) { tapWindow(*window, at); };
    // The button spans 100 to 140 from the top and 0 to 200 from the left, so this point lies
    // inside it. The view fills the window from its corner, so points of the window are points of
    // the page.
    tap({50, 120});
    ASSERT_TRUE(waitForScript("document.title === 'clicked'"));
    // The tap also makes the web view the first responder, which is what typed text goes to.
    EXPECT_EQ(window->firstResponder(), webView);

    tap({50, 20});
    ASSERT_TRUE(waitForScript("document.activeElement.id === 'field'"));
    // The last character takes two bytes in UTF-8. One step back has to remove it whole: "qx-"
    // remains and the "e" makes it "qx-e".
    webView->insertText("qx-\xC3\xA9");
    webView->deleteBackward();
    webView->insertText("e");
    ASSERT_TRUE(waitForScript("document.getElementById('field').value === 'qx-e'"));
}

// A finger that travels over the page scrolls it by the way it went, as on a phone: it selects
// no text and clicks nothing; one that lifts where it landed still clicks.
TEST_F(WebKitBrowserTest, AFingerDraggedOverThePageScrollsItAndSelectsNothing) {
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 600));
    webView->setFrame(window->bounds());
    window->addSubview(webView);
    window->layoutIfNeeded();
    std::string paragraphs;
    // Sixty paragraphs make the page much taller than the window's 600 points, so there is room to
    // scroll by the whole way of the finger.
    for (int i = 0; i < 60; ++i)
        paragraphs += "<p>Line of text that a mouse drag would select.</p>";
    handler->page(indexURL,
                  "<body style='margin:0' onclick=\"window.clicks = (window.clicks || 0)"
                  " + 1\">" +
                      paragraphs + "</body>");
    ASSERT_TRUE(loadAndWait(indexURL));

    // The finger goes up by 300 points, from 500 to 200, and the page has to follow by about as
    // much; the check allows 10 less.
    dragWindow(*window, {100, 500}, {100, 200});
    ASSERT_TRUE(waitForScript("window.scrollY >= 290")) << evaluateText("String(window.scrollY)");
    EXPECT_EQ(evaluateText("String(window.getSelection())"), "");
    // The body counts every click that reaches it, so a drag taken for a click would show here.
    EXPECT_EQ(evaluateText("String(window.clicks || 0)"), "0");

    tapWindow(*window, {100, 300});
    ASSERT_TRUE(waitForScript("window.clicks === 1"));
    // The tap moved nothing: the page is where the finger took it.
    EXPECT_EQ(evaluateText("String(Math.abs(window.scrollY - 300) < 10)"), "true")
        << evaluateText("String(window.scrollY)");
}

// A granted local file loads under its own origin; a file beside it, or a grant that does not
// cover the file, loads nothing. The scroll view's content follows the page's size.
TEST_F(WebKitBrowserTest, AGrantedFileLoadsAloneAndItsPageSizesTheContent) {
    // The page lies in "inner" with one file beside it and one above, so each grant can be tried
    // against something it covers and something it does not.
    const auto folder = home().root() / "qx-pages";
    std::filesystem::create_directories(folder / "inner");
    const auto page = folder / "inner" / "page.html";
    std::ofstream(page) << "<html><body style='margin:0'><div id='tall' style='height:1500px'>qx"
                           "</div></body></html>";
    std::ofstream(folder / "inner" / "beside.txt") << "qx-beside";
    std::ofstream(folder / "secret.txt") << "qx-secret";

    // The grant names another file than the one to be loaded, so no navigation is made and the
    // result is null.
    EXPECT_EQ(webView->loadFileURL(URL::fileURL(page), URL::fileURL(folder / "secret.txt")),
              nullptr);
    // The path begins in the page's own folder but leads out of it. It has to be resolved before
    // it is compared with the grant.
    EXPECT_EQ(webView->loadFileURL(URL::fileURL(folder / "inner" / ".." / "secret.txt"),
                                   URL::fileURL(page)),
              nullptr);
    // A valid grant does not help an address that is not a file's.
    EXPECT_EQ(webView->loadFileURL(*URL::make("https://app.test/page.html"), URL::fileURL(page)),
              nullptr);

    navigation->clear();
    ASSERT_NE(webView->loadFileURL(URL::fileURL(page), URL::fileURL(page)), nullptr);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->ended(); }));
    ASSERT_EQ(navigation->events.back(), "finish");
    // The test's folder may be reached through a link, so the path is resolved before it is
    // compared.
    EXPECT_EQ(webView->url()->path(), std::filesystem::weakly_canonical(page).string());
    EXPECT_EQ(evaluateText("document.getElementById('tall').textContent"), "qx");
    // Lets the page itself ask for a file and give back the status. What is not granted answers
    // 404, as if it were not there.
    const auto status = [&](const std::string& path) {
        return settlePromise(*webView, "fetch('" + path + "').then(r => r.status)");
    };
    EXPECT_EQ(status("page.html"), "ok:200");
    EXPECT_EQ(status("beside.txt"), "ok:404");
    EXPECT_EQ(status("../secret.txt"), "ok:404");
    // Written as escapes, the two dots mean the same step up to a browser, so this must not be a
    // way round the grant.
    EXPECT_EQ(status("%2e%2e/secret.txt"), "ok:404");
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return webView->scrollView()->contentSize().height >= 1500; }));

    // A folder grant covers what lies below it, and nothing above.
    navigation->clear();
    ASSERT_NE(webView->loadFileURL(URL::fileURL(page), URL::fileURL(folder / "inner")), nullptr);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->ended(); }));
    // The same file that gave 404 under the grant for one file is now covered by the grant for its
    // folder.
    EXPECT_EQ(status("beside.txt"), "ok:200");
    EXPECT_EQ(status("../secret.txt"), "ok:404");

    // Values a browser would save instead show as the text they are.
    const auto values = folder / "qx-open-cases.csv";
    std::ofstream(values) << "case,status\nQX-1001,open\n";
    navigation->clear();
    ASSERT_NE(webView->loadFileURL(URL::fileURL(values), URL::fileURL(values)), nullptr);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->ended(); }));
    ASSERT_EQ(navigation->events.back(), "finish");
    // As plain text the values stay in the page, where a type of their own could make the browser
    // save them as a download.
    EXPECT_EQ(evaluateText("document.contentType"), "text/plain");
    EXPECT_EQ(evaluateText("document.body.innerText"), "case,status\nQX-1001,open\n");
}

// The program's screen draws at twice the points and asks for pictures of the page all the time,
// from before it has loaded: a tap while a picture is being taken still lands where the finger
// is, and the picture asked for before the load comes once the page is there.
TEST_F(WebKitBrowserTest, ATapDuringASnapshotLandsWhereTheFingerIsOnATwiceScaledScreen) {
    // The scale holds for the whole screen and not for this web view, so it is kept here and set
    // back before the results are checked.
    const auto scale = UIScreen::mainScreenScale();
    UIScreen::setMainScreenScale(2);
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    webView->setFrame(window->bounds());
    window->addSubview(webView);
    window->layoutIfNeeded();
    handler->page(indexURL,
                  "<body style='margin:0'><a href='http://app.test/next.html' "
                  "style='position:absolute;left:200px;top:300px;width:100px;height:40px;"
                  "display:block'>Go</a></body>");
    handler->page("http://app.test/next.html", "<title>next</title>");
    bool early = false;
    // Asked for before there is a document. The callback notes just that it came, whether with a
    // picture or not.
    webView->takeSnapshot([&](auto) { early = true; });
    ASSERT_TRUE(loadAndWait(indexURL));
    bool pictured = false;
    webView->takeSnapshot([&](auto picture) { pictured = picture.isSuccess(); });
    // One touch object goes through both phases, as a finger does; the end has to belong to the
    // same touch as its beginning.
    auto touch = std::make_shared<UITouch>();
    for (const auto phase : {UITouchPhase::began, UITouchPhase::ended}) {
        touch->setPhase(phase);
        // The link spans 200 to 300 by 300 to 340 points, so this is its middle. Taken as pixels
        // of the doubled screen, the point would be (500, 640) and miss it.
        touch->setLocationInWindow({250, 320});
        window->sendEvent(UIEvent{{touch}});
    }
    // Kept in a variable so that the scale can be set back first, whatever the outcome.
    const bool followed = waitForScript("document.title === 'next'");
    UIScreen::setMainScreenScale(scale);
    EXPECT_TRUE(followed);
    EXPECT_TRUE(early);
    EXPECT_TRUE(pictured);
}

// The screen takes a picture of the page after every input. Link after link, each tapped while
// the picture of the last one is being taken, navigates.
TEST_F(WebKitBrowserTest, LinksTappedWhilePicturesAreTakenNavigate) {
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 600));
    webView->setFrame(window->bounds());
    window->addSubview(webView);
    window->layoutIfNeeded();
    const std::string first = "http://127.0.0.1:18999/qx/first.html";
    const std::string second = "http://127.0.0.1:18999/qx/second.html";
    // Both pages have their link at the same place, 0 to 200 by 200 to 240, so one and the same
    // tap works on each.
    const auto linkTo = [](const std::string& url) {
        return "<body style='margin:0'><a href='" + url +
               "' style='display:block;position:absolute;left:0;top:200px;width:200px;"
               "height:40px'>Next</a></body>";
    };
    handler->page(first, linkTo(second));
    handler->page(second, linkTo(first));
    ASSERT_TRUE(loadAndWait(first));
    int pictures = 0;
    // Starting from the first page, three taps lead to the second, back to the first and to the
    // second again.
    for (const auto& next : {second, first, second}) {
        tapWindow(*window, {50, 220});
        // Asked for right after the tap, so the picture is under way while the document changes
        // and while the next tap may already come.
        webView->takeSnapshot([&](auto) { ++pictures; });
        ASSERT_TRUE(pumpMainQueueUntil([&] { return webView->url()->absoluteString() == next; },
                                       std::chrono::seconds(10)))
            << "after " << pictures << " pictures, at " << webView->url()->absoluteString();
        // The next tap needs the new page's link in place; the address alone may change before the
        // document is there.
        ASSERT_TRUE(waitForScript("document.readyState === 'complete'"));
    }
    // A picture asked for as its document went is taken of the next one, not lost.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return pictures == 3; })) << pictures << " pictures";
}

// A snapshot the browser has not answered when its web view goes (held back here, as a busy
// page's; the browser never answers for a target it closed) fails then as invalidated.
TEST_F(WebKitBrowserTest, ASnapshotUnansweredWhenItsWebViewGoesFailsAsInvalidated) {
    handler->page(indexURL, "<p>held back</p>");
    ASSERT_TRUE(loadAndWait(indexURL));
    auto log = CapturingOSLogSink::install();
    // Lets the answers through again when the scope ends, also when an ASSERT leaves the test
    // early; otherwise later tests would have theirs held back too.
    struct Hold {
        Hold() { WKWebView::holdSnapshotAnswers("/index.html"); }
        ~Hold() { WKWebView::holdSnapshotAnswers(std::nullopt); }
    } hold;
    // Outside empty means that the callback has not run; a null error inside would mean that it
    // ran and reported success.
    std::optional<ErrorPtr> held;
    webView->updateDisplayedSnapshot([&](ErrorPtr error) { held = std::move(error); });
    // The log is the sign that the browser did answer and that the answer was held. Releasing the
    // web view before that would try another case.
    const bool heldBack = pumpMainQueueUntil([&] {
        for (const auto& message : log->messages(OSLogEntry::Source::osLog)) {
            if (message == "The browser's snapshot of " + std::string(indexURL) + " is held back.")
                return true;
        }
        return false;
    });
    // Taken out before the ASSERT that follows, which could leave the test with the sink still in
    // place.
    log->uninstall();
    ASSERT_TRUE(heldBack);
    // Gives a callback that came too early the chance to run, so that the check after it means
    // something.
    drainMainQueue();
    EXPECT_FALSE(held);

    webView.reset();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return held.has_value(); }));
    // The callback must have been given an error: a null one here would pass the lost snapshot off
    // as done.
    ASSERT_NE(*held, nullptr);
    EXPECT_EQ((*held)->domain(), WKErrorDomain);
    EXPECT_EQ((*held)->code(), static_cast<std::int64_t>(WKErrorCode::webViewInvalidated));
}

}  // namespace

/*
 * Checks the parts of the web layer that can be tested without loading a page: scheme tasks,
 * event-stream ids, user content, configurations, errors, script wrapping and language lists. The
 * scheme task tests drive a task directly and compare the ordered log of a recording client,
 * pumping the main queue when the answers came from another thread. Many other tests are tables of
 * cases, each checked with a fresh object or a plain function call. Two settings belong to the
 * whole process, the URL scheme hook and the LANG variable, so the tests that change them put them
 * back before they end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/EventStreamIdTracker.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/WKError.h"
#include "Platform/WebKit/WKWebView.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"
#include "TestSupport/TestSupport.h"

namespace {

// The processes whose parent is this one: a started browser is one of them.
int childProcessCount() {
    // Walks /proc and compares the parent id in each process's stat file with our own id, so only
    // direct children count, not their children.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process directories have names made of digits alone; entries such as "self" or "meminfo"
        // are passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and the read: it is no child any more.
        std::string text;
        // A stat file that cannot be opened leaves `text` empty and is dropped by the search for
        // ')' below. A read that fails after the opening may throw from the stream buffer itself,
        // which is what the catch is for.
        try {
            std::ifstream stat(entry.path() / "stat");
            text.assign(std::istreambuf_iterator<char>(stat), {});
        } catch (const std::ios_base::failure&) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold spaces, the fields follow the last ')'.
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        // For "42 (my app) S 17 ..." the rest is " S 17 ...", which gives state "S" and parent 17.
        // Splitting the whole line at spaces would take "app)" for the state.
        std::istringstream fields(text.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        // A line too short to hold both fields fails the extraction and is not counted.
        if (fields >> state >> parent && parent == ::getpid())
            ++count;
    }
    return count;
}

// Records what reaches the web view's side of a task.
class RecordingClient : public WKURLSchemeTask::Client {
  public:
    // The URL is dereferenced, so a redirect that gets this far must carry one. The empty
    // URLRequest in the out-of-order table below is fine because the task refuses it before the
    // client is told.
    void taskDidPerformRedirection(WKURLSchemeTask&, URLResponsePtr, URLRequest request) override {
        log.push_back("redirect " + request.url()->absoluteString());
    }
    void taskDidReceiveResponse(WKURLSchemeTask&, URLResponsePtr) override {
        log.push_back("response");
    }
    // The bytes are logged as text, one entry for each delivery, so a test can see that two pieces
    // were not joined.
    void taskDidReceiveData(WKURLSchemeTask&, Bytes data) override {
        log.push_back("data " + std::string(data.begin(), data.end()));
    }
    void taskDidFinish(WKURLSchemeTask&) override { log.push_back("finish"); }
    void taskDidFail(WKURLSchemeTask&, ErrorPtr error) override {
        log.push_back("fail " + error->localizedDescription());
    }
    std::vector<std::string> log;
};

// One fixed answer used for redirects and responses alike: the task tests look at the order of the
// calls, not at the status or the headers.
URLResponsePtr okResponse() {
    return HTTPURLResponse::make(*URL::make("http://app.test/"), 200, "HTTP/1.1",
                                 HTTPHeaderFields{});
}

// The fixture owns the client and the task refers to it weakly, so resetting `client` stands for a
// web view that has gone away. `client` is declared first because the initialiser of `task` uses
// it.
class WKURLSchemeTaskTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
    std::shared_ptr<WKURLSchemeTask> task =
        std::make_shared<WKURLSchemeTask>(URLRequest(URL::make("http://app.test/")), client);
};

// The full legal sequence: redirects come before the response, data may come in several pieces
// after it, and one finish ends the task. Finishing completes a task without marking it stopped.
TEST_F(WKURLSchemeTaskTest, PassesAnswersInAValidOrderToTheWebView) {
    task->didPerformRedirection(okResponse(), URLRequest(URL::make("http://app.test/next")));
    task->didReceiveResponse(okResponse());
    task->didReceiveData(Bytes{'a'});
    task->didReceiveData(Bytes{'b'});
    task->didFinish();
    EXPECT_EQ(client->log, (std::vector<std::string>{"redirect http://app.test/next", "response",
                                                     "data a", "data b", "finish"}));
    EXPECT_TRUE(task->isCompleted());
    EXPECT_FALSE(task->isStopped());
}

TEST_F(WKURLSchemeTaskTest, RefusesAnswersOutOfOrder) {
    // `before` brings a new task into the state under test and may be null for an untouched one;
    // `answer` is the call that must throw with exactly `reason`.
    struct Case {
        const char* name;
        std::function<void(WKURLSchemeTask&)> before;
        std::function<void(WKURLSchemeTask&)> answer;
        const char* reason;
    };
    auto respond = [](WKURLSchemeTask& t) { t.didReceiveResponse(okResponse()); };
    // Completes a task legally, response first, so that the next answer is refused for coming
    // after the end and not for a missing response.
    auto finish = [&](WKURLSchemeTask& t) {
        respond(t);
        t.didFinish();
    };
    const std::vector<Case> cases = {
        {"data before a response", nullptr, [](WKURLSchemeTask& t) { t.didReceiveData({}); },
         "No response has been sent for this task"},
        {"finish before a response", nullptr, [](WKURLSchemeTask& t) { t.didFinish(); },
         "No response has been sent for this task"},
        {"a second response", respond, respond, "A response has already been sent for this task"},
        {"a redirect after the response", respond,
         [](WKURLSchemeTask& t) { t.didPerformRedirection(okResponse(), URLRequest()); },
         "No redirects are allowed after the response"},
        {"anything after finishing", finish,
         [](WKURLSchemeTask& t) { t.didFailWithError(makeError("d", 1, "x")); },
         "This task has already completed"},
        {"anything after failing",
         [](WKURLSchemeTask& t) { t.didFailWithError(makeError("d", 1, "x")); }, respond,
         "This task has already completed"},
    };
    for (const auto& c : cases) {
        // Each case gets its own client and task, hiding those of the fixture, because a response
        // or a completion stays with a task and would change the reason given in the next case.
        auto client = std::make_shared<RecordingClient>();
        auto task =
            std::make_shared<WKURLSchemeTask>(URLRequest(URL::make("http://app.test/")), client);
        // Calling an empty std::function would throw std::bad_function_call, so a null `before` is
        // skipped.
        if (c.before)
            c.before(*task);
        // Taken after `before` has run, so the later comparison covers the refused answer alone: a
        // call that throws must not reach the client either.
        const auto logged = client->log.size();
        try {
            c.answer(*task);
            // This failure does not end the test, so the remaining cases still run. An exception
            // of another type is not caught here and would end it.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const WKURLSchemeTaskException& e) {
            EXPECT_STREQ(e.reason(), c.reason) << c.name;
        }
        EXPECT_EQ(client->log.size(), logged) << c.name;
    }
}

TEST_F(WKURLSchemeTaskTest, AnswersFromOtherThreadsArriveOnTheMainQueue) {
    // The thread has its own reference to the task. An exception leaving a thread's function would
    // end the whole process, so the surplus finish also shows that off the main thread a wrong
    // order is not reported by throwing.
    std::thread([task = task] {
        task->didReceiveResponse(okResponse());
        task->didReceiveData(Bytes{'x'});
        task->didFinish();
        task->didFinish();  // out of order: dropped on arrival, nothing thrown here
    }).join();
    // The thread has been joined, so all its calls were made, yet nothing has arrived: delivery
    // waits until this thread pumps the main queue.
    EXPECT_TRUE(client->log.empty());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return client->log.size() == 3; }));
    EXPECT_EQ(client->log, (std::vector<std::string>{"response", "data x", "finish"}));
}

TEST_F(WKURLSchemeTaskTest, AnswersAfterTheWebViewLeftAreIgnored) {
    // Drops the last owning reference to the client. The task must still keep its own state, so it
    // ends up completed although nobody hears the answers.
    client.reset();
    task->didReceiveResponse(okResponse());
    task->didFinish();
    EXPECT_TRUE(task->isCompleted());
}

// A redirect the web view follows itself: the handler hears which request the web view sent, or
// that it sent none. The decision always comes, so that no handler waits for ever.
TEST_F(WKURLSchemeTaskTest, ARedirectIsDecidedByTheWebViewAndAlwaysDecided) {
    std::vector<std::string> decided;
    // Holds `decided` by reference, which works from the other thread too because the decision
    // runs on the main queue while this test is still pumping.
    auto record = [&decided](std::optional<URLRequest> next) {
        decided.push_back(next ? next->url()->absoluteString() : "none");
    };
    // A client that does not follow redirects itself takes the proposed request.
    task->willPerformRedirection(okResponse(), URLRequest(URL::make("http://app.test/next")),
                                 record);
    // The log is checked without pumping: a call made on the main thread reaches the client before
    // it returns.
    EXPECT_EQ(client->log, (std::vector<std::string>{"redirect http://app.test/next"}));
    // From another thread, the answer and its decision come on the main queue.
    std::thread([task = task, record] {
        task->willPerformRedirection(okResponse(), URLRequest(URL::make("http://app.test/last")),
                                     record);
    }).join();
    // Waits for the second decision, the last step of the exchange, and not for the log entry that
    // tells of the redirect.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return decided.size() == 2; }));
    EXPECT_EQ(decided, (std::vector<std::string>{"http://app.test/next", "http://app.test/last"}));

    // Over, or without its web view: nothing is followed.
    task->didReceiveResponse(okResponse());
    // Completes the task, so the redirect proposed next comes too late and is decided as "none"
    // where the platform could otherwise follow it.
    task->didFinish();
    task->willPerformRedirection(okResponse(), URLRequest(URL::make("http://app.test/x")), record);
    // An empty weak pointer gives a task that had no client from the start. Its decision, like the
    // one before it, is expected without pumping.
    auto orphan = std::make_shared<WKURLSchemeTask>(URLRequest(URL::make("http://app.test/")),
                                                    std::weak_ptr<WKURLSchemeTask::Client>());
    orphan->willPerformRedirection(okResponse(), URLRequest(URL::make("http://app.test/y")),
                                   record);
    EXPECT_EQ(decided, (std::vector<std::string>{"http://app.test/next", "http://app.test/last",
                                                 "none", "none"}));
}

// The last event id of a stream, as its EventSource keeps it: set by each dispatched event (an
// "id" field, then a blank line), in pieces cut anywhere and with any line ending.
TEST(EventStreamIdTrackerTest, KeepsTheIdOfTheLastDispatchedEvent) {
    // `pieces` are fed in order to one tracker; `initial` is the id it starts with, which stays
    // unless a dispatched event replaces it.
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string initial;
        std::string expected;
    };
    // In the second case the block has no blank line yet, so id 7 must not show. The NUL case
    // gives its length, 9, because a string built from the bare literal would stop at the NUL. In
    // the CR LF case the pieces join to "id: 4", a line end and a blank line, with the first CR LF
    // pair split between two pieces.
    const std::vector<Case> cases = {
        {"an event with an id", {"id: 7\ndata: x\n\n"}, "", "7"},
        {"an id not yet dispatched", {"id: 7\ndata: x\n"}, "", ""},
        {"the later of two", {"id: 1\n\nid: 2\ndata: y\n\n"}, "", "2"},
        {"kept by events without one", {"data: x\n\n"}, "q-1", "q-1"},
        {"reset by an empty id", {"id\n\n"}, "q-1", ""},
        {"no space after the colon", {"id:7\n\n"}, "", "7"},
        {"only one space is taken away", {"id:  7\n\n"}, "", " 7"},
        {"an id with NUL is ignored", {std::string("id: a\0b\n\n", 9)}, "q-1", "q-1"},
        {"CR line ends", {"id: 3\r\r"}, "", "3"},
        {"CR LF cut between pieces", {"id: 4\r", "\n\r", "\n"}, "", "4"},
        {"a field cut between pieces", {"i", "d: 5", "\n", "\n"}, "", "5"},
        {"a byte-order mark first", {"\xEF\xBB\xBFid: 6\n\n"}, "", "6"},
        {"comments and other fields", {": hi\nretry: 10\nidx: 9\nid: 8\n\n"}, "", "8"},
    };
    for (const auto& c : cases) {
        // A new tracker for each case: it keeps unfinished lines and ids between calls to feed,
        // and these must not leak into the next case.
        webpage::EventStreamIdTracker tracker(c.initial);
        for (const auto& piece : c.pieces)
            tracker.feed(piece);
        EXPECT_EQ(tracker.lastEventId(), c.expected) << c.name;
    }
}

// Despite its name it keeps an ordered log, not a count: "+name" and "-name" for message handlers,
// fixed words for scripts, so one comparison checks which events came and in what order.
class CountingObserver : public WKUserContentController::Observer {
  public:
    void userScriptAdded(const std::shared_ptr<WKUserScript>&) override { log.push_back("script"); }
    void allUserScriptsRemoved() override { log.push_back("scripts removed"); }
    void scriptMessageHandlerAdded(const std::string& name) override { log.push_back("+" + name); }
    void scriptMessageHandlerRemoved(const std::string& name) override {
        log.push_back("-" + name);
    }
    std::vector<std::string> log;
};

// Ignores its messages; the test uses it only as an object whose identity can be compared.
class NullHandler : public WKScriptMessageHandler {
  public:
    void userContentController(const std::shared_ptr<WKUserContentController>&,
                               const WKScriptMessage&) override {}
};

TEST(WKUserContentControllerTest, KeepsScriptsAndHandlersAndTellsItsObservers) {
    auto controller = WKUserContentController::make();
    auto observer = std::make_shared<CountingObserver>();
    controller->addObserver(observer);
    auto script = WKUserScript::make("1", WKUserScriptInjectionTime::atDocumentStart, true);
    controller->addUserScript(script);
    auto handler = std::make_shared<NullHandler>();
    controller->add(handler, "plugins");
    // A name can be held once: adding it again throws, even with the same handler, and the log
    // below has no second "+plugins".
    EXPECT_THROW(controller->add(handler, "plugins"), std::invalid_argument);
    controller->add(handler, "console");
    EXPECT_EQ(controller->scriptMessageHandler("plugins"), handler);
    // The names come back sorted, not in the order in which they were added.
    EXPECT_EQ(controller->scriptMessageHandlerNames(),
              (std::vector<std::string>{"console", "plugins"}));
    // Removing an unknown name is no error and tells the observers nothing: there is no "-absent"
    // in the log. Removing all handlers reports each name on its own, while removing all scripts
    // gives a single event.
    controller->removeScriptMessageHandler("absent");
    controller->removeAllScriptMessageHandlers();
    controller->removeAllUserScripts();
    EXPECT_TRUE(controller->userScripts().empty());
    EXPECT_EQ(controller->scriptMessageHandler("plugins"), nullptr);
    EXPECT_EQ(observer->log, (std::vector<std::string>{"script", "+plugins", "+console", "-console",
                                                       "-plugins", "scripts removed"}));
    // A released observer is no longer told.
    observer.reset();
    // There is nothing left to compare, since the log went with the observer. The check is that
    // the call does not reach for the destroyed object.
    controller->addUserScript(script);

    auto attachment = std::make_shared<int>(7);
    controller->setAttachment("scripts", attachment);
    EXPECT_EQ(controller->attachment("scripts"), attachment);
    // Setting null takes the attachment away, and a key without one reads as null.
    controller->setAttachment("scripts", nullptr);
    EXPECT_EQ(controller->attachment("scripts"), nullptr);
}

// Leaves each task unanswered, which is enough for tests that register a handler and never load
// through it.
class NullSchemeHandler : public WKURLSchemeHandler {
  public:
    void start(const std::shared_ptr<WKWebView>&,
               const std::shared_ptr<WKURLSchemeTask>&) override {}
    void stop(const std::shared_ptr<WKWebView>&, const std::shared_ptr<WKURLSchemeTask>&) override {
    }
};

TEST(WKWebViewConfigurationTest, RefusesHandlersForBuiltInSchemesUnlessTheHookAllowsThem) {
    auto configuration = WKWebViewConfiguration::make();
    auto handler = std::make_shared<NullSchemeHandler>();
    // Scheme names are compared without regard to case, here and when "Veltra" is registered below
    // and found as "veltra".
    EXPECT_TRUE(WKWebView::handlesURLScheme("HTTPS"));
    EXPECT_FALSE(WKWebView::handlesURLScheme("veltra"));
    EXPECT_THROW(configuration->setURLSchemeHandler(handler, "https"), std::invalid_argument);

    configuration->setURLSchemeHandler(handler, "Veltra");
    EXPECT_EQ(configuration->urlSchemeHandler("veltra"), handler);
    EXPECT_THROW(configuration->setURLSchemeHandler(handler, "veltra"), std::invalid_argument);

    // The hook answers false for a scheme left to handlers and nullopt to keep the built-in
    // answer, so "http" and "https" open up while "file" stays built in.
    WKWebView::setHandlesURLSchemeHook([](const std::string& scheme) -> std::optional<bool> {
        if (scheme.starts_with("http"))
            return false;
        return std::nullopt;
    });
    EXPECT_FALSE(WKWebView::handlesURLScheme("https"));
    EXPECT_TRUE(WKWebView::handlesURLScheme("file"));
    configuration->setURLSchemeHandler(handler, "https");
    // The hook is static and would change later tests in this process. Taking it away does not
    // undo a registration made while it was set, as the next line checks.
    WKWebView::setHandlesURLSchemeHook(nullptr);
    EXPECT_EQ(configuration->urlSchemeHandler("https"), handler);
    EXPECT_EQ(configuration->urlSchemeHandler("http"), nullptr);

    // A copy is a separate configuration that carries the scheme handlers over but shares the same
    // user content controller, so scripts added through one are seen through the other.
    auto copy = configuration->copy();
    EXPECT_NE(copy, configuration);
    EXPECT_EQ(copy->urlSchemeHandler("https"), handler);
    EXPECT_EQ(copy->userContentController(), configuration->userContentController());
    EXPECT_EQ(configuration->websiteDataStore(), WKWebsiteDataStore::defaultDataStore());
}

TEST(WKWebViewTest, AWebViewThatNeverLoadsStartsNoBrowser) {
    // Counted before the web view is made, so children the test process already has do not disturb
    // the comparison at the end.
    const int childrenBefore = childProcessCount();
    auto webView = WKWebView::make(CGRect::make(0, 0, 10, 20));
    EXPECT_EQ(webView->frame(), CGRect::make(0, 0, 10, 20));
    EXPECT_FALSE(webView->isLoading());
    EXPECT_FALSE(webView->url().has_value());
    webView->stopLoading();
    webView->setCustomUserAgent("Agent");
    EXPECT_EQ(webView->customUserAgent(), "Agent");
    auto parent = UIView::make();
    parent->addSubview(webView);
    EXPECT_EQ(webView->superview(), parent);
    // Runs whatever the calls above may have queued, so that a browser started from the main queue
    // would be there to be counted.
    drainMainQueue();
    EXPECT_EQ(childProcessCount(), childrenBefore);
}

TEST(WKErrorTest, CarriesThePlatformDescriptions) {
    // The description follows from the error code, while the page's own message travels in the
    // user info under its key; the two are checked apart.
    auto error = makeWKError(WKErrorCode::javaScriptExceptionOccurred,
                             {{WKJavaScriptExceptionMessage, std::string("boom")}});
    EXPECT_EQ(error->domain(), "WKErrorDomain");
    EXPECT_EQ(error->code(), 4);
    EXPECT_EQ(error->localizedDescription(), "A JavaScript exception occurred");
    EXPECT_EQ(error->stringForKey(WKJavaScriptExceptionMessage), "boom");
    auto interrupted = makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange);
    EXPECT_EQ(interrupted->domain(), "WebKitErrorDomain");
    EXPECT_EQ(interrupted->code(), 102);
    EXPECT_EQ(interrupted->localizedDescription(), "Frame load interrupted");
}

// A TLS failure of a page the browser loads itself reached the navigation delegate as an unknown
// error, where the platform names what failed.
TEST(ProtocolMappingTest, TLSFailuresOfTheBrowserMapToTheirPlatformErrors) {
    const auto url = URL::make("https://qx.example/");
    // Several browser errors share one platform code: protocol, cipher and name failures all
    // become secureConnectionFailed, and a revoked certificate counts as untrusted. A bad date and
    // the two client certificate errors keep codes of their own.
    const std::pair<const char*, URLError::Code> cases[] = {
        {"net::ERR_SSL_PROTOCOL_ERROR", URLError::secureConnectionFailed},
        {"net::ERR_SSL_VERSION_OR_CIPHER_MISMATCH", URLError::secureConnectionFailed},
        {"net::ERR_BAD_SSL_CLIENT_AUTH_CERT", URLError::clientCertificateRejected},
        {"net::ERR_SSL_CLIENT_AUTH_CERT_NEEDED", URLError::clientCertificateRequired},
        {"net::ERR_SSL_UNRECOGNIZED_NAME_ALERT", URLError::secureConnectionFailed},
        {"net::ERR_CERT_AUTHORITY_INVALID", URLError::serverCertificateUntrusted},
        {"net::ERR_CERT_DATE_INVALID", URLError::serverCertificateHasBadDate},
        {"net::ERR_CERT_REVOKED", URLError::serverCertificateUntrusted},
    };
    for (const auto& [netError, code] : cases) {
        auto error = protocol::urlErrorForNetError(netError, url);
        EXPECT_EQ(error->domain(), NSURLErrorDomain) << netError;
        EXPECT_EQ(error->code(), code) << netError;
    }
}

TEST(PageScriptsTest, DecodesPageValuesWithDates) {
    // In a raw string the escape reaches the JSON decoder unchanged, so the key is the control
    // character 1 followed by "date", which an ordinary page object is unlikely to have.
    auto date = pagescripts::decodePageValue(R"({"\u0001date": 1700000000123})");
    ASSERT_TRUE(date && date->dateValue());
    // The number is milliseconds since 1970. Its last digits, 123, would be lost if the date were
    // cut to whole seconds on the way.
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::milliseconds>(date->dateValue()->time_since_epoch())
            .count(),
        1700000000123);
    // A tagged date without a time becomes a null value in its place; it does not make the whole
    // decoding fail.
    auto invalidDate = pagescripts::decodePageValue(R"([{"\u0001date": null}])");
    ASSERT_TRUE(invalidDate);
    EXPECT_TRUE((*invalidDate->arrayValue())[0].isNull());
    // A tag among other keys is an ordinary member.
    auto object = pagescripts::decodePageValue(R"({"\u0001date": 1, "other": 2})");
    ASSERT_TRUE(object && object->dictionaryValue());
    EXPECT_EQ(object->dictionaryValue()->size(), 2u);

    EXPECT_FALSE(pagescripts::decodePageValue("{not json"));
    // Nesting is bounded: 100 levels of arrays are refused although the text is valid JSON, and 60
    // are accepted.
    EXPECT_FALSE(pagescripts::decodePageValue(std::string(100, '[') + std::string(100, ']')));
    EXPECT_TRUE(pagescripts::decodePageValue(std::string(60, '[') + std::string(60, ']')));
}

TEST(PageScriptsTest, WrapsUserScriptsForTheirFramesAndTime) {
    auto everywhere = WKUserScript::make("a();", WKUserScriptInjectionTime::atDocumentStart, false);
    EXPECT_EQ(pagescripts::injectedSource(*everywhere), "a();");
    auto mainOnly = WKUserScript::make("b(); // trailing comment",
                                       WKUserScriptInjectionTime::atDocumentStart, true);
    // The line break before the closing brace matters: without it a script ending in a "//"
    // comment would swallow the brace and no longer parse.
    EXPECT_EQ(pagescripts::injectedSource(*mainOnly),
              "if (window === window.top) {\nb(); // trailing comment\n}");
    auto atEnd = WKUserScript::make("c();", WKUserScriptInjectionTime::atDocumentEnd, false);
    // Looks only for the event name, so the rest of the wrapper may change without breaking this
    // test.
    EXPECT_NE(pagescripts::injectedSource(*atEnd).find("DOMContentLoaded"), std::string::npos);
}

TEST(PageScriptsTest, Base64RoundTrips) {
    // Lengths 0 to 4 cover each possible padding. The last text has a NUL and a byte above 127,
    // and needs its explicit length because it starts with the NUL.
    for (const std::string& text :
         std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
        Bytes bytes(text.begin(), text.end());
        auto encoded = pagescripts::base64Encode(bytes);
        EXPECT_EQ(pagescripts::base64Decode(encoded), bytes) << encoded;
    }
    // "hi" is the bits 01101000 01101001, cut into 26, 6 and, filled up with two zero bits, 36:
    // "a", "G", "k", then one "=" to make four characters.
    EXPECT_EQ(pagescripts::base64Encode(Bytes{'h', 'i'}), "aGk=");
    // Wrong input gives no result at all, not a partial one: first a length that is no multiple of
    // four, then a character outside the alphabet.
    EXPECT_FALSE(pagescripts::base64Decode("abc"));
    EXPECT_FALSE(pagescripts::base64Decode("a*c="));
}

}  // namespace

namespace {

// The languages the device prefers reach the browser as its own preference lists them, each of a
// region followed by the language alone, and its "Accept-Language" weighs each a tenth less, a
// tenth at least.
TEST(ProtocolMappingTest, TheDevicesLanguagesBecomeTheBrowsersAcceptLanguage) {
    // The text is copied because setenv may invalidate what getenv returned. Afterwards `before`
    // serves only to tell an unset variable from an empty one.
    const char* before = std::getenv("LANG");
    const std::string kept = before ? before : "";
    // For "de_CH.UTF-8" the character set is dropped, the underscore becomes a hyphen and the bare
    // "de" is added. "C" and an empty value name no language and fall back to "en".
    const std::pair<const char*, const char*> languages[] = {
        {"de_CH.UTF-8", "de-CH,de"},
        {"en", "en"},
        {"C", "en"},
        {"", "en"},
    };
    for (const auto& [lang, list] : languages) {
        ::setenv("LANG", lang, 1);
        // An expectation that fails here lets the test go on, so the lines that restore LANG are
        // still reached.
        EXPECT_EQ(protocol::preferredLanguages(), list) << lang;
    }
    if (before)
        ::setenv("LANG", kept.c_str(), 1);
    else
        ::unsetenv("LANG");
    // The weight falls with the place in the list: the second entry gets 0.9, the third 0.8. The
    // eleventh would come to 0 and is held at 0.1, as is the twelfth. Spaces are trimmed and empty
    // entries take no place, so "fr" after ",," is third and gets 0.8.
    const std::pair<const char*, const char*> fields[] = {
        {"en", "en"},
        {"de-CH,de", "de-CH,de;q=0.9"},
        {"de-CH, de ,,fr", "de-CH,de;q=0.9,fr;q=0.8"},
        {"a,b,c,d,e,f,g,h,i,j,k,l",
         "a,b;q=0.9,c;q=0.8,d;q=0.7,e;q=0.6,f;q=0.5,g;q=0.4,h;q=0.3,i;q=0.2,j;q=0.1,k;q=0.1,"
         "l;q=0.1"},
        {"", ""},
    };
    for (const auto& [list, field] : fields)
        EXPECT_EQ(protocol::acceptLanguageField(list), field) << list;
}

}  // namespace

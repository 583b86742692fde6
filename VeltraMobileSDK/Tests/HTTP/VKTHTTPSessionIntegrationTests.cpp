/*
 * Runs real sessions against the fixture's local server and checks three things: what the server
 * received, what the completion handler got, and which state the task ended in. The usual path is
 * to build a request with get(), hand it to a session, resume the task it returns, wait on a
 * Completion and then look at what server_ recorded. Token, channel id and server URL live in
 * process-wide objects that the tests change, so they have to be set before the request they are
 * meant for goes out. Tests about warnings install a log sink before the calls they watch and
 * uninstall it at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCache.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTJSONRequest.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

namespace {

using Method = VKTHTTPRequest::Method;

// JSON has no way to write infinity. encode() itself returns normally, since a boost::json::value
// can hold such a double, so the failure comes later, when the request turns the value into its
// body.
struct Unencodable {
    boost::json::value encode() const { return {{"x", std::numeric_limits<double>::infinity()}}; }
};

}  // namespace

TEST_F(HTTPSessionIntegrationTest, SentRequestCarriesBearerUserAgentAndChannelWithoutActionMarker) {
    signIn("token-1");
    VKTVeltra::shared()->setChannelId("mobile");
    auto session = makeSession();
    Completion<VKTHTTPResponse> completion;
    auto task =
        session->send<VKTHTTPResponse>(get("/echo?a=1&__vlxa-action__=open"), completion.handler());
    // send() hands back a suspended task, and nothing may reach the server before resume(). That
    // leaves the caller time to keep the task or drop it.
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::suspended);
    EXPECT_EQ(server_.requestCount(), 0u);
    task->resume();
    ASSERT_TRUE(completion.wait());
    EXPECT_EQ(completion.calls(), 1);
    ASSERT_TRUE(completion.result());
    EXPECT_EQ(completion.response()->statusCode(), 200);

    const auto sent = server_.lastRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->header("Authorization"), "Bearer token-1");
    EXPECT_EQ(sent->header("User-Agent"), VKTVeltra::shared()->userAgent());
    EXPECT_EQ(sent->header("Veltra-Channel-Id"), "mobile");
    // The marker parameter is taken out together with its separator: "a=1&__vlxa-action__=open"
    // arrives as "a=1". The caller's own parameter stays.
    EXPECT_EQ(sent->query, "a=1");
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::completed);
    EXPECT_EQ(task->response(), completion.response());
}

// The headers follow two different rules. A token replaces an Authorization the caller set, while
// a User-Agent or channel id the caller set wins over the SDK's value.
TEST_F(HTTPSessionIntegrationTest, PreparationKeepsWhatTheCallerSet) {
    VKTVeltra::shared()->setChannelId("mobile");
    auto session = makeSession();
    struct Case {
        std::string name;
        // nullopt stands for nobody signed in: no bearer can be made, so the caller's
        // Authorization goes out as it is.
        std::optional<std::string> token;
        std::map<std::string, std::string> headers;
        bool shouldAuthenticate;
        bool sendChannel;
        // What the server should have received, after preparation has merged the caller's headers
        // with the SDK's.
        std::string authorization, userAgent, channel;
    };
    const std::string agent = VKTVeltra::shared()->userAgent();
    // The caller's header names vary in case on purpose ("authorization", "VELTRA-CHANNEL-ID").
    // Preparation has to match names without regard to case, or it would miss the caller's value
    // and add its own beside it.
    const std::vector<Case> table{
        {"no tokens keep the caller's value",
         std::nullopt,
         {{"authorization", "Basic abc"}},
         true,
         true,
         "Basic abc",
         agent,
         "mobile"},
        {"a token replaces it",
         "t",
         {{"Authorization", "Basic abc"}},
         true,
         true,
         "Bearer t",
         agent,
         "mobile"},
        {"not asked", "t", {}, false, false, "", agent, ""},
        {"caller's own agent and channel",
         "t",
         {{"user-agent", "Mine"}, {"VELTRA-CHANNEL-ID", "web"}},
         true,
         true,
         "Bearer t",
         "Mine",
         "web"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        // The session was made before the loop and serves each row, so the token has to be looked
        // up for each request; one remembered from the session's creation would fail the second
        // row.
        signIn(c.token);
        auto request = get("/echo");
        request->setHeaderFields(c.headers);
        request->setShouldAuthenticate(c.shouldAuthenticate);
        request->setSendChannelIdHeader(c.sendChannel);
        auto completion = fetch(session, request);
        const auto sent = server_.lastRequest();
        EXPECT_EQ(sent->header("Authorization"), c.authorization);
        EXPECT_EQ(sent->header("User-Agent"), c.userAgent);
        EXPECT_EQ(sent->header("Veltra-Channel-Id"), c.channel);
    }
    // Clearing the channel id takes effect on a session that already exists. The check asks
    // whether the header is there at all, so a header sent with an empty value would fail too.
    VKTVeltra::shared()->setChannelId(std::nullopt);
    Completion<VKTHTTPResponse> withoutChannel;
    session->send<VKTHTTPResponse>(get("/echo"), withoutChannel.handler())->resume();
    ASSERT_TRUE(withoutChannel.wait());
    EXPECT_FALSE(server_.lastRequest()->headers.contains("Veltra-Channel-Id"));
}

TEST_F(HTTPSessionIntegrationTest, BearerGoesOnlyToTheConfiguredServer) {
    signIn("secret-token");
    LocalServer other;
    other.on("GET", "/echo", LocalServer::reply(200, "other"));
    auto session = makeSession();
    // This reaches the very same server and port, but under another host name. Origins are
    // compared as written, not by the address they resolve to, so the token must stay behind.
    const std::string localhost = "http://localhost:" + std::to_string(server_.port()) + "/echo";
    for (const auto& target : {localhost, other.url("/echo")}) {
        SCOPED_TRACE(target);
        Completion<VKTHTTPResponse> completion;
        session
            ->send<VKTHTTPResponse>(
                std::make_shared<VKTHTTPRequest>(Method::get, *URL::make(target), 30),
                completion.handler())
            ->resume();
        ASSERT_TRUE(completion.wait());
        ASSERT_TRUE(completion.result());
    }
    // One target went to each server, so the last request server_ recorded is the one sent by way
    // of localhost.
    EXPECT_FALSE(server_.lastRequest()->headers.contains("Authorization"));
    EXPECT_FALSE(other.lastRequest()->headers.contains("Authorization"));

    // A server configured for https never gets the token over plain http.
    VKTVeltra::shared()->setServerURL(
        URL::make("https://127.0.0.1:" + std::to_string(server_.port())));
    auto plain = fetch(session, get("/echo"));
    EXPECT_FALSE(server_.lastRequest()->headers.contains("Authorization"));
    // Host and port still match the configured URL here; the scheme alone makes the answer false.
    EXPECT_FALSE(VKTHTTPSession::isServerURL(url("/echo")));
}

// The bearer is decided anew for each hop. The first request goes to the configured server and
// carries it in both cases; the second carries it only if the redirect stays on the same scheme,
// host and port.
TEST_F(HTTPSessionIntegrationTest, RedirectsKeepTheBearerOnlyForTheSameOrigin) {
    signIn("secret-token");
    auto session = makeSession();
    const std::string sameOrigin = server_.url("/echo");
    const std::string otherHost = "http://localhost:" + std::to_string(server_.port()) + "/echo";
    for (const auto& [target, expected] : std::vector<std::pair<std::string, std::string>>{
             {sameOrigin, "Bearer secret-token"}, {otherHost, ""}}) {
        SCOPED_TRACE(target);
        // Without this the second round would find the first round's two requests still recorded,
        // and the count of 2 and the indices below would be wrong.
        server_.clearRequests();
        auto completion = fetch(session, get("/redirect/302?to=" + target));
        ASSERT_TRUE(completion->result());
        const auto requests = server_.requests();
        // Entry 0 is the redirect itself and entry 1 the request that followed it.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer secret-token");
        EXPECT_EQ(requests[1].path, "/echo");
        EXPECT_EQ(requests[1].header("Authorization"), expected);
    }
}

TEST_F(HTTPSessionIntegrationTest, ErrorStatusesFailWithTheServersFailureCode) {
    server_.on("GET", "/missing", [](const LocalServer::Request&, LocalServer::Response& response) {
        response.status = 404;
        // The two members end up in different places: "error" becomes the failure code that code
        // can compare, "error_description" the text shown as the localized description.
        response.set_content(R"({"error":"not_here","error_description":"No such case"})",
                             "application/json");
    });
    auto session = makeSession();
    Completion<VKTHTTPResponse> completion;
    auto task = session->send<VKTHTTPResponse>(get("/missing"), completion.handler());
    task->resume();
    ASSERT_TRUE(completion.wait());
    auto error = completion.error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::notFound);
    EXPECT_EQ(error->failureCode(), VKTHTTPError::FailureCode{"not_here"});
    EXPECT_EQ(error->localizedDescription(), "No such case");
    // The server did answer, but an error status leaves the task without a response. The status is
    // then to be read from the error, and the task and the handler report equal errors.
    EXPECT_FALSE(task->response());
    EXPECT_EQ(*task->error(), *error);

    auto empty = fetch(session, get("/status/204"));
    ASSERT_TRUE(empty->result());
    // body() is optional, and an answer without content gives an empty body rather than none:
    // nullopt would not compare equal to Bytes{}.
    EXPECT_EQ(empty->response()->body(), Bytes{});
}

// A body that cannot be encoded is reported like a failed transfer, through the completion handler
// and exactly once, so callers need no second error path around send() or resume().
TEST_F(HTTPSessionIntegrationTest, ARequestWhoseBodyCannotBeMadeFailsWithoutGoingOut) {
    auto session = makeSession();
    auto request = std::make_shared<VKTJSONRequest<Unencodable>>(Method::post, url("/echo"), 30);
    request->setJSONBody(Unencodable{});
    Completion<VKTHTTPResponse> completion;
    auto task = session->send<VKTHTTPResponse>(request, completion.handler());
    task->resume();
    ASSERT_TRUE(completion.wait());
    auto error = completion.error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), VKTHTTPError::StatusCode::unknown);
    // No HTTP status exists for a request that never left, hence the unknown status code; the
    // cause is carried by the underlying error.
    ASSERT_TRUE(error->underlying());
    EXPECT_EQ(error->underlying()->domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(error->underlying()->code(), 4866);
    EXPECT_EQ(server_.requestCount(), 0u);
    EXPECT_EQ(completion.calls(), 1);
}

TEST_F(HTTPSessionIntegrationTest, TaskStateChangesAndMisuse) {
    auto sink = CapturingOSLogSink::install();
    // Matches a warning by its level at the front and its text at the end, leaving the tag between
    // the parentheses open: "W:(test) barrier" would match the text "barrier". It waits because an
    // entry may reach the sink later than the call that caused it.
    auto warned = [&](const std::string& text) {
        return sink->waitForEntry([&](const OSLogEntry& entry) {
            return entry.message.starts_with("W:") && entry.message.ends_with(") " + text);
        });
    };
    auto session = makeSession();
    Completion<VKTHTTPResponse> completion;
    // The answer has to be unfinished when cancel() comes. With one that ended at once, the checks
    // for running and cancelling would depend on timing.
    auto task =
        session->send<VKTHTTPResponse>(get("/dribble?count=2&size=10"), completion.handler());
    task->suspend();  // refused: not running
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::suspended);
    task->resume();
    task->resume();  // refused: already running
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::running);
    // cancel() moves the task to cancelling at once, but completed follows only when the transfer
    // has really ended, so that state is checked after the wait.
    task->cancel();
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::cancelling);
    ASSERT_TRUE(completion.wait());
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*completion.error()));
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::completed);
    EXPECT_TRUE(warned("suspend() called in invalid state suspended."));
    EXPECT_TRUE(warned("resume() called in invalid state running."));
    task->cancel();  // finished: no effect but the warning
    EXPECT_TRUE(warned("cancel() called in invalid state completed."));
    EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::completed);
    // Neither the refused calls nor the late cancel() may run the handler a second time.
    EXPECT_EQ(completion.calls(), 1);
    sink->uninstall();
}

// An owner whose cancel may cross the task's own end (a stopped page request, an ended session)
// cancels a running task as cancel() does, and leaves a task that is being cancelled or has
// completed as it is, without the warning of a cancel() that came too late.
TEST_F(HTTPSessionIntegrationTest, AnOwnersCancelLeavesAnEndedTaskQuietly) {
    auto sink = CapturingOSLogSink::install();
    auto session = makeSession();
    Completion<VKTHTTPResponse> cancelled;
    auto running =
        session->send<VKTHTTPResponse>(get("/dribble?count=2&size=10"), cancelled.handler());
    running->resume();
    running->cancelIfUnfinished();
    EXPECT_EQ(running->state(), VKTAnyHTTPSessionTask::State::cancelling);
    // The second call finds the task being cancelled already and must change nothing. The single
    // handler call checked at the end covers this as well.
    running->cancelIfUnfinished();
    ASSERT_TRUE(cancelled.wait());
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*cancelled.error()));
    Completion<VKTHTTPResponse> answered;
    auto done = session->send<VKTHTTPResponse>(get("/echo"), answered.handler());
    done->resume();
    ASSERT_TRUE(answered.wait());
    ASSERT_TRUE(answered.response());
    EXPECT_EQ(answered.response()->statusCode(), 200);
    // One task ended by being cancelled, the other by being answered; the quiet cancel has to
    // treat both ends alike.
    for (const auto& task : {running, done}) {
        task->cancelIfUnfinished();
        EXPECT_EQ(task->state(), VKTAnyHTTPSessionTask::State::completed);
    }
    // Entries are written in order: a warning of the quiet cancels would stand before this one.
    done->cancel();
    ASSERT_TRUE(sink->waitForEntry([](const OSLogEntry& entry) {
        return entry.message.ends_with("cancel() called in invalid state completed.");
    }));
    // The searched text is common to the warnings of suspend(), resume() and cancel(). Four
    // cancelIfUnfinished() calls and one cancel() were made, and the one entry allowed belongs to
    // cancel().
    const auto entries = sink->entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const OSLogEntry& entry) {
                                return entry.message.find("called in invalid state") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_EQ(cancelled.calls(), 1);
    EXPECT_EQ(answered.calls(), 1);
    sink->uninstall();
}

// A request sent without a completion handler (as a log-off sends its revocations) completes
// quietly: no warning that a handler ran twice.
TEST_F(HTTPSessionIntegrationTest, ATaskWithoutAHandlerCompletesWithoutAWarning) {
    auto sink = CapturingOSLogSink::install();
    auto session = makeSession();
    // One path that succeeds and one that fails, since both results have to cope with there being
    // no handler.
    for (const char* path : {"/dribble?count=1&size=4", "/status/500"}) {
        auto task = session->send<VKTHTTPResponse>(get(path));
        task->resume();
        // With no handler there is no Completion to wait on, so the task's state is polled while
        // the main queue keeps running.
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] { return task->state() == VKTAnyHTTPSessionTask::State::completed; }));
    }
    // The state can read completed while work is still queued on the main queue. Draining it first
    // lets a late warning reach the log before the entries are searched.
    drainMainQueue();
    for (const auto& entry : sink->entries())
        EXPECT_EQ(entry.message.find("more than once"), std::string::npos) << entry.message;
    sink->uninstall();
}

TEST_F(HTTPSessionIntegrationTest, ABodyPastTheMaximumFailsWithDataLengthExceedsMaximum) {
    // 4096 bytes against a bound of 4000: the body is 96 bytes too long.
    server_.on("GET", "/sized", LocalServer::reply(200, std::string(4096, 'x')));
    auto session = makeSession();
    auto bounded = get("/sized");
    bounded->setMaximumBodySize(4000);
    auto failed = fetch(session, bounded);
    ASSERT_TRUE(failed->error());
    // The server answered 200, yet the error does not carry that status: the failure is one of
    // loading and not of HTTP, so its meaning lies in the underlying URL error.
    EXPECT_EQ(failed->error()->statusCode(), VKTHTTPError::StatusCode::unknown);
    ASSERT_TRUE(failed->error()->underlying());
    EXPECT_EQ(failed->error()->underlying()->domain(), NSURLErrorDomain);
    EXPECT_EQ(failed->error()->underlying()->code(), URLError::dataLengthExceedsMaximum);

    // The session's default bound leaves ordinary bodies alone; the whole body arrives.
    auto completion = fetch(session, get("/sized"));
    ASSERT_TRUE(completion->result());
    EXPECT_EQ(completion->response()->body()->size(), 4096u);
}

// A body whose length is not announced (chunked) grows within its bound: never room past it, as
// growth by doubling would take (a 4.5 MiB body under a 5 MiB bound: 8 MiB), and a body that
// passes it fails.
TEST_F(HTTPSessionIntegrationTest, ABodyOfNoAnnouncedLengthGrowsNoFurtherThanItsBound) {
    // 5 << 20 is 5,242,880 bytes, exactly 80 blocks of 64 KiB. A body of bound + 1 therefore comes
    // as 80 full blocks and a last one of a single byte.
    static constexpr std::size_t bound = 5 << 20;
    static constexpr std::size_t block = 64 * 1024;
    server_.on("GET", "/unannounced",
               [](const LocalServer::Request& request, LocalServer::Response& response) {
                   const std::size_t size = std::stoul(request.get_param_value("size"));
                   response.set_chunked_content_provider(
                       "application/octet-stream",
                       [size](std::size_t offset, httplib::DataSink& sink) {
                           if (offset >= size) {
                               sink.done();
                               return true;
                           }
                           // min() cuts the last block to what is left: for a size of 3000 the
                           // first block is already the last and has 3000 bytes.
                           const std::string bytes(std::min(block, size - offset), 'q');
                           return sink.write(bytes.data(), bytes.size());
                       });
               });
    auto session = makeSession();
    const struct {
        std::size_t size;
        bool fits;
    } cases[] = {{bound - bound / 10, true},
                 {bound + block, false},
                 {3000, true},
                 // At the bound to the byte: one under, the bound itself, one over.
                 {bound - 1, true},
                 {bound, true},
                 {bound + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto request = get("/unannounced?size=" + std::to_string(c.size));
        request->setMaximumBodySize(bound);
        auto completion = fetch(session, request);
        if (!c.fits) {
            ASSERT_TRUE(completion->error());
            ASSERT_TRUE(completion->error()->underlying());
            EXPECT_EQ(completion->error()->underlying()->code(),
                      URLError::dataLengthExceedsMaximum);
            // A failed request has no response, so the body checks below must not be reached.
            continue;
        }
        ASSERT_TRUE(completion->result());
        const auto& body = *completion->response()->body();
        EXPECT_EQ(body.size(), c.size);
        // Capacity is checked, not just size, because it shows the memory really reserved. For a
        // body of exactly the bound it leaves no slack at all: capacity can be neither smaller
        // than the size nor larger than the bound.
        EXPECT_LE(body.capacity(), bound);
    }
}

TEST_F(HTTPSessionIntegrationTest, CancelInsideTheCompletionHandlerIsHarmless) {
    auto session = makeSession();
    // Declared ahead of send() because the handler needs the task that send() returns. The handler
    // cannot run before resume(), so the pointer is set by the time it is used.
    std::shared_ptr<VKTHTTPSessionTask<VKTHTTPRequest, VKTHTTPResponse>> task;
    std::atomic<bool> done{false};
    task =
        session->send<VKTHTTPResponse>(get("/echo"), [&](Result<std::shared_ptr<VKTHTTPResponse>>) {
            task->cancel();
            done = true;
        });
    auto sink = CapturingOSLogSink::install();
    task->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
    // Warnings are written in order: the one after it has arrived, and none came before.
    VKTLogWarning("test", "barrier");
    ASSERT_TRUE(sink->waitForEntry(
        [](const OSLogEntry& entry) { return entry.message == "W:(test) barrier"; }));
    for (const auto& message : sink->messages(OSLogEntry::Source::osLog))
        EXPECT_EQ(message.find("cancel()"), std::string::npos) << message;
    sink->uninstall();
}

TEST_F(HTTPSessionIntegrationTest, SessionSetUp) {
    auto queue = std::make_shared<OperationQueue>();
    // The caller's 4 is deliberately not the expected value: the session lowers the queue to 1 so
    // that its delegate callbacks run one at a time and in order.
    queue->setMaxConcurrentOperationCount(4);
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    auto session = std::make_shared<VKTHTTPSession>(configuration, delegate_, queue);
    sessions_.push_back(session);
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
    // The session puts the SDK's shared cache into the very configuration object the caller passed
    // in, so the caller sees the change too.
    EXPECT_EQ(configuration->urlCache(), VKTVeltra::shared()->httpCache());
    EXPECT_TRUE(std::dynamic_pointer_cast<VKTHTTPCache>(session->configuration()->urlCache()));
    EXPECT_EQ(session->delegateQueue(), queue);
    EXPECT_EQ(session->delegate(), delegate_);

    auto own = std::make_shared<VKTHTTPCache>(1000, 0, "Own", "HTTPCache", nullptr);
    auto withOwn = URLSessionConfiguration::ephemeralConfiguration();
    // Set before the session is made. A VKTHTTPCache the caller chose stays in place and is not
    // replaced by the shared one.
    withOwn->setURLCache(own);
    sessions_.push_back(std::make_shared<VKTHTTPSession>(withOwn, delegate_));
    EXPECT_EQ(withOwn->urlCache(), own);
}

TEST_F(HTTPSessionIntegrationTest, SharedSessionCannotBeInvalidated) {
    const auto& shared = VKTHTTPSession::shared();
    EXPECT_EQ(shared, VKTHTTPSession::shared());
    // Both ways of ending a session must have no effect on the shared one, since everybody holds
    // the same instance; the request below proves that it still works.
    shared->invalidateAndCancel();
    shared->finishTasksAndInvalidate();
    Completion<VKTHTTPResponse> completion;
    shared->send<VKTHTTPResponse>(get("/echo"), completion.handler())->resume();
    ASSERT_TRUE(completion.wait());
    EXPECT_TRUE(completion.result());
}

TEST_F(HTTPSessionIntegrationTest, AllTasksListsTheTypedTasks) {
    auto session = makeSession();
    // Neither task is resumed, so both are still suspended when the session is asked: the list
    // also holds tasks that have not started.
    auto first = session->send<VKTHTTPResponse>(get("/echo"));
    auto second = session->send<VKTHTTPResponse>(get("/echo"));
    std::atomic<bool> done{false};
    std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> tasks;
    session->allTasks([&](std::vector<std::shared_ptr<VKTAnyHTTPSessionTask>> all) {
        // The list is stored before the flag is raised, because the wait below returns as soon as
        // it sees the flag.
        tasks = std::move(all);
        done = true;
    });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
    EXPECT_EQ(tasks.size(), 2u);
    // Pointers are compared: the list must hold the same objects send() returned, not new wrappers
    // around the same transfers.
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), first), tasks.end());
    EXPECT_NE(std::find(tasks.begin(), tasks.end(), second), tasks.end());
}

TEST_F(HTTPSessionIntegrationTest, InvalidatingCompletesEveryPendingTask) {
    auto session = makeSession();
    Completion<VKTHTTPResponse> running;
    Completion<VKTHTTPResponse> neverResumed;
    session->send<VKTHTTPResponse>(get("/dribble?count=3&size=10"), running.handler())->resume();
    auto idle = session->send<VKTHTTPResponse>(get("/echo"), neverResumed.handler());
    // Waits until the server holds the first answer at its gate, so that this task is truly in
    // flight when the session is invalidated and not merely resumed.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return routes_->gate().waiting() > 0; }));
    session->invalidateAndCancel();
    ASSERT_TRUE(running.wait());
    // A task that was never resumed has no transfer to end, yet its handler must run too, or its
    // owner would wait forever.
    ASSERT_TRUE(neverResumed.wait());
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*running.error()));
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*neverResumed.error()));
    // The delegate hears of the invalidation once, after which the session lets go of it. Hence
    // the order of these two checks.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->invalidations() == 1; }));
    EXPECT_FALSE(session->delegate());
}

/*
 * Runs URL sessions end to end against a local HTTP server and checks what the delegate, the task
 * and the server each saw. A typical test makes a session, resumes a task, pumps the main queue
 * until the recording delegate has completed, and then reads its records and the server's request
 * log. Where a test needs fresh records, it builds another delegate and session and adds the
 * session to sessions_. Stalling routes hold back the rest of a body until the gate opens, so a
 * test can cancel, suspend or time out a task that is known to be in mid-transfer. Time-outs
 * follow a test clock that is advanced by hand, while the limits on waiting use real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Network/NetworkPathSource.h"
#include "Platform/URLLoading/Stream.h"

#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"

TEST_F(URLSessionIntegrationTest, DataTaskDeliversResponseBodyAndMetrics) {
    auto session = makeSession();
    URLRequest request(url("/echo?x=1"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(bytes("hello"));
    request.setValue("yes", "X-Test");
    auto task = session->dataTask(request);
    // A new task does nothing until it is resumed, so the request can still be inspected here
    // without racing the load.
    EXPECT_EQ(task->state(), URLSessionTask::State::suspended);
    task->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));

    EXPECT_FALSE(delegate_->completionError());
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(delegate_->response());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_EQ(response->value("X-Echo-Method"), "POST");
    // The lookup uses lower case and the key found has the server's spelling: field names match
    // without regard to case, but their original case is kept.
    EXPECT_EQ(response->allHeaderFields().find("x-echo-query")->first, "X-Echo-Query");
    EXPECT_EQ(text(delegate_->data()), "hello");
    EXPECT_EQ(task->state(), URLSessionTask::State::completed);
    // The whole list is compared, so a repeated or reordered event fails the test too. Metrics
    // come before completion, which is why they can be read once the task has completed.
    EXPECT_EQ(delegate_->events(),
              (std::vector<std::string>{"response 200", "metrics", "complete"}));
    ASSERT_TRUE(delegate_->metrics());
    // Asserted rather than expected, because the next line indexes the first element.
    ASSERT_EQ(delegate_->metrics()->transactionMetrics.size(), 1u);
    EXPECT_EQ(delegate_->metrics()->transactionMetrics[0].networkProtocolName, "http/1.1");
    EXPECT_EQ(server_.lastRequest()->header("X-Test"), "yes");
    EXPECT_EQ(task->progress()->fractionCompleted(), 1.0);
}

TEST_F(URLSessionIntegrationTest, CompletionHandlerReceivesTheBodyInsteadOfTheDelegate) {
    auto session = makeSession();
    URLRequest request(url("/echo"));
    request.setHTTPMethod("PUT");
    request.setHTTPBody(bytes("payload"));
    // The handler writes these locals by reference, so the test must not return before it has run.
    // The wait on done below ensures that on the passing path.
    std::optional<Bytes> body;
    URLResponsePtr response;
    std::atomic<bool> done = false;
    session
        ->dataTask(request,
                   [&](std::optional<Bytes> data, URLResponsePtr r, ErrorPtr error) {
                       EXPECT_FALSE(error);
                       body = std::move(data);
                       response = std::move(r);
                       // Set last: once the pump sees it, body and response have already been
                       // stored.
                       done = true;
                   })
        ->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
    EXPECT_EQ(text(*body), "payload");
    EXPECT_EQ(std::dynamic_pointer_cast<const HTTPURLResponse>(response)->value("X-Echo-Method"),
              "PUT");
    // With a completion handler, the response no longer goes to the delegate, but the metrics
    // still do.
    EXPECT_FALSE(delegate_->has("response 200"));
    EXPECT_TRUE(delegate_->has("metrics"));
}

// A redirected POST turns into a GET after 301 or 302, and PUT and DELETE do so after 303, each
// losing its body. 307 and 308 repeat method and body unchanged, and so does a 301 for a PUT,
// which shows that the 301 rule depends on the method.
TEST_F(URLSessionIntegrationTest, RedirectsRewriteTheMethodAsThePlatformDoes) {
    struct Case {
        int status;
        std::string method;
        std::string expectedMethod;
        bool keepsBody;
    };
    const std::vector<Case> cases{
        {301, "POST", "GET", false},   {302, "POST", "GET", false}, {303, "PUT", "GET", false},
        {303, "DELETE", "GET", false}, {307, "POST", "POST", true}, {308, "PUT", "PUT", true},
        {301, "PUT", "PUT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
        // The server is shared by all the cases, so its log is emptied to let the indexes 0 and 1
        // below mean this case's two hops.
        server_.clearRequests();
        // A delegate of its own for each case, because events, data and completions add up on a
        // delegate over its lifetime.
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session =
            URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), delegate);
        sessions_.push_back(session);
        // The target is an absolute URL on the same server, so the header checks below describe a
        // redirect that does not change host.
        URLRequest request(
            url("/redirect/" + std::to_string(c.status) + "?to=" + server_.url("/echo")));
        request.setHTTPMethod(c.method);
        request.setHTTPBody(bytes("body"));
        request.setValue("Bearer secret", "Authorization");
        request.setValue("kept", "X-Custom");
        session->dataTask(request)->resume();
        ASSERT_TRUE(waitForCompletion(*delegate));
        EXPECT_FALSE(delegate->completionError());
        auto requests = server_.requests();
        // One request for the redirect itself and one for its target; the checks that follow look
        // at the second.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].path, "/echo");
        EXPECT_EQ(requests[1].method, c.expectedMethod);
        EXPECT_EQ(requests[1].body, c.keepsBody ? "body" : "");
        // The caller's Authorization is dropped on the second hop even though the server is the
        // same, while an ordinary custom field travels along.
        EXPECT_EQ(requests[1].header("Authorization"), "");
        EXPECT_EQ(requests[1].header("X-Custom"), "kept");
        EXPECT_TRUE(delegate->has("redirect " + std::to_string(c.status)));
        ASSERT_TRUE(delegate->metrics());
        // Metrics hold one transaction for each hop, so a single redirect gives two transactions
        // and a redirect count of one.
        EXPECT_EQ(delegate->metrics()->transactionMetrics.size(), 2u);
        EXPECT_EQ(delegate->metrics()->redirectCount, 1);
    }
}

TEST_F(URLSessionIntegrationTest, DelegateDecidesWhetherAndWhereARedirectGoes) {
    auto session = makeSession();
    // Returning nothing refuses the redirect. The 302 then becomes the task's final response,
    // delivered with its own body and without an error, and the target is never requested.
    delegate_->redirectDecision = [](const HTTPURLResponse&, URLRequest) { return std::nullopt; };
    session->dataTask(url("/redirect/302?to=/echo"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_FALSE(delegate_->completionError());
    EXPECT_TRUE(delegate_->has("response 302"));
    EXPECT_EQ(text(delegate_->data()), "redirecting");
    EXPECT_EQ(server_.requestCount(), 1u);

    auto second = std::make_shared<RecordingDelegate>();
    // The delegate receives the proposed next request and may change it. Here the proposal for
    // /echo is turned into one for /status/204 with an extra field, and the server must see
    // exactly that.
    second->redirectDecision = [this](const HTTPURLResponse&, URLRequest request) {
        request.setURL(url("/status/204"));
        request.setValue("added", "X-Added");
        return std::optional<URLRequest>(std::move(request));
    };
    auto other = URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), second);
    sessions_.push_back(other);
    other->dataTask(url("/redirect/302?to=/echo"))->resume();
    ASSERT_TRUE(waitForCompletion(*second));
    EXPECT_TRUE(second->has("response 204"));
    EXPECT_EQ(server_.lastRequest()->path, "/status/204");
    EXPECT_EQ(server_.lastRequest()->header("X-Added"), "added");
}

TEST_F(URLSessionIntegrationTest, TooManyRedirectsFail) {
    auto session = makeSession();
    session->dataTask(url("/redirect-loop"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::httpTooManyRedirects));
    // The first request plus sixteen followed redirects make 17. The seventeenth answer redirects
    // once more, and that is where the task fails instead of sending another request.
    EXPECT_EQ(server_.requestCount(), 17u);
}

// Only cancelling the challenge makes the task fail. Answering without a credential, by default
// handling or by rejecting the protection space lets the 401 through as an ordinary response with
// its body, and a usable credential leads to the 200.
TEST_F(URLSessionIntegrationTest, ChallengeAnswersDecideTheOutcome) {
    struct Case {
        std::string name;
        AuthChallengeDisposition disposition;
        std::shared_ptr<URLCredential> credential;
        std::optional<int> status;  // nothing: fails with cancelled
        std::string body;
    };
    const std::vector<Case> cases{
        {"cancel", AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr, std::nullopt,
         ""},
        {"no credential", AuthChallengeDisposition::useCredential, nullptr, 401, "denied"},
        {"default", AuthChallengeDisposition::performDefaultHandling, nullptr, 401, "denied"},
        {"reject", AuthChallengeDisposition::rejectProtectionSpace, nullptr, 401, "denied"},
        {"credential", AuthChallengeDisposition::useCredential,
         std::make_shared<URLCredential>("user", "secret"), 200, "authenticated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<RecordingDelegate>();
        // The answer refers to the loop's current case, which stays valid because the iteration
        // waits for completion before it moves on.
        delegate->challengeAnswer = [&](const RecordingDelegate::Challenge&) {
            return std::make_pair(c.disposition, c.credential);
        };
        auto session =
            URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), delegate);
        sessions_.push_back(session);
        auto task = session->dataTask(url("/auth/basic"));
        task->resume();
        ASSERT_TRUE(waitForCompletion(*delegate));
        auto challenges = delegate->taskChallenges();
        // One challenge in every case: neither a refusal nor an accepted credential makes the
        // session ask again.
        ASSERT_EQ(challenges.size(), 1u);
        EXPECT_EQ(challenges[0].method, NSURLAuthenticationMethodHTTPBasic);
        EXPECT_EQ(challenges[0].realm, "veltra-test");
        EXPECT_EQ(challenges[0].previousFailureCount, 0);
        EXPECT_EQ(challenges[0].failureStatus, 401);
        // A cancelled challenge hides the 401 altogether: neither delegate nor task gets a
        // response, and the refusal's body is not delivered.
        if (!c.status) {
            EXPECT_TRUE(isURLError(delegate->completionError(), URLError::cancelled));
            EXPECT_FALSE(delegate->response());
            EXPECT_FALSE(task->response());
            EXPECT_TRUE(delegate->data().empty());
            // The checks below read the expected status, which is empty in this case.
            continue;
        }
        EXPECT_FALSE(delegate->completionError());
        EXPECT_TRUE(delegate->has("response " + std::to_string(*c.status)));
        EXPECT_EQ(text(delegate->data()), c.body);
    }
}

TEST_F(URLSessionIntegrationTest, WrongCredentialsChallengeAgainWithAFailureCount) {
    auto session = makeSession();
    delegate_->challengeAnswer = [](const RecordingDelegate::Challenge& challenge) {
        // The failure count tells the attempts apart. It is 0 on the first challenge, which gets
        // the wrong password, and 1 on the second, which gets the right one.
        if (challenge.previousFailureCount == 0)
            return std::make_pair(AuthChallengeDisposition::useCredential,
                                  std::make_shared<URLCredential>("user", "wrong"));
        return std::make_pair(AuthChallengeDisposition::useCredential,
                              std::make_shared<URLCredential>("user", "secret"));
    };
    session->dataTask(url("/auth/basic"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    auto challenges = delegate_->taskChallenges();
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(challenges[1].previousFailureCount, 1);
    // The body is that of the accepted request alone; nothing from the two refusals before it was
    // delivered.
    EXPECT_EQ(text(delegate_->data()), "authenticated");
}

TEST_F(URLSessionIntegrationTest, CredentialsInTheURLAnswerAChallengeButAreNotSentUnasked) {
    auto session = makeSession();
    auto address = server_.url("/auth/basic");
    address.insert(address.find("127.0.0.1"), "user:secret@");
    session->dataTask(*URL::make(address))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_EQ(text(delegate_->data()), "authenticated");
    // The log shows the order: a first request without credentials, then a second one once the
    // server has asked for them. No delegate answer is set up, so the credentials can only come
    // from the URL.
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "");
}

TEST_F(URLSessionIntegrationTest, SchemesThePlatformCannotAnswerRaiseNoChallenge) {
    auto session = makeSession();
    session->dataTask(url("/auth/bearer"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    // The delegate is not consulted about a bearer challenge. The 401 arrives as a normal
    // response, with the challenge field and the body intact for the caller to interpret.
    EXPECT_TRUE(delegate_->taskChallenges().empty());
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(delegate_->response());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 401);
    EXPECT_TRUE(response->value("Www-Authenticate"));
    EXPECT_NE(text(delegate_->data()).find("invalid_token"), std::string::npos);
}

TEST_F(URLSessionIntegrationTest, IdleTimeOutFollowsTheProcessClock) {
    auto session = makeSession();
    URLRequest request(url("/stall?size=1000"));
    // The limit is ten seconds on the test clock. Advancing by 9 must leave the task running, and
    // a further 2 bring the idle time to 11, past the limit.
    request.setTimeoutInterval(10);
    auto task = session->dataTask(request);
    task->resume();
    // The route sends 1000 bytes and then stalls, so reaching that size means the load is idle
    // from here on.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->data().size() == 1000; }));
    // The body reaches the delegate as it allows the response; the loading thread hears that
    // answer a moment later, and the idle time counts from it.
    ASSERT_TRUE(drainLoadLoop());
    clock().advance(std::chrono::seconds(9));
    // A time-out that fell due now was handed to the loading thread during the advance, ahead of
    // anything queued after it: once a later request has been served, it would have ended the
    // task.
    std::atomic<bool> probed{false};
    // The probe has its own session and delegate, so its events do not mix with those of the task
    // under test.
    auto probeSession = URLSession::make(URLSessionConfiguration::ephemeralConfiguration(),
                                         std::make_shared<RecordingDelegate>());
    sessions_.push_back(probeSession);
    probeSession->dataTask(URLRequest(url("/echo")), [&](auto, auto, auto) { probed = true; })
        ->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return probed.load(); }));
    EXPECT_EQ(task->state(), URLSessionTask::State::running);
    // A completion that is already queued would be recorded here, so the check that follows does
    // not pass merely because the callback has yet to run.
    drainMainQueue();
    EXPECT_FALSE(delegate_->completed());
    clock().advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::timedOut));
    EXPECT_EQ(task->state(), URLSessionTask::State::completed);
    // The request that was in flight is in the metrics.
    const auto metrics = delegate_->metrics();
    ASSERT_TRUE(metrics);
    ASSERT_EQ(metrics->transactionMetrics.size(), 1u);
    const auto& transaction = metrics->transactionMetrics[0];
    EXPECT_EQ(transaction.request.url(), request.url());
    // The response had arrived before the stall, so the transaction keeps its 200 although the
    // task as a whole timed out.
    auto answered = std::dynamic_pointer_cast<const HTTPURLResponse>(transaction.response);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->statusCode(), 200);
    routes_->gate().open();
}

// The bound is inclusive. A body of 4096 bytes fails with a limit of 4095 and passes with 4096.
// The chunked body has no announced length, so its 4 times 1024 bytes are found to exceed 3000
// only as they arrive.
TEST_F(URLSessionIntegrationTest, ABodyPastTheRequestsMaximumFailsTheDataTask) {
    server_.on("GET", "/sized", LocalServer::reply(200, std::string(4096, 'x')));
    struct Case {
        std::string name;
        std::string path;
        std::int64_t limit;
        bool fails;
    };
    const std::vector<Case> table{
        {"announced length past the bound", "/sized", 4095, true},
        {"announced length at the bound", "/sized", 4096, false},
        {"chunked body past the bound", "/chunked?count=4&size=1024", 3000, true},
    };
    // One session can serve every case, since results go to the completion handler's locals and
    // not to the shared delegate.
    auto session = makeSession();
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        URLRequest request(url(c.path));
        request.setMaximumBodySize(c.limit);
        std::mutex mutex;
        std::optional<Bytes> body;
        ErrorPtr error;
        std::atomic<bool> done{false};
        session
            ->dataTask(request,
                       [&](std::optional<Bytes> data, URLResponsePtr, ErrorPtr failure) {
                           std::lock_guard lock(mutex);
                           body = std::move(data);
                           error = std::move(failure);
                           done = true;
                       })
            ->resume();
        ASSERT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
        // The handler sets done while it still holds the mutex, so taking the lock here waits
        // until it has finished with these locals.
        std::lock_guard lock(mutex);
        if (c.fails) {
            EXPECT_TRUE(isURLError(error, URLError::dataLengthExceedsMaximum));
            // A body that grows too large is not handed over in part: the handler gets the error
            // and no data.
            EXPECT_FALSE(body);
        } else {
            EXPECT_FALSE(error);
            ASSERT_TRUE(body);
            EXPECT_EQ(body->size(), 4096u);
        }
    }
}

TEST_F(URLSessionIntegrationTest, AHeaderTooLargeForTheTransportIsABadServerResponse) {
    server_.on("GET", "/huge-header", [](const LocalServer::Request&, LocalServer::Response& r) {
        // A field of 400 KiB, that is 409600 bytes, beside a tiny body, so the header alone can be
        // what makes the load fail.
        r.set_header("X-Huge", std::string(400 * 1024, 'h'));
        r.set_content("small", "text/plain");
    });
    auto session = makeSession();
    session->dataTask(url("/huge-header"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::badServerResponse))
        << delegate_->completionError()->localizedDescription();
}

TEST_F(URLSessionIntegrationTest, CookiesAreStoredSentAndAnnounced) {
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setHTTPCookieAcceptPolicy(HTTPCookieAcceptPolicy::always);
    auto storage = configuration->httpCookieStorage();
    std::atomic<int> changes{0};
    // Observing this storage object in particular keeps cookie changes in other storages out of
    // the count.
    auto observer = NotificationCenter::defaultCenter()->addObserver(
        NSHTTPCookieManagerCookiesChangedNotification, storage.get(),
        [&](const Notification&) { ++changes; });
    auto session = makeSession(configuration);
    session->dataTask(url("/cookies/set?sid=abc&lang=en"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_EQ(storage->cookies().size(), 2u);
    // The response sets two cookies but is announced once, so observers hear of a change per
    // response here and not per cookie.
    EXPECT_EQ(changes, 1);

    session->dataTask(url("/cookies/echo"))->resume();
    // Completions add up on the shared delegate, so the second task is awaited as the second
    // completion and the third task as the third.
    ASSERT_TRUE(waitForCompletion(*delegate_, 2));
    const std::string cookieHeader = server_.lastRequest()->header("Cookie");
    // The two pairs are searched for separately because their order in the Cookie field is not
    // part of what is checked.
    EXPECT_NE(cookieHeader.find("sid=abc"), std::string::npos);
    EXPECT_NE(cookieHeader.find("lang=en"), std::string::npos);

    // A request that does not handle cookies neither sends them.
    URLRequest request(url("/cookies/echo"));
    request.setHTTPShouldHandleCookies(false);
    session->dataTask(request)->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_, 3));
    EXPECT_EQ(server_.lastRequest()->header("Cookie"), "");
}

TEST_F(URLSessionIntegrationTest, RedirectHopsRecomputeCookies) {
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setHTTPCookieAcceptPolicy(HTTPCookieAcceptPolicy::always);
    auto session = makeSession(configuration);
    // The cookie set by the redirect response itself goes out on the next hop; the caller's own
    // Cookie header does not travel.
    URLRequest request(url("/redirect/302?to=/cookies/echo"));
    request.setValue("mine=1", "Cookie");
    // The domain and path match both hops, so this cookie could be sent on either of them. That
    // makes the difference between the two requests below meaningful.
    configuration->httpCookieStorage()->setCookie(
        HTTPCookie::make({{"Name", std::string("stored")},
                          {"Value", std::string("2")},
                          {"Domain", std::string("127.0.0.1")},
                          {"Path", std::string("/")}}));
    session->dataTask(request)->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    // On the first hop the caller's own Cookie field takes the place of the stored cookies. On the
    // second hop that field is gone and the value is computed from the storage.
    EXPECT_EQ(requests[0].header("Cookie"), "mine=1");
    EXPECT_EQ(requests[1].header("Cookie"), "stored=2");
}

TEST_F(URLSessionIntegrationTest, InvalidateAndCancelCompletesEveryPendingTask) {
    auto session = makeSession();
    auto running = session->dataTask(url("/stall?size=100"));
    running->resume();
    // This task is never resumed, yet invalidation must complete it as well. That is why two
    // completions are awaited below.
    auto suspended = session->dataTask(url("/echo"));
    // Waits for part of the body, so that the cancellation meets a load that is truly under way.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->data().size() == 100; }));
    std::weak_ptr<URLSessionDelegate> weakDelegate = delegate_;
    session->invalidateAndCancel();
    ASSERT_TRUE(waitForCompletion(*delegate_, 2));
    EXPECT_TRUE(isURLError(running->error(), URLError::cancelled));
    EXPECT_TRUE(isURLError(suspended->error(), URLError::cancelled));
    EXPECT_EQ(suspended->state(), URLSessionTask::State::completed);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->has("invalid"); }));
    // The invalidation is reported after the completions of all tasks, as the last event the
    // delegate receives.
    EXPECT_EQ(delegate_->events().back(), "invalid");
    // The session lets go of its delegate once it is invalid.
    EXPECT_FALSE(session->delegate());

    // A task made afterwards fails when resumed; nothing reaches the released delegate.
    auto late = session->dataTask(url("/echo"));
    late->resume();
    // No delegate is left to report the completion, so the test polls the task's state instead.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return late->state() == URLSessionTask::State::completed; }));
    EXPECT_TRUE(isURLError(late->error(), URLError::cancelled));
}

TEST_F(URLSessionIntegrationTest, FinishTasksAndInvalidateLetsTasksFinish) {
    auto session = makeSession();
    session->dataTask(url("/chunked?count=3&size=10"))->resume();
    // Called while the task is still pending: the load must run to its end, and the delegate hears
    // of the invalidation afterwards.
    session->finishTasksAndInvalidate();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->has("invalid"); }));
    EXPECT_FALSE(delegate_->completionError());
    // Three chunks of 10 bytes: the body is complete despite the invalidation.
    EXPECT_EQ(delegate_->data().size(), 30u);
    auto events = delegate_->events();
    // The event before the last is the completion, so the invalidation came directly after it.
    EXPECT_EQ(events[events.size() - 2], "complete");
}

TEST_F(URLSessionIntegrationTest, CancellingARunningTaskCompletesItOnce) {
    auto session = makeSession();
    auto task = session->dataTask(url("/stall?size=10"));
    task->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->data().size() == 10; }));
    task->cancel();
    // The second call must have no effect, whether or not the first has been carried out by then.
    task->cancel();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::cancelled));
    // Opening the gate and waiting for the session to become invalid gives a stray second
    // completion every chance to appear before the completions are counted.
    routes_->gate().open();
    session->finishTasksAndInvalidate();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->has("invalid"); }));
    EXPECT_EQ(delegate_->completions(), 1);
}

// The device's network switched off: a request fails before it reaches the server, and a load
// under way loses its connection when more of it arrives; switched on, requests get through.
TEST_F(URLSessionIntegrationTest, TheNetworkSwitchedOffFailsRequestsAsNotConnected) {
    // Replaces the current network path source for as long as the object lives. The destructor
    // clears it, so a failed assertion that leaves the test early does not pass the scripted
    // network on to later tests. The member's initializer runs before the constructor body, so the
    // source exists when it is installed.
    struct SwitchedNetwork {
        std::shared_ptr<ScriptedNetworkPathSource> source =
            std::make_shared<ScriptedNetworkPathSource>();
        SwitchedNetwork() { NetworkPathSource::setCurrent(source); }
        ~SwitchedNetwork() { NetworkPathSource::setCurrent(nullptr); }
    } network;
    auto session = makeSession();
    auto stalled = std::make_shared<RecordingDelegate>();
    auto other = URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), stalled);
    sessions_.push_back(other);
    other->dataTask(url("/stall?size=10"))->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return stalled->data().size() == 10; }));
    // Forgets the stalled request, so that the counts below cover only what is sent after the
    // switch.
    server_.clearRequests();

    // The reported path and the refusal of connections are separate switches. Both are set here to
    // take the device offline and both are set back later.
    network.source->setPath(ScriptedNetworkPathSource::offline());
    network.source->setRefusesConnections(true);
    session->dataTask(url("/echo"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::notConnectedToInternet));
    EXPECT_EQ(server_.requestCount(), 0u);
    // Lets the server send the rest of the stalled body. Its arrival is what makes the open load
    // notice the lost network.
    routes_->gate().open();
    ASSERT_TRUE(waitForCompletion(*stalled));
    EXPECT_TRUE(isURLError(stalled->completionError(), URLError::networkConnectionLost));
    // Still the 10 bytes from before the switch: what the server sent while offline never reached
    // the delegate.
    EXPECT_EQ(stalled->data().size(), 10u);

    network.source->setPath(ScriptedNetworkPathSource::online());
    network.source->setRefusesConnections(false);
    auto again = std::make_shared<RecordingDelegate>();
    auto third = URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), again);
    sessions_.push_back(third);
    third->dataTask(url("/echo"))->resume();
    ASSERT_TRUE(waitForCompletion(*again));
    EXPECT_FALSE(again->completionError());
    // Only the request made after switching back on is in the log; the offline one left no trace
    // there.
    EXPECT_EQ(server_.requestCount(), 1u);
}

TEST_F(URLSessionIntegrationTest, ResponseDispositionCancelStopsTheTask) {
    auto session = makeSession();
    // The delegate's answer to the response is to cancel, so the task ends with a cancelled error
    // and the body is withheld, although the server had one to send.
    delegate_->disposition = URLSessionResponseDisposition::cancel;
    session->dataTask(url("/chunked?count=2&size=5"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::cancelled));
    EXPECT_TRUE(delegate_->data().empty());
}

TEST_F(URLSessionIntegrationTest, FileURLsGiveAPlainResponse) {
    const auto path = home().root() / "page.html";
    {
        // The inner scope closes the file, which flushes it, before the session reads it.
        std::ofstream out(path);
        out << "<p>hi</p>";
    }
    auto session = makeSession();
    session->dataTask(URL::fileURL(path))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    auto response = delegate_->response();
    ASSERT_TRUE(response);
    // A file has no status or header fields, so the response must be the plain base type and the
    // cast has to give null.
    EXPECT_FALSE(std::dynamic_pointer_cast<const HTTPURLResponse>(response));
    EXPECT_EQ(response->mimeType(), "text/html");
    // The nine characters of the markup written above: 3 for the opening tag, 2 for the text and 4
    // for the closing tag.
    EXPECT_EQ(response->expectedContentLength(), 9);
    EXPECT_EQ(text(delegate_->data()), "<p>hi</p>");

    auto missing = std::make_shared<RecordingDelegate>();
    auto other = URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), missing);
    sessions_.push_back(other);
    other->dataTask(URL::fileURL(home().root() / "missing"))->resume();
    ASSERT_TRUE(waitForCompletion(*missing));
    EXPECT_TRUE(isURLError(missing->completionError(), URLError::fileDoesNotExist));
}

TEST_F(URLSessionIntegrationTest, RefusesURLsItCannotLoad) {
    const std::vector<std::pair<std::string, URLError::Code>> cases{
        {"ftp://127.0.0.1/file", URLError::unsupportedURL},
        {"mailto:someone@example.com", URLError::unsupportedURL},
        {"http:///nohost", URLError::badURL},
    };
    for (const auto& [address, code] : cases) {
        SCOPED_TRACE(address);
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session =
            URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), delegate);
        sessions_.push_back(session);
        auto parsed = URL::make(address);
        // These addresses do parse. The refusal comes later, through the task's completion, so
        // callers handle it like any other load error.
        ASSERT_TRUE(parsed);
        session->dataTask(*parsed)->resume();
        ASSERT_TRUE(waitForCompletion(*delegate));
        EXPECT_TRUE(isURLError(delegate->completionError(), code));
    }
}

TEST_F(URLSessionIntegrationTest, ACutResponseFailsAsALostConnection) {
    auto session = makeSession();
    session->dataTask(url("/reset?size=500"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::networkConnectionLost));
    // The bytes received before the connection broke are still delivered, and the error follows
    // them. A caller must therefore not take delivered data as a sign of a whole body.
    EXPECT_EQ(delegate_->data().size(), 500u);
}

TEST_F(URLSessionIntegrationTest, UploadsALargeFileIntact) {
    const auto path = home().root() / "upload.bin";
    // 8 MiB and 13 bytes, 8388621 in all, so the size is no multiple of a usual buffer size and
    // the last piece sent is a short one.
    const std::string content = HTTPTestRoutes::pattern(7, 8 * 1024 * 1024 + 13);
    {
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    auto session = makeSession();
    URLRequest request(url("/upload"));
    request.setHTTPMethod("POST");
    auto task = session->uploadTask(request, URL::fileURL(path));
    // The size is known from the file before the task has even been resumed.
    EXPECT_EQ(task->countOfBytesExpectedToSend(), static_cast<std::int64_t>(content.size()));
    const auto started = std::chrono::steady_clock::now();
    task->resume();
    // A transfer this large gets a longer limit than the default wait.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return delegate_->completed(); }, std::chrono::seconds(30)));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(delegate_->completionError());
    // The route answers with a digest of what it received, so the content is verified without
    // sending 8 MiB back.
    EXPECT_EQ(text(delegate_->data()), HTTPTestRoutes::sha256Hex(content));
    EXPECT_EQ(delegate_->bytesSent(), static_cast<std::int64_t>(content.size()));
    // Paced, a call every 10 ms at most and the last one, not one for each piece sent.
    EXPECT_LE(delegate_->sendReports(), took / std::chrono::milliseconds(10) + 2);
    EXPECT_EQ(task->countOfBytesSent(), static_cast<std::int64_t>(content.size()));
    EXPECT_EQ(task->progress()->fractionCompleted(), 1.0);
}

TEST_F(URLSessionIntegrationTest, UploadFromAMissingFileFails) {
    auto session = makeSession();
    URLRequest request(url("/upload"));
    request.setHTTPMethod("POST");
    session->uploadTask(request, URL::fileURL(home().root() / "nothing"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::fileDoesNotExist));
    // The file is found not to exist before anything is sent, so the server never sees a request
    // with an empty body.
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(URLSessionIntegrationTest, BodyStreamsAreSentChunkedAndCannotBeReplayed) {
    auto session = makeSession();
    const std::string content = HTTPTestRoutes::pattern(0, 300'000);
    URLRequest request(url("/upload"));
    request.setHTTPMethod("POST");
    request.setHTTPBodyStream(InputStream::make(bytes(content)));
    session->dataTask(request)->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_EQ(text(delegate_->data()), HTTPTestRoutes::sha256Hex(content));

    // A 307 must send the body again: a delegate without a new stream fails the task.
    auto second = std::make_shared<RecordingDelegate>();
    auto other = URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), second);
    sessions_.push_back(other);
    URLRequest redirected(url("/redirect/307?to=/upload"));
    redirected.setHTTPMethod("POST");
    // The first hop reads this stream to its end. Unlike a body held as bytes it cannot be sent a
    // second time, so following the 307 depends on the delegate for a new one.
    redirected.setHTTPBodyStream(InputStream::make(bytes("abc")));
    other->dataTask(redirected)->resume();
    ASSERT_TRUE(waitForCompletion(*second));
    EXPECT_TRUE(isURLError(second->completionError(), URLError::requestBodyStreamExhausted));
}

TEST_F(URLSessionIntegrationTest, ALargeBodyFlowsThroughABoundStreamToAnotherThread) {
    auto session = makeSession();
    // The buffer holds 64 KiB while the body is 160 times 65536 bytes, about 10 MiB. The
    // delegate's writes can therefore finish only because the other thread keeps reading.
    auto [input, output] = Stream::getBoundStreams(64 * 1024);
    output->open();
    input->open();
    delegate_->onData = [output = output](const Bytes& data) {
        std::size_t offset = 0;
        while (offset < data.size()) {
            // A write may take fewer bytes than offered when the buffer has little room, so the
            // loop goes on from the first byte not yet taken.
            const auto count = output->write(data.data() + offset, data.size() - offset);
            ASSERT_GT(count, 0);
            offset += static_cast<std::size_t>(count);
        }
    };
    std::string received;
    // The stream is captured by an initializer of its own, which gives the thread its own
    // reference. The loop ends when a read returns zero or less, that is at the end of the stream
    // or on an error.
    std::thread reader([&, input = input] {
        std::vector<std::uint8_t> buffer(10'000);
        while (true) {
            const auto count = input->read(buffer.data(), buffer.size());
            if (count <= 0)
                break;
            received.append(buffer.begin(), buffer.begin() + count);
        }
    });
    session->dataTask(url("/chunked?count=160&size=65536"))->resume();
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return delegate_->completed(); }, std::chrono::seconds(30)));
    // Must come before the join: the reader leaves its loop only once the writing end is closed.
    // After the join, received can be read without a lock.
    output->close();
    reader.join();
    EXPECT_FALSE(delegate_->completionError());
    ASSERT_EQ(received.size(), 160u * 65536u);
    EXPECT_EQ(received, HTTPTestRoutes::pattern(0, received.size()));
}

// A body another thread writes as it goes, through a small buffer the transfer drains as it
// fills; a task cancelled meanwhile lets the writer fail rather than wait for ever.
TEST_F(URLSessionIntegrationTest, ABodyWrittenOnAnotherThreadIsSentWhole) {
    const std::string content = HTTPTestRoutes::pattern(0, 3'000'000);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "whole");
        auto delegate = std::make_shared<RecordingDelegate>();
        auto session =
            URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), delegate);
        sessions_.push_back(session);
        // Each piece written below is up to 70001 bytes, more than four times this buffer, so the
        // writer has to wait for the transfer to make room within a single piece.
        auto [input, output] = Stream::getBoundStreams(16 * 1024);
        output->open();
        URLRequest request(url("/upload"));
        request.setHTTPMethod("POST");
        request.setHTTPBodyStream(input);
        auto task = session->dataTask(request);
        // Stays at -1 while no write has failed; otherwise it is the offset at which the refused
        // piece begins, for example 70001 for the second piece.
        std::atomic<std::ptrdiff_t> failedAt{-1};
        std::atomic<bool> cancelled{false};
        std::atomic<bool> writerDone{false};
        std::thread writer([&, output = output] {
            // The destructor reports the thread as finished on both ways out, the early return
            // after a failed write as well as the normal end.
            struct Done {
                std::atomic<bool>& done;
                ~Done() { done = true; }
            } done{writerDone};
            std::size_t offset = 0;
            for (std::size_t round = 0; offset < content.size(); ++round) {
                // Once a piece went, the cancelled task's writer goes on only after the cancel.
                const auto giveUp = std::chrono::steady_clock::now() + kTestWaitLimit;
                while (cancel && round == 1 && !cancelled &&
                       std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // The 3000000 bytes take 43 rounds: 42 pieces of 70001 bytes and a last one of
                // 59958.
                const std::size_t size = std::min<std::size_t>(content.size() - offset, 70'001);
                const auto* data = reinterpret_cast<const std::uint8_t*>(content.data()) + offset;
                if (output->writeBlock(Bytes(data, data + size)) < 0) {
                    failedAt = static_cast<std::ptrdiff_t>(offset);
                    return;
                }
                offset += size;
                // A short pause in every eighth round lets the transfer catch up and drain the
                // buffer, so it also has to cope with a body that is not ready yet.
                if (round % 8 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Closing marks the end of the body. The stream announces no length, so the transfer
            // would otherwise go on waiting for more.
            output->close();
        });
        task->resume();
        if (cancel) {
            ASSERT_TRUE(pumpMainQueueUntil([&] { return task->countOfBytesSent() > 0; }));
            task->cancel();
            // Set after the cancel call, because the writer holds its second piece back until it
            // sees this flag.
            cancelled = true;
        }
        ASSERT_TRUE(waitForCompletion(*delegate));
        const auto giveUp = std::chrono::steady_clock::now() + kTestWaitLimit;
        // Polls up to a deadline instead of joining at once, so that a writer stuck in a write is
        // reported by the expectation below and not just as a test that hangs.
        while (!writerDone && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(writerDone) << "the writer still waits for room";
        input->close();
        writer.join();
        if (cancel) {
            EXPECT_TRUE(isURLError(delegate->completionError(), URLError::cancelled));
            EXPECT_GT(failedAt.load(), 0);
            // To the writer a cancelled transfer looks like a pipe whose reading end is gone.
            EXPECT_EQ(output->streamError()->code(), EPIPE);
        } else {
            EXPECT_FALSE(delegate->completionError());
            EXPECT_EQ(failedAt.load(), -1);
            EXPECT_EQ(text(delegate->data()), HTTPTestRoutes::sha256Hex(content));
        }
    }
}

TEST_F(URLSessionIntegrationTest, ASuspendedTaskContinuesWhenResumed) {
    auto session = makeSession();
    URLRequest request(url("/dribble?count=3&size=100"));
    request.setTimeoutInterval(5);
    auto task = session->dataTask(request);
    task->resume();
    // The first of three pieces has arrived and the server holds back the other two until the gate
    // opens.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->data().size() == 100; }));
    task->suspend();
    EXPECT_EQ(task->state(), URLSessionTask::State::suspended);
    // A suspended task does not time out, however long it waits.
    clock().advance(std::chrono::seconds(60));
    task->resume();
    // The server still holds the rest of the body, so the task cannot have completed yet.
    EXPECT_EQ(task->state(), URLSessionTask::State::running);
    routes_->gate().open();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_FALSE(delegate_->completionError());
    // All 300 bytes in order, so suspending neither lost nor repeated any part of the body.
    EXPECT_EQ(text(delegate_->data()), HTTPTestRoutes::pattern(0, 300));
}

TEST_F(URLSessionIntegrationTest, HeaderValuesCannotInjectFields) {
    auto session = makeSession();
    URLRequest request(url("/echo"));
    // The carriage return and the line feed each become a space, which is why two spaces stand in
    // the value expected below. Sent as they are, they would end the field and start a new one.
    request.setValue("a\r\nX-Injected: 1", "X-Value");
    // A space is not allowed in a field name. The request as a whole must still go through in
    // spite of it.
    request.setValue("x", "Bad Name");
    session->dataTask(request)->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    auto recorded = server_.lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->header("X-Injected"), "");
    EXPECT_EQ(recorded->header("X-Value"), "a  X-Injected: 1");
}

TEST_F(URLSessionIntegrationTest, ABearerRefusalIsDeliveredAndTheRetrySucceeds) {
    auto session = makeSession();
    std::vector<int> statuses;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Zero means no answer yet, which no HTTP status can be mistaken for. The variable is new
        // for each attempt, so the wait cannot be satisfied by the previous one.
        std::atomic<int> status = 0;
        session
            ->dataTask(
                URLRequest(url("/auth/once")),
                [&](std::optional<Bytes>, URLResponsePtr response, ErrorPtr error) {
                    // A 401 is a delivered response and not a load error, so this holds on both
                    // attempts.
                    EXPECT_FALSE(error);
                    status =
                        std::dynamic_pointer_cast<const HTTPURLResponse>(response)->statusCode();
                })
            ->resume();
        ASSERT_TRUE(pumpMainQueueUntil([&] { return status != 0; }));
        statuses.push_back(status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{401, 200}));
    // One request for each attempt: the session did not repeat the refused one by itself.
    EXPECT_EQ(routes_->onceCount(), 2);
}

TEST_F(URLSessionIntegrationTest, HeadRequestsHaveNoBody) {
    auto session = makeSession();
    URLRequest request(url("/status/200"));
    request.setHTTPMethod("HEAD");
    session->dataTask(request)->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_FALSE(delegate_->completionError());
    // The response is delivered as for a GET and the task completes normally, without waiting for
    // a body that a HEAD answer does not carry.
    EXPECT_TRUE(delegate_->has("response 200"));
    EXPECT_TRUE(delegate_->data().empty());
    EXPECT_EQ(server_.lastRequest()->method, "HEAD");
}

namespace {

// Lists the session's tasks from inside each completion.
class ListingDelegate final : public RecordingDelegate {
  public:
    void didComplete(const SessionPtr& session, const TaskPtr& task,
                     const ErrorPtr& error) override {
        // Asked before the base class records the completion, so the list is requested while the
        // completion is still being delivered. The callback uses this object, which therefore has
        // to outlive it; the test ensures that by waiting for the result.
        session->getAllTasks([this](std::vector<std::shared_ptr<URLSessionTask>> tasks) {
            std::lock_guard lock(mutex);
            listed = tasks.size();
        });
        RecordingDelegate::didComplete(session, task, error);
    }
    // Empty until the callback has run, which lets a caller tell an answer still to come from an
    // answer of zero tasks.
    std::optional<std::size_t> listedTasks() const {
        std::lock_guard lock(mutex);
        return listed;
    }

  private:
    // Guards the count between the callback that writes it and the test that polls it; mutable so
    // that the const getter can lock it.
    mutable std::mutex mutex;
    std::optional<std::size_t> listed;
};

}  // namespace

TEST_F(URLSessionIntegrationTest, ATaskWhoseCompletionIsBeingDeliveredIsNoLongerListed) {
    auto delegate = std::make_shared<ListingDelegate>();
    auto session = URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), delegate);
    sessions_.push_back(session);
    session->dataTask(url("/status/200"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate));
    // A second wait is needed because the completion may be recorded before the list has been
    // handed back.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->listedTasks().has_value(); }));
    // The session drops a task from its list before it delivers the completion, so the finishing
    // task does not see itself there.
    EXPECT_EQ(delegate->listedTasks(), 0u);
}

/*
 * Stores what the session reports to its delegate and gives the tests copies of it, with one mutex
 * guarding the recorded state on both sides. A callback typically saves its values, appends a line
 * to the event list, and then answers the session with a scripted or default choice. The fixture
 * part ties sessions to the loopback server: it makes them, waits on the delegate's completion
 * count and cancels them at the end.
 */
#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"

#include <fstream>

// Copies byte for byte without checking an encoding, so zero bytes survive in the string.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Takes the mutex itself, and std::mutex is not recursive, so callers must have released it. That
// is why the callbacks close their locked block before calling this.
void RecordingDelegate::record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<std::string> RecordingDelegate::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Compares whole entries: "response" does not match a recorded "response 204".
bool RecordingDelegate::has(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return std::find(events_.begin(), events_.end(), event) != events_.end();
}

// Takes no lock of its own because completions() does; locking here too would deadlock.
bool RecordingDelegate::completed() const {
    return completions() > 0;
}

int RecordingDelegate::completions() const {
    std::lock_guard lock(mutex_);
    return completions_;
}

// The error of the latest completion: null before the first one and again after a task that
// succeeded.
ErrorPtr RecordingDelegate::completionError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// The bytes of all data callbacks joined in order of arrival. Nothing clears them between tasks,
// so two loads on one delegate give both bodies in one buffer.
Bytes RecordingDelegate::data() const {
    std::lock_guard lock(mutex_);
    return data_;
}

URLResponsePtr RecordingDelegate::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

std::vector<RecordingDelegate::Challenge> RecordingDelegate::taskChallenges() const {
    std::lock_guard lock(mutex_);
    return taskChallenges_;
}

std::vector<RecordingDelegate::Challenge> RecordingDelegate::sessionChallenges() const {
    std::lock_guard lock(mutex_);
    return sessionChallenges_;
}

std::optional<URLSessionTaskMetrics> RecordingDelegate::metrics() const {
    std::lock_guard lock(mutex_);
    return metrics_;
}

std::int64_t RecordingDelegate::bytesWritten() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::int64_t RecordingDelegate::bytesSent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

int RecordingDelegate::sendReports() const {
    std::lock_guard lock(mutex_);
    return sendReports_;
}

std::optional<std::int64_t> RecordingDelegate::resumedAt() const {
    std::lock_guard lock(mutex_);
    return resumedAt_;
}

std::string RecordingDelegate::downloadedContent() const {
    std::lock_guard lock(mutex_);
    return downloaded_;
}

void RecordingDelegate::didBecomeInvalid(const SessionPtr&, const ErrorPtr&) {
    record("invalid");
}

void RecordingDelegate::didReceiveChallenge(const SessionPtr&,
                                            const URLAuthenticationChallenge& challenge,
                                            ChallengeCompletion completion) {
    {
        std::lock_guard lock(mutex_);
        // The zero is failureStatus: no failure response is looked at for session-level
        // challenges.
        sessionChallenges_.push_back({challenge.protectionSpace().authenticationMethod(),
                                      challenge.protectionSpace().realm(),
                                      challenge.previousFailureCount(), 0,
                                      challenge.protectionSpace().host()});
    }
    record("session-challenge");
    // Runs with the mutex released, so a completion that leads straight into another callback
    // cannot deadlock.
    completion(AuthChallengeDisposition::performDefaultHandling, nullptr);
}

void RecordingDelegate::didFinishEvents(const SessionPtr&) {
    record("events-finished");
}

void RecordingDelegate::willPerformHTTPRedirection(
    const SessionPtr&, const TaskPtr&, const std::shared_ptr<const HTTPURLResponse>& response,
    URLRequest request, CompletionHandler<void(std::optional<URLRequest>)> completion) {
    record("redirect " + std::to_string(response->statusCode()));
    // The decision's result is passed on as it is, including an empty optional in place of a
    // request. Without a decision the proposed request is followed unchanged.
    if (redirectDecision)
        return completion(redirectDecision(*response, std::move(request)));
    completion(std::move(request));
}

void RecordingDelegate::didReceiveTaskChallenge(const SessionPtr&, const TaskPtr&,
                                                const URLAuthenticationChallenge& challenge,
                                                ChallengeCompletion completion) {
    // Null when there is no failure response or it is not an HTTP one; the recorded status is then
    // 0.
    auto failure = std::dynamic_pointer_cast<const HTTPURLResponse>(challenge.failureResponse());
    // Built as a local so that the answer function below can be given it without the lock held.
    Challenge recorded{challenge.protectionSpace().authenticationMethod(),
                       challenge.protectionSpace().realm(), challenge.previousFailureCount(),
                       failure ? failure->statusCode() : 0, challenge.protectionSpace().host()};
    {
        std::lock_guard lock(mutex_);
        taskChallenges_.push_back(recorded);
    }
    record("challenge");
    if (challengeAnswer) {
        auto [disposition, credential] = challengeAnswer(recorded);
        return completion(disposition, std::move(credential));
    }
    completion(AuthChallengeDisposition::performDefaultHandling, nullptr);
}

void RecordingDelegate::didSendBodyData(const SessionPtr&, const TaskPtr&, std::int64_t,
                                        std::int64_t total, std::int64_t) {
    std::lock_guard lock(mutex_);
    // The total is already cumulative, so it replaces the old value: reports with totals 10 and 25
    // leave 25 bytes sent and two reports.
    sent_ = total;
    ++sendReports_;
}

void RecordingDelegate::didFinishCollectingMetrics(const SessionPtr&, const TaskPtr&,
                                                   const URLSessionTaskMetrics& metrics) {
    {
        std::lock_guard lock(mutex_);
        metrics_ = metrics;
    }
    record("metrics");
}

void RecordingDelegate::didComplete(const SessionPtr&, const TaskPtr&, const ErrorPtr& error) {
    {
        std::lock_guard lock(mutex_);
        // The error and the count change under one lock, so whoever sees the new count also sees
        // the error that belongs to it.
        error_ = error;
        ++completions_;
    }
    // Gives "complete" on success and "complete " followed by the error's code on failure.
    record(error ? "complete " + std::to_string(error->code()) : "complete");
}

void RecordingDelegate::didReceiveResponse(
    const SessionPtr&, const DataTaskPtr&, const URLResponsePtr& response,
    CompletionHandler<void(URLSessionResponseDisposition)> completion) {
    {
        std::lock_guard lock(mutex_);
        response_ = response;
    }
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    record(http ? "response " + std::to_string(http->statusCode()) : "response");
    completion(disposition);
}

void RecordingDelegate::didReceiveData(const SessionPtr&, const DataTaskPtr&, const Bytes& data) {
    {
        std::lock_guard lock(mutex_);
        data_.insert(data_.end(), data.begin(), data.end());
    }
    // Called after the bytes are stored and the lock is released, so the hook may itself call
    // data().
    if (onData)
        onData(data);
}

void RecordingDelegate::didFinishDownloading(const SessionPtr&, const DownloadTaskPtr& task,
                                             const URL& location) {
    // Read in full inside the callback, so downloadedContent() does not depend on the file staying
    // at this location. A file that cannot be opened gives an empty string.
    std::ifstream in(location.path(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    {
        std::lock_guard lock(mutex_);
        downloaded_ = std::move(content);
        // The response callback above is for data tasks, so for a download the response is taken
        // from the task.
        response_ = task ? task->response() : nullptr;
    }
    record("downloaded");
    if (onDownloaded)
        onDownloaded(location);
}

void RecordingDelegate::didWriteData(const SessionPtr&, const DownloadTaskPtr&, std::int64_t,
                                     std::int64_t total, std::int64_t) {
    std::lock_guard lock(mutex_);
    written_ = total;
}

void RecordingDelegate::didResumeAtOffset(const SessionPtr&, const DownloadTaskPtr&,
                                          std::int64_t offset, std::int64_t) {
    {
        std::lock_guard lock(mutex_);
        resumedAt_ = offset;
    }
    record("resumed");
}

URLSessionIntegrationTest::URLSessionIntegrationTest(LocalServer::Scheme scheme) : server_(scheme) {
    // routes_ has its member initializer run before this body, so it is ready to be handed to the
    // server.
    server_.install(routes_);
}

URLSessionIntegrationTest::~URLSessionIntegrationTest() {
    // The gate is opened before the sessions are cancelled and the members destroyed, so that
    // nothing is left waiting at it during teardown.
    routes_->gate().open();
    for (const auto& session : sessions_)
        session->invalidateAndCancel();
}

URL URLSessionIntegrationTest::url(const std::string& path) const {
    // Dereferenced unchecked, so the path must give a valid URL when joined to the server's
    // address.
    return *URL::make(server_.url(path));
}

std::shared_ptr<URLSession> URLSessionIntegrationTest::makeSession(
    std::shared_ptr<URLSessionConfiguration> configuration) {
    if (!configuration)
        configuration = URLSessionConfiguration::ephemeralConfiguration();
    auto session = URLSession::make(configuration, delegate_);
    // Kept for the destructor, which cancels whatever the test left running.
    sessions_.push_back(session);
    return session;
}

bool URLSessionIntegrationTest::waitForCompletion(const RecordingDelegate& delegate, int count) {
    // The count is the delegate's total since it was made, not the number since this call, and a
    // higher total also satisfies it.
    return pumpMainQueueUntil([&] { return delegate.completions() >= count; });
}

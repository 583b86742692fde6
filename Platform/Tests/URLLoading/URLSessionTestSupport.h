/*
 * Declares the pieces that URL session tests share: a delegate that keeps what it is told, and a
 * fixture that owns a loopback server and the sessions talking to it. A test sets the delegate's
 * scripted answers, starts tasks, waits for a number of completions and then reads the accessors.
 * Accessors return copies made under the mutex, so a result does not change while the test
 * examines it.
 */
#pragma once
// A recording delegate and a fixture with a loopback server, for URL session tests.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSession.h"
#include "TestSupport/HTTPTestRoutes.h"
#include "TestSupport/TestSupport.h"

// Records every call it gets, in order; its answers can be scripted.
class RecordingDelegate : public URLSessionDelegate {
  public:
    // What a challenge held when it arrived, copied out so that it can be checked after the
    // callback has returned.
    struct Challenge {
        std::string method;
        std::optional<std::string> realm;
        int previousFailureCount = 0;
        // Status of the HTTP response that came with a task challenge, or 0 if there was none.
        int failureStatus = 0;
        std::string host;
    };
    using RedirectDecision =
        std::function<std::optional<URLRequest>(const HTTPURLResponse&, URLRequest)>;
    using ChallengeAnswer =
        std::function<std::pair<AuthChallengeDisposition, std::shared_ptr<URLCredential>>(
            const Challenge&)>;

    // Scripted answers (defaults: follow, default handling, allow).
    RedirectDecision redirectDecision;
    // Consulted for task challenges only; session-level ones get default handling unless a
    // subclass overrides their callback. These public members are read without the mutex, so set
    // them before resuming a task.
    ChallengeAnswer challengeAnswer;
    // One fixed answer, given to every data task's response.
    URLSessionResponseDisposition disposition = URLSessionResponseDisposition::allow;
    std::function<void(const Bytes&)> onData;
    // Called once the content and response are stored, so downloadedContent() can already be used
    // in it.
    std::function<void(const URL&)> onDownloaded;

    // Entries are short strings such as "redirect 302", "metrics" or "complete". Data,
    // send-progress and write-progress callbacks add none, so they have to be checked through
    // their own accessors.
    std::vector<std::string> events() const;
    bool has(const std::string& event) const;
    bool completed() const;
    ErrorPtr completionError() const;
    Bytes data() const;
    URLResponsePtr response() const;
    std::vector<Challenge> taskChallenges() const;
    std::vector<Challenge> sessionChallenges() const;
    std::optional<URLSessionTaskMetrics> metrics() const;
    // The latest total reported for a download, not a sum over the reports.
    std::int64_t bytesWritten() const;
    std::int64_t bytesSent() const;
    // How many didSendBodyData calls came.
    int sendReports() const;
    // Empty if no resume was reported, which keeps that case apart from a resume at offset 0.
    std::optional<std::int64_t> resumedAt() const;
    std::string downloadedContent() const;
    int completions() const;

    void didBecomeInvalid(const SessionPtr&, const ErrorPtr&) override;
    void didReceiveChallenge(const SessionPtr&, const URLAuthenticationChallenge&,
                             ChallengeCompletion) override;
    void didFinishEvents(const SessionPtr&) override;
    void willPerformHTTPRedirection(const SessionPtr&, const TaskPtr&,
                                    const std::shared_ptr<const HTTPURLResponse>&, URLRequest,
                                    CompletionHandler<void(std::optional<URLRequest>)>) override;
    void didReceiveTaskChallenge(const SessionPtr&, const TaskPtr&,
                                 const URLAuthenticationChallenge&, ChallengeCompletion) override;
    void didSendBodyData(const SessionPtr&, const TaskPtr&, std::int64_t, std::int64_t,
                         std::int64_t) override;
    void didFinishCollectingMetrics(const SessionPtr&, const TaskPtr&,
                                    const URLSessionTaskMetrics&) override;
    void didComplete(const SessionPtr&, const TaskPtr&, const ErrorPtr&) override;
    void didReceiveResponse(const SessionPtr&, const DataTaskPtr&, const URLResponsePtr&,
                            CompletionHandler<void(URLSessionResponseDisposition)>) override;
    void didReceiveData(const SessionPtr&, const DataTaskPtr&, const Bytes&) override;
    void didFinishDownloading(const SessionPtr&, const DownloadTaskPtr&, const URL&) override;
    void didWriteData(const SessionPtr&, const DownloadTaskPtr&, std::int64_t, std::int64_t,
                      std::int64_t) override;
    void didResumeAtOffset(const SessionPtr&, const DownloadTaskPtr&, std::int64_t,
                           std::int64_t) override;

  private:
    void record(std::string event);

    // Mutable because the const accessors lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    Bytes data_;
    // Set by a data task's response or by a finished download, whichever came last.
    URLResponsePtr response_;
    ErrorPtr error_;
    int completions_ = 0;
    std::vector<Challenge> taskChallenges_;
    std::vector<Challenge> sessionChallenges_;
    std::optional<URLSessionTaskMetrics> metrics_;
    std::int64_t written_ = 0;
    std::int64_t sent_ = 0;
    int sendReports_ = 0;
    std::optional<std::int64_t> resumedAt_;
    std::string downloaded_;
};

// Base for tests that load from a local server. It supplies a server with routes installed, a
// default delegate and a list of sessions to cancel at the end. The defaults give plain HTTP; a
// derived fixture passes another scheme to the constructor.
class URLSessionIntegrationTest : public VeltraTest {
  protected:
    explicit URLSessionIntegrationTest(LocalServer::Scheme scheme = LocalServer::Scheme::http);
    ~URLSessionIntegrationTest() override;

    URL url(const std::string& path) const;
    // An ephemeral session (private cookies and cache) with the recording delegate.
    std::shared_ptr<URLSession> makeSession(
        std::shared_ptr<URLSessionConfiguration> configuration = nullptr);
    // Waits (in real time, bounded) for the delegate to see the task complete.
    bool waitForCompletion(const RecordingDelegate& delegate, int count = 1);

    // Declared first and so destroyed last of these members: the sessions, the delegate and the
    // fixture's hold on the routes go before it.
    LocalServer server_;
    std::shared_ptr<HTTPTestRoutes> routes_ = std::make_shared<HTTPTestRoutes>();
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
    // Sessions cancelled by the destructor. makeSession() adds its own; a test that calls
    // URLSession::make directly must add the session here.
    std::vector<std::shared_ptr<URLSession>> sessions_;
};

// Conversions between raw bodies and strings; both return a copy that does not refer to the
// argument.
std::string text(const Bytes& bytes);
Bytes bytes(std::string_view text);

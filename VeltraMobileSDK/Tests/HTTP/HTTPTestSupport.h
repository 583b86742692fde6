#pragma once
// Test doubles and a fixture for the HTTP client: an authentication session that behaves as the
// HTTP session expects of the real one (for tests that hold or script refreshes), a recording
// session delegate, completion collectors, and a fixture with a loopback server configured as the
// SDK's server and the SDK's own authentication session.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/HTTPTestRoutes.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionAuthenticating.h"
#include "VeltraMobileSDK/Tests/SessionTestSupport.h"

// The authentication session as the HTTP session sees it: tokens read from any thread; a
// refresh started on the main thread that answers the HTTP session exactly once, from another
// thread, with no error after renewing the token or with the authentication error
// ("Refresh token not available." / "Not authenticated."); invalidation on the main thread.
class FakeAuthenticationSession : public VKTHTTPSessionAuthenticating {
  public:
    static constexpr const char* errorDomain = "com.veltra.VKTAuthenticationErrorDomain";
    enum Code : std::int64_t { internal = 1, sessionExpired = 6 };

    std::optional<std::string> accessToken() const override;
    void setAccessToken(std::optional<std::string> token);

    // What the next refreshes do: renew to this token, or (absent) fail for want of a refresh
    // token; a session that is not authenticated fails with "Not authenticated.".
    void setRefreshedToken(std::optional<std::string> token);
    void setAuthenticated(bool authenticated);
    // Held refreshes wait until release().
    void holdRefreshes();
    void release();

    void refreshTokens(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                       std::shared_ptr<VKTHTTPSession> session) override;
    bool isSessionExpiredError(const Error& error) const override;
    void invalidate(ErrorPtr error) override;

    int refreshCount() const { return refreshes_.load(); }
    std::vector<ErrorPtr> invalidations() const;
    bool invalidatedOnMainThread() const { return invalidatedOnMain_.load(); }

  private:
    void answer(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                std::shared_ptr<VKTHTTPSession> session);

    mutable std::mutex mutex_;
    std::optional<std::string> token_;
    std::optional<std::string> refreshedToken_;
    bool authenticated_ = true;
    bool holding_ = false;
    std::vector<std::pair<std::shared_ptr<VKTAnyHTTPSessionTask>, std::shared_ptr<VKTHTTPSession>>>
        held_;
    std::vector<ErrorPtr> invalidations_;
    std::atomic<int> refreshes_{0};
    std::atomic<bool> invalidatedOnMain_{false};
};

class RecordingHTTPSessionDelegate : public VKTHTTPSessionDelegate {
  public:
    void httpSessionDidBecomeInvalid(const std::shared_ptr<VKTHTTPSession>&,
                                     const ErrorPtr& error) override {
        std::lock_guard lock(mutex_);
        invalidationError_ = error;
        ++invalidations_;
    }
    int invalidations() const {
        std::lock_guard lock(mutex_);
        return invalidations_;
    }

  private:
    mutable std::mutex mutex_;
    ErrorPtr invalidationError_;
    int invalidations_ = 0;
};

// Collects what a completion handler receives.
template <class U>
class Completion {
  public:
    VKTHTTPSession::Handler<U> handler() {
        return [this](Result<std::shared_ptr<U>> result) {
            std::lock_guard lock(mutex_);
            ++calls_;
            result_.emplace(std::move(result));
            onMainThread_ = Thread::isMainThread();
        };
    }
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return pumpMainQueueUntil([this] { return calls() > 0; }, timeout);
    }
    // Drops what was received (and with it the response).
    void reset() {
        std::lock_guard lock(mutex_);
        result_.reset();
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    Result<std::shared_ptr<U>> result() const {
        std::lock_guard lock(mutex_);
        return *result_;
    }
    std::shared_ptr<U> response() const { return result().value(); }
    std::shared_ptr<const VKTHTTPError> error() const {
        return std::dynamic_pointer_cast<const VKTHTTPError>(result().error());
    }

  private:
    mutable std::mutex mutex_;
    int calls_ = 0;
    std::optional<Result<std::shared_ptr<U>>> result_;
    bool onMainThread_ = false;
};

class HTTPSessionIntegrationTest : public VeltraTest {
  protected:
    explicit HTTPSessionIntegrationTest(LocalServer::Scheme scheme = LocalServer::Scheme::http);
    ~HTTPSessionIntegrationTest() override;

    URL url(const std::string& path) const { return *URL::make(server_.url(path)); }
    // A session (by default with private cookies and cache, and the recording delegate);
    // invalidated when the test ends.
    std::shared_ptr<VKTHTTPSession> makeSession(
        std::shared_ptr<URLSessionConfiguration> configuration = nullptr,
        std::shared_ptr<VKTHTTPSessionDelegate> delegate = nullptr);
    std::shared_ptr<VKTHTTPRequest> get(const std::string& path) const;
    // Sends the request, resumes its task and waits for the completion.
    template <class U = VKTHTTPResponse>
    std::shared_ptr<Completion<U>> fetch(const std::shared_ptr<VKTHTTPSession>& session,
                                         std::shared_ptr<VKTHTTPRequest> request) {
        auto completion = std::make_shared<Completion<U>>();
        session->send<U>(std::move(request), completion->handler())->resume();
        EXPECT_TRUE(completion->wait());
        return completion;
    }
    // The requests the server received for `path`.
    std::vector<RecordedRequest> received(const std::string& path) const;
    // Restarts the authentication session from a keychain holding this access token (or none).
    void signIn(std::optional<std::string> accessToken);

    LocalServer server_;
    std::shared_ptr<HTTPTestRoutes> routes_ = std::make_shared<HTTPTestRoutes>();
    // The SDK's own session, without tokens until a test signs in.
    std::shared_ptr<VKTAuthenticationSession> authentication_ = restoredSession(std::nullopt);
    std::shared_ptr<RecordingHTTPSessionDelegate> delegate_ =
        std::make_shared<RecordingHTTPSessionDelegate>();
    std::vector<std::shared_ptr<VKTHTTPSession>> sessions_;
};

std::string text(const Bytes& bytes);
Bytes bytes(std::string_view text);

#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"

#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::optional<std::string> FakeAuthenticationSession::accessToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

void FakeAuthenticationSession::setAccessToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

void FakeAuthenticationSession::setRefreshedToken(std::optional<std::string> token) {
    std::lock_guard lock(mutex_);
    refreshedToken_ = std::move(token);
}

void FakeAuthenticationSession::setAuthenticated(bool authenticated) {
    std::lock_guard lock(mutex_);
    authenticated_ = authenticated;
}

void FakeAuthenticationSession::holdRefreshes() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeAuthenticationSession::release() {
    std::vector<std::pair<std::shared_ptr<VKTAnyHTTPSessionTask>, std::shared_ptr<VKTHTTPSession>>>
        held;
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
        held.swap(held_);
    }
    for (auto& [task, session] : held)
        answer(task, session);
}

void FakeAuthenticationSession::refreshTokens(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                                              std::shared_ptr<VKTHTTPSession> session) {
    VKTPreconditionIsMainThread();
    ++refreshes_;
    {
        std::lock_guard lock(mutex_);
        if (holding_) {
            held_.emplace_back(std::move(task), std::move(session));
            return;
        }
    }
    answer(std::move(task), std::move(session));
}

void FakeAuthenticationSession::answer(std::shared_ptr<VKTAnyHTTPSessionTask> task,
                                       std::shared_ptr<VKTHTTPSession> session) {
    // The refresh runs on the session's own queue; its answer comes from there.
    DispatchQueue::global()->async([this, task = std::move(task), session = std::move(session)] {
        ErrorPtr error;
        {
            std::lock_guard lock(mutex_);
            if (!authenticated_) {
                error = makeError(errorDomain, internal, "Not authenticated.");
            } else if (!refreshedToken_) {
                error = makeError(errorDomain, sessionExpired, "Refresh token not available.");
            } else {
                token_ = refreshedToken_;
            }
        }
        session->continueAfterReauthentication(task, error);
    });
}

bool FakeAuthenticationSession::isSessionExpiredError(const Error& error) const {
    return error.domain() == errorDomain && error.code() == sessionExpired;
}

void FakeAuthenticationSession::invalidate(ErrorPtr error) {
    invalidatedOnMain_ = Thread::isMainThread();
    std::lock_guard lock(mutex_);
    invalidations_.push_back(std::move(error));
}

std::vector<ErrorPtr> FakeAuthenticationSession::invalidations() const {
    std::lock_guard lock(mutex_);
    return invalidations_;
}

HTTPSessionIntegrationTest::HTTPSessionIntegrationTest(LocalServer::Scheme scheme)
    : server_(scheme) {
    server_.install(routes_);
    VKTVeltra::shared()->setServerURL(URL::make(server_.baseURL()));
    VKTVeltra::shared()->setChannelId(std::nullopt);
    // A cache of this test's own, under its home.
    VKTVeltra::shared()->setHTTPCache(nullptr);
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(authentication_);
    // Built once on the main thread, before any other thread asks for it.
    (void)VKTVeltra::shared()->userAgent();
}

HTTPSessionIntegrationTest::~HTTPSessionIntegrationTest() {
    routes_->gate().open();
    for (const auto& session : sessions_)
        session->invalidateAndCancel();
    // A session lets its delegate go once it is invalid.
    pumpMainQueueUntil([this] {
        return std::all_of(sessions_.begin(), sessions_.end(),
                           [](const auto& session) { return session->delegate() == nullptr; });
    });
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(nullptr);
    VKTVeltra::shared()->setServerURL(std::nullopt);
    VKTVeltra::shared()->setChannelId(std::nullopt);
    VKTVeltra::shared()->setTargetServerVersion(VKTVersion(8, 5, 0));
    VKTVeltra::shared()->setHTTPCache(nullptr);
}

std::shared_ptr<VKTHTTPSession> HTTPSessionIntegrationTest::makeSession(
    std::shared_ptr<URLSessionConfiguration> configuration,
    std::shared_ptr<VKTHTTPSessionDelegate> delegate) {
    if (!configuration)
        configuration = URLSessionConfiguration::ephemeralConfiguration();
    if (server_.scheme() == LocalServer::Scheme::https &&
        configuration->additionalCertificateAuthorities().empty())
        configuration->setAdditionalCertificateAuthorities({server_.certificateAuthorityPath()});
    auto session = std::make_shared<VKTHTTPSession>(configuration, delegate ? delegate : delegate_);
    sessions_.push_back(session);
    return session;
}

std::shared_ptr<VKTHTTPRequest> HTTPSessionIntegrationTest::get(const std::string& path) const {
    return std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url(path), 30);
}

void HTTPSessionIntegrationTest::signIn(std::optional<std::string> accessToken) {
    authentication_ = restoredSession(std::move(accessToken));
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(authentication_);
}

std::vector<RecordedRequest> HTTPSessionIntegrationTest::received(const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (const auto& request : server_.requests()) {
        if (request.path == path)
            matching.push_back(request);
    }
    return matching;
}

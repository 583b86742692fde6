#include "VeltraMobileSDK/Sources/Authentication/SkyrampLoginOperations.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/URLLoading/URLSessionDelegate.h"
#include "Platform/URLLoading/URLSessionTask.h"
#include "VeltraMobileSDK/Sources/Authentication/AuthenticateInWebViewSkyrampOperation.h"
#include "VeltraMobileSDK/Sources/Authentication/SkyrampSupport.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCookieStorageAdditions.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

using Code = VKTAuthenticationError::Code;

template <class T>
std::shared_ptr<T> operationAs(const std::shared_ptr<Operation>& operation) {
    return std::dynamic_pointer_cast<T>(operation);
}

ErrorPtr transportError(const ErrorPtr& error) {
    return std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode::unknown, error);
}

}  // namespace

// --- Authorization URL

class ObtainSkyrampAuthorizationURLOperation::Delegate : public URLSessionDelegate {
  public:
    explicit Delegate(std::weak_ptr<ObtainSkyrampAuthorizationURLOperation> operation)
        : operation_(std::move(operation)) {}

    void willPerformHTTPRedirection(
        const SessionPtr&, const TaskPtr& task, const std::shared_ptr<const HTTPURLResponse>&,
        URLRequest newRequest,
        CompletionHandler<void(std::optional<URLRequest>)> completion) override {
        if (auto operation = operation_.lock(); operation && newRequest.url())
            operation->redirected(*newRequest.url());
        task->cancel();
        completion(std::nullopt);
    }
    void didComplete(const SessionPtr&, const TaskPtr&, const ErrorPtr& error) override {
        if (auto operation = operation_.lock())
            operation->completed(error);
    }

  private:
    std::weak_ptr<ObtainSkyrampAuthorizationURLOperation> operation_;
};

std::optional<URL> ObtainSkyrampAuthorizationURLOperation::skyrampAuthorizationURL() const {
    veltra::MutexLock lock(mutex_);
    return skyrampAuthorizationURL_;
}

void ObtainSkyrampAuthorizationURLOperation::execute() {
    const auto runtimeURL =
        VKTRequireNotNull(VKTVeltra::shared()->runtimeURL(), "Server URL not available.");
    // The platform's cookies, as the shared session has them, and a delegate of this task alone.
    session_ = URLSession::make(
        URLSessionConfiguration::defaultConfiguration(),
        std::make_shared<Delegate>(
            std::static_pointer_cast<ObtainSkyrampAuthorizationURLOperation>(shared_from_this())));
    session_->dataTask(runtimeURL)->resume();
    session_->finishTasksAndInvalidate();
}

void ObtainSkyrampAuthorizationURLOperation::redirected(const URL& url) {
    {
        veltra::MutexLock lock(mutex_);
        if (skyrampAuthorizationURL_)
            return;
        skyrampAuthorizationURL_ = url;
    }
    finish();
}

void ObtainSkyrampAuthorizationURLOperation::completed(const ErrorPtr& error) {
    if (skyrampAuthorizationURL())
        return;
    if (error)
        return finishWithError(transportError(error));
    finishWithError(makeLocalizedAuthenticationError(
        Code::internal,
        "Cannot obtain Skyramp Authorization URL, even though request finished successfully."));
}

// --- Session cookie

std::optional<std::string> GetVeltraAATCookieOperation::operatorName() const {
    veltra::MutexLock lock(mutex_);
    return operatorName_;
}

bool GetVeltraAATCookieOperation::hasCookie() const {
    veltra::MutexLock lock(mutex_);
    return hasCookie_;
}

void GetVeltraAATCookieOperation::execute() {
    std::weak_ptr<GetVeltraAATCookieOperation> weak =
        std::static_pointer_cast<GetVeltraAATCookieOperation>(shared_from_this());
    URLSession::shared()
        ->dataTask(URLRequest(redirectWithCode_),
                   [weak](std::optional<Bytes>, URLResponsePtr, ErrorPtr error) {
                       if (auto self = weak.lock())
                           self->completed(error);
                   })
        ->resume();
}

void GetVeltraAATCookieOperation::completed(const ErrorPtr& error) {
    if (error)
        return finishWithError(transportError(error));
    const auto cookie = veltraAATCookie(*HTTPCookieStorage::shared());
    if (!cookie) {
        VKTLogWarning("GetVeltraAATCookieOperation", [] {
            return "Couldn't retrieve Veltra-AAT cookie, even though request finished "
                   "successfully.";
        });
        return finishWithError(skyramp::internalFailureError());
    }
    auto sub = skyramp::subClaim(cookie->value());
    if (!sub)
        VKTLogWarning("GetVeltraAATCookieOperation", [] {
            return "Could not retrieve 'sub' claim from obtained Veltra-AAT cookie.";
        });
    {
        veltra::MutexLock lock(mutex_);
        hasCookie_ = true;
        operatorName_ = std::move(sub);
    }
    finish();
}

// --- The login chain

std::shared_ptr<AuthenticateSkyrampOperation> AuthenticateSkyrampOperation::make() {
    std::shared_ptr<AuthenticateSkyrampOperation> operation(new AuthenticateSkyrampOperation());
    operation->addOperation(std::make_shared<ObtainSkyrampAuthorizationURLOperation>());
    return operation;
}

bool AuthenticateSkyrampOperation::capturedSessionCookie() const {
    veltra::MutexLock lock(cookieMutex_);
    return capturedSessionCookie_;
}

void AuthenticateSkyrampOperation::operationDidFinish(const std::shared_ptr<Operation>& operation,
                                                      const std::vector<ErrorPtr>& errors) {
    if (!errors.empty())
        return;
    // A log-off cancelled the login: no later step may show a page or fetch the cookie.
    if (isCancelled())
        return failCancelled();
    if (auto obtain = operationAs<ObtainSkyrampAuthorizationURLOperation>(operation)) {
        const auto url = obtain->skyrampAuthorizationURL();
        if (!url) {
            if (operation->isCancelled())
                return failCancelled();
            VKTLogWarning("AuthenticateSkyrampOperation", [] {
                return "Couldn't retrieve authorization URL to initiate authentication against "
                       "Skyramp login.";
            });
            return fail(skyramp::internalFailureError());
        }
        try {
            return addOperation(std::make_shared<AuthenticateInWebViewSkyrampOperation>(*url));
        } catch (const Error& error) {
            VKTLogError("AuthenticateSkyrampOperation",
                        [&] { return error.localizedDescription(); });
            return fail(skyramp::internalFailureError());
        }
    }
    if (auto screen = operationAs<AuthenticateInWebViewSkyrampOperation>(operation)) {
        const auto url = screen->redirectWithCode();
        if (!url) {
            if (operation->isCancelled())
                return failCancelled();
            VKTLogWarning("AuthenticateSkyrampOperation", [] {
                return "Couldn't obtain a valid redirect to `redirect_uri` with authorization "
                       "code in it.";
            });
            return fail(skyramp::internalFailureError());
        }
        return addOperation(std::make_shared<GetVeltraAATCookieOperation>(*url));
    }
    if (auto cookie = operationAs<GetVeltraAATCookieOperation>(operation)) {
        if (!cookie->hasCookie())
            return failCancelled();
        if (auto name = cookie->operatorName())
            setClaims(std::make_shared<const VKTAuthenticationClaims>(
                VKTAuthenticationClaims::Values{{VKTAuthenticationClaims::Key::sub, *name}}));
        veltra::MutexLock lock(cookieMutex_);
        capturedSessionCookie_ = true;
        return;
    }
    VKTLogError("AuthenticateSkyrampOperation", [] { return "Unexpected operation."; });
    fail(skyramp::internalFailureError());
}

// --- Refresh

URL RefreshOperationSkyramp::targetURL(const URL& serviceURL) {
    return serviceURL.appendingPathComponent("api/application/v2/environmentInfo");
}

URL RefreshOperationSkyramp::refreshURL(const URL& serviceURL) {
    URLComponents components(
        serviceURL.deletingLastPathComponent().appendingPathComponent("oauth/refresh"));
    components.setQueryItems(
        std::vector<URLQueryItem>{{"state", targetURL(serviceURL).absoluteString()}});
    return *components.url();
}

void RefreshOperationSkyramp::execute() {
    const auto serviceURL = VKTVeltra::shared()->serviceURL();
    if (!serviceURL)
        return finishWithError(makeAuthenticationError(Code::internal));
    const URL target = targetURL(*serviceURL);
    std::weak_ptr<RefreshOperationSkyramp> weak =
        std::static_pointer_cast<RefreshOperationSkyramp>(shared_from_this());
    URLSession::shared()
        ->dataTask(
            URLRequest(refreshURL(*serviceURL)),
            [weak, target](std::optional<Bytes>, URLResponsePtr response, ErrorPtr error) {
                auto self = weak.lock();
                if (!self)
                    return;
                if (error)
                    return self->finishWithError(makeAuthenticationError(
                        Code::sessionExpired, {{NSUnderlyingErrorKey, error}}));
                const auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
                // The runtime renews the session by sending the browser back to `state`.
                if (http && http->statusCode() == 200 && http->url() && *http->url() == target)
                    return self->finish();
                self->finishWithError(makeAuthenticationError(Code::sessionExpired));
            })
        ->resume();
}

#include "Orvane/Http/HttpClient.h"

#include <map>
#include <mutex>
#include <stop_token>

#include "Orvane/Runtime/SharedTask.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/Stream.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/URLLoading/URLSessionDelegate.h"

namespace orvane {
namespace {

constexpr int kMaximumRedirects = 20;

// One request in flight: its response once it arrives, then its body.
struct PendingCall {
    SharedTask<HttpResponse> response = SharedTask<HttpResponse>::pending();
    std::shared_ptr<ByteChannel> body = ByteChannel::make();
    std::shared_ptr<const HttpRequest> request;
};

// Cancels the load when the caller lets go of a response whose body has not ended.
struct CallGuard {
    std::weak_ptr<URLSessionTask> task;
    ~CallGuard() {
        if (auto running = task.lock();
            running && running->state() != URLSessionTask::State::completed)
            running->cancel();
    }
};

// Receives the session's events for every call of one client.
class SessionBridge final : public URLSessionDelegate {
  public:
    void add(std::uint64_t taskId, std::shared_ptr<PendingCall> call) {
        veltra::MutexLock lock(mutex_);
        calls_[taskId] = std::move(call);
    }

    // Redirects reach the client, which sends them again through its plug-ins.
    void willPerformHTTPRedirection(
        const SessionPtr&, const TaskPtr&, const std::shared_ptr<const HTTPURLResponse>&,
        URLRequest, CompletionHandler<void(std::optional<URLRequest>)> completion) override {
        completion(std::nullopt);
    }

    void didReceiveResponse(
        const SessionPtr&, const DataTaskPtr& task, const URLResponsePtr& response,
        CompletionHandler<void(URLSessionResponseDisposition)> completion) override {
        if (auto call = find(task->taskIdentifier())) {
            HttpResponse answer;
            answer.request = call->request;
            answer.body = call->body;
            answer.contentLength = response->expectedContentLength();
            if (const auto* http = dynamic_cast<const HTTPURLResponse*>(response.get())) {
                answer.status = http->statusCode();
                answer.headers = http->allHeaderFields();
            }
            std::weak_ptr<URLSessionTask> weakTask = task;
            call->body->setFlowControl([weakTask](bool pause) {
                if (auto running = weakTask.lock())
                    pause ? running->suspend() : running->resume();
            });
            call->response.complete(std::move(answer));
        }
        completion(URLSessionResponseDisposition::allow);
    }

    void didReceiveData(const SessionPtr&, const DataTaskPtr& task, const Bytes& data) override {
        if (auto call = find(task->taskIdentifier()))
            call->body->write(data.data(), data.size());
    }

    void didComplete(const SessionPtr&, const TaskPtr& task, const ErrorPtr& error) override {
        std::shared_ptr<PendingCall> call;
        {
            veltra::MutexLock lock(mutex_);
            auto found = calls_.find(task->taskIdentifier());
            if (found == calls_.end())
                return;
            call = std::move(found->second);
            calls_.erase(found);
        }
        if (!error) {
            call->body->close();
            return;
        }
        const bool cancelled =
            error->domain() == NSURLErrorDomain && error->code() == URLError::cancelled;
        auto failure = cancelled ? std::make_exception_ptr(CancellationException())
                                 : std::make_exception_ptr(HttpRequestFailure(error));
        call->response.fail(failure);
        call->body->fail(failure);
    }

  private:
    std::shared_ptr<PendingCall> find(std::uint64_t taskId) {
        veltra::MutexLock lock(mutex_);
        auto found = calls_.find(taskId);
        return found == calls_.end() ? nullptr : found->second;
    }

    veltra::Mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<PendingCall>> calls_ GUARDED_BY(mutex_);
};

bool isRedirect(std::int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    auto found = headers.find(name);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

struct HttpClient::Core {
    Configuration configuration;
    std::shared_ptr<SessionBridge> bridge = std::make_shared<SessionBridge>();
    std::shared_ptr<URLSession> session;

    ~Core() {
        if (session)
            session->finishTasksAndInvalidate();
    }

    static Task<HttpResponse> sendOnce(std::shared_ptr<Core> core, HttpRequest request);
    static Task<HttpResponse> sendThroughPlugins(std::shared_ptr<Core> core, HttpRequest request,
                                                 std::size_t plugin);
    static Task<HttpResponse> execute(std::shared_ptr<Core> core, HttpRequest request);
    static Task<HttpResponseData> executeText(std::shared_ptr<Core> core, HttpRequest request);

    void addDefaults(HttpRequest& request) const {
        for (const auto& [name, value] : configuration.defaultHeaders)
            request.headers.try_emplace(name, value);
        if (configuration.userAgent)
            request.headers.try_emplace("User-Agent", *configuration.userAgent);
    }
};

Task<HttpResponse> HttpClient::Core::sendOnce(std::shared_ptr<Core> core, HttpRequest request) {
    URLRequest urlRequest(request.url);
    urlRequest.setHTTPMethod(request.method);
    urlRequest.setAllHTTPHeaderFields(request.headers);
    if (const auto& body = request.body) {
        if (auto type = body->contentType(); type && !urlRequest.value("Content-Type"))
            urlRequest.setValue(*type, "Content-Type");
        if (auto bytes = body->bytes()) {
            urlRequest.setHTTPBody(std::move(*bytes));
        } else {
            urlRequest.setHTTPBodyStream(body->openStream());
            if (auto length = body->contentLength())
                urlRequest.setValue(std::to_string(*length), "Content-Length");
        }
    }
    auto call = std::make_shared<PendingCall>();
    call->request = std::make_shared<const HttpRequest>(request);
    std::shared_ptr<URLSessionDataTask> task = core->session->dataTask(urlRequest);
    core->bridge->add(task->taskIdentifier(), call);
    auto guard = std::make_shared<CallGuard>();
    guard->task = task;

    const TaskContext context = co_await currentContext();
    std::stop_callback cancelLoad(context.stopToken, [task] { task->cancel(); });
    task->resume();
    HttpResponse response = co_await call->response;
    response.call = std::move(guard);
    co_return response;
}

Task<HttpResponse> HttpClient::Core::sendThroughPlugins(std::shared_ptr<Core> core,
                                                        HttpRequest request, std::size_t plugin) {
    if (plugin == core->configuration.plugins.size())
        co_return co_await sendOnce(core, std::move(request));
    HttpSender next = [core, plugin](HttpRequest inner) {
        return sendThroughPlugins(core, std::move(inner), plugin + 1);
    };
    co_return co_await core->configuration.plugins[plugin]->intercept(std::move(request),
                                                                      std::move(next));
}

Task<HttpResponse> HttpClient::Core::execute(std::shared_ptr<Core> core, HttpRequest request) {
    core->addDefaults(request);
    HttpResponse response = co_await sendThroughPlugins(core, request, 0);
    for (int hop = 0;
         core->configuration.followRedirects && hop < kMaximumRedirects &&
         isRedirect(response.status) && (request.method == "GET" || request.method == "HEAD");
         ++hop) {
        const auto location = response.header("Location");
        if (!location)
            break;
        const auto target = URL::make(*location, request.url);
        if (!target)
            break;
        request.url = *target;
        request.attributes.clear();
        response = co_await sendThroughPlugins(core, request, 0);
    }
    if (core->configuration.expectSuccess && response.status >= 300) {
        auto data = std::make_shared<HttpResponseData>();
        data->method = response.request->method;
        data->url = response.request->url.absoluteString();
        data->status = response.status;
        data->headers.assign(response.headers.begin(), response.headers.end());
        data->body = co_await response.body->readText(core->configuration.maximumBodySize);
        throwResponseFailure(std::move(data));
    }
    co_return response;
}

Task<HttpResponseData> HttpClient::Core::executeText(std::shared_ptr<Core> core,
                                                     HttpRequest request) {
    HttpResponse response = co_await execute(core, std::move(request));
    HttpResponseData data;
    data.method = response.request->method;
    data.url = response.request->url.absoluteString();
    data.status = response.status;
    data.headers.assign(response.headers.begin(), response.headers.end());
    data.body = co_await response.body->readText(core->configuration.maximumBodySize);
    co_return data;
}

HttpClient::HttpClient(const std::shared_ptr<URLSessionConfiguration>& sessionConfiguration,
                       Configuration configuration)
    : core_(std::make_shared<Core>()) {
    core_->configuration = std::move(configuration);
    core_->session = URLSession::make(sessionConfiguration, core_->bridge);
}

HttpClient::~HttpClient() = default;

const HttpClient::Configuration& HttpClient::configuration() const {
    return core_->configuration;
}

Task<HttpResponse> HttpClient::execute(HttpRequest request) const {
    return Core::execute(core_, std::move(request));
}

Task<HttpResponseData> HttpClient::executeText(HttpRequest request) const {
    return Core::executeText(core_, std::move(request));
}

}  // namespace orvane

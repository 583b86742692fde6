#include "Orvane/CaseClient/HttpApiTransport.h"

#include "Orvane/Http/HttpErrors.h"

namespace orvane {
namespace {

const URLCharacterSet& queryValueAllowed() {
    static const URLCharacterSet allowed = URLCharacterSet::urlQueryAllowed().removing("&=+;#");
    return allowed;
}

}  // namespace

std::string HttpApiTransport::pathOf(const ApiRequest& request) const {
    return urlOf(request).percentEncodedPath();
}

URL HttpApiTransport::urlOf(const ApiRequest& request) const {
    std::string url = urlResolver_->ztEndpoint({}).absoluteString();
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    url += request.path;
    char separator = '?';
    for (const auto& [name, value] : request.query) {
        url += separator;
        url += addingPercentEncoding(name, queryValueAllowed());
        url += '=';
        url += addingPercentEncoding(value, queryValueAllowed());
        separator = '&';
    }
    auto parsed = URL::make(url);
    if (!parsed)
        throw IllegalArgumentException("Not a URL: " + url);
    return *parsed;
}

Task<ApiReply> HttpApiTransport::send(ApiRequest request) {
    HttpRequest http(std::string(methodName(request.endpoint.method)), urlOf(request));
    http.headers.insert_or_assign("Accept", "application/json");
    for (const auto& [name, value] : request.headers)
        http.headers.insert_or_assign(name, value);
    if (request.rawBody) {
        const auto* raw = dynamic_cast<const OutgoingRawContent*>(request.rawBody.get());
        if (!raw)
            throw IllegalArgumentException("Request content the HTTP client cannot send");
        http.body = raw->content();
    } else if (!request.body.empty()) {
        http.body = std::make_shared<ByteArrayContent>(
            Bytes(request.body.begin(), request.body.end()), "application/json");
    } else if (request.endpoint.method == HttpMethod::DELETE) {
        http.headers.insert_or_assign("Content-Type", "application/json");
    }
    return run(client_, std::move(http), maximumBodySize_);
}

Task<ApiReply> HttpApiTransport::run(std::shared_ptr<const HttpClient> client, HttpRequest request,
                                     std::size_t maximumBodySize) {
    ApiReply reply;
    try {
        HttpResponse response = co_await client->execute(std::move(request));
        // Callers see every success of the server as 200, whichever 2xx it sent.
        reply.status = response.status >= 200 && response.status <= 299 ? 200 : response.status;
        reply.headers.assign(response.headers.begin(), response.headers.end());
        reply.body = co_await response.body->readText(maximumBodySize);
    } catch (const HttpResponseException& failure) {
        // The strict status check has read the body already.
        reply.status = failure.status();
        reply.headers = failure.response()->headers;
        reply.body = failure.response()->body;
    }
    co_return reply;
}

}  // namespace orvane

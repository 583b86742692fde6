#pragma once
// What an implementation of the case API tree sends its calls through: the engine's HTTP client
// online, a recorder in tests. The tree builds the request from the leaf's descriptor; the
// transport only carries it to the server and brings the answer back.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Orvane/CaseAPI/MappableContainer.h"
#include "Orvane/CaseAPI/RawRequestContent.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

enum class HttpMethod { GET, POST, PUT, PATCH, DELETE };

// "GET", "POST", ...
std::string_view methodName(HttpMethod method);

// One endpoint of the case API: its method and its path below the base path with a placeholder
// in place of every id.
struct Endpoint {
    HttpMethod method = HttpMethod::GET;
    std::string path;   // "/cases/{ID}/stages"
    std::string query;  // a query template the endpoint names, mostly empty

    // "GET /cases/{ID}/stages"
    std::string text() const;
    bool operator==(const Endpoint&) const = default;
};

struct ApiRequest {
    Endpoint endpoint;
    // Below the base path, every id percent-encoded as one segment: "/cases/C-1/stages".
    std::string path;
    // The URL parameters in their order, not yet encoded.
    StringMap query;
    // The request headers; the JSON content type is the transport's to add.
    StringMap headers;
    // The body as JSON text; empty when the request has none.
    std::string body;
    // Content sent as it is in place of `body`.
    std::shared_ptr<const RawRequestContent> rawBody;
};

struct ApiReply {
    std::int32_t status = 0;
    std::string body;
    // As received: names in any letter case, repeated names possible.
    std::vector<std::pair<std::string, std::string>> headers;
};

class ApiTransport {
  public:
    virtual ~ApiTransport() = default;

    // False for an endpoint this transport does not serve: its calls end at once with the
    // "Not implemented path: " failure and are never sent.
    virtual bool serves(const Endpoint&) const { return true; }

    // Completes with the server's answer, whatever its status; throws when there is none.
    virtual Task<ApiReply> send(ApiRequest request) = 0;

    // The path that the request's log lines name: by default the path below the base path.
    virtual std::string pathOf(const ApiRequest& request) const { return request.path; }
};

}  // namespace orvane

#include "TestSupport/HTTPTestRoutes.h"
#include "Platform/Foundation/Mutex.h"

#include <openssl/evp.h>

#include <chrono>
#include <memory>

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;

std::size_t sizeParameter(const Request& request, const char* name, std::size_t fallback) {
    if (!request.has_param(name))
        return fallback;
    return static_cast<std::size_t>(std::stoull(request.get_param_value(name)));
}

std::string base64(std::string_view text) {
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// "5" from "/status/5".
std::string lastSegment(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

void HTTPTestRoutes::Gate::release(int permits) {
    veltra::MutexLock lock(mutex_);
    permits_ += permits;
    changed_.notify_all();
}

void HTTPTestRoutes::Gate::open() {
    veltra::MutexLock lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

bool HTTPTestRoutes::Gate::wait() {
    veltra::MutexLock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    // Bounded, so that a test that forgets the gate cannot hang the server for ever.
    const bool passed = lock.waitFor(changed_, std::chrono::seconds(20),
                                     [this]() REQUIRES(mutex_) { return open_ || permits_ > 0; });
    if (passed && !open_)
        --permits_;
    --waiting_;
    return passed;
}

int HTTPTestRoutes::Gate::waiting() const {
    veltra::MutexLock lock(mutex_);
    return waiting_;
}

std::string HTTPTestRoutes::sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

std::string HTTPTestRoutes::pattern(std::size_t offset, std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + (offset + i) % 26);
    return text;
}

void HTTPTestRoutes::setResource(const std::string& name, Resource resource) {
    veltra::MutexLock lock(mutex_);
    resources_[name] = std::move(resource);
}

std::optional<HTTPTestRoutes::Resource> HTTPTestRoutes::resourceFor(const Request& request,
                                                                    Response& response) const {
    std::optional<Resource> found;
    {
        veltra::MutexLock lock(mutex_);
        if (auto entry = resources_.find(lastSegment(request.path)); entry != resources_.end())
            found = entry->second;
    }
    if (!found) {
        response.status = 404;
        response.set_content("no such resource", "text/plain");
        return std::nullopt;
    }
    if (found->entityTag)
        response.set_header("ETag", *found->entityTag);
    if (found->lastModified)
        response.set_header("Last-Modified", *found->lastModified);
    return found;
}

void HTTPTestRoutes::setBasicCredentials(std::string user, std::string password) {
    veltra::MutexLock lock(mutex_);
    user_ = std::move(user);
    password_ = std::move(password);
}

void HTTPTestRoutes::setBearerToken(std::string token) {
    veltra::MutexLock lock(mutex_);
    bearerToken_ = std::move(token);
}

int HTTPTestRoutes::onceCount() const {
    veltra::MutexLock lock(mutex_);
    return onceCount_;
}

void HTTPTestRoutes::install(LocalServer& server) {
    auto echo = [](const Request& request, Response& response) {
        response.set_header("X-Echo-Method", request.method);
        response.set_header("X-Echo-Path", request.path);
        const auto mark = request.target.find('?');
        response.set_header("X-Echo-Query",
                            mark == std::string::npos ? "" : request.target.substr(mark + 1));
        response.set_header("X-Echo-Body-Length", std::to_string(request.body.size()));
        response.set_content(request.body, "application/octet-stream");
    };
    auto redirect = [](const Request& request, Response& response) {
        response.status = std::stoi(lastSegment(request.path));
        response.set_header("Location", request.get_param_value("to"));
        response.set_content("redirecting", "text/plain");
    };
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
        server.on(method, "/echo", echo);
        server.on(method, "/redirect/*", redirect);
    }

    server.on("GET", "/redirect-loop", [](const Request&, Response& response) {
        response.status = 302;
        response.set_header("Location", "/redirect-loop");
    });

    server.on("GET", "/status/*", [](const Request& request, Response& response) {
        const std::string code = lastSegment(request.path);
        response.status = std::stoi(code);
        if (request.has_param("header")) {
            const std::string header = request.get_param_value("header");
            const auto colon = header.find(':');
            response.set_header(header.substr(0, colon), header.substr(colon + 1));
        }
        response.set_content("status " + code, "text/plain");
    });

    server.on("GET", "/auth/basic", [this](const Request& request, Response& response) {
        std::string expected;
        {
            veltra::MutexLock lock(mutex_);
            expected = "Basic " + base64(user_ + ":" + password_);
        }
        if (request.get_header_value("Authorization") == expected)
            return response.set_content("authenticated", "text/plain");
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"veltra-test\"");
        response.set_content("denied", "text/plain");
    });

    auto bearerChallenge = [](Response& response) {
        response.status = 401;
        response.set_header("WWW-Authenticate",
                            "Bearer realm=\"veltra\", error=\"invalid_token\", "
                            "error_description=\"The access token expired\"");
        response.set_content(
            R"({"error":"invalid_token","error_description":"The access token expired"})",
            "application/json");
    };
    server.on("GET", "/auth/bearer",
              [this, bearerChallenge](const Request& request, Response& response) {
                  std::string expected;
                  {
                      veltra::MutexLock lock(mutex_);
                      expected = "Bearer " + bearerToken_;
                  }
                  if (request.get_header_value("Authorization") == expected)
                      return response.set_content("authorized", "text/plain");
                  bearerChallenge(response);
              });
    server.on("GET", "/auth/once", [this, bearerChallenge](const Request&, Response& response) {
        int count;
        {
            veltra::MutexLock lock(mutex_);
            count = onceCount_++;
        }
        if (count > 0)
            return response.set_content("authorized", "text/plain");
        bearerChallenge(response);
    });

    auto chunked = [this](bool gated) {
        return [this, gated](const Request& request, Response& response) {
            const std::size_t count = sizeParameter(request, "count", 4);
            const std::size_t size = sizeParameter(request, "size", 1024);
            auto sent = std::make_shared<std::size_t>(0);
            response.set_chunked_content_provider(
                "application/octet-stream",
                [this, gated, count, size, sent](std::size_t, httplib::DataSink& sink) {
                    if (*sent == count) {
                        sink.done();
                        return true;
                    }
                    if (gated && *sent > 0 && !gate_.wait())
                        return false;
                    const std::string chunk = pattern(*sent * size, size);
                    ++*sent;
                    return sink.write(chunk.data(), chunk.size());
                });
        };
    };
    server.on("GET", "/chunked", chunked(false));
    server.on("GET", "/dribble", chunked(true));

    auto halves = [this](bool cut) {
        return [this, cut](const Request& request, Response& response) {
            const std::size_t size = sizeParameter(request, "size", 1024);
            response.set_content_provider(
                2 * size, "application/octet-stream",
                [this, cut, size](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset >= size && (cut || !gate_.wait()))
                        return false;
                    const std::string chunk = pattern(offset, size);
                    return sink.write(chunk.data(), chunk.size());
                });
        };
    };
    server.on("GET", "/stall", halves(false));
    server.on("GET", "/reset", halves(true));

    auto upload = [](const Request& request, Response& response) {
        const std::string hash = sha256Hex(request.body);
        response.set_header("X-Body-SHA256", hash);
        response.set_header("X-Body-Length", std::to_string(request.body.size()));
        response.set_content(hash, "text/plain");
    };
    server.on("POST", "/upload", upload);
    server.on("PUT", "/upload", upload);

    server.on("GET", "/cached/*", [this](const Request& request, Response& response) {
        auto found = resourceFor(request, response);
        if (!found)
            return;
        if (found->cacheControl)
            response.set_header("Cache-Control", *found->cacheControl);
        const bool etagMatches =
            found->entityTag && request.get_header_value("If-None-Match") == *found->entityTag;
        const bool dateMatches =
            !request.has_header("If-None-Match") && found->lastModified &&
            request.get_header_value("If-Modified-Since") == *found->lastModified;
        if (etagMatches || dateMatches) {
            response.status = 304;
            return;
        }
        response.set_content(found->body, found->contentType);
    });

    server.on("GET", "/cookies/set", [](const Request& request, Response& response) {
        const std::string attributes =
            request.has_param("attributes") ? "; " + request.get_param_value("attributes") : "";
        for (const auto& [name, value] : request.params) {
            if (name != "attributes")
                response.headers.emplace("Set-Cookie",
                                         name + "=" + value + "; Path=/" + attributes);
        }
        response.set_content("cookies set", "text/plain");
    });
    server.on("GET", "/cookies/echo", [](const Request& request, Response& response) {
        response.set_content(request.get_header_value("Cookie"), "text/plain");
    });

    server.on("GET", "/download/*", [this](const Request& request, Response& response) {
        auto found = resourceFor(request, response);
        if (!found)
            return;
        response.set_header("Accept-Ranges", "bytes");
        // The server applies a Range itself; only its status is ours to set.
        if (request.has_header("Range"))
            response.status = 206;
        const std::size_t stallAfter = sizeParameter(request, "stall-after", std::string::npos);
        auto body = std::make_shared<std::string>(std::move(found->body));
        auto stalled = std::make_shared<bool>(false);
        response.set_content_provider(
            body->size(), found->contentType,
            [this, body, stallAfter, stalled](std::size_t offset, std::size_t length,
                                              httplib::DataSink& sink) {
                std::size_t count = std::min<std::size_t>(length, 16 * 1024);
                if (!*stalled && offset < stallAfter && offset + count > stallAfter)
                    count = stallAfter - offset;
                if (!*stalled && offset >= stallAfter) {
                    *stalled = true;
                    if (!gate_.wait())
                        return false;
                }
                return sink.write(body->data() + offset, count);
            });
    });
}

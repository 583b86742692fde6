#pragma once
// The case API tree's transport over the engine's HTTP client: the request below the case API
// base of the URL resolver, "Accept: application/json", JSON bodies, multipart bodies sent as they
// are; the answer whatever its status, its body read up to a limit.

#include <cstddef>
#include <memory>

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/CaseAPI/ApiTransport.h"
#include "Orvane/Http/HttpClient.h"

namespace orvane {

// Request content of the HTTP client handed through the case API tree unchanged (the multipart
// form of an upload).
class OutgoingRawContent final : public RawRequestContent {
  public:
    explicit OutgoingRawContent(std::shared_ptr<const OutgoingContent> content)
        : content_(std::move(content)) {}
    std::string contentType() const override { return content_->contentType().value_or(""); }
    const std::shared_ptr<const OutgoingContent>& content() const { return content_; }

  private:
    std::shared_ptr<const OutgoingContent> content_;
};

class HttpApiTransport final : public ApiTransport {
  public:
    // A larger answer body fails the call instead of filling the memory.
    static constexpr std::size_t kMaximumBodySize = 32 * 1024 * 1024;

    HttpApiTransport(std::shared_ptr<const HttpClient> client,
                     std::shared_ptr<const UrlResolver> urlResolver,
                     std::size_t maximumBodySize = kMaximumBodySize)
        : client_(std::move(client)),
          urlResolver_(std::move(urlResolver)),
          maximumBodySize_(maximumBodySize) {}

    Task<ApiReply> send(ApiRequest request) override;
    // The encoded path of the request's URL, without scheme, host or query.
    std::string pathOf(const ApiRequest& request) const override;

    // The absolute URL of `request`: the case API base, its path and its query, each query name
    // and value percent-encoded.
    URL urlOf(const ApiRequest& request) const;

  private:
    static Task<ApiReply> run(std::shared_ptr<const HttpClient> client, HttpRequest request,
                              std::size_t maximumBodySize);

    std::shared_ptr<const HttpClient> client_;
    std::shared_ptr<const UrlResolver> urlResolver_;
    std::size_t maximumBodySize_;
};

}  // namespace orvane

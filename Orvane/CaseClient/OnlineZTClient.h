#pragma once
// The case API client that answers every call over HTTP. It builds one HTTP client when it is
// made and keeps it for its life: every call, and the root handed to the offline client, send
// through it. The bearer token is read for each request, so a refresh by one call serves every
// later one.

#include <memory>

#include "Orvane/Application/UrlResolver.h"
#include "Orvane/CaseClient/HttpApiTransport.h"
#include "Orvane/CaseClient/ZTClient.h"
#include "Orvane/Http/FileManager.h"
#include "Orvane/Http/HttpClientBuilder.h"

namespace orvane {

class OnlineZTClient final : public ZTClient {
  public:
    OnlineZTClient(const HttpClientBuilder& httpClientBuilder,
                   std::shared_ptr<const UrlResolver> urlResolver,
                   std::shared_ptr<const FileManager> fileManager);

    // A new root over the client's one HTTP client; sends nothing.
    std::shared_ptr<ZT> getZTImplementation() const;
    std::shared_ptr<ZT> rootForCall() override { return getZTImplementation(); }

    const std::shared_ptr<HttpClient>& httpClient() const { return httpClient_; }

  private:
    std::shared_ptr<HttpClient> httpClient_;
    std::shared_ptr<const UrlResolver> urlResolver_;
    std::shared_ptr<const FileManager> fileManager_;
    std::shared_ptr<HttpApiTransport> transport_;
};

}  // namespace orvane

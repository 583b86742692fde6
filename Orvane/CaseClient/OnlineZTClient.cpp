/*
 * Builds the HTTP client and its transport once, then wraps them in a new online root on each
 * request for one.
 */
#include "Orvane/CaseClient/OnlineZTClient.h"

#include "Orvane/CaseAPI/TransportZT.h"
#include "Orvane/CaseClient/OnlineZTAttachments.h"

namespace orvane {

// transport_ reads the members, as the urlResolver parameter is already moved from, so both must
// stay declared before it.
OnlineZTClient::OnlineZTClient(const HttpClientBuilder& httpClientBuilder,
                               std::shared_ptr<const UrlResolver> urlResolver,
                               std::shared_ptr<const FileManager> fileManager)
    : httpClient_(httpClientBuilder.invoke()),
      urlResolver_(std::move(urlResolver)),
      fileManager_(std::move(fileManager)),
      transport_(std::make_shared<HttpApiTransport>(httpClient_, urlResolver_)) {}

std::shared_ptr<ZT> OnlineZTClient::getZTImplementation() const {
    return makeOnlineZT(makeTransportZT(transport_), httpClient_, urlResolver_, fileManager_);
}

}  // namespace orvane

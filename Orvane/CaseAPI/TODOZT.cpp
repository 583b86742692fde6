#include "Orvane/CaseAPI/TODOZT.h"

#include "Orvane/CaseAPI/TransportZT.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"

namespace orvane {

namespace {
class ServesNothing final : public ApiTransport {
  public:
    bool serves(const Endpoint&) const override { return false; }
    Task<ApiReply> send(ApiRequest) override {
        veltra::preconditionFailure("A call to an unserved endpoint was sent");
    }
};
}  // namespace

const std::shared_ptr<ZT>& TODOZT::shared() {
    static const NoDestructor<std::shared_ptr<ZT>> root(
        makeTransportZT(std::make_shared<ServesNothing>()));
    return *root;
}

InternalFailure unservedFailure(const Endpoint& endpoint,
                                std::shared_ptr<const URLParameters> urlParameters,
                                std::shared_ptr<const HeadersContainer> headers, std::any body) {
    const std::string text = endpoint.text();
    return InternalFailure(
        "Not implemented path: " + text,
        std::make_shared<TODOZT::ParameterContainer>(text, std::move(urlParameters),
                                                     std::move(headers), std::move(body)));
}

}  // namespace orvane

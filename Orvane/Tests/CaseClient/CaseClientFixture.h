#pragma once
// An online case API client over the local server's case API module, with a fake host helper
// whose token the test controls.

#include <memory>
#include <string>

#include "LoopbackServer/CaseApiServerModule.h"
#include "Orvane/CaseClient/OnlineZTClient.h"
#include "Orvane/Model/Response/Responses.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "TestSupport/TestSupport.h"

namespace orvane::testing {

class CaseClientTest : public VeltraTest {
  protected:
    CaseClientTest() { server.install(caseApi); }

    std::shared_ptr<const UrlResolver> resolver() const {
        return std::make_shared<UrlResolverAurivo>(nullptr, server.url("/kxweb"), "OrderApp");
    }
    std::shared_ptr<OnlineZTClient> makeClient() const {
        return std::make_shared<OnlineZTClient>(HttpClientBuilderImpl(helper, "c", false),
                                                resolver(), std::make_shared<FileManagerImpl>());
    }
    // Below the case API base, ids decoded: "/cases/O-1001".
    std::vector<RecordedRequest> requests(const std::string& method,
                                          const std::string& path) const {
        return server.requests(method, caseApi->apiPath() + path);
    }
    static std::shared_ptr<const ViewTypeParameter> viewType(std::optional<ZTViewType> type) {
        return std::make_shared<ViewTypeParameter>(type);
    }

    LocalServer server;
    std::shared_ptr<CaseApiServerModule> caseApi = std::make_shared<CaseApiServerModule>();
    std::shared_ptr<FakeAuthorizationHelper> helper = std::make_shared<FakeAuthorizationHelper>();
    std::shared_ptr<OnlineZTClient> client = makeClient();
};

}  // namespace orvane::testing

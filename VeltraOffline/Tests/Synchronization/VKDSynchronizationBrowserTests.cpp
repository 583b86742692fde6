// The offline web application that a synchronisation brought into the store, loaded in headless
// Chromium once its server is gone.

#include <gtest/gtest.h>

#include <future>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/Foundation/Base64.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceHandler.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBasedWebAppProvider.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

namespace {

using S = SynchronizationStream;

// Used twice: the server module answers under this path and the service's URL is built from it, so
// both must stay the same.
constexpr const char* portalServicePath = "/kx/KXRestService";

// Binary items carry their content as base64 text in the stream; "h1" becomes "aDE=".
std::string base64Of(const std::string& text) {
    return base64Encode(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The database pool, the web view proxy and the server URL are shared by the whole process, so
// what a test sets on them is undone in the destructor.
class SynchronizationBrowserTest : public VeltraTest {
  protected:
    SynchronizationBrowserTest() { VKDDatabaseProviderPool::instance()->open(); }
    ~SynchronizationBrowserTest() override {
        // Still null when an assertion ended the test before the handler was registered.
        if (handler_)
            VKTWebViewProxy::shared()->removeResourceHandler(handler_);
        view_.reset();
        VKTVeltra::shared()->setServerURL(std::nullopt);
        VKDDatabaseProviderPool::instance()->close();
    }

    // Members rather than locals, so that the destructor can take them down after an assertion has
    // returned early from the test body.
    std::shared_ptr<VKTWebResourceHandler> handler_;
    std::shared_ptr<VKTWebView> view_;
};

}  // namespace

TEST_F(SynchronizationBrowserTest, ThePortalThatASynchronizationBroughtLoadsWithTheServerGone) {
    // On the heap so that the test can destroy it halfway, before the page is loaded.
    auto server = std::make_unique<LocalServer>();
    auto module = std::make_shared<SynchronizationServerModule>(portalServicePath);
    server->install(module);
    // The portal's address: no server answers there, the page comes from the store.
    VKTVeltra::shared()->setServerURL(URL::make("https://server.example"));
    module->enqueueAnswer(
        {200,
         {},
         S().fullSync(3)
             .binaryItem("APP-RESOURCE-ENTRY-POINT", "qx/index.html",
                         base64Of("<html><head><meta charset='utf-8'>"
                                  "<link rel='stylesheet' href='app/portal.css'>"
                                  "<script src='app/main.js'></script></head>"
                                  "<body><h1>Cases</h1></body></html>"),
                         {{"fileExtension", "html"}})
             .binaryItem("APP-RESOURCE", "qx/app/main.js",
                         base64Of("window.qxPortal = 'ran from the store';"),
                         {{"fileExtension", "js"}})
             .binaryItem("APP-RESOURCE", "qx/app/portal.css",
                         base64Of("h1 { color: rgb(1, 2, 3); }"), {{"fileExtension", "css"}})
             .text(),
         0});
    const auto& service = VKDClientStoreService::shared();
    VKDClientStoreNiceConfiguration nice;
    nice.setServiceURL(URL::make(server->url(portalServicePath)));
    service->setConfiguration(nice.configuration());
    // Shared with the completion block: if the wait below gives up and the test returns, a late
    // completion still has a promise to fulfil.
    auto ended = std::make_shared<std::promise<VKDClientStoreStatusPtr>>();
    auto future = ended->get_future();
    service->start([ended](VKDClientStoreStatusPtr status) { ended->set_value(status); });
    // Polls with a zero timeout while pumping the main queue; blocking on the future here would
    // hold up any work that the run posts to that queue.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(30)));
    const auto status = future.get();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded);
    // Counted once the run has ended, so the check at the end is that a single request brought all
    // three items.
    const auto requests = module->synchronizationRequests().size();
    server.reset();

    auto provider = VKDClientStoreBasedWebAppProvider::make(
        service, service->offlineStorage(), VKDClientStoreFileManager::fileSystem());
    // The entry point may not be known as soon as the provider is made, so a null URL counts as
    // not yet and the pumping goes on.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        const auto url = provider->entryPointURL().url();
        return url && url->absoluteString().ends_with("qx/index.html");
    }));
    // Registered before the view exists, so that the first load already finds it.
    handler_ = provider->webResourceHandler();
    VKTWebViewProxy::shared()->addResourceHandler(handler_);
    view_ = VKTWebView::make(CGRectZero, VKTWebViewConfiguration::make(), {});
    auto log = std::make_shared<NavigationLog>();
    view_->setNavigationDelegate(log);
    ASSERT_TRUE(loadAndWait(*view_, provider->entryPointURL(), *log));
    // One check per stored item. Had the script not run, this would read "undefined".
    EXPECT_EQ(evaluateText(*view_, "String(window.qxPortal)"), "ran from the store");
    EXPECT_EQ(evaluateText(*view_, "document.querySelector('h1').textContent"), "Cases");
    // An unstyled heading computes to "rgb(0, 0, 0)", so this colour can only come from the style
    // sheet.
    EXPECT_EQ(evaluateText(*view_, "getComputedStyle(document.querySelector('h1')).color"),
              "rgb(1, 2, 3)");
    EXPECT_EQ(requests, 1u);
    // The service outlives the test, so it must not keep a configuration that points to the
    // destroyed server.
    service->setConfiguration(nullptr);
}

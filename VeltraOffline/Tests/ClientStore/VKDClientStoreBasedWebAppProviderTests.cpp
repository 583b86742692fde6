// The offline web application's resource handler against resources whose list the test sets, as
// the store lists them at each moment of a synchronisation.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "Platform/WebKit/WKURLSchemeHandler.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBasedWebAppProvider.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"

namespace {

// Answers each request for the resources with the list the test set last.
class ListedResources final : public VKDOfflineResourcesProvider {
  public:
    void getOfflineResources(
        CompletionHandler<void(Result<std::vector<VKDOfflineResource>>)> handler) override {
        std::vector<VKDOfflineResource> listed;
        {
            std::lock_guard lock(mutex_);
            listed = resources_;
            ++asked_;
        }
        handler(std::move(listed));
    }
    void list(std::vector<VKDOfflineResource> resources) {
        std::lock_guard lock(mutex_);
        resources_ = std::move(resources);
    }
    int asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<VKDOfflineResource> resources_;
    int asked_ = 0;
};

// The page's side of one request: its body, or the error it failed with.
class PageSide final : public WKURLSchemeTask::Client {
  public:
    void taskDidPerformRedirection(WKURLSchemeTask&, URLResponsePtr, URLRequest) override {}
    void taskDidReceiveResponse(WKURLSchemeTask&, URLResponsePtr) override {}
    void taskDidReceiveData(WKURLSchemeTask&, Bytes data) override {
        body.append(data.begin(), data.end());
    }
    void taskDidFinish(WKURLSchemeTask&) override { finished = true; }
    void taskDidFail(WKURLSchemeTask&, ErrorPtr failure) override { error = std::move(failure); }

    std::string body;
    bool finished = false;
    ErrorPtr error;
};

class WebAppProviderTest : public VeltraTest {
  protected:
    void store(const std::string& name, const std::string& bytes) {
        fileSystem->createFile(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void remove(const std::string& name) {
        std::filesystem::remove(fileSystem->rootDirectory() / name);
    }

    std::shared_ptr<ListedResources> resources = std::make_shared<ListedResources>();
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem = VKDClientStoreFileManager::fileSystem();
};

// A synchronisation that replaced a resource's file has removed the old one before the provider
// reloads its list: the page still gets the resource, from the file the store names now.
TEST_F(WebAppProviderTest, AResourceWhoseFileASynchronisationReplacedIsServedFromTheNewFile) {
    store("qxmainold.js", "old");
    resources->list({{"qx/app/main.js", "APP-RESOURCE", "qxmainold.js", std::nullopt}});
    auto provider = VKDClientStoreBasedWebAppProvider::make(resources, nullptr, fileSystem);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return resources->asked() == 1; }));
    store("qxmainnew.js", "new");
    resources->list({{"qx/app/main.js", "APP-RESOURCE", "qxmainnew.js", std::nullopt}});
    remove("qxmainold.js");

    auto page = std::make_shared<PageSide>();
    auto request = std::make_shared<WKURLSchemeTask>(
        URLRequest(URL::make("http://127.0.0.1:1/kxweb/qx/app/main.js")), page);
    provider->webResourceHandler()->start(nullptr, std::make_shared<VKTWebResourceTask>(request));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return page->finished || page->error; }));
    EXPECT_FALSE(page->error) << page->error->localizedDescription();
    EXPECT_EQ(page->body, "new");

    // A resource whose file is gone from the store as well fails, after one fresh look.
    resources->list({{"qx/app/main.js", "APP-RESOURCE", "qxmaingone.js", std::nullopt}});
    remove("qxmainnew.js");
    auto failed = std::make_shared<PageSide>();
    auto second = std::make_shared<WKURLSchemeTask>(
        URLRequest(URL::make("http://127.0.0.1:1/kxweb/qx/app/main.js")), failed);
    const int asked = resources->asked();
    provider->webResourceHandler()->start(nullptr, std::make_shared<VKTWebResourceTask>(second));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return failed->finished || failed->error; }));
    EXPECT_TRUE(failed->error);
    EXPECT_EQ(resources->asked(), asked + 1);
}

}  // namespace

// An upload that a killed process left to its background session is taken up by the next one.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestProcess.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/ApplicationPlugin.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronization.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUpload.h"
#include "VeltraOffline/Sources/Uploads/VKDFilesUploadSession.h"
#include "VeltraOffline/Tests/Uploads/UploadsTestSupport.h"

namespace {

constexpr const char* serviceURLVariable = "QX_UPLOAD_SERVICE_URL";
constexpr const char* movie = "qx-movie.mov";
constexpr std::size_t movieSize = 4 * 1024 * 1024;

VKDClientStoreConfigurationPtr configurationFor(const std::string& serviceURL) {
    VKDClientStoreNiceConfiguration nice;
    nice.setServiceURL(URL::make(serviceURL));
    return nice.configuration();
}

using VKDUploadsRelaunchIntegrationTest = UploadsTest;

}  // namespace

// Run in a child process by the next test: starts the upload of a file and dies in its middle.
TEST(VKDUploadsRelaunchChild, DISABLED_StartsAnUploadAndDies) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    const char* serviceURL = std::getenv(serviceURLVariable);
    ASSERT_TRUE(serviceURL);
    ChildStore child;
    auto& service = child.service;
    service->synchronization()->configure(*configurationFor(serviceURL));
    service->dataUploads()->addUpload(movie);
    service->dataUploads()->start();
    // Started: its first bytes went out, and the server holds them at its gate.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] {
            const auto upload = service->dataUploads()->registry()->getUpload(movie);
            return upload && upload->status == VKDDataUploadInfoStatus::started;
        },
        std::chrono::seconds(10)));
    ::raise(SIGKILL);
}

TEST_F(VKDUploadsRelaunchIntegrationTest, TheNextProcessAdoptsTheTaskByItsHeadersAndEndsItOnce) {
    const std::string content = uploadPattern(movieSize);
    VKDClientStoreFileManager::fileSystem()->createFile(
        movie, std::vector<std::uint8_t>(content.begin(), content.end()));
    binaryUploads().closeGate(64 * 1024);
    TestProcess child("VKDUploadsRelaunchChild.DISABLED_StartsAnUploadAndDies",
                      {{serviceURLVariable, server.url(servicePath)}});
    ASSERT_EQ(child.wait(), 128 + SIGKILL);
    binaryUploads().openGate();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return binaryUploads().uploads().size() == 1; }));
    const auto held = binaryUploads().heldBytes(movie);
    EXPECT_GT(held, 0);
    EXPECT_LT(held, static_cast<std::int64_t>(movieSize));

    // The system wakes the application for the session's events and hands it a completion
    // handler, which the plug-in keeps.
    const auto installationId = daoProvider->synchronizationInfo()->getDefault().installationId;
    const std::string identifier = VKDFilesUploadSession::identifierPrefix + installationId;
    int handlerCalls = 0;
    bool onMainThread = false;
    VeltraOffline::ApplicationPlugin plugin;
    plugin.applicationHandleEventsForBackgroundURLSession(*UIApplication::shared(), identifier,
                                                          [&] {
                                                              ++handlerCalls;
                                                              onMainThread = Thread::isMainThread();
                                                          });
    // The shared service it restored is not this test's: it stops, unbusy, before uploads go on.
    const auto shared = VKDClientStoreService::shared();
    shared->stop();
    shared->queue()->sync([] {});
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !shared->busy(); }));
    uploadEvents.clear();

    // Configuring the uploads for the installation makes the session again, which takes the
    // task up: its request was rebuilt from the headers it went out with.
    service->synchronization()->configure(*configurationFor(server.url(servicePath)));
    // The upload's end is its notification, posted from the session's delegate queue after the
    // row went: the row alone may be gone before anything was heard of it.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return handlerCalls > 0 && uploadEvents.count("completed") > 0; },
                           std::chrono::seconds(10)));
    // A second end would come from the delegate call under way or its queue after it.
    auto barrier = std::make_shared<BlockOperation>([] {});
    std::dynamic_pointer_cast<VKDFilesUpload>(service->dataUploads()->filesUpload())
        ->session()
        ->session()
        ->delegateQueue()
        ->addOperation(barrier);
    EXPECT_TRUE(pumpMainQueueUntilFinished(*barrier));
    EXPECT_TRUE(drainMainQueue());
    EXPECT_FALSE(upload(movie));
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(binaryUploads().content(movie) == content);
    const auto requests = binaryUploads().uploads();
    ASSERT_EQ(requests.size(), 3u);
    // The taken-up task sent its body again from where the killed one began; the server named
    // what it held, and the rest followed.
    EXPECT_EQ(requests[1].byteStart, 0);
    EXPECT_EQ(requests[1].status, 422);
    EXPECT_EQ(requests[2].byteStart, held);
    EXPECT_EQ(requests[2].status, 200);
    EXPECT_EQ(uploadEvents.count(std::string("deleted ") + movie), 1);
    EXPECT_EQ(uploadEvents.count("completed"), 1);
}

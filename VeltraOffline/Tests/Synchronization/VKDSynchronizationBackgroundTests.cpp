// Requests that go while the application is about to be suspended: uploaded from the request file
// over the background URL session, and taken back after a relaunch.

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/URLLoading/URLSession.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestProcess.h"
#include "VeltraOffline/Sources/ClientStore/ApplicationPlugin.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Synchronization/VKDCommunicationHandler.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationServiceTestSupport.h"

namespace {

using S = SynchronizationStream;

constexpr const char* backgroundChild =
    "SynchronizationBackgroundChild.DISABLED_UploadsARequestInTheBackgroundUntilKilled";
constexpr const char* backgroundServerVariable = "VELTRA_SYNC_BACKGROUND_SERVER";

class SynchronizationBackgroundTest : public SynchronizationServiceTest {
  protected:
    // Less background time left than a request may take in the foreground.
    SynchronizationBackgroundTest() {
        // The answers are deltas.
        holdACommittedFullSynchronization();
        UIApplication::shared()->enterBackground();
        UIApplication::shared()->setBackgroundTimeRemaining(3);
    }
    ~SynchronizationBackgroundTest() override {
        UIApplication::shared()->enterForeground();
        drainMainQueue();
    }

    std::string sessionIdentifier() {
        return std::string(VKDCommunicationHandler::sessionIdentifierPrefix) +
               daoProvider->synchronizationInfo()->getDefault().installationId;
    }
    std::filesystem::path requestFile() {
        return VKDClientStoreFileManager::fileSystem()->fileURL(
            VKDCommunicationHandler::requestFileName);
    }
    static SynchronizationServerModule::Answer heldAnswer(std::string body) {
        SynchronizationServerModule::Answer answer{200, {}, std::move(body), 0};
        answer.holdAfter = 0;
        return answer;
    }
};
VELTRA_FIXTURE_STARTS_SERVERS(SynchronizationBackgroundTest);

}  // namespace

TEST_F(SynchronizationBackgroundTest, TheRequestIsUploadedFromItsFileOverTheBackgroundSession) {
    const auto stream = S().deltaSync(1).item("qxCase", "C-1", "one").text();
    module->enqueueAnswer(heldAnswer(stream));
    const auto status = run([&] {
        // The main queue answers how much background time is left.
        ASSERT_TRUE(pumpMainQueueUntil([&] { return module->heldAnswers() == 1; }));
        EXPECT_EQ(URLSession::pendingBackgroundSessionIdentifiers(),
                  std::vector<std::string>{sessionIdentifier()});
        // The body holds the user's queued actions: the file is the user's alone.
        struct stat info {};
        ASSERT_EQ(::stat(requestFile().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        module->releaseHeldAnswers();
    });
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(content("C-1"), "one");
    const auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body,
              R"({"clientStoreContent":{"knownToServer":[],"new":[]},"actions":[]})");
    EXPECT_EQ(requests[0].contentEncoding, "gzip");
    EXPECT_FALSE(std::filesystem::exists(requestFile()));
}

TEST_F(SynchronizationBackgroundTest, AnUploadLeftByAnEndedProcessIsAdoptedAndAnsweredOnce) {
    const auto stream =
        S().deltaSync(2).item("qxCase", "C-1", "one").item("qxCase", "C-2", "two").text();
    module->enqueueAnswer(heldAnswer(stream));
    module->setStandingAnswer(SynchronizationServerModule::Answer{200, {}, stream, 0});
    // The earlier process: its run uploads the request in the background, and it ends while the
    // server answers.
    TestProcess earlier(backgroundChild, {{backgroundServerVariable, server.url(servicePath)}});
    ASSERT_TRUE(module->waitForHeldAnswer(std::chrono::seconds(30)));
    EXPECT_TRUE(std::filesystem::exists(requestFile()));
    ::kill(earlier.pid(), SIGKILL);
    EXPECT_EQ(earlier.wait(), 128 + SIGKILL);
    module->releaseHeldAnswers();

    // The relaunch for the session's events: the application plug-in keeps the system's
    // completion, the service of the new process takes the upload back.
    const auto identifier = sessionIdentifier();
    int systemCompletions = 0;
    VeltraOffline::ApplicationPlugin().applicationHandleEventsForBackgroundURLSession(
        *UIApplication::shared(), identifier, [&] { ++systemCompletions; });
    notifications.clear();
    service->restore(VKDRestoreData{VKDRestoredSessionType::synchronization});
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        const auto events = notifications.events();
        return std::find(events.begin(), events.end(), "succeeded") != events.end();
    }));
    EXPECT_EQ(content("C-1"), "one");
    EXPECT_EQ(content("C-2"), "two");
    // The server answered the upload again; the new process processed that answer once.
    EXPECT_EQ(module->synchronizationRequests().size(), 2u);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return systemCompletions == 1; }));
    drainService();
    drainMainQueue();
    const auto events = notifications.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "succeeded"), 1);
    EXPECT_EQ(systemCompletions, 1);
    EXPECT_FALSE(service->busy());
    EXPECT_FALSE(std::filesystem::exists(requestFile()));
}

TEST(SynchronizationBackgroundChild, DISABLED_UploadsARequestInTheBackgroundUntilKilled) {
    if (!TestProcess::isChild())
        GTEST_SKIP();
    ChildStore child;
    auto& service = child.service;
    VKDClientStoreNiceConfiguration nice;
    nice.setServiceURL(URL::make(std::getenv(backgroundServerVariable)));
    service->setConfiguration(nice.configuration());
    UIApplication::shared()->enterBackground();
    UIApplication::shared()->setBackgroundTimeRemaining(3);
    service->start();
    // The main queue answers how much background time is left; the parent ends this process.
    pumpMainQueueUntil([] { return false; }, std::chrono::seconds(60));
    ADD_FAILURE() << "the process should have been killed";
}

// The access group's bundle of the application build, applied through the client store service
// before the store's first synchronisation.

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "LoopbackServer/SynchronizationGenerator.h"
#include "LoopbackServer/SynchronizationStream.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "TestSupport/TestLabels.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraOffline/Sources/ClientStore/VKDInitialization.h"
#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationServiceTestSupport.h"

namespace {

using G = SynchronizationGenerator;
using S = SynchronizationStream;

// Fifty items, B-0 to B-49. The tests repeat the seed, the stamp and the item range in what they
// expect, so a change here must be made there too.
G::Plan bundlePlan() {
    G::Plan plan;
    plan.seed = 99;
    plan.stamp = 1'650'000'000'000;
    plan.segments = {G::Items{"qxCase", "B-", 0, 50, 300}};
    return plan;
}

// The bundle folder and the access group belong to the whole process, so the fixture saves both
// and puts them back for the tests that follow.
class VKDBundlingTest : public SynchronizationServiceTest {
  protected:
    VKDBundlingTest() {
        // An unset variable is kept as an empty string, and the destructor unsets it again in that
        // case.
        previousBundle_ = std::getenv("VELTRA_BUNDLE") ? std::getenv("VELTRA_BUNDLE") : "";
        ::setenv("VELTRA_BUNDLE", bundleFolder_.path().c_str(), 1);
        previousAccessGroup_ = VKTVeltra::shared()->accessGroup();
    }
    ~VKDBundlingTest() override {
        VKTVeltra::shared()->setAccessGroup(previousAccessGroup_);
        if (previousBundle_.empty())
            ::unsetenv("VELTRA_BUNDLE");
        else
            ::setenv("VELTRA_BUNDLE", previousBundle_.c_str(), 1);
    }

    // The build's bundle and access group, and the user's access group from the preliminary
    // data; then a service that finds them, as the program makes it at launch.
    void install(const std::string& bundleText, const std::string& buildGroup,
                 const std::string& userGroup) {
        // The stream is a temporary, closed at the end of this statement, so the bundle is fully
        // written before the service is made.
        std::ofstream(bundleFolder_.path() / "AccessGroupBundle.txt", std::ios::binary)
            << bundleText;
        VKTVeltra::shared()->setAccessGroup(buildGroup);
        VKDPreliminaryData preliminary;
        preliminary.defaultAccessGroupName = userGroup;
        storage->setValue(PropertyList(preliminary.encodedBytes()),
                          VKDPrivateDataStorage::preliminaryDataKey);
        // This replaces the service that the base constructor made before there was a bundle. It
        // has to come after the file, the access group and the preliminary data, and the new
        // service needs the server's address again.
        service = makeService({});
        VKDClientStoreNiceConfiguration nice;
        nice.setServiceURL(URL::make(server.url(servicePath)));
        service->setConfiguration(nice.configuration());
    }

    std::optional<VKDInitializationState> initializationState() const {
        return VKDInitialization(daoProvider).getState();
    }

  private:
    TemporaryDirectory bundleFolder_{"bundle"};
    std::string previousBundle_;
    std::optional<std::string> previousAccessGroup_;
};
VELTRA_FIXTURE_STARTS_SERVERS(VKDBundlingTest);

}  // namespace

TEST_F(VKDBundlingTest, TheBundleFillsTheStoreBeforeTheFirstSynchronizationWhichSaysSo) {
    install(G::text(bundlePlan()), "qxGroup", "qxGroup");
    std::mutex mutex;
    std::vector<VKDClientStoreProgress> progress;
    // The observer must outlive the run, so it is held in a variable. The mutex guards the list
    // that the callback fills and the test reads.
    auto observation =
        addVKDObserver<VKDClientStoreDidUpdateProgressNotification>([&](const auto& notification) {
            std::lock_guard lock(mutex);
            progress.push_back(notification.progress());
        });
    // The bundle has already filled the store, so the server answers with a delta of one item.
    // Finding both B-49 and C-1 afterwards shows that the delta was added to the bundle's items.
    module->enqueueAnswer({200, {}, S().deltaSync(1).item("qxCase", "C-1", "one").text(), 0});
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    // B-49 is the last item of the plan, and its content is generated again from the same seed and
    // range.
    EXPECT_EQ(content("B-49"), G::itemContent(99, G::Items{"qxCase", "B-", 0, 50, 300}, 49));
    EXPECT_EQ(content("C-1"), "one");
    EXPECT_EQ(initializationState(), VKDInitializationState::ready);

    auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers["Veltra-After-Bundle"], "true");
    // The bundle's stamp and items are what the server learns the store holds.
    EXPECT_NE(requests[0].body.find(R"("accessGroupVersionTimestamp":1650000000000)"),
              std::string::npos);
    EXPECT_NE(requests[0].body.find("siip-B-0"), std::string::npos);
    {
        std::lock_guard lock(mutex);
        // Three entries are the least that the checks below need: the start, one step at 14 and
        // the end.
        ASSERT_GE(progress.size(), 3u);
        EXPECT_EQ(progress[0].phase, VKDClientStoreProgressPhase::debundlingStarted);
        EXPECT_EQ(progress[0].value, 1);
        // Up to 14 while the bundle's items are applied (once per transaction of items), then 15
        // at its end.
        const auto completed =
            std::find_if(progress.begin(), progress.end(), [](const auto& entry) {
                return entry.phase == VKDClientStoreProgressPhase::debundlingCompleted;
            });
        // This must hold before the iterator is used. As the first entry is the start, the end
        // found here has an entry before it, and std::prev stays in range.
        ASSERT_NE(completed, progress.end());
        EXPECT_EQ(completed->value, 15);
        EXPECT_EQ(std::prev(completed)->value, 14);
        EXPECT_EQ(std::prev(completed)->phase, VKDClientStoreProgressPhase::undefined);
    }

    // Once ready, the store synchronises without it.
    module->enqueueAnswer({200, {}, S().deltaSync(0).text(), 0});
    status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The header is absent on the second run, not sent with another value.
    EXPECT_EQ(requests[1].headers.count("Veltra-After-Bundle"), 0u);
}

// In both cases the run must still succeed through the server, and no bundle item may be left in
// the store. An empty state in the table stands for ready, the state after an ordinary run.
TEST_F(VKDBundlingTest, AnotherAccessGroupOrACorruptBundleLeavesTheRunToTheSynchronization) {
    struct Case {
        const char* name;
        std::string bundle;
        std::string userGroup;
        std::optional<VKDInitializationState> state;
    } cases[] = {
        {"the user's access group differs", G::text(bundlePlan()), "qxOther", std::nullopt},
        {"a bundle cut short", G::text(bundlePlan()).substr(0, 5000), "qxGroup",
         VKDInitializationState::bundleCorrupted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The position in the array gives C-0 for the first case and C-1 for the second. The store
        // is shared by both, so with a single handle the second check could pass on the first
        // case's item.
        const auto handle = "C-" + std::to_string(&c - cases);
        // The first case ends ready, and a ready store synchronises without the bundle, so the
        // second case would not reach its corrupt one. The rows go before install makes the new
        // service.
        daoProvider->connection(false)->exec("DELETE FROM info");
        install(c.bundle, "qxGroup", c.userGroup);
        // A store the bundle did not fill is filled by a full synchronisation.
        module->enqueueAnswer({200, {}, S().fullSync(1).item("qxCase", handle, "one").text(), 0});
        const auto status = run();
        ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded)
            << messageOf(status->lastError());
        EXPECT_EQ(content("B-0"), "<none>");
        EXPECT_EQ(content(handle), "one");
        // The module keeps the requests of both cases, so the last one is that of this run.
        EXPECT_EQ(module->synchronizationRequests().back().headers.count("Veltra-After-Bundle"),
                  0u);
        // The corrupt state outlasts the successful synchronisation, while a bundle for another
        // access group leaves no trace and the store ends ready.
        EXPECT_EQ(initializationState(), c.state ? c.state : VKDInitializationState::ready);
    }
}

#include "Platform/Network/NWPathMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "TestSupport/TestSupport.h"

namespace {

class NWPathMonitorTest : public VeltraTest {
  protected:
    NWPathMonitorTest() { NetworkPathSource::setCurrent(source_); }
    ~NWPathMonitorTest() override { NetworkPathSource::setCurrent(nullptr); }

    std::vector<NWPathStatus> statuses() {
        std::lock_guard lock(mutex_);
        return statuses_;
    }

    std::shared_ptr<NWPathMonitor> start(std::shared_ptr<NWPathMonitor> monitor) {
        monitor->setPathUpdateHandler([this](const NWPath& path) {
            std::lock_guard lock(mutex_);
            statuses_.push_back(path.status);
            paths_.push_back(path);
        });
        monitor->start(queue_);
        return monitor;
    }

    // Waits until every path update posted so far has run on the monitor's queue.
    void drain() {
        queue_->sync([] {});
    }

    std::shared_ptr<ScriptedNetworkPathSource> source_ =
        std::make_shared<ScriptedNetworkPathSource>();
    std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::make("monitor");
    std::mutex mutex_;
    std::vector<NWPathStatus> statuses_;
    std::vector<NWPath> paths_;
};

}  // namespace

TEST_F(NWPathMonitorTest, ReportsTheCurrentPathThenEveryChange) {
    auto monitor = start(std::make_shared<NWPathMonitor>());
    drain();
    source_->setPath(ScriptedNetworkPathSource::offline());
    source_->setPath(ScriptedNetworkPathSource::offline());
    source_->setPath(ScriptedNetworkPathSource::online());
    drain();
    EXPECT_EQ(statuses(),
              (std::vector<NWPathStatus>{NWPathStatus::satisfied, NWPathStatus::unsatisfied,
                                         NWPathStatus::satisfied}));
    EXPECT_TRUE(paths_.front().usesInterfaceType(NWInterfaceType::wifi));
    EXPECT_FALSE(paths_.front().usesInterfaceType(NWInterfaceType::loopback));
}

TEST_F(NWPathMonitorTest, ACancelledMonitorIsSilent) {
    auto monitor = start(std::make_shared<NWPathMonitor>());
    drain();
    monitor->cancel();
    source_->setPath(ScriptedNetworkPathSource::offline());
    drain();
    EXPECT_EQ(statuses().size(), 1u);
    monitor->start(queue_);
    drain();
    EXPECT_EQ(statuses().size(), 1u);
}

TEST_F(NWPathMonitorTest, ARequiredInterfaceTypeNarrowsThePath) {
    auto cellular = start(std::make_shared<NWPathMonitor>(NWInterfaceType::cellular));
    drain();
    EXPECT_EQ(statuses(), std::vector<NWPathStatus>{NWPathStatus::unsatisfied});
    source_->setPath(NWPath::over({{"wwan0", NWInterfaceType::cellular, 3}}));
    drain();
    ASSERT_EQ(statuses().size(), 2u);
    EXPECT_EQ(statuses()[1], NWPathStatus::satisfied);
    EXPECT_TRUE(paths_[1].isExpensive);
    EXPECT_EQ(cellular->currentPath().availableInterfaces.size(), 1u);
}

TEST_F(NWPathMonitorTest, ReleasingAMonitorStopsIt) {
    std::weak_ptr<NWPathMonitor> weak;
    {
        auto monitor = start(std::make_shared<NWPathMonitor>());
        weak = monitor;
        drain();
    }
    drain();
    EXPECT_TRUE(weak.expired());
    source_->setPath(ScriptedNetworkPathSource::offline());
    drain();
    EXPECT_EQ(statuses().size(), 1u);
}

TEST(SystemNetworkPathSource, ReadsTheMachinesInterfaces) {
    auto interfaces = SystemNetworkPathSource::readInterfaces();
    auto loopback = std::find_if(interfaces.begin(), interfaces.end(), [](const NWInterface& i) {
        return i.type == NWInterfaceType::loopback;
    });
    ASSERT_NE(loopback, interfaces.end());
    EXPECT_EQ(loopback->name, "lo");
    EXPECT_GT(loopback->index, 0u);
    const NWPath path = SystemNetworkPathSource().currentPath();
    EXPECT_EQ(path.availableInterfaces.back().type, NWInterfaceType::loopback);
    EXPECT_EQ(path.status == NWPathStatus::satisfied, path.availableInterfaces.size() > 1);
}

TEST_F(NWPathMonitorTest, TheSystemSourcePollsOnTheProcessClock) {
    NetworkPathSource::setCurrent(std::make_shared<SystemNetworkPathSource>());
    auto monitor = start(std::make_shared<NWPathMonitor>());
    drain();
    ASSERT_EQ(statuses().size(), 1u);
    // Nothing changes on this machine while the clock moves: no further report.
    clock().advance(SystemNetworkPathSource::pollInterval * 3);
    drain();
    EXPECT_EQ(statuses().size(), 1u);
    EXPECT_EQ(paths_[0], monitor->currentPath());
}

#include <gtest/gtest.h>

#include <mutex>

#include "Platform/Network/NetworkPathSource.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"

namespace {

using Event = VKTNetworkStatusChangeEvent;

class RecordingListener : public VKTNetworkStatusChangeListener {
  public:
    void networkStatusChanged(Event event) override {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

NWPath requiresConnection() {
    NWPath path = ScriptedNetworkPathSource::offline();
    path.status = NWPathStatus::requiresConnection;
    return path;
}

class VKTNetworkMonitorTest : public VeltraTest {
  protected:
    VKTNetworkMonitorTest() { NetworkPathSource::setCurrent(source_); }
    ~VKTNetworkMonitorTest() override { NetworkPathSource::setCurrent(nullptr); }

    bool waitForEvents(const RecordingListener& listener, std::size_t count) {
        return pumpMainQueueUntil([&] { return listener.events().size() >= count; });
    }

    std::shared_ptr<ScriptedNetworkPathSource> source_ =
        std::make_shared<ScriptedNetworkPathSource>();
    std::shared_ptr<VKTNetworkMonitor> monitor_ = std::make_shared<VKTNetworkMonitor>();
};

}  // namespace

TEST(VKTNetworkStatusChangeEvent, RawValuesAndTexts) {
    EXPECT_EQ(networkStatusChangeEvent(0), Event::undefined);
    EXPECT_EQ(networkStatusChangeEvent(1), Event::online);
    EXPECT_EQ(networkStatusChangeEvent(2), Event::offline);
    EXPECT_FALSE(networkStatusChangeEvent(3));
    EXPECT_FALSE(networkStatusChangeEvent(-1));
    EXPECT_EQ(description(Event::undefined), "undefined");
    EXPECT_EQ(description(Event::online), "online");
    EXPECT_EQ(description(Event::offline), "offline");
    EXPECT_EQ(VKTNetworkMonitor::Constants::offlineGracePeriod, 2000);
}

TEST_F(VKTNetworkMonitorTest, ListenersHearOfflineAndOnline) {
    auto listener = std::make_shared<RecordingListener>();
    monitor_->add(listener);
    EXPECT_TRUE(monitor_->isMonitoring());
    // Nothing is known yet when the first listener comes.
    ASSERT_TRUE(waitForEvents(*listener, 1));
    EXPECT_EQ(listener->events().front(), Event::online);

    source_->setPath(ScriptedNetworkPathSource::offline());
    ASSERT_TRUE(waitForEvents(*listener, 2));
    // The same reduced state again is no change.
    source_->setPath(requiresConnection());
    source_->setPath(ScriptedNetworkPathSource::online());
    ASSERT_TRUE(waitForEvents(*listener, 3));
    EXPECT_EQ(listener->events(),
              (std::vector<Event>{Event::online, Event::offline, Event::online}));
    EXPECT_EQ(monitor_->lastEvent(), Event::online);
    monitor_->remove(listener);
}

TEST_F(VKTNetworkMonitorTest, ALateListenerHearsTheCurrentStateBeforeAddReturns) {
    source_->setPath(ScriptedNetworkPathSource::offline());
    auto first = std::make_shared<RecordingListener>();
    monitor_->add(first);
    ASSERT_TRUE(waitForEvents(*first, 1));
    auto late = std::make_shared<RecordingListener>();
    monitor_->add(late);
    EXPECT_EQ(late->events(), (std::vector<Event>{Event::offline}));
    monitor_->remove(first);
    monitor_->remove(late);
}

TEST_F(VKTNetworkMonitorTest, RemovingTheLastListenerStopsQuietlyAndAddingStartsAgain) {
    auto listener = std::make_shared<RecordingListener>();
    monitor_->add(listener);
    ASSERT_TRUE(waitForEvents(*listener, 1));
    monitor_->remove(listener);
    EXPECT_FALSE(monitor_->isMonitoring());
    EXPECT_EQ(monitor_->lastEvent(), Event::undefined);
    EXPECT_EQ(listener->events().size(), 1u);

    source_->setPath(ScriptedNetworkPathSource::offline());
    monitor_->add(listener);
    EXPECT_TRUE(monitor_->isMonitoring());
    ASSERT_TRUE(waitForEvents(*listener, 2));
    EXPECT_EQ(listener->events().back(), Event::offline);
    monitor_->remove(listener);
}

TEST_F(VKTNetworkMonitorTest, ReleasedListenersAreSkippedAndDroppedAtTheNextRemove) {
    auto kept = std::make_shared<RecordingListener>();
    auto released = std::make_shared<RecordingListener>();
    std::weak_ptr<RecordingListener> watch = released;
    monitor_->add(kept);
    monitor_->add(released);
    ASSERT_TRUE(waitForEvents(*kept, 1));
    released.reset();
    EXPECT_TRUE(watch.expired());
    source_->setPath(ScriptedNetworkPathSource::offline());
    ASSERT_TRUE(waitForEvents(*kept, 2));

    // A listener added twice is told twice.
    auto twice = std::make_shared<RecordingListener>();
    monitor_->add(twice);
    monitor_->add(twice);
    EXPECT_EQ(twice->events().size(), 2u);
    monitor_->remove(twice);
    EXPECT_TRUE(monitor_->isMonitoring());
    monitor_->remove(kept);
    EXPECT_FALSE(monitor_->isMonitoring());
}

TEST_F(VKTNetworkMonitorTest, TheSharedMonitorIsOne) {
    EXPECT_EQ(VKTNetworkMonitor::shared(), VKTNetworkMonitor::shared());
    EXPECT_EQ(VKTNetworkMonitor::shared()->lastEvent(), Event::undefined);
}

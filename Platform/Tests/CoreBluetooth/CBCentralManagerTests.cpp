/*
 * Checks when a central manager reports the simulated radio's state to its delegate, and when it
 * stays silent. Changes travel over the main queue, so each test pumps or drains it before looking
 * at the log. The radio is shared by the process, and the fixture switches it back on after each
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/CoreBluetooth/SimulatedBluetooth.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

class StateLog : public CBCentralManagerDelegate {
  public:
    void centralManagerDidUpdateState(CBCentralManager& central) override {
        states.push_back(central.state());
    }
    std::vector<CBManagerState> states;
};

class CBCentralManagerTest : public ::testing::Test {
  protected:
    ~CBCentralManagerTest() override {
        SimulatedBluetooth::shared().setState(CBManagerState::poweredOn);
    }
};

TEST_F(CBCentralManagerTest, StartsUnknownAndHearsTheRadioLaterOnItsQueue) {
    auto log = std::make_shared<StateLog>();
    auto manager = CBCentralManager::make(log, nullptr);
    EXPECT_EQ(manager->state(), CBManagerState::unknown);
    EXPECT_TRUE(log->states.empty());
    // The first state arrives only through the queue, so the manager is still unknown straight
    // after it was made.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !log->states.empty(); }));
    EXPECT_EQ(log->states, std::vector{CBManagerState::poweredOn});

    SimulatedBluetooth::shared().setState(CBManagerState::poweredOff);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return log->states.size() == 2; }));
    EXPECT_EQ(manager->state(), CBManagerState::poweredOff);
    // The same state again is no change.
    SimulatedBluetooth::shared().setState(CBManagerState::poweredOff);
    // Without the drain, a repeated callback could still be waiting and the count would prove
    // nothing.
    drainMainQueue();
    EXPECT_EQ(log->states.size(), 2u);
}

TEST_F(CBCentralManagerTest, AReleasedDelegateOrManagerHearsNothing) {
    auto log = std::make_shared<StateLog>();
    auto manager = CBCentralManager::make(log, nullptr);
    std::weak_ptr<StateLog> weak = log;
    log.reset();
    // The manager does not keep its delegate alive; it still learns the radio's state after the
    // delegate is gone.
    EXPECT_TRUE(weak.expired());
    drainMainQueue();
    EXPECT_EQ(manager->state(), CBManagerState::poweredOn);

    auto second = std::make_shared<StateLog>();
    auto released = CBCentralManager::make(second, nullptr);
    // Released before the queue runs, so the first state update must not reach the delegate, which
    // is still alive.
    released.reset();
    drainMainQueue();
    EXPECT_TRUE(second->states.empty());
}

}  // namespace

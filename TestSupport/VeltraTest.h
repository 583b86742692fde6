#pragma once
// The usual base fixture: each test gets its own application home and a virtual clock that it
// advances instead of sleeping. The system clock and the previous home come back afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <source_location>

#include "LoopbackServer/BoundedWait.h"
#include "Platform/Foundation/Clock.h"
#include "TestSupport/TemporaryHome.h"

class VeltraTest : public ::testing::Test {
  protected:
    VeltraTest();
    ~VeltraTest() override;

    TemporaryHome& home() { return home_; }
    VirtualClock& clock() { return *clock_; }
    const std::shared_ptr<VirtualClock>& sharedClock() const { return clock_; }
    // pumpMainQueueUntil with the virtual clock following real time (250 ms for every 20 ms), for
    // work that real processes pace with short delays of the program's own.
    bool pumpMainQueueWithTheClockUntil(
        const std::function<bool()>& done, std::chrono::milliseconds realTimeout = kTestWaitLimit,
        std::source_location where = std::source_location::current());

  private:
    TemporaryHome home_;
    std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>();
};

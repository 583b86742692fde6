#pragma once
// The usual base fixture: each test gets its own application home and a virtual clock that it
// advances instead of sleeping. The system clock and the previous home come back afterwards.

#include <gtest/gtest.h>

#include <memory>

#include "Platform/Foundation/Clock.h"
#include "TestSupport/TemporaryHome.h"

class VeltraTest : public ::testing::Test {
  protected:
    VeltraTest();
    ~VeltraTest() override;

    TemporaryHome& home() { return home_; }
    VirtualClock& clock() { return *clock_; }
    const std::shared_ptr<VirtualClock>& sharedClock() const { return clock_; }

  private:
    TemporaryHome home_;
    std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>();
};

#pragma once
// An operation that finishes after an interval, or at a date, counted from when it executes.
// Placed as a dependency it holds other operations back; cancelling it finishes it at once.

#include <chrono>
#include <variant>

#include "Platform/Foundation/Clock.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

class VKTDelayOperation : public VKTOperation {
  public:
    // Seconds; zero, negative or not a number finishes at once.
    explicit VKTDelayOperation(double interval);
    explicit VKTDelayOperation(Clock::Date until);

    void cancel() override;

  protected:
    void execute() override;

  private:
    std::variant<double, Clock::Date> delay_;
};

#pragma once
// The main run loop: drains the main queue on the main thread.

#include <chrono>

class RunLoop {
  public:
    static RunLoop& main();

    // Runs main-queue work until stop() is called.
    void run();
    void stop();
    // Runs every pending item; when none is pending, waits up to `maxWait` (real time) for one.
    // Returns true when any item ran.
    bool runOnce(std::chrono::milliseconds maxWait = std::chrono::milliseconds{0});

    // Wakes a waiting run loop; the main queue calls it when work arrives.
    void wakeUp();

  private:
    RunLoop() = default;
};

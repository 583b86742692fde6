#pragma once
// Keeps a thread that relays a large body to URL loading, and the loading thread, on one
// processor while the body goes: two threads that hand each block to each other from core to core
// take in turn the cores that other threads' wake-ups come back to, and those wait behind them.
// Any thread; one hold per relaying thread, for as long as it relays.

#include <sched.h>

class LoadingProcessorHold {
  public:
    LoadingProcessorHold();
    ~LoadingProcessorHold();
    LoadingProcessorHold(const LoadingProcessorHold&) = delete;
    LoadingProcessorHold& operator=(const LoadingProcessorHold&) = delete;

  private:
    cpu_set_t allowed_{};  // the calling thread's processors before the hold
    bool held_ = false;
    bool moved_ = false;
};

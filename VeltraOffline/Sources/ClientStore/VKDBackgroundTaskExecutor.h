#pragma once
// One platform background task at a time: begun while a run must go on in the background, ended
// when it is done or when the system takes the time back (also after the executor is gone).

#include <functional>
#include <memory>
#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/UIKit/UIApplication.h"

class VKDBackgroundTaskExecutor {
  public:
    static constexpr const char* taskName = "VKDBackgroundTaskExecutor";

    VKDBackgroundTaskExecutor();

    // Begins a task unless one runs; when the system expires it, runs `expirationHandler` and
    // then ends it. Any thread.
    void begin(std::function<void()> expirationHandler = nullptr);
    // Ends the task that runs; nothing without one. Any thread.
    void end();

    UIBackgroundTaskIdentifier id() const;

  private:
    struct State {
        veltra::Mutex mutex;
        UIBackgroundTaskIdentifier id GUARDED_BY(mutex) = UIBackgroundTaskInvalid;
        void end();
    };
    std::shared_ptr<State> state_;
};

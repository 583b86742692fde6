#pragma once
// The screen handlers' test fixture: engines from the engine builder over a scripted context,
// with every application request, effect and shown error recorded.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "Orvane/Engine/Handlers/EngineBuilder.h"
#include "Orvane/Tests/Engine/ScreenContextDouble.h"
#include "Orvane/Tests/Host/HostDoubles.h"
#include "TestSupport/TestSupport.h"

namespace orvane::testing {

template <class T>
class Recorder {
  public:
    void add(T value) {
        std::lock_guard lock(mutex_);
        values_.push_back(std::move(value));
    }
    std::vector<T> values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return values_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<T> values_;
};

class HandlerTest : public VeltraTest {
  protected:
    HandlerTest() {
        subscription_ =
            sink->subscribe([this](const ApplicationRequest& request) { requests.add(request); });
    }

    std::vector<ApplicationTask> sentTasks() const {
        std::vector<ApplicationTask> tasks;
        for (const auto& request : requests.values())
            tasks.push_back(request.task);
        return tasks;
    }
    void waitForRequests(std::size_t count) {
        pumpMainQueueUntil([&] { return requests.size() >= count; });
    }
    // Every task sent before has reached its handler, and what the handler started on the
    // handler thread has run.
    void drain() {
        for (int round = 0; round < 3; ++round) {
            drainMainQueue();
            auto done = std::make_shared<std::atomic<bool>>(false);
            handlerExecutor()->post([done] { *done = true; });
            pumpMainQueueUntil([&] { return done->load(); });
        }
    }
    std::shared_ptr<ScreenContextDouble> context = std::make_shared<ScreenContextDouble>();
    std::shared_ptr<ApplicationTaskSubject> sink = std::make_shared<ApplicationTaskSubject>();
    EngineBuilder builder{context, sink};
    Recorder<ApplicationRequest> requests;
    InstalledLogger logger;

  private:
    Subscription subscription_;
};

}  // namespace orvane::testing

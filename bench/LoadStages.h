#pragma once
// Where a page load's time goes, seen from outside the web view: the time from the load's start
// to each step its navigation delegate hears (the document's request decided, its answer decided,
// committed, finished), and how long the main queue kept work waiting meanwhile (a block posted
// every millisecond from another thread, timed from its posting until it ran).

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "bench/WebViewBenchSupport.h"

class LoadStages : public LoadWaiter {
  public:
    enum Stage { action, response, commit, finish, stageCount };
    static constexpr std::array<const char*, stageCount> names = {
        "request decided", "answer decided", "committed", "finished"};

    // Before the load is asked for.
    void begin() {
        start_ = std::chrono::steady_clock::now();
        marks.fill(-1);
    }
    void decidePolicyForNavigationAction(
        const WebViewPtr&, const WKNavigationAction&,
        CompletionHandler<void(WKNavigationActionPolicy)> decisionHandler) override {
        mark(action);
        decisionHandler(WKNavigationActionPolicy::allow);
    }
    void decidePolicyForNavigationResponse(
        const WebViewPtr&, const WKNavigationResponse&,
        CompletionHandler<void(WKNavigationResponsePolicy)> decisionHandler) override {
        mark(response);
        decisionHandler(WKNavigationResponsePolicy::allow);
    }
    void didCommitNavigation(const WebViewPtr&, const NavigationPtr&) override { mark(commit); }
    void didFinishNavigation(const WebViewPtr& webView, const NavigationPtr& navigation) override {
        mark(finish);
        LoadWaiter::didFinishNavigation(webView, navigation);
    }

    // Milliseconds from begin() to each stage; -1 for one not reached.
    std::array<double, stageCount> marks{};

  private:
    void mark(Stage stage) {
        marks[stage] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                .count();
    }
    std::chrono::steady_clock::time_point start_;
};

// Samples the main queue's waits while it lives: every millisecond a block is posted from a
// thread of its own, and the time until it runs is kept.
class MainQueueWaits {
  public:
    MainQueueWaits()
        : state_(std::make_shared<State>()), poster_([state = state_] {
              while (!state->stopping) {
                  const auto posted = std::chrono::steady_clock::now();
                  DispatchQueue::main()->async([state, posted] {
                      const double waited = std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - posted)
                                                .count();
                      veltra::MutexLock lock(state->mutex);
                      state->waits.push_back(waited);
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~MainQueueWaits() { stop(); }
    MainQueueWaits(const MainQueueWaits&) = delete;
    MainQueueWaits& operator=(const MainQueueWaits&) = delete;

    // The waits of the blocks that ran so far, in milliseconds; no more are posted.
    std::vector<double> stop() {
        state_->stopping = true;
        if (poster_.joinable())
            poster_.join();
        veltra::MutexLock lock(state_->mutex);
        return state_->waits;
    }

  private:
    struct State {
        std::atomic<bool> stopping{false};
        veltra::Mutex mutex;
        std::vector<double> waits GUARDED_BY(mutex);
    };
    std::shared_ptr<State> state_;
    std::thread poster_;
};

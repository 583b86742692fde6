#pragma once
// Watches the background execution time the system still grants and calls a handler shortly
// before it runs out, so that a transfer can move to a background session in time. Observation
// starts a tenth of a second after the application enters the background and stops when it
// returns to the foreground. Timers run on the main queue on the one clock.

#include <functional>
#include <memory>

#include "Platform/Foundation/Observation.h"
#include "VeltraOffline/Sources/ClientStore/VKDBackgroundTaskExecutor.h"

class DispatchQueue;
class DispatchWorkItem;

class VKDBackgroundTimeRemainingObserverDelegate {
  public:
    virtual ~VKDBackgroundTimeRemainingObserverDelegate() = default;
    virtual bool shouldObserve() const = 0;
};

class VKDBackgroundTimeRemainingObserver
    : public std::enable_shared_from_this<VKDBackgroundTimeRemainingObserver> {
  public:
    static constexpr const char* handlerQueueLabel = "VKDBackgroundTimeRemainingObserver.handler";

    static std::shared_ptr<VKDBackgroundTimeRemainingObserver> make(double minTimeRemaining);
    ~VKDBackgroundTimeRemainingObserver();

    // Main thread: the handler runs on the handler queue when the remaining time reaches the
    // threshold.
    void setMinTimeRemainingHandler(std::function<void()> handler);
    void setDelegate(std::weak_ptr<VKDBackgroundTimeRemainingObserverDelegate> delegate);

    // Schedules the observation step on the main queue.
    void startObserving();
    // Main thread: cancels both timers and ends the background task.
    void stopObserving();
    // Any thread; reads the remaining time on the main thread.
    bool isBelowMinTimeRemaining() const;
    // Main thread: whether the threshold timer waits.
    bool isObserving() const;

    struct Token {};
    VKDBackgroundTimeRemainingObserver(Token, double minTimeRemaining);

  private:
    void observe();
    void didEnterBackground();

    double minTimeRemaining_;
    std::shared_ptr<DispatchQueue> handlerQueue_;
    VKDBackgroundTaskExecutor backgroundTask_;
    // Main thread only.
    std::function<void()> minTimeRemainingHandler_;
    std::weak_ptr<VKDBackgroundTimeRemainingObserverDelegate> delegate_;
    std::shared_ptr<DispatchWorkItem> timer_;
    std::shared_ptr<DispatchWorkItem> observeTimer_;
    ObservationToken foregroundObservation_;
    ObservationToken backgroundObservation_;
};

#pragma once
// Ready-made observers: callbacks on the notifying thread or on a chosen queue, a time-out that
// cancels an operation that runs too long, a relay of progress, and a keeper of background time.

#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIApplication.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObserver.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

// Calls its handlers at once on the notifying thread, with the operation as a T. A handler left
// out ignores its notification; an operation that is not a T stops the process.
template <class T = VKTOperation>
class VKTSyncBlockObserver : public VKTOperationObserver {
  public:
    using StartHandler = std::function<void(const std::shared_ptr<T>&)>;
    using ProduceHandler =
        std::function<void(const std::shared_ptr<T>&, const std::shared_ptr<Operation>&)>;
    using FinishHandler =
        std::function<void(const std::shared_ptr<T>&, const std::vector<ErrorPtr>&)>;

    explicit VKTSyncBlockObserver(StartHandler startHandler = nullptr,
                                  ProduceHandler produceHandler = nullptr,
                                  FinishHandler finishHandler = nullptr)
        : startHandler_(std::move(startHandler)),
          produceHandler_(std::move(produceHandler)),
          finishHandler_(std::move(finishHandler)) {}

    void operationDidStart(const std::shared_ptr<VKTOperation>& operation) override {
        if (startHandler_)
            startHandler_(typed(operation));
    }
    void operationDidProduceOperation(const std::shared_ptr<VKTOperation>& operation,
                                      const std::shared_ptr<Operation>& produced) override {
        if (produceHandler_)
            produceHandler_(typed(operation), produced);
    }
    void operationDidFinish(const std::shared_ptr<VKTOperation>& operation,
                            const std::vector<ErrorPtr>& errors) override {
        if (finishHandler_)
            finishHandler_(typed(operation), errors);
    }

  protected:
    bool hasStartHandler() const { return static_cast<bool>(startHandler_); }
    bool hasProduceHandler() const { return static_cast<bool>(produceHandler_); }
    bool hasFinishHandler() const { return static_cast<bool>(finishHandler_); }

  private:
    static std::shared_ptr<T> typed(const std::shared_ptr<VKTOperation>& operation,
                                    std::source_location where = std::source_location::current()) {
        return VKTRequireNotNull(std::dynamic_pointer_cast<T>(operation),
                                 "Unexpected operation type.", where);
    }

    StartHandler startHandler_;
    ProduceHandler produceHandler_;
    FinishHandler finishHandler_;
};

// Calls its handlers on a queue: waiting for each when synchronous, queueing it otherwise. The
// operation (which holds its observers) and the arguments are kept until the handler has run. A
// synchronous call that arrives on the observer's own queue runs in place rather than waiting
// for itself.
template <class T = VKTOperation>
class VKTAsyncBlockObserver : public VKTSyncBlockObserver<T> {
    using Base = VKTSyncBlockObserver<T>;

  public:
    VKTAsyncBlockObserver(std::shared_ptr<DispatchQueue> queue, bool sync,
                          typename Base::StartHandler startHandler = nullptr,
                          typename Base::ProduceHandler produceHandler = nullptr,
                          typename Base::FinishHandler finishHandler = nullptr)
        : Base(std::move(startHandler), std::move(produceHandler), std::move(finishHandler)),
          queue_(std::move(queue)),
          sync_(sync) {}

    // Asynchronous, on the main queue, with only a finish handler.
    static std::shared_ptr<VKTAsyncBlockObserver> withFinishHandler(
        typename Base::FinishHandler handler) {
        return std::make_shared<VKTAsyncBlockObserver>(DispatchQueue::main(), false, nullptr,
                                                       nullptr, std::move(handler));
    }

    void operationDidStart(const std::shared_ptr<VKTOperation>& operation) override {
        if (!this->hasStartHandler())
            return;
        dispatch([this, operation] { Base::operationDidStart(operation); });
    }
    void operationDidProduceOperation(const std::shared_ptr<VKTOperation>& operation,
                                      const std::shared_ptr<Operation>& produced) override {
        if (!this->hasProduceHandler())
            return;
        dispatch([this, operation, produced] {
            Base::operationDidProduceOperation(operation, produced);
        });
    }
    void operationDidFinish(const std::shared_ptr<VKTOperation>& operation,
                            const std::vector<ErrorPtr>& errors) override {
        if (!this->hasFinishHandler())
            return;
        dispatch([this, operation, errors] { Base::operationDidFinish(operation, errors); });
    }

  private:
    template <class F>
    void dispatch(F&& call) {
        if (!sync_) {
            queue_->async(std::forward<F>(call));
            return;
        }
        const bool onQueue =
            queue_->isCurrent() || (queue_ == DispatchQueue::main() && Thread::isMainThread());
        if (onQueue) {
            call();
        } else {
            queue_->sync(std::forward<F>(call));
        }
    }
    std::shared_ptr<DispatchQueue> queue_;
    bool sync_;
};

// Cancels the operation, with an executionFailed error "Timeout (<seconds>s) reached.", when it is
// still running `timeout` seconds after it started. The operation must then finish itself.
class VKTTimeoutObserver : public VKTOperationObserver {
  public:
    // A timeout that is not a finite number stops the process; one of decades never fires.
    explicit VKTTimeoutObserver(double timeout);
    double timeout() const { return timeout_; }

    // "Timeout (30.0s) reached." for 30 seconds.
    static std::string message(double timeout);

    void operationDidStart(const std::shared_ptr<VKTOperation>& operation) override;
    void operationDidProduceOperation(const std::shared_ptr<VKTOperation>&,
                                      const std::shared_ptr<Operation>&) override {}
    void operationDidFinish(const std::shared_ptr<VKTOperation>&,
                            const std::vector<ErrorPtr>&) override {}

  private:
    double timeout_;
};

// Reports each increase of the operation's progress between its start and its end.
class VKTProgressObserver : public VKTOperationObserver,
                            public std::enable_shared_from_this<VKTProgressObserver> {
  public:
    using ProgressHandler =
        std::function<void(const std::shared_ptr<VKTOperation>&, double fraction)>;

    explicit VKTProgressObserver(ProgressHandler progressHandler)
        : progressHandler_(std::move(progressHandler)) {}

    ProgressHandler progressHandler() const;
    void setProgressHandler(ProgressHandler handler);

    void operationDidStart(const std::shared_ptr<VKTOperation>& operation) override;
    void operationDidProduceOperation(const std::shared_ptr<VKTOperation>&,
                                      const std::shared_ptr<Operation>&) override {}
    void operationDidFinish(const std::shared_ptr<VKTOperation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

  private:
    mutable veltra::Mutex mutex_;
    ProgressHandler progressHandler_ GUARDED_BY(mutex_);
    ObservationToken token_ GUARDED_BY(mutex_);
};

// Holds a background task of the application while the application is in the background and
// the operation has not finished, so that the operation can go on running there.
class VKTBackgroundObserver : public VKTOperationObserver,
                              public std::enable_shared_from_this<VKTBackgroundObserver> {
  public:
    // Registers for the application's background and active notifications; starts a task at
    // once when the application is in the background already.
    static std::shared_ptr<VKTBackgroundObserver> make();
    ~VKTBackgroundObserver() override;

    UIBackgroundTaskIdentifier identifier() const;
    bool isInBackground() const;
    std::string description() const { return "VKTBackgroundObserver"; }

    void operationDidStart(const std::shared_ptr<VKTOperation>&) override {}
    void operationDidProduceOperation(const std::shared_ptr<VKTOperation>&,
                                      const std::shared_ptr<Operation>&) override {}
    void operationDidFinish(const std::shared_ptr<VKTOperation>& operation,
                            const std::vector<ErrorPtr>& errors) override;

    VKTBackgroundObserver() = default;

  private:
    void didEnterBackground();
    void didEnterForeground();
    void startBackgroundTask();
    void endBackgroundTask();

    mutable std::recursive_mutex mutex_;
    UIBackgroundTaskIdentifier identifier_ = UIBackgroundTaskInvalid;
    bool isInBackground_ = false;
    std::vector<ObservationToken> registrations_;
};

/*
 * Keeps a list of observers behind one mutex and hands each posted notification to those whose
 * name and object match. post() collects the matching observers under the lock and delivers after
 * releasing it, on the poster's thread or through the observer's queue. Each delivery runs through
 * the observer's gate, which its observation token closes after taking the observer off the list.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/OperationQueue.h"

struct NotificationCenter::Observer {
    Observer(std::optional<std::string> name, const void* object,
             std::shared_ptr<OperationQueue> queue, Block block)
        : name(std::move(name)), object(object), queue(std::move(queue)), block(std::move(block)) {}

    std::optional<std::string> name;
    const void* object;
    std::shared_ptr<OperationQueue> queue;
    Block block;
    veltra::CallGate gate;

    // A missing name or null object matches everything; the object is compared by address and
    // never dereferenced.
    bool matches(const Notification& notification) const {
        return (!name || *name == notification.name) && (!object || object == notification.object);
    }
    void deliver(const Notification& notification) {
        gate.run([&] { block(notification); });
    }
};

struct NotificationCenter::State {
    veltra::Mutex mutex;
    std::vector<std::shared_ptr<Observer>> observers GUARDED_BY(mutex);
};

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    static const NoDestructor<std::shared_ptr<NotificationCenter>> center(
        std::make_shared<NotificationCenter>());
    return *center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

ObservationToken NotificationCenter::addObserver(std::optional<std::string> name,
                                                 const void* object,
                                                 std::shared_ptr<OperationQueue> queue,
                                                 Block block) {
    auto observer =
        std::make_shared<Observer>(std::move(name), object, std::move(queue), std::move(block));
    {
        veltra::MutexLock lock(state_->mutex);
        state_->observers.push_back(observer);
    }
    // The state is held weakly, so a token does not keep it alive; the observer is held strongly,
    // so its gate can be closed even after the center is gone.
    return ObservationToken([weakState = std::weak_ptr<State>(state_), observer] {
        if (auto state = weakState.lock()) {
            veltra::MutexLock lock(state->mutex);
            std::erase(state->observers, observer);
        }
        // Erasing does not reach a post that has already collected this observer, nor an operation
        // still queued; both still meet the gate.
        observer->gate.close();
    });
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Observer>> receivers;
    {
        veltra::MutexLock lock(state_->mutex);
        for (const auto& observer : state_->observers) {
            if (observer->matches(notification))
                receivers.push_back(observer);
        }
    }
    // Run without the lock, so a block may post or add observers itself without deadlocking on the
    // mutex.
    for (const auto& observer : receivers) {
        if (observer->queue) {
            // The notification is captured by value, because the caller's may be gone when the
            // operation runs.
            observer->queue->addOperation(
                [observer, notification] { observer->deliver(notification); });
        } else {
            observer->deliver(notification);
        }
    }
}

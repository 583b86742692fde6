#pragma once
// Broadcasts named notifications to the observers of a process. Delivery is synchronous on the
// posting thread, or on the operation queue an observer names. Observers are RAII tokens: a
// released observer is never called again.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Observation.h"

class OperationQueue;

struct Notification {
    std::string name;
    // The sender, compared by identity only; never dereferenced.
    const void* object = nullptr;
    UserInfo userInfo;
};

class NotificationCenter {
  public:
    using Block = std::function<void(const Notification&)>;

    static std::shared_ptr<NotificationCenter> defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes notifications of `name` (every name when nothing) sent by `object` (any sender
    // when null). With a queue the block runs there, later; else on the posting thread before
    // post() returns. Releasing the token from another thread waits for a call in progress there;
    // a block may release its own token or others.
    [[nodiscard]] ObservationToken addObserver(std::optional<std::string> name, const void* object,
                                               std::shared_ptr<OperationQueue> queue, Block block);
    [[nodiscard]] ObservationToken addObserver(std::optional<std::string> name, const void* object,
                                               Block block) {
        return addObserver(std::move(name), object, nullptr, std::move(block));
    }

    // Observers added while a notification is being delivered do not receive it.
    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr, UserInfo userInfo = {}) {
        post(Notification{std::move(name), object, std::move(userInfo)});
    }

  private:
    struct Observer;
    struct State;
    std::shared_ptr<State> state_;
};

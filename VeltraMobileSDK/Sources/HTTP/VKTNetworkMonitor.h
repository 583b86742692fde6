#pragma once
// Tells interested objects whether the device can reach a network. It watches the platform's
// network path while it has listeners (the first one starts it, removing the last one stops it),
// reduces each path to online or offline and passes changes only to its listeners, which it holds
// weakly. Listener calls run on the monitor's serial queue, one at a time; a listener must not
// add or remove listeners from inside its call.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Dispatch.h"

enum class VKTNetworkStatusChangeEvent : std::int64_t { undefined = 0, online = 1, offline = 2 };

// 0, 1 and 2; nothing for any other number.
std::optional<VKTNetworkStatusChangeEvent> networkStatusChangeEvent(std::int64_t rawValue);
// "undefined", "online", "offline".
std::string_view description(VKTNetworkStatusChangeEvent event);

class VKTNetworkStatusChangeListener {
  public:
    virtual ~VKTNetworkStatusChangeListener() = default;
    // On the monitor's queue.
    virtual void networkStatusChanged(VKTNetworkStatusChangeEvent event) = 0;
};

class VKTNetworkMonitor : public std::enable_shared_from_this<VKTNetworkMonitor> {
  public:
    struct Constants {
        // How long (milliseconds) consumers wait before acting on an offline state.
        static constexpr std::int64_t offlineGracePeriod = 2000;
    };

    // Made on first use, never released.
    static const std::shared_ptr<VKTNetworkMonitor>& shared();

    VKTNetworkMonitor();
    virtual ~VKTNetworkMonitor();
    VKTNetworkMonitor(const VKTNetworkMonitor&) = delete;
    VKTNetworkMonitor& operator=(const VKTNetworkMonitor&) = delete;

    // The state last passed to listeners; undefined while idle. Any thread, without waiting.
    virtual VKTNetworkStatusChangeEvent lastEvent() const { return lastEvent_.load(); }
    // Tells the listener the current state at once when it is known, then enters it (twice
    // when added twice); starts monitoring when idle.
    virtual void add(const std::shared_ptr<VKTNetworkStatusChangeListener>& listener);
    // Removes its entries and those of released listeners; stops monitoring when none is left.
    virtual void remove(const std::shared_ptr<VKTNetworkStatusChangeListener>& listener);

    bool isMonitoring() const { return isMonitoring_.load(); }

  protected:
    // On the monitor's queue.
    virtual void startMonitoring();
    virtual void stopMonitoring();

  private:
    class PathMonitor;

    void pathUpdated(VKTNetworkStatusChangeEvent event);
    void dropReleasedListeners();

    std::atomic<bool> isMonitoring_{false};
    std::vector<std::weak_ptr<VKTNetworkStatusChangeListener>> listeners_;
    std::unique_ptr<PathMonitor> monitor_;
    std::shared_ptr<DispatchQueue> queue_;
    std::atomic<VKTNetworkStatusChangeEvent> lastEvent_{VKTNetworkStatusChangeEvent::undefined};
};

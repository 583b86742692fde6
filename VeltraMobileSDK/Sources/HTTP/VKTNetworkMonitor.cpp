#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Network/NWPathMonitor.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

// Owns the platform monitor and turns its paths into online or offline.
class VKTNetworkMonitor::PathMonitor {
  public:
    using Handler = std::function<void(VKTNetworkStatusChangeEvent)>;

    void setPathUpdateHandler(Handler handler) {
        pathUpdateHandler_ = std::make_shared<Handler>(std::move(handler));
    }

    void start(const std::shared_ptr<DispatchQueue>& queue) {
        monitor_ = std::make_shared<NWPathMonitor>();
        // An update already on its way may arrive after this holder is gone.
        monitor_->setPathUpdateHandler([handler = pathUpdateHandler_](const NWPath& path) {
            const auto event = path.status == NWPathStatus::satisfied
                                   ? VKTNetworkStatusChangeEvent::online
                                   : VKTNetworkStatusChangeEvent::offline;
            if (handler && *handler)
                (*handler)(event);
        });
        monitor_->start(queue);
    }

    // The handler stays until the next start replaces it.
    void cancel() {
        if (monitor_)
            std::exchange(monitor_, nullptr)->cancel();
    }

    bool exists() const { return monitor_ != nullptr; }

  private:
    std::shared_ptr<NWPathMonitor> monitor_;
    std::shared_ptr<Handler> pathUpdateHandler_;
};

std::optional<VKTNetworkStatusChangeEvent> networkStatusChangeEvent(std::int64_t rawValue) {
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<VKTNetworkStatusChangeEvent>(rawValue);
}

std::string_view description(VKTNetworkStatusChangeEvent event) {
    switch (event) {
        case VKTNetworkStatusChangeEvent::online:
            return "online";
        case VKTNetworkStatusChangeEvent::offline:
            return "offline";
        default:
            return "undefined";
    }
}

const std::shared_ptr<VKTNetworkMonitor>& VKTNetworkMonitor::shared() {
    static const NoDestructor<std::shared_ptr<VKTNetworkMonitor>> monitor(
        std::make_shared<VKTNetworkMonitor>());
    return *monitor;
}

VKTNetworkMonitor::VKTNetworkMonitor()
    : monitor_(std::make_unique<PathMonitor>()),
      queue_(DispatchQueue::make("VKTNetworkMonitor.Listeners")) {}

VKTNetworkMonitor::~VKTNetworkMonitor() {
    stopMonitoring();
}

void VKTNetworkMonitor::add(const std::shared_ptr<VKTNetworkStatusChangeListener>& listener) {
    queue_->sync([&] {
        if (const auto event = lastEvent(); event != VKTNetworkStatusChangeEvent::undefined)
            listener->networkStatusChanged(event);
        listeners_.push_back(listener);
        if (!isMonitoring_)
            startMonitoring();
    });
}

void VKTNetworkMonitor::remove(const std::shared_ptr<VKTNetworkStatusChangeListener>& listener) {
    queue_->sync([&] {
        std::erase_if(listeners_, [&](const auto& entry) {
            const auto held = entry.lock();
            return !held || held == listener;
        });
        if (listeners_.empty())
            stopMonitoring();
    });
}

void VKTNetworkMonitor::startMonitoring() {
    std::weak_ptr<VKTNetworkMonitor> weakSelf = weak_from_this();
    monitor_->setPathUpdateHandler([weakSelf](VKTNetworkStatusChangeEvent event) {
        if (auto self = weakSelf.lock())
            self->pathUpdated(event);
    });
    isMonitoring_ = true;
    VKTLogDebug(fmt::format("VKTNetworkMonitor<{}>", static_cast<const void*>(this)),
                "Starting monitoring.");
    monitor_->start(queue_);
}

void VKTNetworkMonitor::stopMonitoring() {
    if (!isMonitoring_)
        return;
    monitor_->cancel();
    VKTLogDebug(fmt::format("VKTNetworkMonitor<{}>", static_cast<const void*>(this)),
                "Stopped monitoring.");
    lastEvent_ = VKTNetworkStatusChangeEvent::undefined;
    dropReleasedListeners();
    isMonitoring_ = false;
}

void VKTNetworkMonitor::pathUpdated(VKTNetworkStatusChangeEvent event) {
    if (!monitor_->exists() || !isMonitoring_ || event == lastEvent())
        return;
    lastEvent_ = event;
    VKTLogDebug([event] {
        return fmt::format("VKTNetworkMonitor: Network status changed to {}.", description(event));
    });
    // Listeners may be released meanwhile: their entries stay until the next remove or stop.
    const auto listeners = listeners_;
    for (const auto& entry : listeners) {
        if (auto listener = entry.lock())
            listener->networkStatusChanged(event);
    }
}

void VKTNetworkMonitor::dropReleasedListeners() {
    std::erase_if(listeners_, [](const auto& entry) { return entry.expired(); });
}

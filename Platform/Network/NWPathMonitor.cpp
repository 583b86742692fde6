/*
 * Turns the paths of a NetworkPathSource into handler calls on the caller's queue. start()
 * subscribes to the source and then feeds in the current path. Both routes end in receive(), which
 * hops to the queue, narrows the path with filtered() and drops repeats. mutex_ guards the
 * changing state but is not held while the handler runs, so the handler may call back into the
 * monitor.
 */
#include "Platform/Network/NWPathMonitor.h"
#include "Platform/Foundation/Mutex.h"

NWPathMonitor::NWPathMonitor() = default;

NWPathMonitor::NWPathMonitor(NWInterfaceType requiredInterfaceType)
    : requiredType_(requiredInterfaceType) {}

NWPathMonitor::~NWPathMonitor() {
    cancel();
}

void NWPathMonitor::setPathUpdateHandler(UpdateHandler handler) {
    veltra::MutexLock lock(mutex_);
    handler_ = std::move(handler);
}

NWPath NWPathMonitor::filtered(const NWPath& path) const {
    if (!requiredType_) {
        NWPath result = path;
        std::erase_if(result.availableInterfaces, [](const NWInterface& interface) {
            return interface.type == NWInterfaceType::loopback;
        });
        return result;
    }
    std::vector<NWInterface> interfaces;
    for (const auto& interface : path.availableInterfaces) {
        if (interface.type == *requiredType_)
            interfaces.push_back(interface);
    }
    NWPath result = NWPath::over(interfaces);
    // over() counts loopback alone as unsatisfied, so a monitor that asked for loopback sets the
    // status itself.
    if (*requiredType_ == NWInterfaceType::loopback && !interfaces.empty())
        result.status = NWPathStatus::satisfied;
    // Filtering must not improve on the source: a requiresConnection path over wlan0 keeps that
    // status for a Wi-Fi monitor instead of becoming satisfied.
    if (path.status != NWPathStatus::satisfied && result.status == NWPathStatus::satisfied)
        result.status = path.status;
    return result;
}

NWPath NWPathMonitor::currentPath() const {
    std::shared_ptr<NetworkPathSource> source;
    {
        veltra::MutexLock lock(mutex_);
        source = source_ ? source_ : NetworkPathSource::current();
    }
    return filtered(source->currentPath());
}

std::shared_ptr<DispatchQueue> NWPathMonitor::queue() const {
    veltra::MutexLock lock(mutex_);
    return queue_;
}

void NWPathMonitor::start(std::shared_ptr<DispatchQueue> queue) {
    auto source = NetworkPathSource::current();
    {
        veltra::MutexLock lock(mutex_);
        if (started_ || cancelled_)
            return;
        started_ = true;
        queue_ = std::move(queue);
        source_ = source;
    }
    std::weak_ptr<NWPathMonitor> weak = weak_from_this();
    // Subscribing before the first read below means a change between the two is still heard; if
    // both bring the same path, receive() drops the second.
    auto token = source->observe([weak](const NWPath& path) {
        if (auto monitor = weak.lock())
            monitor->receive(path);
    });
    {
        veltra::MutexLock lock(mutex_);
        // cancel() may have run since the first lock; the token is then not stored but dies on
        // return, after the lock is released.
        if (cancelled_)
            return;
        observation_ = std::move(token);
    }
    receive(source->currentPath());
}

void NWPathMonitor::receive(const NWPath& path) {
    std::shared_ptr<DispatchQueue> queue;
    {
        veltra::MutexLock lock(mutex_);
        queue = queue_;
    }
    if (!queue)
        return;
    // Filtering and comparing happen on the monitor's queue, in the order paths arrived.
    queue->async([weak = weak_from_this(), path] {
        auto monitor = weak.lock();
        if (!monitor)
            return;
        const NWPath seen = monitor->filtered(path);
        UpdateHandler handler;
        {
            veltra::MutexLock lock(monitor->mutex_);
            // An empty lastDelivered_ equals no path, so the first one is delivered.
            if (monitor->cancelled_ || monitor->lastDelivered_ == seen)
                return;
            monitor->lastDelivered_ = seen;
            handler = monitor->handler_;
        }
        if (handler)
            handler(seen);
    });
}

void NWPathMonitor::cancel() {
    // Declared outside the locked block so that the token is released after mutex_ is.
    ObservationToken observation;
    {
        veltra::MutexLock lock(mutex_);
        cancelled_ = true;
        observation = std::move(observation_);
    }
}

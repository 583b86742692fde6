#pragma once
// Watches the network path: after start(), the update handler runs on the given queue with the
// current path, then with every path that differs from the last one it was given. A monitor
// can be started once; cancel() (or its release) stops it for good.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Network/NWPath.h"
#include "Platform/Network/NetworkPathSource.h"

class NWPathMonitor : public std::enable_shared_from_this<NWPathMonitor> {
  public:
    using UpdateHandler = std::function<void(const NWPath&)>;

    // Every interface but loopback.
    NWPathMonitor();
    // Only interfaces of this type.
    explicit NWPathMonitor(NWInterfaceType requiredInterfaceType);
    ~NWPathMonitor();
    NWPathMonitor(const NWPathMonitor&) = delete;
    NWPathMonitor& operator=(const NWPathMonitor&) = delete;

    void setPathUpdateHandler(UpdateHandler handler);
    void start(std::shared_ptr<DispatchQueue> queue);
    void cancel();

    // The path as the monitor sees it now (also before start).
    NWPath currentPath() const;
    std::shared_ptr<DispatchQueue> queue() const;

  private:
    NWPath filtered(const NWPath& path) const;
    void receive(const NWPath& path);

    // Set at construction, read-only after: not guarded.
    std::optional<NWInterfaceType> requiredType_;
    mutable veltra::Mutex mutex_;
    UpdateHandler handler_ GUARDED_BY(mutex_);
    std::shared_ptr<DispatchQueue> queue_ GUARDED_BY(mutex_);
    std::shared_ptr<NetworkPathSource> source_ GUARDED_BY(mutex_);
    ObservationToken observation_ GUARDED_BY(mutex_);
    std::optional<NWPath> lastDelivered_ GUARDED_BY(mutex_);
    bool started_ GUARDED_BY(mutex_) = false;
    bool cancelled_ GUARDED_BY(mutex_) = false;
};

#pragma once
// Where path monitors learn the machine's network from: the system (its interfaces, polled on
// the process clock) or, in tests, a scripted source whose path the test sets.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Network/NWPath.h"

class NetworkPathSource {
  public:
    using Observer = std::function<void(const NWPath&)>;

    virtual ~NetworkPathSource() = default;
    virtual NWPath currentPath() const = 0;
    // Called, on any thread, with each new path; a released token is never called again.
    [[nodiscard]] virtual ObservationToken observe(Observer observer) = 0;
    // Whether the device's radios are off, so that URL loading fails a connection before it
    // starts; the system's own sockets find that out for themselves.
    virtual bool refusesConnections() const { return false; }

    // The process's source: the system's unless a test installed another.
    static std::shared_ptr<NetworkPathSource> current();
    // current()->refusesConnections(), asked of every load and its every body piece: without a
    // lock while the system's source serves, which never refuses.
    static bool currentRefusesConnections();
    // Monitors started afterwards use `source`; nullptr restores the system's.
    static void setCurrent(std::shared_ptr<NetworkPathSource> source);
};

// Reads the interfaces with getifaddrs: on demand, and while observed every pollInterval of the
// process clock, telling observers when the path changed.
class SystemNetworkPathSource final : public NetworkPathSource,
                                      public std::enable_shared_from_this<SystemNetworkPathSource> {
  public:
    static constexpr Clock::Duration pollInterval = std::chrono::seconds(2);

    SystemNetworkPathSource();
    ~SystemNetworkPathSource() override;

    NWPath currentPath() const override;
    ObservationToken observe(Observer observer) override;

    // The interfaces of this machine that are up and have an address.
    static std::vector<NWInterface> readInterfaces();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// A path set by the test; observers hear every setPath that changes it.
class ScriptedNetworkPathSource final : public NetworkPathSource {
  public:
    explicit ScriptedNetworkPathSource(NWPath path = online());

    NWPath currentPath() const override;
    ObservationToken observe(Observer observer) override;
    void setPath(NWPath path);
    bool refusesConnections() const override { return refusesConnections_; }
    // A device switched off the network: no connection of URL loading gets through, loopback
    // servers standing for remote ones included.
    void setRefusesConnections(bool refuses) { refusesConnections_ = refuses; }

    // Satisfied over Wi-Fi; unsatisfied with only loopback.
    static NWPath online();
    static NWPath offline();

  private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Observer> observer;
    };
    mutable veltra::Mutex mutex_;
    NWPath path_ GUARDED_BY(mutex_);
    std::vector<Entry> observers_ GUARDED_BY(mutex_);
    std::uint64_t nextId_ GUARDED_BY(mutex_) = 1;
    std::atomic<bool> refusesConnections_ = false;
};

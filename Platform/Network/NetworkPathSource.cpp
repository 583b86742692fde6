/*
 * Supplies network paths from one process-wide slot, filled with a polling system source on first
 * use or with whatever setCurrent() puts there. The system source rebuilds its path from
 * getifaddrs and /sys/class/net on each read; while it has observers, a timer compares a fresh
 * path with the last one and reports differences. The scripted source holds a path and reports
 * from within setPath(). Both copy their observer list under the lock and call it after unlocking,
 * so an observer may ask the source for its path.
 */
#include "Platform/Network/NetworkPathSource.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

// Both outlive static destruction: a load-loop thread still asks for the path while exit runs.
veltra::Mutex& currentMutex() {
    static NoDestructor<veltra::Mutex> mutex;
    return *mutex;
}
std::shared_ptr<NetworkPathSource>& installed() {
    static NoDestructor<std::shared_ptr<NetworkPathSource>> source;
    return *source;
}

// Whether a source was installed: until then the system's serves.
std::atomic<bool> sourceInstalled{false};

// The first match wins, so the flag and the wireless directories are tried before the name
// prefixes and the type file. With an error_code, a failed lookup counts as absent instead of
// throwing.
NWInterfaceType interfaceType(const std::string& name, unsigned flags) {
    if (flags & IFF_LOOPBACK)
        return NWInterfaceType::loopback;
    const std::filesystem::path device = std::filesystem::path("/sys/class/net") / name;
    std::error_code ec;
    if (std::filesystem::exists(device / "wireless", ec) ||
        std::filesystem::exists(device / "phy80211", ec))
        return NWInterfaceType::wifi;
    if (name.starts_with("wwan") || name.starts_with("rmnet") || name.starts_with("ppp"))
        return NWInterfaceType::cellular;
    std::ifstream typeFile(device / "type");
    int type = 0;
    // An unreadable type file fails the extraction and, like a bridge, ends as other.
    if (typeFile >> type && type == 1 && !std::filesystem::exists(device / "bridge", ec))
        return NWInterfaceType::wiredEthernet;
    return NWInterfaceType::other;
}

// An IPv6 link-local address alone does not reach a network.
bool isUsableAddress(const sockaddr* address) {
    // getifaddrs also lists interfaces without an address, with a null ifa_addr.
    if (!address)
        return false;
    if (address->sa_family == AF_INET)
        return true;
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
    }
    return false;
}

}  // namespace

std::shared_ptr<NetworkPathSource> NetworkPathSource::current() {
    veltra::MutexLock lock(currentMutex());
    auto& source = installed();
    if (!source)
        source = std::make_shared<SystemNetworkPathSource>();
    return source;
}

bool NetworkPathSource::currentRefusesConnections() {
    if (!sourceInstalled.load(std::memory_order_acquire))
        return false;
    return current()->refusesConnections();
}

void NetworkPathSource::setCurrent(std::shared_ptr<NetworkPathSource> source) {
    veltra::MutexLock lock(currentMutex());
    // A reader that sees the flag set goes on to current(), which waits for this lock and so finds
    // the new source. With nullptr the flag returns to false and the next current() makes a fresh
    // system source.
    sourceInstalled.store(source != nullptr, std::memory_order_release);
    installed() = std::move(source);
}

std::vector<NWInterface> SystemNetworkPathSource::readInterfaces() {
    ifaddrs* list = nullptr;
    // Failure reads as no interfaces, which over() makes an unsatisfied path.
    if (::getifaddrs(&list) != 0)
        return {};
    std::map<std::string, NWInterface> found;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || !isUsableAddress(entry->ifa_addr))
            continue;
        const std::string name = entry->ifa_name;
        // getifaddrs gives one entry per address: eth0 with an IPv4 and a global IPv6 address
        // comes twice and is kept once. The map also sorts by name, so poll() does not mistake a
        // reshuffled list for a change.
        found.try_emplace(
            name, NWInterface{name, interfaceType(name, flags), ::if_nametoindex(entry->ifa_name)});
    }
    ::freeifaddrs(list);
    std::vector<NWInterface> interfaces;
    for (auto& [name, interface] : found)
        interfaces.push_back(std::move(interface));
    return interfaces;
}

// Held apart from the source so that the timer and the tokens can refer to it weakly and do
// nothing once it is gone.
struct SystemNetworkPathSource::State {
    veltra::Mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Observer>> observers GUARDED_BY(mutex);
    std::uint64_t nextId GUARDED_BY(mutex) = 1;
    NWPath lastPath GUARDED_BY(mutex);
    std::shared_ptr<DispatchQueue> queue GUARDED_BY(mutex) =
        DispatchQueue::make("SystemNetworkPathSource");
    std::shared_ptr<DispatchSourceTimer> timer GUARDED_BY(mutex);

    void poll() {
        NWPath path = NWPath::over(readInterfaces());
        std::vector<std::shared_ptr<Observer>> toCall;
        {
            veltra::MutexLock lock(mutex);
            if (path == lastPath)
                return;
            lastPath = path;
            for (const auto& [id, observer] : observers)
                toCall.push_back(observer);
        }
        for (const auto& observer : toCall)
            (*observer)(path);
    }
};

SystemNetworkPathSource::SystemNetworkPathSource() : state_(std::make_shared<State>()) {
    // The baseline for the first poll. observe() does not refresh it, so an observer may hear of a
    // change that came before it subscribed.
    state_->lastPath = currentPath();
}

SystemNetworkPathSource::~SystemNetworkPathSource() {
    veltra::MutexLock lock(state_->mutex);
    if (state_->timer)
        state_->timer->cancel();
}

NWPath SystemNetworkPathSource::currentPath() const {
    return NWPath::over(readInterfaces());
}

ObservationToken SystemNetworkPathSource::observe(Observer observer) {
    std::uint64_t id;
    {
        veltra::MutexLock lock(state_->mutex);
        id = state_->nextId++;
        state_->observers.emplace(id, std::make_shared<Observer>(std::move(observer)));
        if (!state_->timer) {
            state_->timer = DispatchSourceTimer::make(state_->queue);
            // A strong reference would form a cycle, from State to timer to handler and back, and
            // none of them would be freed.
            std::weak_ptr<State> weak = state_;
            state_->timer->setEventHandler([weak] {
                if (auto state = weak.lock())
                    state->poll();
            });
            state_->timer->schedule(Clock::deadlineAfter(pollInterval), pollInterval);
            state_->timer->resume();
        }
    }
    return ObservationToken([weak = std::weak_ptr<State>(state_), id] {
        auto state = weak.lock();
        if (!state)
            return;
        veltra::MutexLock lock(state->mutex);
        state->observers.erase(id);
        // The last observer to leave stops the polling; the reset lets the next observe() start a
        // new timer.
        if (state->observers.empty() && state->timer) {
            state->timer->cancel();
            state->timer.reset();
        }
    });
}

ScriptedNetworkPathSource::ScriptedNetworkPathSource(NWPath path) : path_(std::move(path)) {}

NWPath ScriptedNetworkPathSource::currentPath() const {
    veltra::MutexLock lock(mutex_);
    return path_;
}

ObservationToken ScriptedNetworkPathSource::observe(Observer observer) {
    veltra::MutexLock lock(mutex_);
    const std::uint64_t id = nextId_++;
    observers_.push_back({id, std::make_shared<Observer>(std::move(observer))});
    // The token holds a plain pointer, so the source must outlive it; NWPathMonitor sees to that
    // by keeping source_.
    return ObservationToken([this, id] {
        veltra::MutexLock lock(mutex_);
        std::erase_if(observers_, [id](const Entry& entry) { return entry.id == id; });
    });
}

void ScriptedNetworkPathSource::setPath(NWPath path) {
    std::vector<std::shared_ptr<Observer>> toCall;
    {
        veltra::MutexLock lock(mutex_);
        // Setting an equal path is silent; otherwise the observers run on the calling thread
        // before setPath() returns.
        if (path == path_)
            return;
        path_ = path;
        for (const auto& entry : observers_)
            toCall.push_back(entry.observer);
    }
    for (const auto& observer : toCall)
        (*observer)(path);
}

NWPath ScriptedNetworkPathSource::online() {
    return NWPath::over(
        {{"wlan0", NWInterfaceType::wifi, 2}, {"lo", NWInterfaceType::loopback, 1}});
}

NWPath ScriptedNetworkPathSource::offline() {
    return NWPath::over({{"lo", NWInterfaceType::loopback, 1}});
}

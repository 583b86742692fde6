/*
 * Builds the offline root, whose area objects share one context made of the online ZT, a bridge
 * and a logger. The host's bridge is wrapped so that item reads wait at a gate, which opens when
 * the first synchronisation ends or a timer fires. Constructing an NZTIO starts both. The wrapper,
 * the timer, the synchronisation's completion and the waiting reads share the gate, whose mutex
 * guards the error and the timer token.
 */
#include "Orvane/OfflineAPI/NZTIO.h"

#include <mutex>
#include <optional>

#include "Orvane/OfflineAPI/Paths/NZTIOPaths.h"
#include "Orvane/Runtime/Event.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace orvane {
namespace {

// The root's bridge: the host's, except that item reads wait until the first synchronisation has
// ended or its wait has run out, whichever comes first.
class InitialSynchronizationBridge final : public NZTIOClientStoreBridge {
  public:
    // Starts nothing: until start() is called nobody opens the gate, and item reads wait.
    InitialSynchronizationBridge(std::shared_ptr<NZTIOClientStoreBridge> host,
                                 std::shared_ptr<NZTIOLogger> logger)
        : host_(std::move(host)), logger_(std::move(logger)), gate_(std::make_shared<Gate>()) {}

    // Whoever exchanges the token out under the lock cancels the timer, so this and the completion
    // in start() cannot both do it. The synchronisation is left running; its callback owns the
    // gate and not this object.
    ~InitialSynchronizationBridge() override {
        std::optional<TimerScheduler::Token> timer;
        {
            veltra::MutexLock lock(gate_->mutex);
            timer = std::exchange(gate_->timer, std::nullopt);
        }
        if (timer)
            TimerScheduler::shared().cancel(*timer);
    }

    // Call it once, as a second call would overwrite the first timer's token. The timer is set
    // before the synchronisation starts, so that even a completion that comes at once finds the
    // token to cancel. The logger is captured weakly, so a pending timer does not keep it alive.
    void start(Clock::Duration wait) {
        std::weak_ptr<NZTIOLogger> logger = logger_;
        {
            veltra::MutexLock lock(gate_->mutex);
            gate_->timer = TimerScheduler::shared().schedule(
                Clock::deadlineAfter(wait), [gate = gate_, logger] {
                    if (gate->opened->isSet())
                        return;
                    if (auto log = logger.lock()) {
                        log->warn(
                            "Data synchronization still running: reading what the "
                            "ClientStore holds",
                            nullptr);
                    }
                    gate->opened->set();
                });
        }
        detail::startDetached(host_->awaitSynchronize(), TaskContext{backgroundExecutor(), {}},
                              [gate = gate_](detail::Outcome<UnitResult> outcome) {
                                  std::optional<TimerScheduler::Token> timer;
                                  {
                                      veltra::MutexLock lock(gate->mutex);
                                      // Stored before the gate is opened below, so a read woken by
                                      // it sees the failure. If the timer opened the gate earlier,
                                      // the error still reaches reads that check it afterwards.
                                      gate->error = outcome.error;
                                      timer = std::exchange(gate->timer, std::nullopt);
                                  }
                                  if (timer)
                                      TimerScheduler::shared().cancel(*timer);
                                  gate->opened->set();
                              });
    }

    // Does not wait at the gate, so a query can run before the first synchronisation has ended.
    QueryResult runReadQuery(const std::string& query,
                             const std::vector<std::string>& args) override {
        return host_->runReadQuery(query, args);
    }

    // Goes through awaitItems, so the completion form waits at the same gate; a failed read
    // reaches the caller through `completion` and is not thrown.
    void getItems(std::string type, std::string handle, ItemsCompletion completion) override {
        detail::startDetached(
            awaitItems(std::move(type), std::move(handle)), TaskContext{backgroundExecutor(), {}},
            [completion = std::move(completion)](detail::Outcome<ItemsResult> outcome) mutable {
                if (outcome.error) {
                    completion(capture(outcome.error));
                } else {
                    completion(outcome.take());
                }
            });
    }

    void synchronize(UnitCompletion completion) override {
        host_->synchronize(std::move(completion));
    }

    Task<ItemsResult> awaitItems(std::string type, std::string handle) override {
        return itemsAfterGate(gate_, host_, std::move(type), std::move(handle));
    }

    Task<UnitResult> awaitSynchronize() override { return host_->awaitSynchronize(); }

  private:
    struct Gate {
        const std::shared_ptr<detail::Event> opened = std::make_shared<detail::Event>();
        veltra::Mutex mutex;
        std::exception_ptr error GUARDED_BY(mutex);  // the first synchronisation ended with it
        std::optional<TimerScheduler::Token> timer GUARDED_BY(mutex);
    };

    // Static, with shared pointers taken by value: the coroutine frame owns the gate and the host,
    // so a read suspended at the gate can outlive this bridge.
    static Task<ItemsResult> itemsAfterGate(std::shared_ptr<Gate> gate,
                                            std::shared_ptr<NZTIOClientStoreBridge> host,
                                            std::string type, std::string handle) {
        co_await gate->opened->wait();
        std::exception_ptr error;
        {
            veltra::MutexLock lock(gate->mutex);
            error = gate->error;
        }
        if (error)
            std::rethrow_exception(error);
        co_return co_await host->awaitItems(std::move(type), std::move(handle));
    }

    std::shared_ptr<NZTIOClientStoreBridge> host_;
    std::shared_ptr<NZTIOLogger> logger_;
    std::shared_ptr<Gate> gate_;
};

// The logger is copied into the bridge since the context takes it afterwards. The context gets the
// wrapper and not the host's bridge, which is what puts the item reads made through it behind the
// gate.
NZTIOContext makeContext(std::shared_ptr<ZT> onlineZT, std::shared_ptr<NZTIOClientStoreBridge> host,
                         std::shared_ptr<NZTIOLogger> logger, const NZTIOSettings& settings) {
    auto bridge = std::make_shared<InitialSynchronizationBridge>(std::move(host), logger);
    bridge->start(settings.initialSynchronizationWait);
    return std::make_shared<const NZTIOInputOutput>(
        NZTIOInputOutput{std::move(onlineZT), std::move(bridge), std::move(logger)});
}

}  // namespace

NZTIO::NZTIO(std::shared_ptr<ZT> onlineZT, std::shared_ptr<NZTIOClientStoreBridge> bridge,
             std::shared_ptr<NZTIOLogger> logger, NZTIOSettings settings)
    : io_(makeContext(std::move(onlineZT), std::move(bridge), std::move(logger), settings)) {}

NZTIO::~NZTIO() = default;

// The accessors from here on follow one pattern: the member's get() receives a factory that builds
// the object from io_. They all pass the same context and so share one gate and one first
// synchronisation.
std::shared_ptr<ZTAssignments> NZTIO::assignments() const {
    return assignments_.get([this] { return makeNZTIOAssignments(io_); });
}
std::shared_ptr<ZTAttachments> NZTIO::attachments() const {
    return attachments_.get([this] { return makeNZTIOAttachments(io_); });
}
std::shared_ptr<ZTCases> NZTIO::cases() const {
    return cases_.get([this] { return makeNZTIOCases(io_); });
}
std::shared_ptr<ZTCaseTypes> NZTIO::casetypes() const {
    return casetypes_.get([this] { return makeNZTIOCaseTypes(io_); });
}
std::shared_ptr<ZTChannels> NZTIO::channels() const {
    return channels_.get([this] { return makeNZTIOChannels(io_); });
}
std::shared_ptr<ZTDataViews> NZTIO::dataViews() const {
    return dataViews_.get([this] { return makeNZTIODataViews(io_); });
}
std::shared_ptr<ZTEnvironmentInfo> NZTIO::environmentInfo() const {
    return environmentInfo_.get([this] { return makeNZTIOEnvironmentInfo(io_); });
}
std::shared_ptr<ZTObjects> NZTIO::objects() const {
    return objects_.get([this] { return makeNZTIOObjects(io_); });
}
std::shared_ptr<ZTPages> NZTIO::pages() const {
    return pages_.get([this] { return makeNZTIOPages(io_); });
}
std::shared_ptr<ZTPortals> NZTIO::portals() const {
    return portals_.get([this] { return makeNZTIOPortals(io_); });
}
std::shared_ptr<ZTRecents> NZTIO::recents() const {
    return recents_.get([this] { return makeNZTIORecents(io_); });
}

// Passes no settings, so the constructor's default argument supplies them, the length of the first
// wait included.
std::shared_ptr<ZT> makeNZTIO(std::shared_ptr<ZT> onlineZT,
                              std::shared_ptr<NZTIOClientStoreBridge> bridge,
                              std::shared_ptr<NZTIOLogger> logger) {
    return std::make_shared<NZTIO>(std::move(onlineZT), std::move(bridge), std::move(logger));
}

}  // namespace orvane

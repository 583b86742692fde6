#pragma once
// The one diagnostics object of the process: it hands every log message, in order, to the system
// log and to the log database, and reads stored messages back as text lines. Log through
// the functions of VKTLog.h; they test the level before building anything.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/UniqueFunction.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticDataStore.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticMessage.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnosticLevel.h"

class DiagnosticConsole;

class VKTDiagnostics : public std::enable_shared_from_this<VKTDiagnostics> {
  public:
    // Messages accepted and not yet recorded by both recorders; the next writer waits.
    static constexpr long maximumPendingMessages = 512;

    using ReadCompletion = UniqueFunction<void(std::vector<std::string> lines)>;
    using LevelObserver =
        std::function<void(VKTDiagnosticLevel oldLevel, VKTDiagnosticLevel newLevel)>;

    // Created on first use, with the store at defaultStorePath(); lives to the end of the process.
    static const std::shared_ptr<VKTDiagnostics>& shared();
    // <caches>/com.veltra.VeltraMobileSDK/Diagnostics/DataStore.db
    static std::filesystem::path defaultStorePath();
    // An object built like the shared one over the given store file (benchmarks use it).
    static std::shared_ptr<VKTDiagnostics> make(
        const std::filesystem::path& storePath,
        std::uint64_t diskQuota = DiagnosticDataStore::defaultDiskQuota);

    // Ordered with other level reads and writes; observers hear of every change.
    VKTDiagnosticLevel level() const;
    void setLevel(VKTDiagnosticLevel level);
    ObservationToken observeLevel(LevelObserver observer);
    // The same value without ordering or notifications; the log functions read it.
    VKTDiagnosticLevel unsafeLevel() const noexcept {
        return unsafeLevel_.load(std::memory_order_relaxed);
    }
    void setUnsafeLevel(VKTDiagnosticLevel level) noexcept {
        unsafeLevel_.store(level, std::memory_order_relaxed);
    }

    // Records one message, whatever the level. Asynchronous writes return once the message is
    // accepted; synchronous ones once both recorders have recorded it.
    void write(VKTDiagnosticLevel level, std::string tag, std::string text, bool async);

    // The stored messages of the half-open range whose level is at most `level`, as lines in
    // time order. The completion runs later on a global queue, also when reading failed (with the
    // lines read until then).
    void read(DiagnosticDateRange range, VKTDiagnosticLevel level, VKTDiagnosticFormat format,
              ReadCompletion completion);

    // One read-back line.
    static std::string formatLine(const DiagnosticMessage& message, VKTDiagnosticFormat format);

    const std::shared_ptr<DiagnosticDataStore>& dataStore() const { return dataStore_; }
    const std::shared_ptr<DiagnosticConsole>& console() const { return console_; }

    VKTDiagnostics(std::shared_ptr<DiagnosticConsole> console,
                   std::shared_ptr<DiagnosticDataStore> dataStore);
    ~VKTDiagnostics();

  private:
    void handOutPending();

    std::shared_ptr<DiagnosticConsole> console_;
    std::shared_ptr<DiagnosticDataStore> dataStore_;
    std::shared_ptr<DispatchQueue> queue_;
    DispatchSemaphore queueSemaphore_{maximumPendingMessages};
    std::vector<std::shared_ptr<DiagnosticRecorder>> recorders_;
    DispatchGroup recorderGroup_;  // the recorders' work on the messages being handed out
    // Accepted messages not yet handed out, in the order they were accepted. Messages that arrive
    // while the recorders are busy go out together at the next hand-out.
    struct Pending;
    std::unique_ptr<Pending> pending_;
    std::atomic<VKTDiagnosticLevel> unsafeLevel_{VKTDiagnosticLevel::info};

    veltra::CallbackList<VKTDiagnosticLevel, VKTDiagnosticLevel> levelObservers_;
};

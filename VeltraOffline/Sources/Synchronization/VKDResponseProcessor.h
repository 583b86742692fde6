#pragma once
// Applies one synchronisation response (or bundle) in stream order. The calling thread reads the
// stream and turns each part header into its command, reading the part's content with it; one
// applying worker applies the commands to the store one at a time, keeps the item counters, and
// lets the steering commands (schedule, reset, server failure) act on the run. A bounded queue
// joins the two, so that a fast stream never holds more than a few megabytes in memory. At the
// end the counters are checked.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Foundation/Error.h"
#include "VeltraOffline/Sources/Synchronization/VKDProcessContext.h"
#include "VeltraOffline/Sources/Synchronization/VKDResponsePart.h"

class VKDBufferedResponseReader;

// What the processing tells the engine while it runs; every call comes from the applying worker.
class VKDResponseProcessorDelegate {
  public:
    virtual ~VKDResponseProcessorDelegate() = default;
    // An initial part was applied: the run now replicates data.
    virtual void replicationStarted() {}
    // The first part of a response that is not actions-only was applied.
    virtual void responseIncoming() {}
    virtual void succeedChunkSending(VKDProcessContext&) {}
    // The next request after `seconds`. Throws when it cannot be scheduled.
    virtual void scheduleAfter(std::uint64_t) {}
    virtual void itemProcessed(const VKDProcessContext&) {}
};

struct VKDResponseProcessingResult {
    ErrorPtr error;
    // The response ended in a scheduled request or a restart: nothing to commit or report.
    bool synchronizationScheduled = false;
    // `error` refused the response: the run starts afresh from what the store holds.
    bool startAfresh = false;
};

class VKDResponseProcessor {
  public:
    // The longest delay a schedule command may ask for (a week).
    static constexpr std::uint64_t maximumScheduleDelay = 7 * 24 * 3600;
    // The most items a response may announce (the counters are 32-bit).
    static constexpr std::uint64_t maximumNumberOfItems = 0xFFFFFFFFull;
    // How far reading may run ahead of applying, in bytes of read content.
    static constexpr std::size_t readAheadBytes = 16 * 1024 * 1024;
    // Consecutive text items that wait to be applied are staged in one transaction, with the
    // progress of the last one, up to these bounds: a transaction per item would cost more than
    // the items themselves.
    static constexpr std::size_t itemsPerTransaction = 10000;
    static constexpr std::size_t bytesPerTransaction = 8 * 1024 * 1024;

    VKDResponseProcessor(std::shared_ptr<VKDProcessContext> context,
                         std::weak_ptr<VKDResponseProcessorDelegate> delegate);
    ~VKDResponseProcessor();
    VKDResponseProcessor(const VKDResponseProcessor&) = delete;
    VKDResponseProcessor& operator=(const VKDResponseProcessor&) = delete;

    // Reads the whole response and applies it; returns once both sides ended. Stops early,
    // keeping what was applied, at the first error. `cancelled` is polled between parts on both
    // sides: a cancelled response applies nothing more. When applying ends before the stream does
    // (an error, a restart), `abortReading` is called from the worker so that a read waiting for
    // the network returns.
    VKDResponseProcessingResult process(VKDBufferedResponseReader& reader,
                                        std::function<bool()> cancelled = {},
                                        std::function<void()> abortReading = {});

    const std::shared_ptr<VKDProcessContext>& context() const { return context_; }

  private:
    class Run;

    std::shared_ptr<VKDProcessContext> context_;
    std::weak_ptr<VKDResponseProcessorDelegate> delegate_;
};

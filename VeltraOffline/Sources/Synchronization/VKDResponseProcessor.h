#pragma once
// Applies one synchronisation response (or bundle) in stream order: each part header becomes its
// command, each command is applied to the store, the item counters are kept, and the steering
// commands (schedule, reset, server failure) act on the run. At the end the counters are checked.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Foundation/Error.h"
#include "VeltraOffline/Sources/Synchronization/VKDProcessContext.h"
#include "VeltraOffline/Sources/Synchronization/VKDResponsePart.h"

class VKDBufferedResponseReader;

// What the processing tells the engine while it runs; every call comes from the processing
// thread.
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
};

class VKDResponseProcessor {
  public:
    // The longest delay a schedule command may ask for (a week).
    static constexpr std::uint64_t maximumScheduleDelay = 7 * 24 * 3600;
    // The most items a response may announce (the counters are 32-bit).
    static constexpr std::uint64_t maximumNumberOfItems = 0xFFFFFFFFull;

    VKDResponseProcessor(std::shared_ptr<VKDProcessContext> context,
                         std::weak_ptr<VKDResponseProcessorDelegate> delegate);

    // Reads and applies the whole response. Stops early, keeping what was applied, at the first
    // error; `cancelled` is polled between parts.
    VKDResponseProcessingResult process(VKDBufferedResponseReader& reader,
                                        const std::function<bool()>& cancelled = {});

    const std::shared_ptr<VKDProcessContext>& context() const { return context_; }

  private:
    enum class Outcome { next, finish };
    Outcome apply(VKDResponsePart& part, VKDBufferedResponseReader& reader);
    bool shouldProcessInitialPart();
    void applyBatchCUD(const VKDBatchCUDCommand& command, VKDBufferedResponseReader& reader);
    void itemCompleted();
    VKDResponseProcessingResult finalCheck() const;

    std::shared_ptr<VKDProcessContext> context_;
    std::weak_ptr<VKDResponseProcessorDelegate> delegate_;
    bool firstResponsePartReceived_ = false;
    std::function<bool()> cancelled_;
};

#pragma once
// After a reader error, one re-initialisation for the whole process, whatever the number of
// reader controllers that heard the error: 2, 4 and 8 seconds after the first three errors,
// none after a fourth. A connection starts the count again. Registered with the reader SDK as a
// delegate of its own on first use.

#include <atomic>
#include <cstdint>
#include <memory>

#include "Platform/PaymentDevice/PaymentDeviceSDK.h"

class ReaderRetrySchedule : public PaymentDeviceDelegate {
  public:
    static constexpr std::int64_t maximumRetries = 3;

    static const std::shared_ptr<ReaderRetrySchedule>& shared();

    std::int64_t retryCount() const { return retryCount_.load(); }

    void onError(const ErrorPtr& error) override;
    void onReaderConnected(const ReaderInfo& reader) override;

    // Tests only: the count starts again and no re-initialisation that is on its way runs (one
    // timed on a test's virtual clock would otherwise run in the next test).
    void resetForTesting();

  private:
    std::atomic<std::int64_t> retryCount_{0};
    std::atomic<std::uint64_t> generation_{0};
};

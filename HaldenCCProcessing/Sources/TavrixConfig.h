#pragma once
// The card-payment plug-in's one configuration object: the reader SDK's configuration that
// every reader controller initialises with, and the gateway health check's settings and
// outcome. A setup replaces the configuration whole, under the lock; every initialisation takes
// a copy, so none reads a configuration half written. The account token stays in memory.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/PaymentDevice/PaymentDeviceSDK.h"

class TavrixConfig {
  public:
    static constexpr const char* transactionAmountKey = "transactionAmountKey";
    static constexpr const char* selectedEnvironmentKey = "selectedEnvironmentKey";

    // Made on first use.
    static TavrixConfig& sharedTavrixConfig();

    std::int32_t deviceType() const { return deviceType_; }
    std::int32_t environmentType() const { return environmentType_; }
    // A copy of the current configuration.
    PaymentDeviceConfiguration qelmConfiguration() const;
    void setQelmConfiguration(PaymentDeviceConfiguration configuration);
    std::string transactionAmount() const;
    std::int64_t timeout() const;
    void setTimeout(std::int64_t milliseconds);
    const std::string& tcpIpAddress() const { return tcpIpAddress_; }
    std::string ExpressStatus() const;
    void setExpressStatus(std::string status);

    // Asks the gateway of the configured mode whether it answers; the outcome lands in
    // ExpressStatus (the gateway's message, or "OFFLINE"). Every setup that is taken runs it.
    void checkConnectivity();
    void handleExpressResponse(const GatewayResponse& response);

    TavrixConfig();

  private:
    const std::int32_t deviceType_ = 4;
    const std::int32_t environmentType_ = 1;
    const std::string tcpIpAddress_;
    mutable veltra::Mutex mutex_;
    PaymentDeviceConfiguration qelmConfiguration_ GUARDED_BY(mutex_);
    std::string transactionAmount_ GUARDED_BY(mutex_);
    std::int64_t timeout_ GUARDED_BY(mutex_) = 10000;
    std::string expressStatus_ GUARDED_BY(mutex_);
};

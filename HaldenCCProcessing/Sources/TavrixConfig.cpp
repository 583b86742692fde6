#include "HaldenCCProcessing/Sources/TavrixConfig.h"

#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UserDefaults.h"

TavrixConfig& TavrixConfig::sharedTavrixConfig() {
    static NoDestructor<TavrixConfig> config;
    return *config;
}

TavrixConfig::TavrixConfig() {
    HALDEN_LOG_ENTER();
    const auto defaults = UserDefaults::standard();
    transactionAmount_ = defaults->stringForKey(transactionAmountKey).value_or("$0.00");
    const auto environment = defaults->integerForKey(selectedEnvironmentKey);
    HALDEN_LOG_INFO("mostRecentlySelectedEnvironmentTypeNum " + std::to_string(environment));
    HALDEN_LOG_EXIT();
}

PaymentDeviceConfiguration TavrixConfig::qelmConfiguration() const {
    veltra::MutexLock lock(mutex_);
    return qelmConfiguration_;
}

void TavrixConfig::setQelmConfiguration(PaymentDeviceConfiguration configuration) {
    veltra::MutexLock lock(mutex_);
    qelmConfiguration_ = std::move(configuration);
}

std::string TavrixConfig::transactionAmount() const {
    veltra::MutexLock lock(mutex_);
    return transactionAmount_;
}

std::int64_t TavrixConfig::timeout() const {
    veltra::MutexLock lock(mutex_);
    return timeout_;
}

void TavrixConfig::setTimeout(std::int64_t milliseconds) {
    veltra::MutexLock lock(mutex_);
    timeout_ = milliseconds;
}

std::string TavrixConfig::ExpressStatus() const {
    veltra::MutexLock lock(mutex_);
    return expressStatus_;
}

void TavrixConfig::setExpressStatus(std::string status) {
    veltra::MutexLock lock(mutex_);
    expressStatus_ = std::move(status);
}

void TavrixConfig::checkConnectivity() {
    HALDEN_LOG_ENTER();
    const auto configuration = qelmConfiguration();
    const auto& host = configuration.host;
    HALDEN_LOG_INFO("accountId: " + host.accountId);
    HALDEN_LOG_INFO("acceptorId: " + host.acceptorId);
    HALDEN_LOG_INFO("applicationId: " + host.applicationId);
    HALDEN_LOG_INFO("applicationName: " + host.applicationName);
    HALDEN_LOG_INFO("applicationVersion: " + host.applicationVersion);
    GatewayRequest request{{host.accountId, host.accountToken, host.acceptorId},
                           {host.applicationId, host.applicationName, host.applicationVersion},
                           GatewayRequest::healthCheck};
    GatewayClient client;
    // The gateway of the configured mode: production asks the production gateway.
    client.setTestCertification(configuration.application.mode !=
                                PaymentDeviceConfiguration::modeProduction);
    client.send(
        request, timeout(), /*automaticReversal:*/ true,
        [this](const GatewayResponse& response) { handleExpressResponse(response); },
        [this](const ErrorPtr& error) {
            HALDEN_LOG_ERROR("Error in check connectivity " +
                             HaldenCCProcessing_Device::errorText(error) + " ");
            setExpressStatus("OFFLINE");
        });
    HALDEN_LOG_EXIT();
}

void TavrixConfig::handleExpressResponse(const GatewayResponse& response) {
    HALDEN_LOG_ENTER();
    if (response.expressResponseMessage) {
        setExpressStatus(*response.expressResponseMessage);
        HALDEN_LOG_INFO("Express server available [(ExpressResponseMessage, " +
                        *response.expressResponseMessage + ")]");
    }
    HALDEN_LOG_EXIT();
}

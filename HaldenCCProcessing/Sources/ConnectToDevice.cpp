#include "HaldenCCProcessing/Sources/ConnectToDevice.h"

#include <cstdio>

#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "HaldenCCProcessing/Sources/ReaderRetrySchedule.h"
#include "HaldenCCProcessing/Sources/TavrixConfig.h"
#include "Platform/CoreBluetooth/CBCentralManager.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

// Initialises the SDK with a copy of the shared configuration. On the initialisation queue.
void initializeWithSharedConfiguration() {
    dispatchPreconditionOnQueue(*ConnectToDevice::initializationQueue());
    HALDEN_LOG_INFO("*Inside initializeSDK");
    const auto configuration = TavrixConfig::sharedTavrixConfig().qelmConfiguration();
    ErrorPtr error;
    if (PaymentDeviceSDK::shared().initialize(configuration, error)) {
        HALDEN_LOG_INFO("SDK initialization in progress!");
    } else {
        HALDEN_LOG_ERROR("Error while connecting to Torvik device: " +
                         HaldenCCProcessing_Device::errorText(error));
    }
}

// Tells when the radio first reports its state.
class FirstBluetoothReport final : public CBCentralManagerDelegate {
  public:
    void centralManagerDidUpdateState(CBCentralManager&) override { reported_.signal(); }
    DispatchSemaphore reported_;
};

}  // namespace

std::shared_ptr<ConnectToDevice> ConnectToDevice::make() {
    auto controller = std::make_shared<ConnectToDevice>();
    controller->setupTavrixConfig();
    controller->setDeviceSpecificFlags();
    return controller;
}

const std::shared_ptr<DispatchQueue>& ConnectToDevice::initializationQueue() {
    static NoDestructor<std::shared_ptr<DispatchQueue>> queue(
        DispatchQueue::make(initializationQueueLabel));
    return *queue;
}

void ConnectToDevice::initializeSharedSDK() {
    initializationQueue()->async([] { initializeWithSharedConfiguration(); });
}

ErrorPtr ConnectToDevice::makeError(std::int64_t code, std::string description) {
    return ::makeError(errorDomain, code, std::move(description));
}

void ConnectToDevice::deviceInit() {
    HALDEN_LOG_ENTER();
    setupTavrixConfig();
    setDeviceSpecificFlags();
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::setupTavrixConfig() {
    HALDEN_LOG_ENTER();
    sharedQelm_->registerDelegate(shared_from_this());
    ReaderRetrySchedule::shared();
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::setDeviceSpecificFlags() {
    HALDEN_LOG_ENTER();
    const auto defaults = UserDefaults::standard();
    const auto value = defaults->stringForKey(mostRecentlySelectedSegueKey);
    if (!value) {
        defaults->registerDefaults(
            {{mostRecentlySelectedSegueKey, std::string("healthCheckSegue")}});
        defaults->synchronize();
    }
    HALDEN_LOG_INFO("mostRecentlySelectedSegue: " + value.value_or("nil"));
    if (value)
        defaults->setObject(*value, mostRecentlySelectedSegueKey);
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::initializeSDK() {
    HALDEN_LOG_ENTER();
    initializationQueue()->async([self = shared_from_this()] {
        std::lock_guard lock(self->initializationLock_);
        initializeWithSharedConfiguration();
    });
    HALDEN_LOG_EXIT();
}

bool ConnectToDevice::isDeviceConnected() {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("ConnectToDevice - Inside isDeviceConnected");
    const bool connected = sharedQelm_->isReaderConnected();
    isConnectedToDevice_ = connected;
    HALDEN_LOG_EXIT();
    return connected;
}

bool ConnectToDevice::deinitializeSDK() {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("***** Inside deinitializeSDK");
    ErrorPtr error;
    const bool done = sharedQelm_->deinitialize(error);
    if (done) {
        HALDEN_LOG_INFO("Device deinitialized successfully!");
    } else {
        HALDEN_LOG_ERROR("Error while deinitializing the device: " +
                         HaldenCCProcessing_Device::errorText(error));
    }
    HALDEN_LOG_EXIT();
    return done;
}

void ConnectToDevice::CloseSession() {
    HALDEN_LOG_ENTER();
    ErrorPtr error;
    sharedQelm_->closeSession(error);
    if (error)
        HALDEN_LOG_ERROR("Error closing session. Error - " +
                         HaldenCCProcessing_Device::errorText(error));
    HALDEN_LOG_EXIT();
}

bool ConnectToDevice::isBluetoothEnabled() {
    auto report = std::make_shared<FirstBluetoothReport>();
    // The radio reports on a queue of the manager's own: the wait never holds up the queue
    // that must deliver the report.
    auto manager = CBCentralManager::make(report, DispatchQueue::make("BluetoothCheck"),
                                          CBCentralManagerOptions{false});
    if (manager->state() == CBManagerState::unknown)
        report->reported_.wait(Clock::deadlineAfter(bluetoothWait));
    return manager->state() == CBManagerState::poweredOn;
}

void ConnectToDevice::initializeDevice() {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO(" initializeDevice()-1");
    DispatchQueue::global(DispatchQoS::utility)->async([self = shared_from_this()] {
        if (!isBluetoothEnabled()) {
            HALDEN_LOG_ERROR("Bluetooth is off. Initialization aborted.");
            return;
        }
        self->initializationQueue()->async([self] {
            const auto configuration = TavrixConfig::sharedTavrixConfig().qelmConfiguration();
            ErrorPtr error;
            const bool initialized = self->sharedQelm_->initialize(configuration, error);
            DispatchQueue::main()->async([self, initialized, error] {
                if (initialized) {
                    HALDEN_LOG_INFO("In intializeDevice, SDK initialized successfully.");
                } else {
                    HALDEN_LOG_ERROR("In intializeDevice - Initialization failed with error: " +
                                     HaldenCCProcessing_Device::errorText(error));
                    self->handleInitializationError(error);
                }
            });
        });
    });
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::handleInitializationError(const ErrorPtr& error) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_ERROR("Handling initialization error: " +
                     HaldenCCProcessing_Device::errorText(error));
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::showSdkErrorAlert(const ErrorPtr& error) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_ERROR("In ConnectToDevice - Error " + HaldenCCProcessing_Device::errorText(error) +
                     "d");
    HALDEN_LOG_EXIT();
}

std::string ConnectToDevice::getTitle(std::int64_t statusCode) {
    static constexpr const char* titles[] = {
        "Updating Firmware",  "Updating Files", "Configuring P2PE", "Configuring EMV",
        "Configuring Device", "Setting Clock",  "Rebooting Device"};
    if (statusCode < 0 || statusCode >= static_cast<std::int64_t>(std::size(titles)))
        return {};
    return titles[statusCode];
}

std::int64_t ConnectToDevice::retryCount() const {
    return ReaderRetrySchedule::shared()->retryCount();
}

std::string ConnectToDevice::processedTransactionURL() const {
    veltra::MutexLock lock(mutex_);
    return processedTransactionURL_;
}

void ConnectToDevice::setProcessedTransactionURL(std::string url) {
    veltra::MutexLock lock(mutex_);
    processedTransactionURL_ = std::move(url);
}

void ConnectToDevice::onReaderConnected(const ReaderInfo& reader) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("Device connected");
    HALDEN_LOG_INFO("Description: " + reader.description);
    HALDEN_LOG_INFO("Model: " + reader.model);
    HALDEN_LOG_INFO("Serial Number: " + reader.serialNumber);
    HALDEN_LOG_INFO("Firmware Version: " + reader.firmwareVersion);
    HALDEN_LOG_INFO(" Configuration Version: " + reader.configurationVersion);
    HALDEN_LOG_INFO(" Battery Percentage: " + reader.batteryPercentage);
    HALDEN_LOG_INFO("Battery Level: " + reader.batteryLevel);
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::onReaderDisconnected() {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_ERROR("Device connection lost.");
    HALDEN_LOG_INFO("Trying to connect to device again.....");
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::onError(const ErrorPtr& error) {
    // The re-initialisation is the shared schedule's, once per error for every controller.
    HALDEN_LOG_ENTER();
    HALDEN_LOG_ERROR("Device encountered an error: " + HaldenCCProcessing_Device::errorText(error));
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::onInitializationProgress(int statusCode, double progress,
                                               const ReaderInfo& reader) {
    HALDEN_LOG_ENTER();
    DispatchQueue::main()->async([statusCode, progress, description = reader.description] {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.01f", progress);
        const std::string text =
            getTitle(statusCode) + " : Current progress at " + percent + "%.\n\n" + description;
        HALDEN_LOG_INFO("Inside ConnectToDevice - deviceInitializationInProgress " + text + "d ");
    });
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::onInitializationStep(const std::string& step, double progress,
                                           const ReaderInfo&) {
    if (sharedQelm_->isCurrentDeviceInitialized())
        return;
    HALDEN_LOG_ENTER();
    DispatchQueue::main()->async([step, progress] {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.01f", progress * 100);
        const std::string text = std::string("Initialization progress at ") + percent + "%." + step;
        HALDEN_LOG_INFO("deviceInitializationInProgress-2 Complete: " + text + "d ");
    });
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::onDeviceSetupCompleted(const ReaderInfo&,
                                             const std::string& deviceDescription,
                                             const std::string& address) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("Device setup completed. Address : " + address + ", Description " +
                    deviceDescription);
    HALDEN_LOG_EXIT();
}

void ConnectToDevice::onDeviceSetupError(const ErrorPtr& error,
                                         const std::string& deviceDescription,
                                         const std::string& address) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO(" Device setup error. Description : " + deviceDescription + " Address: " +
                    address + ", Error:" + HaldenCCProcessing_Device::errorText(error));
    HALDEN_LOG_EXIT();
}

#pragma once
// The card-payment plug-in's reader controller: it joins the shared configuration (TavrixConfig)
// to the reader SDK, hears the SDK's callbacks as one of its delegates, initialises the SDK on
// the one serial queue "com.halden.sdkInitializationQueue" (always with a copy of the
// configuration, never blocking the main thread), closes the session and deinitialises on
// request. Its further operations are the configuration setup (ConnectToDeviceConfiguration.cpp),
// the card authorisation (ConnectToDeviceAuthorization.cpp) and the gateway query
// (ConnectToDeviceGateway.cpp). Each page plug-in and the application plug-in have their own
// controller; after a reader error one schedule for all of them re-initialises
// (ReaderRetrySchedule).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/json/fwd.hpp>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/PaymentDevice/PaymentDeviceSDK.h"

class ConnectToDevice : public PaymentDeviceDelegate,
                        public std::enable_shared_from_this<ConnectToDevice> {
  public:
    using SetupCompletion = std::function<void(bool success, ErrorPtr error)>;
    // A text or an error; a report with neither does not happen.
    using TextCompletion = std::function<void(std::optional<std::string> text, ErrorPtr error)>;

    static constexpr const char* errorDomain = "SDK-OBJ-C";
    static constexpr const char* mostRecentlySelectedSegueKey = "mostRecentlySelectedSegueKey";
    static constexpr const char* authorizationTransactionIdKey = "authorizationTransactionIdKey";
    static constexpr const char* initializationQueueLabel = "com.halden.sdkInitializationQueue";

    // Registered with the SDK as a delegate, with its configuration wired.
    static std::shared_ptr<ConnectToDevice> make();

    // --- The controller
    void deviceInit();
    void setupTavrixConfig();
    void setDeviceSpecificFlags();
    // Returns at once; the SDK is initialised later on the initialisation queue.
    void initializeSDK();
    bool isDeviceConnected();
    bool isConnectedToDevice() const { return isConnectedToDevice_; }
    bool deinitializeSDK();
    void CloseSession();
    // Checks Bluetooth (waiting a bounded time for the radio's first report) and initialises,
    // off the main thread.
    void initializeDevice();
    // Whether the radio reports powered on; waits at most `bluetoothWait` for its first report.
    static bool isBluetoothEnabled();
    static constexpr std::chrono::seconds bluetoothWait{2};
    void handleInitializationError(const ErrorPtr& error);
    void showSdkErrorAlert(const ErrorPtr& error);
    static std::string getTitle(std::int64_t statusCode);
    // The shared retry schedule's count of re-initialisations since the last connection.
    std::int64_t retryCount() const;
    std::string processedTransactionURL() const;

    // The process's one initialisation queue, and an initialisation on it with a copy of the
    // shared configuration (the retry schedule's re-initialisation).
    static const std::shared_ptr<DispatchQueue>& initializationQueue();
    static void initializeSharedSDK();

    // --- Configuration (the page's JSON)
    // Parses on a global queue; a refused text changes nothing. The completion runs there.
    void setupTavrixConfigItems(std::string json, SetupCompletion completion);
    static int applicationModeFromString(const boost::json::value* value);
    static int deviceTypeFromString(const boost::json::value* value);
    static int terminalTypeFromString(const boost::json::value* value);
    static int storingModeFromString(const boost::json::value* value);
    static int currencyCodeFromString(const boost::json::value* value);

    // --- Authorisation
    // The completion runs on the main queue with the JSON text, or with an error on the thread
    // that learnt of it.
    void sendAuthorizationRequest(std::string referenceNumber, TextCompletion completion);
    static tavrix::AuthorizationRequest makeAuthorizationRequest(
        const std::string& referenceNumber);
    std::optional<std::string> handleAuthorizationResponse(
        const tavrix::AuthorizationResponse& response);
    std::optional<std::string> requestComplete(const tavrix::AuthorizationResponse& response);

    // --- Gateway
    // The completion always runs on the main queue, once.
    void sendTransactionQueryRequestWithReferenceNumber(std::string referenceNumber,
                                                        TextCompletion completion);

    // --- PaymentDeviceDelegate (on the SDK's thread)
    void onReaderConnected(const ReaderInfo& reader) override;
    void onReaderDisconnected() override;
    void onError(const ErrorPtr& error) override;
    void onInitializationProgress(int statusCode, double progress,
                                  const ReaderInfo& reader) override;
    void onInitializationStep(const std::string& step, double progress,
                              const ReaderInfo& reader) override;
    void onDeviceSetupCompleted(const ReaderInfo& reader, const std::string& deviceDescription,
                                const std::string& address) override;
    void onDeviceSetupError(const ErrorPtr& error, const std::string& deviceDescription,
                            const std::string& address) override;

    ConnectToDevice() = default;

  private:
    void setProcessedTransactionURL(std::string url);
    static ErrorPtr makeError(std::int64_t code, std::string description);

    // The process's one SDK, from construction: the SDK's callbacks read it on its thread while
    // a page sets the controller up again, so nothing writes it after.
    PaymentDeviceSDK* const sharedQelm_ = &PaymentDeviceSDK::shared();
    std::atomic<bool> isConnectedToDevice_{false};
    mutable veltra::Mutex mutex_;  // processedTransactionURL_
    std::string processedTransactionURL_ GUARDED_BY(mutex_);
    // Set at construction, read-only after: not guarded.
    std::recursive_mutex initializationLock_;
};

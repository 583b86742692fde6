#pragma once
// The payment card reader SDK, as the card-payment plug-in sees it: one shared object that
// initialises the reader with a configuration, reports the reader through delegate callbacks,
// authorises cards with the processor, keeps the transactions it could not send (store and
// forward), and writes a log of its own. This machine has no reader: the object behind this
// header is the simulated reader, which PaymentDeviceSimulator.h scripts.
//
// Card data never crosses this interface: a response carries the masked account number only.
// Every callback arrives on a thread of the SDK's own, never the main thread.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

// What initialize() is given. A new object holds the SDK's defaults (below).
struct PaymentDeviceConfiguration {
    static constexpr int modeProduction = 0;
    static constexpr int modeTestCertification = 1;

    struct Application {
        int mode = modeTestCertification;
        std::string idlePrompt;
        std::optional<std::string> idleImageName;
        bool operator==(const Application&) const = default;
    };
    struct Device {
        int deviceType = 4;
        bool isKeyedEntryAllowed = true;
        bool isContactlessEntryAllowed = true;
        std::string terminalId = "001";
        int terminalType = 1;
        bool operator==(const Device&) const = default;
    };
    // The merchant's account at the processor; accountToken is a credential.
    struct Host {
        std::string acceptorId;
        std::string accountId;
        std::string accountToken;
        std::string applicationId;
        std::string applicationName;
        std::string applicationVersion;
        bool operator==(const Host&) const = default;
    };
    struct Transaction {
        bool isGiftCardAllowed = false;
        int currencyCode = 840;
        int marketCode = 6;
        bool arePartialApprovalsAllowed = true;
        bool areDuplicateTransactionsAllowed = true;
        bool isCashbackAllowed = false;
        bool quickChipEnabled = true;
        bool isDebitAllowed = true;
        bool isEmvAllowed = true;
        bool shouldConfirmConvenienceAmount = false;
        bool operator==(const Transaction&) const = default;
    };
    struct StoreAndForward {
        int transactionStoringMode = 2;
        bool isStoringTransactionsAllowed = true;
        bool shouldTransactionsBeAutomaticallyForwarded = true;
        int numberOfDaysToRetainProcessedTransactions = 10;
        bool operator==(const StoreAndForward&) const = default;
    };

    Application application;
    Device device;
    Host host;
    Transaction transaction;
    StoreAndForward storeAndForward;

    bool operator==(const PaymentDeviceConfiguration&) const = default;
};

// The reader SDK's own authorisation types. The program links the sign-in's types of the
// same names too: classes that differ under one name break the one-definition rule (their
// inline members resolve to one library's at run time), so these keep the SDK's namespace.
namespace tavrix {

// Amounts are decimal texts ("0.00").
struct AuthorizationRequest {
    int cardholderPresentCode = 0;
    std::string clerkNumber;
    std::string laneNumber;
    std::string referenceNumber;
    std::string shiftId;
    std::string ticketNumber;
    std::optional<std::string> transactionAmount;
    std::optional<std::string> salesTax;
    std::optional<std::string> convenienceFee;
    std::optional<std::string> tip;

    // "AuthorizationRequest(referenceNumber: ..., ...)", for logs.
    std::string description() const;
    bool operator==(const AuthorizationRequest&) const = default;
};

struct AuthorizationResponse {
    static constexpr int statusApproved = 1;
    static constexpr int statusDeclined = 6;
    static constexpr int statusNeedsReversal = 7;
    static constexpr int paymentTypeCredit = 1;
    static constexpr int paymentTypeDebit = 2;

    struct Card {
        std::optional<std::string> maskedAccountNumber;
        std::optional<std::string> cardLogo;
        std::optional<std::string> cardHolderName;
        std::optional<std::string> expiryMonth;
        std::optional<std::string> expiryYear;
        bool operator==(const Card&) const = default;
    };
    struct Host {
        std::optional<std::string> processorTransactionId;
        std::optional<std::string> approvalNumber;
        bool operator==(const Host&) const = default;
    };

    int transactionStatus = 0;
    int paymentType = 0;
    bool wasProcessedOnline = false;
    bool wasPinVerified = false;
    bool isSignatureRequired = false;
    std::optional<std::string> referenceNumber;
    std::optional<std::chrono::system_clock::time_point> transactionDateTime;
    std::optional<std::string> sdkTransactionId;
    std::optional<Card> card;
    std::optional<Host> host;

    bool operator==(const AuthorizationResponse&) const = default;
};

}  // namespace tavrix

// A transaction in the SDK's store: without a response until the processor has answered it.
struct StoredTransactionRecord {
    std::string sdkTransactionId;
    std::optional<std::string> processorTransactionId;
    std::optional<tavrix::AuthorizationResponse> response;

    bool operator==(const StoredTransactionRecord&) const = default;
};

// Raised by storedTransactions() when the SDK's store cannot be read.
class ReaderSdkException : public Error {
  public:
    explicit ReaderSdkException(std::string reason);
    const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

// The SDK's own errors.
class PaymentDeviceError : public Error {
  public:
    static constexpr const char* domain = "TavrixReaderSDK";
    enum Code : std::int64_t {
        initializationRefused = 1,
        notInitialized = 2,
        readerNotConnected = 3,
        cardReadTimedOut = 4,
        readerDisconnected = 5,
        gatewayUnreachable = 6,
        gatewayRefused = 7,
        deinitialized = 8,
        readerFailure = 9,
        setupFailure = 10,
        noSession = 11,
        recordNotFound = 12,
    };
    PaymentDeviceError(Code code, std::string description, ErrorPtr underlying = nullptr);
};

// The reader as its callbacks describe it; every field is a text.
struct ReaderInfo {
    std::string description;
    std::string model;
    std::string serialNumber;
    std::string firmwareVersion;
    std::string configurationVersion;
    std::string batteryPercentage;
    std::string batteryLevel;
};

// Every callback is optional. A registered delegate is held weakly and hears each callback once.
class PaymentDeviceDelegate {
  public:
    virtual ~PaymentDeviceDelegate() = default;
    virtual void onReaderConnected(const ReaderInfo&) {}
    virtual void onReaderDisconnected() {}
    virtual void onError(const ErrorPtr&) {}
    // statusCode 0 to 6 names the step (firmware, files, P2PE, EMV, device, clock, reboot);
    // progress in percent.
    virtual void onInitializationProgress(int /*statusCode*/, double /*progress*/,
                                          const ReaderInfo&) {}
    // progress from 0 to 1.
    virtual void onInitializationStep(const std::string& /*step*/, double /*progress*/,
                                      const ReaderInfo&) {}
    virtual void onDeviceSetupCompleted(const ReaderInfo&, const std::string& /*deviceDescription*/,
                                        const std::string& /*address*/) {}
    virtual void onDeviceSetupError(const ErrorPtr&, const std::string& /*deviceDescription*/,
                                    const std::string& /*address*/) {}
};

class PaymentDeviceSDK {
  public:
    using AuthorizationCompletion = std::function<void(const tavrix::AuthorizationResponse&)>;
    using Failure = std::function<void(const ErrorPtr&)>;

    static PaymentDeviceSDK& shared();

    // Registering the same delegate again adds nothing.
    void registerDelegate(const std::shared_ptr<PaymentDeviceDelegate>& delegate);

    // Takes a copy of the configuration. Accepted: the reader connects in the background and
    // reports through the callbacks. Refused: false and the error.
    bool initialize(const PaymentDeviceConfiguration& configuration, ErrorPtr& error);
    bool isInitialized() const;
    bool isReaderConnected() const;
    bool isCurrentDeviceInitialized() const;
    // After it returns no delegate hears a callback of the reader it ended.
    bool deinitialize(ErrorPtr& error);
    bool closeSession(ErrorPtr& error);

    // Reads a card and asks the processor; exactly one of the two is called, on the SDK's thread.
    void authorize(const tavrix::AuthorizationRequest& request, AuthorizationCompletion completion,
                   Failure failure);

    // May raise ReaderSdkException.
    std::vector<StoredTransactionRecord> storedTransactions(ErrorPtr& error);
    std::optional<StoredTransactionRecord> storedTransaction(const std::string& tpId,
                                                             ErrorPtr& error);

    // Newest first; nothing when the SDK has written no log.
    std::optional<std::vector<std::string>> logFilePaths() const;

    PaymentDeviceSDK() = default;
    PaymentDeviceSDK(const PaymentDeviceSDK&) = delete;
    PaymentDeviceSDK& operator=(const PaymentDeviceSDK&) = delete;
};

// The processor gateway's own requests; type 25 is the health check.
struct GatewayCredentials {
    std::string accountId;
    std::string accountToken;
    std::string acceptorId;
};
struct GatewayApplication {
    std::string applicationId;
    std::string applicationName;
    std::string applicationVersion;
};
struct GatewayRequest {
    static constexpr int healthCheck = 25;
    GatewayCredentials credentials;
    GatewayApplication application;
    int type = healthCheck;
};
struct GatewayResponse {
    std::optional<std::string> expressResponseMessage;
};

class GatewayClient {
  public:
    // Test certification asks the test gateway, else the production one.
    void setTestCertification(bool test) { testCertification_ = test; }
    bool isTestCertification() const { return testCertification_; }

    // Exactly one of the two is called, on the SDK's thread.
    void send(const GatewayRequest& request, std::int64_t timeoutMilliseconds,
              bool automaticReversal, std::function<void(const GatewayResponse&)> completion,
              PaymentDeviceSDK::Failure failure) const;

  private:
    bool testCertification_ = false;
};

#pragma once
// The simulated reader behind PaymentDeviceSDK and PaymentDeviceSimulator: its state under one
// mutex, its callbacks and transactions on one serial queue of its own, its store of
// transactions in memory, and its exchanges with the processor gateway over https.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
#include "Platform/PaymentDevice/ReaderLog.h"

class SimulatedReader {
  public:
    static SimulatedReader& shared();

    // --- PaymentDeviceSDK
    void registerDelegate(const std::shared_ptr<PaymentDeviceDelegate>& delegate);
    bool initialize(const PaymentDeviceConfiguration& configuration, ErrorPtr& error);
    bool isInitialized() const;
    bool isReaderConnected() const;
    bool isCurrentDeviceInitialized() const;
    bool deinitialize(ErrorPtr& error);
    bool closeSession(ErrorPtr& error);
    void authorize(const tavrix::AuthorizationRequest& request,
                   PaymentDeviceSDK::AuthorizationCompletion completion,
                   PaymentDeviceSDK::Failure failure);
    std::vector<StoredTransactionRecord> storedTransactions(ErrorPtr& error);
    std::optional<StoredTransactionRecord> storedTransaction(const std::string& tpId,
                                                             ErrorPtr& error);
    std::optional<std::vector<std::string>> logFilePaths() const;
    void sendHealthCheck(bool testCertification, const GatewayRequest& request,
                         std::int64_t timeoutMilliseconds, bool automaticReversal,
                         std::function<void(const GatewayResponse&)> completion,
                         PaymentDeviceSDK::Failure failure);

    // --- PaymentDeviceSimulator
    void reset();
    ReaderScript script() const;
    void setScript(ReaderScript script);
    void setGatewayOrigins(std::optional<URL> test, std::optional<URL> production);
    void setScriptURL(std::optional<URL> url);
    void disconnect();
    int transactionsWaitingForCard() const;
    bool waitForTransactionsWaitingForCard(int count, std::chrono::milliseconds limit) const;
    void emitError(ErrorPtr error);
    void emitProgress(int statusCode, double progress);
    void emitStep(std::string step, double progress);
    void setStoreException(std::optional<std::string> reason);
    void forwardStoredTransactions(std::function<void()> completion);
    ReaderLog& log() { return log_; }
    std::vector<PaymentDeviceConfiguration> initializedConfigurations() const;
    int deinitializeCount() const;
    int closeSessionCount() const;
    std::vector<tavrix::AuthorizationRequest> authorizationRequests() const;
    std::vector<PaymentDeviceSimulator::HealthCheck> healthChecks() const;

    SimulatedReader();

  private:
    // One authorisation in progress: settled exactly once, by the first of its outcomes.
    struct Transaction {
        std::uint64_t id = 0;
        std::string sdkTransactionId;
        tavrix::AuthorizationRequest request;
        PaymentDeviceConfiguration configuration;
        ReaderScript script;
        std::optional<URL> origin;
        PaymentDeviceSDK::AuthorizationCompletion completion;
        PaymentDeviceSDK::Failure failure;
        std::atomic<bool> settled{false};
        std::string gatewayBody;  // carries the card's token, never the card
    };

    // A transaction the gateway could not take, kept to be forwarded, then kept answered.
    struct StoredEntry {
        StoredTransactionRecord record;
        std::shared_ptr<Transaction> transaction;
        std::optional<Clock::Date> processedAt;
    };

    struct GatewayAnswer {
        int transactionStatus = 0;
        std::optional<std::string> transactionId;
        std::optional<std::string> approvalNumber;
    };

    // Calls `call` for every live delegate, on the queue, unless the reader of `generation` ended.
    void notify(std::uint64_t generation, std::function<void(PaymentDeviceDelegate&)> call);
    void connectionDidSettle(std::uint64_t generation);
    // Reads the card (asking the demo's script first, when set).
    void begin(const std::shared_ptr<Transaction>& transaction);
    void continueWithCard(const std::shared_ptr<Transaction>& transaction,
                          ReaderScript::Card presentation);
    void sendToGateway(const std::shared_ptr<Transaction>& transaction);
    void gatewayDidAnswer(const std::shared_ptr<Transaction>& transaction,
                          std::optional<GatewayAnswer> answer, ErrorPtr error);
    // Exactly once per transaction; on the queue.
    void succeed(const std::shared_ptr<Transaction>& transaction,
                 tavrix::AuthorizationResponse response);
    // Under the mutex: the transaction is no longer unsettled.
    void settledLocked(const Transaction& transaction) REQUIRES(mutex_);
    void fail(const std::shared_ptr<Transaction>& transaction, ErrorPtr error);
    void failPending(std::vector<std::shared_ptr<Transaction>> pending, ErrorPtr error);
    void scheduleForwarding();
    void forward(std::function<void()> completion);
    void purgeExpiredLocked() REQUIRES(mutex_);
    std::optional<URL> gatewayOriginLocked(int mode) const REQUIRES(mutex_);
    // POSTs `body` to `origin` + `path`; the completion runs on the queue.
    void postToGateway(const URL& origin, const std::string& path, std::string body,
                       Clock::Duration timeout,
                       std::function<void(std::optional<std::string>, ErrorPtr)> completion);
    static std::optional<GatewayAnswer> parseAnswer(const std::string& body);
    // GETs the demo's reader script; the completion runs on the queue (nothing: keep the script).
    void fetchCardPresentation(const URL& url,
                               std::function<void(std::optional<ReaderScript::Card>)> completion);
    tavrix::AuthorizationResponse makeResponse(const Transaction& transaction,
                                               const std::optional<GatewayAnswer>& answer) const;

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<DispatchQueue> queue_;
    // Set at construction, read-only after: not guarded.
    ReaderLog log_;
    mutable veltra::Mutex mutex_;
    mutable std::condition_variable waitingForCardChanged_;
    std::set<std::uint64_t> waitingForCard_ GUARDED_BY(mutex_);  // ids of unsettled transactions
    std::vector<std::weak_ptr<PaymentDeviceDelegate>> delegates_ GUARDED_BY(mutex_);
    ReaderScript script_ GUARDED_BY(mutex_);
    std::optional<URL> testGateway_ GUARDED_BY(mutex_);
    std::optional<URL> productionGateway_ GUARDED_BY(mutex_);
    std::optional<URL> scriptURL_ GUARDED_BY(mutex_);
    bool initialized_ GUARDED_BY(mutex_) = false;
    bool connected_ GUARDED_BY(mutex_) = false;
    bool connecting_ GUARDED_BY(mutex_) = false;
    std::vector<std::shared_ptr<Transaction>> awaitingConnection_ GUARDED_BY(mutex_);
    std::uint64_t generation_ GUARDED_BY(mutex_) = 0;
    std::optional<PaymentDeviceConfiguration> configuration_ GUARDED_BY(mutex_);
    std::map<std::uint64_t, std::shared_ptr<Transaction>> pending_ GUARDED_BY(mutex_);
    std::uint64_t sequence_ GUARDED_BY(mutex_) = 0;
    std::vector<StoredEntry> store_ GUARDED_BY(mutex_);
    std::optional<std::string> storeException_ GUARDED_BY(mutex_);
    bool forwardingScheduled_ GUARDED_BY(mutex_) = false;
    std::vector<PaymentDeviceConfiguration> initializedConfigurations_ GUARDED_BY(mutex_);
    int deinitializeCount_ GUARDED_BY(mutex_) = 0;
    int closeSessionCount_ GUARDED_BY(mutex_) = 0;
    std::vector<tavrix::AuthorizationRequest> authorizationRequests_ GUARDED_BY(mutex_);
    std::vector<PaymentDeviceSimulator::HealthCheck> healthChecks_ GUARDED_BY(mutex_);
};

/*
 * Plays the card reader: it connects after a scripted delay, runs authorisations and reports to
 * delegates. initialize() starts a new generation and schedules connectionDidSettle(), which
 * starts or fails the authorisations that waited for the connection. authorize() enters a
 * transaction in pending_; begin() finds out what the card does, continueWithCard() acts on it,
 * and succeed() or fail() settles the transaction. mutex_ guards the shared state and is released
 * before a transaction is settled or a delegate is called, while callbacks run on queue_. Ending
 * the reader raises the generation, by which queued work recognises that it is out of date.
 */
#include "Platform/PaymentDevice/SimulatedReader.h"

#include <algorithm>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

constexpr const char* readerAddress = "00:1B:10:7A:5E:01";

std::filesystem::path defaultReaderLogDirectory() {
    return ApplicationHome::cachesDirectory() / "TavrixSDK" / "Logs";
}

}  // namespace

SimulatedReader& SimulatedReader::shared() {
    // Blocks put on the queue capture a bare this, so the object has to outlive them.
    static NoDestructor<SimulatedReader> reader;
    return *reader;
}

// The log is opened before its first line is written, since a closed log drops what it is given.
// Files of earlier runs stay, because this open is not afresh.
SimulatedReader::SimulatedReader() : queue_(DispatchQueue::make("com.tavrix.reader")) {
    log_.open(defaultReaderLogDirectory());
    log_.write("INFO ", "Reader SDK started.");
}

void SimulatedReader::registerDelegate(const std::shared_ptr<PaymentDeviceDelegate>& delegate) {
    veltra::MutexLock lock(mutex_);
    // Delegates that have gone are dropped here, so the list does not grow as short-lived ones
    // come and go.
    std::erase_if(delegates_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : delegates_) {
        if (weak.lock() == delegate)
            return;
    }
    delegates_.push_back(delegate);
}

// Queues one call for the delegates registered when the block runs, not when notify() was called.
// The generation is compared at that moment too: a call queued under generation 3 is dropped if
// deinitialize(), reset() or a new initialize() has made it 4.
void SimulatedReader::notify(std::uint64_t generation,
                             std::function<void(PaymentDeviceDelegate&)> call) {
    queue_->async([this, generation, call = std::move(call)] {
        std::vector<std::shared_ptr<PaymentDeviceDelegate>> live;
        {
            veltra::MutexLock lock(mutex_);
            if (generation != generation_)
                return;
            for (const auto& weak : delegates_) {
                if (auto delegate = weak.lock())
                    live.push_back(std::move(delegate));
            }
        }
        // Runs without the lock, so a delegate may call back into the reader. The strong
        // references in live keep each delegate alive until its call returns.
        for (const auto& delegate : live)
            call(*delegate);
    });
}

// A refusal returns before any state changes: an earlier configuration, connection and generation
// stay as they were, and the refused configuration is not recorded. Success means only that
// connecting has begun; the outcome comes later through the delegates.
bool SimulatedReader::initialize(const PaymentDeviceConfiguration& configuration, ErrorPtr& error) {
    std::uint64_t generation = 0;
    ReaderScript script;
    {
        veltra::MutexLock lock(mutex_);
        if (!script_.acceptsInitialization) {
            error = std::make_shared<PaymentDeviceError>(PaymentDeviceError::initializationRefused,
                                                         "The reader refused to initialize.");
            // Written with mutex_ held, so the lock order is the reader's mutex first, then the
            // log's. ReaderLog takes no lock of the reader, which keeps that order one-way.
            log_.write("ERROR", "Initialization refused.");
            return false;
        }
        initializedConfigurations_.push_back(configuration);
        configuration_ = configuration;
        initialized_ = true;
        connected_ = false;
        connecting_ = true;
        // Initialising again makes the timer and the callbacks of the previous attempt out of
        // date. Authorisations already waiting for a connection stay in awaitingConnection_ and
        // are taken up when the new attempt settles.
        generation = ++generation_;
        script = script_;
    }
    log_.write("INFO ", "Initializing the reader.");
    const ReaderInfo reader = script.reader;
    // The two reports use different scales: 0.25 is a quarter on a scale from 0 to 1, while the
    // 50.0 below is in percent. Status code 4 is the device step, counting from firmware at 0.
    notify(generation, [reader](PaymentDeviceDelegate& delegate) {
        delegate.onInitializationStep("Connecting to the reader", 0.25, reader);
    });
    notify(generation, [reader](PaymentDeviceDelegate& delegate) {
        delegate.onInitializationProgress(4, 50.0, reader);
    });
    queue_->asyncAfter(script.connectionDelay,
                       [this, generation] { connectionDidSettle(generation); });
    return true;
}

// Ends the connecting phase, on the queue, once the delay is over. A timer from an older
// generation returns without touching anything.
void SimulatedReader::connectionDidSettle(std::uint64_t generation) {
    ReaderScript script;
    std::vector<std::shared_ptr<Transaction>> waiting;
    bool connected = false;
    {
        veltra::MutexLock lock(mutex_);
        if (generation != generation_)
            return;
        // The script is read afresh, so a script set during the delay decides the outcome,
        // although the delay itself came from the earlier one.
        script = script_;
        connected_ = script.connection == ReaderScript::Connection::connects;
        connected = connected_;
        connecting_ = false;
        // The swap empties the shared list under the lock, so each waiting transaction is taken up
        // once. They are handled after the lock is released because begin() and fail() take it
        // themselves.
        waiting.swap(awaitingConnection_);
    }
    for (const auto& transaction : waiting) {
        if (connected)
            begin(transaction);
        else
            fail(transaction,
                 std::make_shared<PaymentDeviceError>(PaymentDeviceError::readerNotConnected,
                                                      "No reader is connected."));
    }
    const ReaderInfo reader = script.reader;
    switch (script.connection) {
        case ReaderScript::Connection::connects:
            log_.write("INFO ", "Reader connected: " + reader.model + " " + reader.serialNumber);
            // The queue keeps these two in order: delegates hear of the connection before the
            // completed setup.
            notify(generation, [reader](PaymentDeviceDelegate& delegate) {
                delegate.onReaderConnected(reader);
            });
            notify(generation, [reader](PaymentDeviceDelegate& delegate) {
                delegate.onDeviceSetupCompleted(reader, reader.description, readerAddress);
            });
            return;
        case ReaderScript::Connection::fails: {
            log_.write("ERROR", "The reader could not connect.");
            ErrorPtr error = std::make_shared<PaymentDeviceError>(PaymentDeviceError::readerFailure,
                                                                  "The reader could not connect.");
            notify(generation,
                   [error](PaymentDeviceDelegate& delegate) { delegate.onError(error); });
            return;
        }
        // As with a failed connection, the SDK stays initialised without a connected reader, so a
        // later authorize() is refused with readerNotConnected.
        case ReaderScript::Connection::setupFails: {
            log_.write("ERROR", "The reader's setup failed.");
            ErrorPtr error = std::make_shared<PaymentDeviceError>(PaymentDeviceError::setupFailure,
                                                                  "The reader's setup failed.");
            notify(generation, [error, reader](PaymentDeviceDelegate& delegate) {
                delegate.onDeviceSetupError(error, reader.description, readerAddress);
            });
            return;
        }
    }
}

bool SimulatedReader::isInitialized() const {
    veltra::MutexLock lock(mutex_);
    return initialized_;
}

bool SimulatedReader::isReaderConnected() const {
    veltra::MutexLock lock(mutex_);
    return connected_;
}

// Both flags are read under one lock; asking the two getters in turn could mix the states before
// and after a change.
bool SimulatedReader::isCurrentDeviceInitialized() const {
    veltra::MutexLock lock(mutex_);
    return initialized_ && connected_;
}

// Ends the reader and fails what it had in progress. The call is counted even when it is refused
// because nothing was initialised. The configuration is kept, and purgeExpiredLocked() goes on
// using its retention days.
bool SimulatedReader::deinitialize(ErrorPtr& error) {
    std::vector<std::shared_ptr<Transaction>> pending;
    {
        veltra::MutexLock lock(mutex_);
        ++deinitializeCount_;
        if (!initialized_) {
            error = std::make_shared<PaymentDeviceError>(PaymentDeviceError::notInitialized,
                                                         "The SDK is not initialized.");
            return false;
        }
        initialized_ = false;
        connected_ = false;
        connecting_ = false;
        // Nothing is lost by clearing this list: a transaction waiting for the connection is in
        // pending_ as well and is failed from there.
        awaitingConnection_.clear();
        // Stops a connection timer still running and delegate calls still queued. The failures
        // below go straight to the queue without notify(), so their callers are still answered.
        ++generation_;
        for (auto& [id, transaction] : pending_)
            pending.push_back(std::move(transaction));
        pending_.clear();
    }
    log_.write("INFO ", "Reader deinitialized.");
    // Has to follow the release of the lock, because fail() takes it for each transaction.
    failPending(std::move(pending),
                std::make_shared<PaymentDeviceError>(PaymentDeviceError::deinitialized,
                                                     "The SDK was deinitialized."));
    return true;
}

// Succeeds only while a reader is connected and leaves the connection as it is. Refused calls are
// counted too.
bool SimulatedReader::closeSession(ErrorPtr& error) {
    veltra::MutexLock lock(mutex_);
    ++closeSessionCount_;
    if (!connected_) {
        error = std::make_shared<PaymentDeviceError>(PaymentDeviceError::noSession,
                                                     "No reader session is open.");
        return false;
    }
    return true;
}

// Takes the connection away but leaves the SDK initialised. Transactions in progress are failed
// even if the reader was not connected yet; the log line and the delegate call need a reader that
// was.
void SimulatedReader::disconnect() {
    std::vector<std::shared_ptr<Transaction>> pending;
    std::uint64_t generation = 0;
    bool wasConnected = false;
    {
        veltra::MutexLock lock(mutex_);
        wasConnected = connected_;
        connected_ = false;
        connecting_ = false;
        awaitingConnection_.clear();
        // The generation is read, not raised: raising it would make notify() drop the
        // disconnection report itself.
        generation = generation_;
        for (auto& [id, transaction] : pending_)
            pending.push_back(std::move(transaction));
        pending_.clear();
    }
    // The log tells of the disconnection before the transactions that it fails.
    if (wasConnected)
        log_.write("WARN ", "Reader disconnected.");
    failPending(std::move(pending),
                std::make_shared<PaymentDeviceError>(PaymentDeviceError::readerDisconnected,
                                                     "The reader was disconnected."));
    if (!wasConnected)
        return;
    notify(generation, [](PaymentDeviceDelegate& delegate) { delegate.onReaderDisconnected(); });
}

// The error must not be null, since its text is read for the log.
void SimulatedReader::emitError(ErrorPtr error) {
    std::uint64_t generation = 0;
    {
        veltra::MutexLock lock(mutex_);
        if (!initialized_)
            return;  // an ended reader reports nothing
        generation = generation_;
    }
    log_.write("ERROR", "Reader error: " + error->localizedDescription());
    notify(generation, [error](PaymentDeviceDelegate& delegate) { delegate.onError(error); });
}

void SimulatedReader::emitProgress(int statusCode, double progress) {
    std::uint64_t generation = 0;
    ReaderInfo reader;
    {
        veltra::MutexLock lock(mutex_);
        if (!initialized_)
            return;
        generation = generation_;
        reader = script_.reader;
    }
    // Captures by value, because the block runs after this method has returned and its locals are
    // gone.
    notify(generation, [=](PaymentDeviceDelegate& delegate) {
        delegate.onInitializationProgress(statusCode, progress, reader);
    });
}

void SimulatedReader::emitStep(std::string step, double progress) {
    std::uint64_t generation = 0;
    ReaderInfo reader;
    {
        veltra::MutexLock lock(mutex_);
        if (!initialized_)
            return;
        generation = generation_;
        reader = script_.reader;
    }
    notify(generation, [=](PaymentDeviceDelegate& delegate) {
        delegate.onInitializationStep(step, progress, reader);
    });
}

// Registers the request and returns before any card is read. Even a refused request is recorded,
// so authorizationRequests() shows what was asked, not what was accepted.
void SimulatedReader::authorize(const tavrix::AuthorizationRequest& request,
                                PaymentDeviceSDK::AuthorizationCompletion completion,
                                PaymentDeviceSDK::Failure failure) {
    auto transaction = std::make_shared<Transaction>();
    transaction->request = request;
    transaction->completion = std::move(completion);
    transaction->failure = std::move(failure);
    ErrorPtr refusal;
    bool waitsForConnection = false;
    {
        veltra::MutexLock lock(mutex_);
        authorizationRequests_.push_back(request);
        if (!initialized_) {
            refusal = std::make_shared<PaymentDeviceError>(PaymentDeviceError::notInitialized,
                                                           "The SDK is not initialized.");
        } else if (!connected_ && !connecting_) {
            refusal = std::make_shared<PaymentDeviceError>(PaymentDeviceError::readerNotConnected,
                                                           "No reader is connected.");
        } else {
            // Numbers go to accepted requests only: after 7 the next is 8, named "TVX-8". reset()
            // does not set the sequence back, so a late block of an old transaction cannot match
            // the id of a new one.
            transaction->id = ++sequence_;
            transaction->sdkTransactionId = "TVX-" + std::to_string(transaction->id);
            // The transaction takes its own copy of the configuration, script and gateway origin,
            // so later changes do not affect it halfway. The dereference relies on initialize()
            // setting the configuration together with initialized_, and on reset() clearing both.
            transaction->configuration = *configuration_;
            transaction->script = script_;
            transaction->origin = gatewayOriginLocked(configuration_->application.mode);
            pending_[transaction->id] = transaction;
            // A reader still connecting reads the card once it is there.
            waitsForConnection = !connected_;
            if (waitsForConnection)
                awaitingConnection_.push_back(transaction);
        }
    }
    // A refusal takes the same way as later failures, so the caller hears it on the queue and not
    // from inside this call.
    if (refusal)
        return fail(transaction, std::move(refusal));
    log_.write("INFO ", "Authorization " + transaction->sdkTransactionId + " started.");
    if (!waitsForConnection)
        begin(transaction);
}

// Decides where the card presentation comes from. The script URL is read here and not in
// authorize(), so a transaction that waited for the connection uses the URL set by the time it
// begins.
void SimulatedReader::begin(const std::shared_ptr<Transaction>& transaction) {
    std::optional<URL> scriptURL;
    {
        veltra::MutexLock lock(mutex_);
        scriptURL = scriptURL_;
    }
    if (!scriptURL) {
        // Queued rather than called directly, so authorize() returns before the card is handled.
        queue_->async([this, transaction] {
            continueWithCard(transaction, transaction->script.cardPresentation);
        });
        return;
    }
    fetchCardPresentation(*scriptURL, [this, transaction](std::optional<ReaderScript::Card> card) {
        // When the script URL yields no presentation, the one in the transaction's own script
        // applies.
        continueWithCard(transaction, card.value_or(transaction->script.cardPresentation));
    });
}

void SimulatedReader::continueWithCard(const std::shared_ptr<Transaction>& transaction,
                                       ReaderScript::Card presentation) {
    // The transaction may have been failed while the card presentation was being fetched, for
    // example by deinitialize(). Going on would then log a card and ask the gateway for nothing.
    if (transaction->settled)
        return;
    switch (presentation) {
        case ReaderScript::Card::none:
            log_.write("INFO ", "Waiting for a card.");
            // The timer is not cancelled when the transaction ends another way; fail() then finds
            // it settled and does nothing.
            queue_->asyncAfter(transaction->script.cardReadTimeout, [this, transaction] {
                fail(transaction, std::make_shared<PaymentDeviceError>(
                                      PaymentDeviceError::cardReadTimedOut,
                                      "No card was presented before the time-out."));
            });
            // Counted once its time-out is scheduled: a waiter may move the clock on then.
            {
                veltra::MutexLock lock(mutex_);
                // A disconnection may have taken the transaction out of pending_ since the check
                // at the top. Adding it regardless could leave an id that nothing removes, and the
                // count would stay too high.
                if (pending_.contains(transaction->id))
                    waitingForCard_.insert(transaction->id);
                waitingForCardChanged_.notify_all();
            }
            return;
        case ReaderScript::Card::disconnects:
            // This transaction is still in pending_, so disconnect() fails it along with the
            // others and no separate fail() is needed here.
            disconnect();
            return;
        case ReaderScript::Card::presented:
            log_.write("INFO ", "Card read: " + transaction->script.card.brand + ".");
            sendToGateway(transaction);
            return;
    }
}

// Takes a transaction out of both collections together, so one that has ended is no longer counted
// as waiting for a card. Waiters are woken only if the count changed.
void SimulatedReader::settledLocked(const Transaction& transaction) {
    pending_.erase(transaction.id);
    if (waitingForCard_.erase(transaction.id) != 0)
        waitingForCardChanged_.notify_all();
}

int SimulatedReader::transactionsWaitingForCard() const {
    veltra::MutexLock lock(mutex_);
    return static_cast<int>(waitingForCard_.size());
}

bool SimulatedReader::waitForTransactionsWaitingForCard(int count,
                                                        std::chrono::milliseconds limit) const {
    veltra::MutexLock lock(mutex_);
    // The wait gives up the mutex while it sleeps, which lets other threads change the set. More
    // than count also satisfies it, and a count of 0 is met at once.
    return lock.waitFor(waitingForCardChanged_, limit, [&]() REQUIRES(mutex_) {
        return static_cast<int>(waitingForCard_.size()) >= count;
    });
}

void SimulatedReader::succeed(const std::shared_ptr<Transaction>& transaction,
                              tavrix::AuthorizationResponse response) {
    // The exchange lets one caller through: whichever of succeed() and fail() comes first finds
    // false and goes on, and later ones find true and return. This is what makes exactly one of
    // the two callbacks run, once.
    if (transaction->settled.exchange(true))
        return;
    {
        veltra::MutexLock lock(mutex_);
        settledLocked(*transaction);
    }
    // The transaction has left pending_ before its callback is queued, so a callback that calls
    // deinitialize() does not find it there again.
    queue_->async(
        [transaction, response = std::move(response)] { transaction->completion(response); });
}

// The counterpart of succeed(), also used for refused requests. A late failure, such as a card
// time-out after a disconnection, returns before the log line, so the log shows one failure per
// transaction.
void SimulatedReader::fail(const std::shared_ptr<Transaction>& transaction, ErrorPtr error) {
    if (transaction->settled.exchange(true))
        return;
    {
        veltra::MutexLock lock(mutex_);
        settledLocked(*transaction);
    }
    log_.write("WARN ", "Authorization failed: " + error->localizedDescription());
    queue_->async([transaction, error = std::move(error)] { transaction->failure(error); });
}

// Expects transactions already taken out of pending_ and a caller that does not hold mutex_. They
// all share the one error object.
void SimulatedReader::failPending(std::vector<std::shared_ptr<Transaction>> pending,
                                  ErrorPtr error) {
    for (const auto& transaction : pending)
        fail(transaction, error);
}

std::vector<StoredTransactionRecord> SimulatedReader::storedTransactions(ErrorPtr&) {
    veltra::MutexLock lock(mutex_);
    if (storeException_) {
        // Taking the reason out also clears it, so one call throws and the next reads the store.
        // The lock is released as the exception leaves.
        const std::string reason = std::exchange(storeException_, std::nullopt).value();
        throw ReaderSdkException(reason);
    }
    // Processed entries past their time are removed when the store is read, so no timer is needed
    // for it.
    purgeExpiredLocked();
    std::vector<StoredTransactionRecord> records;
    for (const auto& entry : store_)
        records.push_back(entry.record);
    return records;
}

std::optional<StoredTransactionRecord> SimulatedReader::storedTransaction(const std::string& tpId,
                                                                          ErrorPtr&) {
    veltra::MutexLock lock(mutex_);
    purgeExpiredLocked();
    for (const auto& entry : store_) {
        // Despite the parameter's name, the match is on the SDK's own id ("TVX-8"), not the
        // processor's. A scripted store exception is neither raised nor used up here.
        if (entry.record.sdkTransactionId == tpId)
            return entry.record;
    }
    return std::nullopt;
}

// Removes processed transactions older than the retention time; entries without a processing time
// stay however old they are. Before any configuration is given, the SDK's default of 10 days
// applies.
void SimulatedReader::purgeExpiredLocked() {
    const int days = configuration_
                         ? configuration_->storeAndForward.numberOfDaysToRetainProcessedTransactions
                         : PaymentDeviceConfiguration::StoreAndForward{}
                               .numberOfDaysToRetainProcessedTransactions;
    // Days count as 24 hours each: 10 days put the cutoff 240 hours back. An entry processed
    // exactly then stays, as only earlier ones are removed.
    const auto cutoff = Clock::current()->date() - std::chrono::hours(24) * days;
    std::erase_if(store_, [&](const StoredEntry& entry) {
        return entry.processedAt && *entry.processedAt < cutoff;
    });
}

// Turns an empty list into nothing, which is how the SDK's interface reports that there is no log.
std::optional<std::vector<std::string>> SimulatedReader::logFilePaths() const {
    const auto paths = log_.filePaths();
    if (paths.empty())
        return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& path : paths)
        texts.push_back(path.string());
    return texts;
}

// Puts the reader back to its starting state, except for the registered delegates and the
// transaction sequence. Ids waiting for a card are not cleared here: they leave as failPending()
// settles their transactions.
void SimulatedReader::reset() {
    std::vector<std::shared_ptr<Transaction>> pending;
    {
        veltra::MutexLock lock(mutex_);
        initialized_ = false;
        connected_ = false;
        connecting_ = false;
        awaitingConnection_.clear();
        ++generation_;
        // With the configuration gone, the retention time falls back to the default until the next
        // initialize().
        configuration_.reset();
        for (auto& [id, transaction] : pending_)
            pending.push_back(std::move(transaction));
        pending_.clear();
        script_ = ReaderScript{};
        testGateway_.reset();
        productionGateway_.reset();
        scriptURL_.reset();
        store_.clear();
        storeException_.reset();
        initializedConfigurations_.clear();
        deinitializeCount_ = 0;
        closeSessionCount_ = 0;
        authorizationRequests_.clear();
        healthChecks_.clear();
    }
    failPending(std::move(pending),
                std::make_shared<PaymentDeviceError>(PaymentDeviceError::deinitialized,
                                                     "The SDK was deinitialized."));
    // Work queued for the old reader runs (and finds its generation gone) before anything new.
    queue_->sync([] {});
    // Opened last, so the lines written while failing the old transactions go to the old files,
    // which are then removed. The folder is worked out again here because the application home may
    // have changed.
    log_.open(defaultReaderLogDirectory(), /*afresh:*/ true);
}

ReaderScript SimulatedReader::script() const {
    veltra::MutexLock lock(mutex_);
    return script_;
}

// Affects what starts afterwards and a connection that has not settled yet. An authorisation
// already accepted keeps the script it copied.
void SimulatedReader::setScript(ReaderScript script) {
    veltra::MutexLock lock(mutex_);
    script_ = std::move(script);
}

// Both origins are replaced together, so passing nothing for one unsets it. Accepted
// authorisations keep the origin chosen for them.
void SimulatedReader::setGatewayOrigins(std::optional<URL> test, std::optional<URL> production) {
    veltra::MutexLock lock(mutex_);
    testGateway_ = std::move(test);
    productionGateway_ = std::move(production);
}

void SimulatedReader::setScriptURL(std::optional<URL> url) {
    veltra::MutexLock lock(mutex_);
    scriptURL_ = std::move(url);
}

void SimulatedReader::setStoreException(std::optional<std::string> reason) {
    veltra::MutexLock lock(mutex_);
    storeException_ = std::move(reason);
}

// Mode 0 picks the production origin and any other value the test one, so an unknown mode does not
// reach production. An origin with the scheme http gives the same result as none at all.
std::optional<URL> SimulatedReader::gatewayOriginLocked(int mode) const {
    const auto& origin =
        mode == PaymentDeviceConfiguration::modeProduction ? productionGateway_ : testGateway_;
    // The account token travels only over https.
    if (!origin || origin->scheme() != std::optional<std::string>("https"))
        return std::nullopt;
    return origin;
}

// Returns a copy made under the lock, as the getters below do, so the caller can go through it
// while the reader carries on.
std::vector<PaymentDeviceConfiguration> SimulatedReader::initializedConfigurations() const {
    veltra::MutexLock lock(mutex_);
    return initializedConfigurations_;
}

int SimulatedReader::deinitializeCount() const {
    veltra::MutexLock lock(mutex_);
    return deinitializeCount_;
}

int SimulatedReader::closeSessionCount() const {
    veltra::MutexLock lock(mutex_);
    return closeSessionCount_;
}

std::vector<tavrix::AuthorizationRequest> SimulatedReader::authorizationRequests() const {
    veltra::MutexLock lock(mutex_);
    return authorizationRequests_;
}

std::vector<PaymentDeviceSimulator::HealthCheck> SimulatedReader::healthChecks() const {
    veltra::MutexLock lock(mutex_);
    return healthChecks_;
}

// The simulated reader's exchanges with the processor gateway: authorisations (the card as a
// token), forwarding of stored transactions, the health check, and the demo's reader script.

#include <boost/json.hpp>

#include <atomic>
#include <random>

#include "Platform/Foundation/Mutex.h"
#include "Platform/PaymentDevice/SimulatedReader.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"

namespace {

// First attempts and forwarded transactions both post to this path, so the gateway sees one kind
// of request for either.
constexpr const char* authorizationPath = "/express/authorizations";
constexpr const char* healthCheckPath = "/express/health";

// A token that stands for the card at the gateway: random, so it tells nothing of the card.
std::string cardToken() {
    // One generator per thread, seeded once on that thread's first call, so no lock is needed
    // around the draws.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string token = "tok_";
    // Adds 24 hexadecimal digits, so a token is 28 characters with its prefix. The remainder by 16
    // stays within 0 to 15 and so never picks the array's terminating null.
    for (int i = 0; i < 24; ++i)
        token.push_back(digits[generator() % 16]);
    return token;
}

// Keeps the last four characters and the length: a 16-digit number becomes 12 asterisks and 4
// digits. Numbers of four characters or fewer, the empty one included, come back unchanged; that
// test also keeps the unsigned subtraction below from wrapping round.
std::string maskedNumber(const std::string& number) {
    if (number.size() <= 4)
        return number;
    return std::string(number.size() - 4, '*') + number.substr(number.size() - 4);
}

// sendHealthCheck writes the same three keys from its own request instead of calling this, so a
// renamed key has to change in both places. The same holds for applicationJSON.
boost::json::object credentialsJSON(const PaymentDeviceConfiguration::Host& host) {
    return {{"accountId", host.accountId},
            {"accountToken", host.accountToken},
            {"acceptorId", host.acceptorId}};
}

boost::json::object applicationJSON(const PaymentDeviceConfiguration::Host& host) {
    return {{"applicationId", host.applicationId},
            {"applicationName", host.applicationName},
            {"applicationVersion", host.applicationVersion}};
}

// Gives nothing when the key is absent or holds another type, null included; an empty string still
// counts as a value.
std::optional<std::string> stringMember(const boost::json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->get_string());
}

}  // namespace

// Builds the request body once and keeps it on the transaction, then reports every outcome through
// gatewayDidAnswer, whether or not a request was sent.
void SimulatedReader::sendToGateway(const std::shared_ptr<Transaction>& transaction) {
    const auto& request = transaction->request;
    const auto& configuration = transaction->configuration;
    boost::json::object body{
        {"type", "Authorization"},
        {"sdkTransactionId", transaction->sdkTransactionId},
        {"credentials", credentialsJSON(configuration.host)},
        {"application", applicationJSON(configuration.host)},
        {"terminal",
         {{"terminalId", configuration.device.terminalId},
          {"laneNumber", request.laneNumber},
          {"clerkNumber", request.clerkNumber}}},
        {"transaction",
         {{"referenceNumber", request.referenceNumber},
          {"ticketNumber", request.ticketNumber},
          {"amount", request.transactionAmount.value_or("0.00")},
          {"currencyCode", configuration.transaction.currencyCode},
          {"marketCode", configuration.transaction.marketCode}}},
        {"card", {{"token", cardToken()}, {"brand", transaction->script.card.brand}}}};
    // Kept before the origin is tested, because a transaction without an origin may still be
    // stored and forward() later posts exactly this text. A repeat therefore carries the same
    // token and sdkTransactionId as the first attempt.
    transaction->gatewayBody = boost::json::serialize(body);
    if (!transaction->origin) {
        return gatewayDidAnswer(
            transaction, std::nullopt,
            std::make_shared<PaymentDeviceError>(PaymentDeviceError::gatewayUnreachable,
                                                 "No https gateway is configured for this mode."));
    }
    postToGateway(*transaction->origin, authorizationPath, transaction->gatewayBody,
                  transaction->script.gatewayTimeout,
                  [this, transaction](std::optional<std::string> answer, ErrorPtr error) {
                      std::optional<GatewayAnswer> parsed;
                      if (answer)
                          parsed = parseAnswer(*answer);
                      // Only a body that arrived but did not parse gets this error; a time-out or
                      // refused status keeps the error postToGateway gave.
                      if (!error && !parsed) {
                          error = std::make_shared<PaymentDeviceError>(
                              PaymentDeviceError::gatewayUnreachable,
                              "The gateway's answer cannot be read.");
                      }
                      gatewayDidAnswer(transaction, parsed, error);
                  });
}

// Any readable answer ends in succeed(), whatever its status says: the status travels in the
// response. Without one, the configuration decides between failing the transaction and storing it
// as approved offline. A time-out, a status other than 200, an unreadable body and a missing
// origin are all treated alike here.
void SimulatedReader::gatewayDidAnswer(const std::shared_ptr<Transaction>& transaction,
                                       std::optional<GatewayAnswer> answer, ErrorPtr error) {
    // The transaction may have been settled by another outcome while the request was under way; a
    // late answer is then dropped, and nothing is stored for it.
    if (transaction->settled)
        return;
    if (answer) {
        log_.write("INFO ", "Gateway answered " + transaction->sdkTransactionId + " with status " +
                                std::to_string(answer->transactionStatus) + ".");
        return succeed(transaction, makeResponse(*transaction, answer));
    }
    if (!transaction->configuration.storeAndForward.isStoringTransactionsAllowed) {
        return fail(transaction,
                    std::make_shared<PaymentDeviceError>(PaymentDeviceError::gatewayUnreachable,
                                                         "The gateway cannot be reached.", error));
    }
    {
        // The entry starts without a response, which is how forward() recognises what is still to
        // be sent. It is added before succeed(), so the transaction is already in the store when
        // its outcome is reported, and the lock is released first.
        veltra::MutexLock lock(mutex_);
        store_.push_back({{transaction->sdkTransactionId, std::nullopt, std::nullopt},
                          transaction,
                          std::nullopt});
    }
    // Stored to go once the gateway answers again, as the configuration asks: no failure.
    log_.write("INFO ", "Gateway unreachable: " + transaction->sdkTransactionId + " stored (" +
                            (error ? error->localizedDescription() : "no answer") + ").");
    succeed(transaction, makeResponse(*transaction, std::nullopt));
    if (transaction->configuration.storeAndForward.shouldTransactionsBeAutomaticallyForwarded)
        scheduleForwarding();
}

// Serves three cases: a direct answer, a transaction just stored (no answer), and a stored one
// answered later by forward(). It takes no lock and reads only the transaction, its arguments and
// the clock.
tavrix::AuthorizationResponse SimulatedReader::makeResponse(
    const Transaction& transaction, const std::optional<GatewayAnswer>& answer) const {
    const auto& card = transaction.script.card;
    // Debit needs both a PIN in the script and a configuration that allows it. With a PIN but
    // debit not allowed, the payment is credit, the PIN is reported as not verified, and an
    // approved response asks for a signature.
    const bool debit = !card.pin.empty() && transaction.configuration.transaction.isDebitAllowed;
    tavrix::AuthorizationResponse response;
    // Stored for later: approved offline, as the reader does when the gateway is away.
    response.transactionStatus =
        answer ? answer->transactionStatus : tavrix::AuthorizationResponse::statusApproved;
    response.paymentType = debit ? tavrix::AuthorizationResponse::paymentTypeDebit
                                 : tavrix::AuthorizationResponse::paymentTypeCredit;
    // A stored transaction first reports false here; the response forward() builds for it later
    // reports true.
    response.wasProcessedOnline = answer.has_value();
    response.wasPinVerified = debit;
    response.isSignatureRequired =
        !debit && response.transactionStatus == tavrix::AuthorizationResponse::statusApproved;
    response.referenceNumber = transaction.request.referenceNumber;
    // The time the response is made, so a forwarded transaction's stored response bears the time
    // of forwarding, not of the sale.
    response.transactionDateTime = Clock::current()->date();
    response.sdkTransactionId = transaction.sdkTransactionId;
    response.card = tavrix::AuthorizationResponse::Card{
        maskedNumber(card.number), card.brand, card.holderName, card.expiryMonth, card.expiryYear};
    if (answer)
        response.host =
            tavrix::AuthorizationResponse::Host{answer->transactionId, answer->approvalNumber};
    return response;
}

// Only transactionStatus is required, and it must be a JSON integer: "1" in quotes or 1.0 makes
// the whole answer unreadable. The two identifiers may be missing. The error code overload reports
// malformed text without throwing.
std::optional<SimulatedReader::GatewayAnswer> SimulatedReader::parseAnswer(
    const std::string& body) {
    boost::json::error_code error;
    auto value = boost::json::parse(body, error);
    if (error || !value.is_object())
        return std::nullopt;
    const auto& object = value.get_object();
    const auto* status = object.if_contains("transactionStatus");
    if (!status || !status->is_int64())
        return std::nullopt;
    return GatewayAnswer{static_cast<int>(status->get_int64()),
                         stringMember(object, "transactionId"),
                         stringMember(object, "approvalNumber")};
}

// Keeps at most one forwarding round waiting on the timer: further calls return at once, so
// several transactions stored within one interval share a round. The interval comes from the
// script in force now, not from the one each transaction carries.
void SimulatedReader::scheduleForwarding() {
    Clock::Duration interval;
    {
        veltra::MutexLock lock(mutex_);
        if (std::exchange(forwardingScheduled_, true))
            return;
        interval = script_.forwardingInterval;
    }
    queue_->asyncAfter(interval, [this] {
        {
            // Cleared before forward() runs, since that round may itself call scheduleForwarding()
            // for what is left; with the flag still set, the call would return early and the
            // retries would stop.
            veltra::MutexLock lock(mutex_);
            forwardingScheduled_ = false;
        }
        forward(nullptr);
    });
}

// Moves to the queue because forward() counts its outstanding posts without a lock.
void SimulatedReader::forwardStoredTransactions(std::function<void()> completion) {
    queue_->async([this, completion = std::move(completion)] { forward(completion); });
}

// Posts every unanswered stored transaction once, then, when the last one is done, schedules
// another round if any entry still lacks a response and calls the completion. The completion thus
// means that the round ended, not that the store was emptied.
void SimulatedReader::forward(std::function<void()> completion) {
    std::vector<std::shared_ptr<Transaction>> waiting;
    {
        veltra::MutexLock lock(mutex_);
        // The transactions are copied out under the mutex so that the posts below run without it.
        for (const auto& entry : store_) {
            if (!entry.record.response)
                waiting.push_back(entry.transaction);
        }
    }
    // A plain counter is enough because done() runs only on the queue. It starts at the full
    // count, so an early done() cannot end the round: with three waiting and one lacking an
    // origin, it goes to 2 in the loop, then to 1 and 0 as the two posts complete.
    auto remaining = std::make_shared<std::size_t>(waiting.size());
    auto done = [this, remaining, completion] {
        if (--*remaining != 0)
            return;
        bool stillWaiting = false;
        {
            veltra::MutexLock lock(mutex_);
            // Looks at the store afresh rather than at this round's list, so transactions stored
            // while the posts were under way also lead to another round.
            for (const auto& entry : store_)
                stillWaiting = stillWaiting || !entry.record.response;
        }
        if (stillWaiting)
            scheduleForwarding();
        if (completion)
            completion();
    };
    // With nothing to post, done() would never be called, so the completion has to be called here.
    if (waiting.empty()) {
        if (completion)
            completion();
        return;
    }
    for (const auto& transaction : waiting) {
        std::optional<URL> origin;
        {
            veltra::MutexLock lock(mutex_);
            // Looked up again for each transaction rather than taken from its origin field, so a
            // gateway set after the sale is used.
            origin = gatewayOriginLocked(transaction->configuration.application.mode);
        }
        if (!origin) {
            done();
            continue;
        }
        postToGateway(*origin, authorizationPath, transaction->gatewayBody,
                      transaction->script.gatewayTimeout,
                      [this, transaction, done](std::optional<std::string> body, ErrorPtr) {
                          // The error is not needed: without a readable answer the entry keeps its
                          // empty response and is picked up by a later round.
                          auto answer = body ? parseAnswer(*body) : std::nullopt;
                          if (answer) {
                              const auto response = makeResponse(*transaction, answer);
                              veltra::MutexLock lock(mutex_);
                              for (auto& entry : store_) {
                                  // Matched by identity, not by a remembered position, since the
                                  // store can change while the post is under way. If the entry is
                                  // gone, nothing is updated.
                                  if (entry.transaction != transaction)
                                      continue;
                                  entry.record.processorTransactionId = answer->transactionId;
                                  entry.record.response = response;
                                  entry.processedAt = Clock::current()->date();
                              }
                          }
                          if (answer)
                              log_.write("INFO ",
                                         "Forwarded " + transaction->sdkTransactionId + ".");
                          done();
                      });
    }
}

void SimulatedReader::postToGateway(
    const URL& origin, const std::string& path, std::string body, Clock::Duration timeout,
    std::function<void(std::optional<std::string>, ErrorPtr)> completion) {
    // Joined as plain text: the path brings the leading slash, so the origin should not end with
    // one.
    URLRequest request(URL::make(origin.absoluteString() + path));
    request.setHTTPMethod("POST");
    request.setValue("application/json", "Content-Type");
    request.setHTTPBody(Bytes(body.begin(), body.end()));
    // The reader gives the gateway `timeout` from the moment it asks, on its own clock: armed
    // before the request leaves, whatever the connection does meanwhile. The first of the answer
    // and the time-out completes.
    struct Exchange {
        // Whichever of the answer and the timer first turns this to true completes the exchange;
        // the other sees true and returns. It is atomic because the two may run on different
        // threads.
        std::atomic<bool> done{false};
        std::function<void(std::optional<std::string>, ErrorPtr)> completion;
        std::shared_ptr<DispatchWorkItem> timer;
    };
    auto exchange = std::make_shared<Exchange>();
    exchange->completion = std::move(completion);
    auto task = URLSession::shared()->dataTask(
        request, [this, exchange](std::optional<Bytes> data, URLResponsePtr response,
                                  ErrorPtr error) mutable {
            if (exchange->done.exchange(true))
                return;
            // The timer's closure captures the exchange and the exchange holds the timer, so each
            // outcome lets go of the timer to undo that ring.
            std::exchange(exchange->timer, nullptr)->cancel();
            std::optional<std::string> text;
            const auto* http = dynamic_cast<const HTTPURLResponse*>(response.get());
            // Only status 200 with data counts as an answer; 201 or 204 becomes gatewayRefused
            // below. A response that is not HTTP is reported as status 0.
            if (!error && http && http->statusCode() == 200 && data)
                text = std::string(data->begin(), data->end());
            if (!error && !text) {
                error = std::make_shared<PaymentDeviceError>(
                    PaymentDeviceError::gatewayRefused,
                    "The gateway answered with status " +
                        std::to_string(http ? http->statusCode() : 0) + ".");
            }
            // The session's callback need not run on the reader's queue, so the completion is sent
            // there. The time-out below already runs on it and calls the completion directly.
            queue_->async([exchange, text = std::move(text), error = std::move(error)] {
                exchange->completion(text, error);
            });
        });
    // Must be set before the task is resumed, because the answer's handler calls cancel() on it.
    // The task is held weakly, so a waiting timer does not keep it alive.
    exchange->timer = queue_->asyncAfter(
        timeout, [exchange, weakTask = std::weak_ptr(task), url = request.url()] {
            if (exchange->done.exchange(true))
                return;
            exchange->timer.reset();
            // The exchange is already marked done, so if cancelling calls the handler above, it
            // returns without completing a second time.
            if (auto task = weakTask.lock())
                task->cancel();
            exchange->completion(std::nullopt, URLError::make(URLError::timedOut, url));
        });
    task->resume();
}

// Needs no card and no initialised reader: the origin follows from testCertification, while
// credentials, application and time-out come from the caller. Exactly one of completion and
// failure is called, on the queue.
void SimulatedReader::sendHealthCheck(bool testCertification, const GatewayRequest& request,
                                      std::int64_t timeoutMilliseconds, bool automaticReversal,
                                      std::function<void(const GatewayResponse&)> completion,
                                      PaymentDeviceSDK::Failure failure) {
    std::optional<URL> origin;
    {
        veltra::MutexLock lock(mutex_);
        origin = gatewayOriginLocked(testCertification
                                         ? PaymentDeviceConfiguration::modeTestCertification
                                         : PaymentDeviceConfiguration::modeProduction);
        // Recorded before the origin is tested, so a check that could not be sent is listed too,
        // with an empty origin.
        healthChecks_.push_back({request, timeoutMilliseconds, automaticReversal,
                                 origin ? origin->absoluteString() : std::string()});
    }
    if (!origin) {
        // Deferred to the queue so that failure is not called from inside this method, just as
        // with the outcomes of a sent request.
        queue_->async([failure = std::move(failure)] {
            failure(std::make_shared<PaymentDeviceError>(
                PaymentDeviceError::gatewayUnreachable,
                "No https gateway is configured for this mode."));
        });
        return;
    }
    boost::json::object body{{"type", request.type},
                             {"credentials",
                              {{"accountId", request.credentials.accountId},
                               {"accountToken", request.credentials.accountToken},
                               {"acceptorId", request.credentials.acceptorId}}},
                             {"application",
                              {{"applicationId", request.application.applicationId},
                               {"applicationName", request.application.applicationName},
                               {"applicationVersion", request.application.applicationVersion}}},
                             {"automaticReversal", automaticReversal}};
    postToGateway(*origin, healthCheckPath, boost::json::serialize(body),
                  std::chrono::milliseconds(timeoutMilliseconds),
                  [completion = std::move(completion), failure = std::move(failure)](
                      std::optional<std::string> answer, ErrorPtr error) {
                      // postToGateway supplies an error whenever it supplies no text, so failure
                      // receives a reason here.
                      if (error || !answer)
                          return failure(error);
                      boost::json::error_code parseError;
                      auto value = boost::json::parse(*answer, parseError);
                      GatewayResponse response;
                      // A body that is not a JSON object still completes: the gateway did answer
                      // with 200, and the message is simply not filled in.
                      if (!parseError && value.is_object())
                          response.expressResponseMessage =
                              stringMember(value.get_object(), "expressResponseMessage");
                      completion(response);
                  });
}

// Calls the completion once on the queue, with nothing when the fetch fails or the script is not
// understood. No timer is armed here, unlike in postToGateway, so the wait is left to the
// session's own limits.
void SimulatedReader::fetchCardPresentation(
    const URL& url, std::function<void(std::optional<ReaderScript::Card>)> completion) {
    auto task = URLSession::shared()->dataTask(
        URLRequest(url), [this, completion = std::move(completion)](
                             std::optional<Bytes> data, URLResponsePtr, ErrorPtr error) mutable {
            std::optional<ReaderScript::Card> card;
            if (!error && data) {
                boost::json::error_code parseError;
                auto value =
                    boost::json::parse(std::string(data->begin(), data->end()), parseError);
                const auto* object = !parseError ? value.if_object() : nullptr;
                const auto text = object ? stringMember(*object, "card") : std::nullopt;
                // An absent or non-text "card" gives an empty optional, which equals none of the
                // three words, so it ends like an unknown word: no card is set.
                if (text == "presented")
                    card = ReaderScript::Card::presented;
                else if (text == "none")
                    card = ReaderScript::Card::none;
                else if (text == "disconnects")
                    card = ReaderScript::Card::disconnects;
            }
            // Out of reach (the device offline) the last script stays, as it should; a script
            // the server gave and that makes no sense is a fault.
            if (!card)
                log_.write(error && error->domain() == NSURLErrorDomain ? "INFO " : "WARN ",
                           "The reader script cannot be read; the last one stays.");
            queue_->async([completion = std::move(completion), card] { completion(card); });
        });
    task->resume();
}

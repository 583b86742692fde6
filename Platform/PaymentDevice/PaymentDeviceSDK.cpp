/*
 * Puts the PaymentDeviceSDK and GatewayClient interfaces in front of the process's shared
 * SimulatedReader. The SDK methods add no checks or locks: they pass their arguments on and return
 * the reader's answer, so rules on call order and threads are the reader's. GatewayClient adds its
 * test certification to what it forwards. The request's text form and the two error types are
 * built here as well.
 */
#include "Platform/PaymentDevice/PaymentDeviceSDK.h"

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/PaymentDevice/SimulatedReader.h"

namespace {

// An absent value prints as nil without quotes, which tells it from an empty text, printed as two
// quotes.
std::string optionalText(const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : std::string("nil");
}

}  // namespace

// Amounts are texts and print exactly as given, such as tip: "2.50", or tip: nil when there is
// none. Quotes inside a value are not escaped, so the result cannot be parsed back reliably.
std::string tavrix::AuthorizationRequest::description() const {
    return "AuthorizationRequest(cardholderPresentCode: " + std::to_string(cardholderPresentCode) +
           ", clerkNumber: \"" + clerkNumber + "\", laneNumber: \"" + laneNumber +
           "\", referenceNumber: \"" + referenceNumber + "\", shiftId: \"" + shiftId +
           "\", ticketNumber: \"" + ticketNumber +
           "\", transactionAmount: " + optionalText(transactionAmount) +
           ", salesTax: " + optionalText(salesTax) +
           ", convenienceFee: " + optionalText(convenienceFee) + ", tip: " + optionalText(tip) +
           ")";
}

// The base class is built before reason_, so reason is copied into the user info first and moved
// from only afterwards.
ReaderSdkException::ReaderSdkException(std::string reason)
    : Error("ReaderSdkException", 0, {{NSLocalizedDescriptionKey, reason}}),
      reason_(std::move(reason)) {}

PaymentDeviceError::PaymentDeviceError(Code code, std::string description, ErrorPtr underlying)
    : Error(domain, code, {{NSLocalizedDescriptionKey, std::move(description)}}) {
    // Without a cause the key is left out rather than set to null.
    if (underlying)
        mutableUserInfo()[NSUnderlyingErrorKey] = std::move(underlying);
}

// Made on the first call, which the language guards against concurrent callers.
PaymentDeviceSDK& PaymentDeviceSDK::shared() {
    static NoDestructor<PaymentDeviceSDK> sdk;
    return *sdk;
}

void PaymentDeviceSDK::registerDelegate(const std::shared_ptr<PaymentDeviceDelegate>& delegate) {
    SimulatedReader::shared().registerDelegate(delegate);
}

bool PaymentDeviceSDK::initialize(const PaymentDeviceConfiguration& configuration,
                                  ErrorPtr& error) {
    return SimulatedReader::shared().initialize(configuration, error);
}

bool PaymentDeviceSDK::isInitialized() const {
    return SimulatedReader::shared().isInitialized();
}

bool PaymentDeviceSDK::isReaderConnected() const {
    return SimulatedReader::shared().isReaderConnected();
}

bool PaymentDeviceSDK::isCurrentDeviceInitialized() const {
    return SimulatedReader::shared().isCurrentDeviceInitialized();
}

bool PaymentDeviceSDK::deinitialize(ErrorPtr& error) {
    return SimulatedReader::shared().deinitialize(error);
}

bool PaymentDeviceSDK::closeSession(ErrorPtr& error) {
    return SimulatedReader::shared().closeSession(error);
}

// The callbacks are moved into the reader and nothing here calls them; which one runs, and when,
// is decided there.
void PaymentDeviceSDK::authorize(const tavrix::AuthorizationRequest& request,
                                 AuthorizationCompletion completion, Failure failure) {
    SimulatedReader::shared().authorize(request, std::move(completion), std::move(failure));
}

std::vector<StoredTransactionRecord> PaymentDeviceSDK::storedTransactions(ErrorPtr& error) {
    return SimulatedReader::shared().storedTransactions(error);
}

std::optional<StoredTransactionRecord> PaymentDeviceSDK::storedTransaction(const std::string& tpId,
                                                                           ErrorPtr& error) {
    return SimulatedReader::shared().storedTransaction(tpId, error);
}

// No value and an empty list are distinct answers, and both are passed on as they come.
std::optional<std::vector<std::string>> PaymentDeviceSDK::logFilePaths() const {
    return SimulatedReader::shared().logFilePaths();
}

// Whatever the request holds, it goes through the reader's sendHealthCheck(). The client uses the
// same reader as PaymentDeviceSDK without going through that object, and does not check the range
// of the timeout.
void GatewayClient::send(const GatewayRequest& request, std::int64_t timeoutMilliseconds,
                         bool automaticReversal,
                         std::function<void(const GatewayResponse&)> completion,
                         PaymentDeviceSDK::Failure failure) const {
    SimulatedReader::shared().sendHealthCheck(testCertification_, request, timeoutMilliseconds,
                                              automaticReversal, std::move(completion),
                                              std::move(failure));
}

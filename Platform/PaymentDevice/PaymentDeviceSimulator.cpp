/*
 * Gives tests and the program's start-up a static front to the one SimulatedReader of the process.
 * It keeps no state of its own: a call reaches the reader through shared(), which makes the reader
 * on first use, and log calls go on to that reader's log. Arguments taken by value are moved
 * along, and the getters hand back what the reader returns. The one piece of logic is the set-up
 * from environment variables, which leaves the reader unmade when none is present.
 */
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"

#include <cstdlib>

#include "Platform/PaymentDevice/SimulatedReader.h"

namespace {

// An unset variable and one set to an empty text both give nothing, so no empty text reaches the
// URL parser.
std::optional<URL> urlFromEnvironment(const char* variable) {
    const char* text = std::getenv(variable);
    if (!text || !*text)
        return std::nullopt;
    return URL::make(text);
}

}  // namespace

// The fields have to agree with each other: the track data repeats the number, and its 2812 is
// year 28 and month 12 as in the expiry fields. The number passes Luhn because its doubled digits
// give 8 + 7 × 2 = 22 and the other eight give 8, in all 30, a multiple of ten.
TestCard TestCard::visa() {
    return {"4111111111111111",
            "B4111111111111111^QXCARD/TEST^2812101",
            "737",
            "12",
            "28",
            "QX Test Card",
            "Visa",
            ""};
}

void PaymentDeviceSimulator::reset() {
    SimulatedReader::shared().reset();
}

// The result is a copy: changing it has no effect until it is handed to setScript().
ReaderScript PaymentDeviceSimulator::script() {
    return SimulatedReader::shared().script();
}

void PaymentDeviceSimulator::setScript(ReaderScript script) {
    SimulatedReader::shared().setScript(std::move(script));
}

void PaymentDeviceSimulator::setGatewayOrigins(std::optional<URL> test,
                                               std::optional<URL> production) {
    SimulatedReader::shared().setGatewayOrigins(std::move(test), std::move(production));
}

void PaymentDeviceSimulator::setScriptURL(std::optional<URL> url) {
    SimulatedReader::shared().setScriptURL(std::move(url));
}

void PaymentDeviceSimulator::disconnect() {
    SimulatedReader::shared().disconnect();
}

void PaymentDeviceSimulator::emitError(ErrorPtr error) {
    SimulatedReader::shared().emitError(std::move(error));
}

void PaymentDeviceSimulator::emitProgress(int statusCode, double progress) {
    SimulatedReader::shared().emitProgress(statusCode, progress);
}

void PaymentDeviceSimulator::emitStep(std::string step, double progress) {
    SimulatedReader::shared().emitStep(std::move(step), progress);
}

void PaymentDeviceSimulator::setStoreException(std::optional<std::string> reason) {
    SimulatedReader::shared().setStoreException(std::move(reason));
}

void PaymentDeviceSimulator::forwardStoredTransactions(std::function<void()> completion) {
    SimulatedReader::shared().forwardStoredTransactions(std::move(completion));
}

// The text goes in as given, with a line feed added and no time stamp or level, because this
// bypasses ReaderLog::write().
void PaymentDeviceSimulator::appendLogLine(const std::string& line) {
    SimulatedReader::shared().log().appendBytes(line + "\n");
}

// Adds no line feed, so a test can leave a line half written and finish it with a later call.
void PaymentDeviceSimulator::appendLogBytes(const std::string& bytes) {
    SimulatedReader::shared().log().appendBytes(bytes);
}

void PaymentDeviceSimulator::rotateLog() {
    SimulatedReader::shared().log().rotate();
}

std::filesystem::path PaymentDeviceSimulator::logDirectory() {
    return SimulatedReader::shared().log().directory();
}

std::vector<PaymentDeviceConfiguration> PaymentDeviceSimulator::initializedConfigurations() {
    return SimulatedReader::shared().initializedConfigurations();
}

int PaymentDeviceSimulator::deinitializeCount() {
    return SimulatedReader::shared().deinitializeCount();
}

int PaymentDeviceSimulator::closeSessionCount() {
    return SimulatedReader::shared().closeSessionCount();
}

std::vector<tavrix::AuthorizationRequest> PaymentDeviceSimulator::authorizationRequests() {
    return SimulatedReader::shared().authorizationRequests();
}

std::vector<PaymentDeviceSimulator::HealthCheck> PaymentDeviceSimulator::healthChecks() {
    return SimulatedReader::shared().healthChecks();
}

// One variable present is enough to set all three parts, so the absent ones overwrite earlier
// values with nothing. With the script URL alone, for example, both gateway origins become unset.
void PaymentDeviceSimulator::configureFromEnvironment() {
    // Without any of them the reader is left alone (and not made before its first use).
    if (!std::getenv(testGatewayVariable) && !std::getenv(productionGatewayVariable) &&
        !std::getenv(scriptURLVariable))
        return;
    setGatewayOrigins(urlFromEnvironment(testGatewayVariable),
                      urlFromEnvironment(productionGatewayVariable));
    setScriptURL(urlFromEnvironment(scriptURLVariable));
}

int PaymentDeviceSimulator::transactionsWaitingForCard() {
    return SimulatedReader::shared().transactionsWaitingForCard();
}

bool PaymentDeviceSimulator::waitForTransactionsWaitingForCard(int count,
                                                               std::chrono::milliseconds limit) {
    return SimulatedReader::shared().waitForTransactionsWaitingForCard(count, limit);
}

#pragma once
// Scripts the simulated card reader behind PaymentDeviceSDK.h: tests drive it in-process; the
// program reads a script from its device scenario and asks the demo server's reader route before
// each authorisation. Only tests and the program's composition use this header.
//
// The reader asks the processor gateway over https only, sending a token in place of the card:
// card number, track data, CVV and PIN stay here. Every delay reads the process's clock.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/URL.h"
#include "Platform/PaymentDevice/PaymentDeviceSDK.h"

// A test card the reader "reads".
struct TestCard {
    std::string number;
    std::string trackData;
    std::string cvv;
    std::string expiryMonth;
    std::string expiryYear;
    std::string holderName;
    std::string brand;
    // Empty: a credit card without PIN; else a debit card when debit is allowed.
    std::string pin;

    // A card whose number passes the Luhn check, read without PIN.
    static TestCard visa();
};

struct ReaderScript {
    enum class Connection { connects, fails, setupFails };
    enum class Card {
        presented,    // the card is read, then the gateway decides
        none,         // no card until the read times out
        disconnects,  // the reader goes away while the card is read
    };

    bool acceptsInitialization = true;
    Clock::Duration connectionDelay = std::chrono::seconds(2);
    Connection connection = Connection::connects;
    TestCard card = TestCard::visa();
    Card cardPresentation = Card::presented;
    Clock::Duration cardReadTimeout = std::chrono::seconds(30);
    Clock::Duration gatewayTimeout = std::chrono::seconds(30);
    // How often stored transactions are forwarded while some wait (automatic forwarding).
    Clock::Duration forwardingInterval = std::chrono::seconds(60);
    ReaderInfo reader{"Torvik Upp reader", "TorvikUpp", "TU-0001", "1.4.2", "7", "87", "high"};
};

class PaymentDeviceSimulator {
  public:
    // Deinitialised, an empty store, the default script, no gateway, the log started afresh in
    // the current application home (<caches>/TavrixSDK/Logs). Delegates stay registered.
    static void reset();

    static ReaderScript script();
    static void setScript(ReaderScript script);

    // The gateway's origins ("https://host:port"); the configuration's mode picks one. An origin
    // that is not https is never asked.
    static void setGatewayOrigins(std::optional<URL> test, std::optional<URL> production);
    // Asked (GET) before each authorisation, when set: {"card": "presented"|"none"|"disconnects"}
    // replaces the script's card presentation.
    static void setScriptURL(std::optional<URL> url);

    // The program's reader, from its environment: the gateway's origins in
    // $VELTRA_PAYMENT_GATEWAY_TEST and $VELTRA_PAYMENT_GATEWAY_PRODUCTION, the script URL in
    // $VELTRA_PAYMENT_READER_SCRIPT. An unset or unparsable value leaves that part unset.
    static constexpr const char* testGatewayVariable = "VELTRA_PAYMENT_GATEWAY_TEST";
    static constexpr const char* productionGatewayVariable = "VELTRA_PAYMENT_GATEWAY_PRODUCTION";
    static constexpr const char* scriptURLVariable = "VELTRA_PAYMENT_READER_SCRIPT";
    static void configureFromEnvironment();

    // Authorisations waiting for a card (the script presents none) right now; the wait blocks
    // until `count` do (their time-outs are scheduled then), false if `limit` passes first.
    static int transactionsWaitingForCard();
    static bool waitForTransactionsWaitingForCard(int count, std::chrono::milliseconds limit);

    // The reader goes away now: a transaction in progress fails, delegates hear it.
    static void disconnect();
    // Reports an error of the connected (or connecting) reader to every delegate.
    static void emitError(ErrorPtr error);
    static void emitProgress(int statusCode, double progress);
    static void emitStep(std::string step, double progress);

    // The next storedTransactions() raises ReaderSdkException with this reason (none: it reads).
    static void setStoreException(std::optional<std::string> reason);
    // Sends the stored transactions that wait now, on the reader's thread; the completion runs
    // there once every one was tried.
    static void forwardStoredTransactions(std::function<void()> completion = nullptr);

    // The log: a line appended as the SDK writes its own (the text after its time stamp), and
    // a new newest file.
    static void appendLogLine(const std::string& line);
    static void appendLogBytes(const std::string& bytes);
    static void rotateLog();
    static std::filesystem::path logDirectory();

    // What the reader was asked.
    static std::vector<PaymentDeviceConfiguration> initializedConfigurations();
    static int deinitializeCount();
    static int closeSessionCount();
    static std::vector<tavrix::AuthorizationRequest> authorizationRequests();
    // The most recent health check: its request, time-out and the origin asked.
    struct HealthCheck {
        GatewayRequest request;
        std::int64_t timeoutMilliseconds = 0;
        bool automaticReversal = false;
        std::string origin;
    };
    static std::vector<HealthCheck> healthChecks();
};

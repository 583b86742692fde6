#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "LoopbackServer/TemporaryDirectory.h"
#include "PaymentDeviceTestSupport.h"
#include "Platform/PaymentDevice/ReaderLog.h"

namespace {

using namespace std::chrono_literals;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(PaymentDeviceTest, InitialisationConnectsAfterItsDelayAndKeepsEachCallsConfiguration) {
    auto settings = configuration();
    settings.transaction.currencyCode = 124;
    ErrorPtr error;
    ASSERT_TRUE(PaymentDeviceSDK::shared().initialize(settings, error));
    EXPECT_TRUE(PaymentDeviceSDK::shared().isInitialized());
    ASSERT_TRUE(readerEvents->waitForCount(2));
    EXPECT_FALSE(PaymentDeviceSDK::shared().isReaderConnected());
    clock().advance(1s);
    clock().advance(1s);
    ASSERT_TRUE(readerEvents->waitForCount(4));
    EXPECT_EQ(
        readerEvents->events(),
        (std::vector<std::string>{"step Connecting to the reader", "progress 4 50",
                                  "connected TorvikUpp", "setup completed 00:1B:10:7A:5E:01"}));
    EXPECT_TRUE(PaymentDeviceSDK::shared().isCurrentDeviceInitialized());
    ASSERT_EQ(PaymentDeviceSimulator::initializedConfigurations().size(), 1u);
    EXPECT_EQ(PaymentDeviceSimulator::initializedConfigurations()[0], settings);
}

TEST_F(PaymentDeviceTest, ConnectionOutcomesReachEveryDelegateOnce) {
    struct Case {
        ReaderScript::Connection connection;
        std::string event;
    };
    const Case cases[] = {
        {ReaderScript::Connection::fails, "error The reader could not connect."},
        {ReaderScript::Connection::setupFails, "setup error The reader's setup failed."},
    };
    for (const auto& c : cases) {
        PaymentDeviceSimulator::reset();
        auto delegate = std::make_shared<RecordingReaderDelegate>();
        PaymentDeviceSDK::shared().registerDelegate(delegate);
        PaymentDeviceSDK::shared().registerDelegate(delegate);  // adds nothing
        auto script = PaymentDeviceSimulator::script();
        script.connection = c.connection;
        PaymentDeviceSimulator::setScript(script);
        ErrorPtr error;
        ASSERT_TRUE(PaymentDeviceSDK::shared().initialize(configuration(), error));
        clock().advance(script.connectionDelay);
        ASSERT_TRUE(delegate->waitFor(c.event));
        const auto events = delegate->events();
        EXPECT_EQ(std::count(events.begin(), events.end(), c.event), 1);
        EXPECT_FALSE(PaymentDeviceSDK::shared().isReaderConnected());
    }
}

TEST_F(PaymentDeviceTest, ARefusedInitialisationReportsItsErrorAndNothingElse) {
    auto script = PaymentDeviceSimulator::script();
    script.acceptsInitialization = false;
    PaymentDeviceSimulator::setScript(script);
    ErrorPtr error;
    EXPECT_FALSE(PaymentDeviceSDK::shared().initialize(configuration(), error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "The reader refused to initialize.");
    EXPECT_FALSE(PaymentDeviceSDK::shared().isInitialized());
    clock().advance(10s);
    PaymentDeviceSimulator::reset();  // waits for the reader's queue
    EXPECT_TRUE(readerEvents->events().empty());
}

TEST_F(PaymentDeviceTest, NoCallbackArrivesAfterDeinitialize) {
    ErrorPtr error;
    ASSERT_TRUE(PaymentDeviceSDK::shared().initialize(configuration(), error));
    ASSERT_TRUE(readerEvents->waitForCount(2));
    ASSERT_TRUE(PaymentDeviceSDK::shared().deinitialize(error));
    clock().advance(5s);
    PaymentDeviceSimulator::emitError(makeError("qx", 1, "late"));
    PaymentDeviceSimulator::reset();  // waits for the reader's queue
    EXPECT_EQ(readerEvents->events().size(), 2u);
    EXPECT_FALSE(PaymentDeviceSDK::shared().deinitialize(error));
    EXPECT_EQ(error->localizedDescription(), "The SDK is not initialized.");
}

TEST_F(PaymentDeviceTest, DelegatesAreHeldWeaklyAndADisconnectIsHeard) {
    auto released = std::make_shared<RecordingReaderDelegate>();
    PaymentDeviceSDK::shared().registerDelegate(released);
    std::weak_ptr<RecordingReaderDelegate> weak = released;
    released.reset();
    EXPECT_TRUE(weak.expired());
    connect();
    ErrorPtr error;
    EXPECT_TRUE(PaymentDeviceSDK::shared().closeSession(error));
    PaymentDeviceSimulator::disconnect();
    ASSERT_TRUE(readerEvents->waitFor("disconnected"));
    EXPECT_FALSE(PaymentDeviceSDK::shared().isReaderConnected());
    EXPECT_FALSE(PaymentDeviceSDK::shared().closeSession(error));
    EXPECT_EQ(error->localizedDescription(), "No reader session is open.");
    EXPECT_EQ(PaymentDeviceSimulator::closeSessionCount(), 2);
}

TEST_F(PaymentDeviceTest, TheStoreMayRaiseOnce) {
    PaymentDeviceSimulator::setStoreException("The store is locked.");
    ErrorPtr error;
    try {
        PaymentDeviceSDK::shared().storedTransactions(error);
        ADD_FAILURE() << "no exception";
    } catch (const ReaderSdkException& exception) {
        EXPECT_EQ(exception.reason(), "The store is locked.");
    }
    EXPECT_TRUE(PaymentDeviceSDK::shared().storedTransactions(error).empty());
    EXPECT_FALSE(PaymentDeviceSDK::shared().storedTransaction("TVX-1", error));
    EXPECT_FALSE(error);
}

TEST_F(PaymentDeviceTest, TheLogListsItsFilesNewestFirstAndRotates) {
    const auto first = PaymentDeviceSDK::shared().logFilePaths();
    ASSERT_TRUE(first && first->size() == 1);
    connect();
    EXPECT_NE(fileText(first->front()).find("[INFO ] Reader connected: TorvikUpp TU-0001"),
              std::string::npos);
    PaymentDeviceSimulator::rotateLog();
    PaymentDeviceSimulator::appendLogLine("2026-01-01 [WARN ] newest");
    const auto paths = PaymentDeviceSDK::shared().logFilePaths();
    ASSERT_TRUE(paths && paths->size() == 2);
    EXPECT_EQ(paths->back(), first->front());
    EXPECT_EQ(fileText(paths->front()), "2026-01-01 [WARN ] newest\n");
    for (int i = 0; i < 8; ++i)
        PaymentDeviceSimulator::rotateLog();
    EXPECT_EQ(PaymentDeviceSDK::shared().logFilePaths()->size(), 5u);  // the oldest go
}

// Every start of the reader's log begins a file of its own: starts beyond the kept number keep
// the newest files only, as rotations do.
TEST(ReaderLogTest, EachStartBeginsAFileAndTheOldestGo) {
    TemporaryDirectory directory;
    for (int start = 0; start < 8; ++start) {
        ReaderLog log;
        log.open(directory.path());
        log.write("INFO ", "start " + std::to_string(start));
    }
    ReaderLog log;
    log.open(directory.path());
    const auto paths = log.filePaths();
    ASSERT_EQ(paths.size(), ReaderLog::keptFiles);
    EXPECT_EQ(paths.front().filename(), "tavrix-9.log");
    EXPECT_EQ(paths.back().filename(), "tavrix-5.log");
    EXPECT_NE(fileText(paths[1]).find("[INFO ] start 7"), std::string::npos);
}

class PaymentDeviceIntegration : public PaymentDeviceIntegrationTest {
  protected:
    tavrix::AuthorizationRequest request(const std::string& reference = "QX-1") {
        tavrix::AuthorizationRequest made;
        made.cardholderPresentCode = 2;
        made.referenceNumber = reference;
        made.ticketNumber = reference;
        made.transactionAmount = "0.00";
        return made;
    }
    void authorize(const AuthorizationOutcome& outcome, const std::string& reference = "QX-1") {
        PaymentDeviceSDK::shared().authorize(request(reference), outcome.completion(),
                                             outcome.failure());
    }
    // Waits until the gateway holds `count` authorisation requests.
    bool waitForGatewayRequests(std::size_t count) {
        for (auto deadline = std::chrono::steady_clock::now() + kTestWaitLimit;
             std::chrono::steady_clock::now() < deadline;) {
            std::size_t seen = 0;
            for (const auto& r : gateway.requests())
                seen += r.path == GatewayServerModule::authorizationPath;
            if (seen >= count)
                return true;
            std::this_thread::yield();
        }
        return false;
    }
};

TEST_F(PaymentDeviceIntegration, TheGatewayDecidesAndSeesOnlyATokenForTheCard) {
    struct Case {
        GatewayServerModule::Authorization answer;
        int status;
        bool approvalNumber;
    };
    const Case cases[] = {{GatewayServerModule::Authorization::approve, 1, true},
                          {GatewayServerModule::Authorization::decline, 6, false},
                          {GatewayServerModule::Authorization::needsReversal, 7, false}};
    connect();
    for (const auto& c : cases) {
        gateway.setAuthorizationAnswer(c.answer);
        AuthorizationOutcome outcome;
        authorize(outcome, "R<" + std::to_string(c.status) + ">");
        ASSERT_TRUE(outcome.wait());
        ASSERT_TRUE(outcome.response()) << outcome.error()->localizedDescription();
        const auto response = *outcome.response();
        EXPECT_EQ(response.transactionStatus, c.status);
        EXPECT_TRUE(response.wasProcessedOnline);
        EXPECT_EQ(response.card->maskedAccountNumber, "************1111");
        EXPECT_EQ(response.card->cardLogo, "Visa");
        EXPECT_EQ(response.host->approvalNumber.has_value(), c.approvalNumber);
        EXPECT_EQ(response.referenceNumber, "R<" + std::to_string(c.status) + ">");
    }
    const auto card = TestCard::visa();
    for (const auto& recorded : gateway.requests()) {
        // The CVV as a value: its three digits may well occur inside the random token.
        for (const auto& secret :
             {card.number, card.trackData, "\"" + card.cvv + "\"", std::string("QX Test")})
            EXPECT_EQ(recorded.body.find(secret), std::string::npos) << recorded.body;
        EXPECT_NE(recorded.body.find("\"token\":\"tok_"), std::string::npos);
        EXPECT_NE(recorded.body.find("qx-account-token-8d1f"), std::string::npos);
    }
    // The test gateway decided: the configuration's mode is test certification.
    EXPECT_EQ(gateway.productionServer().requestCount(), 0u);
}

TEST_F(PaymentDeviceIntegration, NoCardTimesOutAndADisconnectEndsTheTransaction) {
    auto script = PaymentDeviceSimulator::script();
    script.cardPresentation = ReaderScript::Card::none;
    PaymentDeviceSimulator::setScript(script);
    connect();
    AuthorizationOutcome waiting;
    authorize(waiting);
    // The time-out is scheduled on the reader's thread: the clock moves on once it is.
    ASSERT_TRUE(PaymentDeviceSimulator::waitForTransactionsWaitingForCard(1, kTestWaitLimit));
    clock().advance(script.cardReadTimeout);
    ASSERT_TRUE(waiting.wait());
    EXPECT_EQ(waiting.error()->localizedDescription(),
              "No card was presented before the time-out.");

    // The gateway holds its answer; the reader goes away meanwhile.
    script.cardPresentation = ReaderScript::Card::presented;
    PaymentDeviceSimulator::setScript(script);
    gateway.setAuthorizationAnswer(GatewayServerModule::Authorization::silence);
    AuthorizationOutcome cut;
    authorize(cut);
    ASSERT_TRUE(waitForGatewayRequests(1));
    PaymentDeviceSimulator::disconnect();
    ASSERT_TRUE(cut.wait());
    EXPECT_EQ(cut.error()->localizedDescription(), "The reader was disconnected.");
    ASSERT_TRUE(readerEvents->waitFor("disconnected"));
    EXPECT_EQ(cut.calls(), 1);
}

TEST_F(PaymentDeviceIntegration, AnUnreachableGatewayStoresForwardsAndForgetsAfterTheDays) {
    auto settings = configuration();
    settings.storeAndForward.numberOfDaysToRetainProcessedTransactions = 3;
    settings.storeAndForward.shouldTransactionsBeAutomaticallyForwarded = false;
    connect(settings);
    gateway.setAuthorizationAnswer(GatewayServerModule::Authorization::silence);
    AuthorizationOutcome stored;
    authorize(stored);
    ASSERT_TRUE(waitForGatewayRequests(1));
    clock().advance(PaymentDeviceSimulator::script().gatewayTimeout);
    ASSERT_TRUE(stored.wait());
    ASSERT_TRUE(stored.response());
    EXPECT_FALSE(stored.response()->wasProcessedOnline);
    EXPECT_FALSE(stored.response()->host);
    ErrorPtr error;
    auto records = PaymentDeviceSDK::shared().storedTransactions(error);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].response);

    gateway.setAuthorizationAnswer(GatewayServerModule::Authorization::approve);
    TestLatch forwarded(1);
    PaymentDeviceSimulator::forwardStoredTransactions([&] { forwarded.countDown(); });
    ASSERT_TRUE(forwarded.wait());
    records = PaymentDeviceSDK::shared().storedTransactions(error);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0].response);
    EXPECT_TRUE(records[0].response->wasProcessedOnline);
    EXPECT_EQ(records[0].processorTransactionId, records[0].response->host->processorTransactionId);

    clock().advance(std::chrono::hours(24 * 3) + 1s);
    EXPECT_TRUE(PaymentDeviceSDK::shared().storedTransactions(error).empty());
}

TEST_F(PaymentDeviceIntegration, WithoutStoringAnUnreachableGatewayFails) {
    auto settings = configuration();
    settings.storeAndForward.isStoringTransactionsAllowed = false;
    PaymentDeviceSimulator::setGatewayOrigins(URL::make("http://127.0.0.1:9"), std::nullopt);
    connect(settings);
    AuthorizationOutcome outcome;
    authorize(outcome);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.error()->localizedDescription(), "The gateway cannot be reached.");
    ErrorPtr error;
    EXPECT_TRUE(PaymentDeviceSDK::shared().storedTransactions(error).empty());
    // The plain-http origin was never asked.
    EXPECT_EQ(gateway.requests().size(), 0u);
}

TEST_F(PaymentDeviceIntegration, TheHealthCheckAsksTheGatewayOfItsCertification) {
    for (bool test : {true, false}) {
        GatewayClient client;
        client.setTestCertification(test);
        TestLatch answered(1);
        std::optional<std::string> message;
        client.send(
            {{"qx-account", "qx-account-token-8d1f", "qx-acceptor"},
             {"qx-app", "QX Payments", "1.0"}},
            10000, true,
            [&](const GatewayResponse& response) {
                message = response.expressResponseMessage;
                answered.countDown();
            },
            [&](const ErrorPtr&) { answered.countDown(); });
        ASSERT_TRUE(answered.wait());
        EXPECT_EQ(message, "ONLINE");
        const auto& server = test ? gateway.testServer() : gateway.productionServer();
        EXPECT_EQ(server.requests("POST", GatewayServerModule::healthPath).size(), 1u);
        EXPECT_EQ(PaymentDeviceSimulator::healthChecks().back().origin, server.baseURL());
    }
}

}  // namespace

namespace {

// The program's reader: gateways and script named by its environment.
TEST_F(PaymentDeviceIntegration, TheProgramsEnvironmentNamesTheGatewaysAndTheScript) {
    LocalServer demo;
    std::atomic<bool> presents{false};
    demo.on("GET", "/payment/reader", [&](const auto&, auto& response) {
        response.set_content(presents ? R"({"card": "presented"})" : R"({"card": "disconnects"})",
                             "application/json");
    });
    PaymentDeviceSimulator::reset();
    // The "test" gateway here is the production server: the environment, not the fixture, counts.
    setenv(PaymentDeviceSimulator::testGatewayVariable, gateway.productionOrigin().c_str(), 1);
    unsetenv(PaymentDeviceSimulator::productionGatewayVariable);
    setenv(PaymentDeviceSimulator::scriptURLVariable, demo.url("/payment/reader").c_str(), 1);
    PaymentDeviceSimulator::configureFromEnvironment();
    unsetenv(PaymentDeviceSimulator::testGatewayVariable);
    unsetenv(PaymentDeviceSimulator::scriptURLVariable);

    presents = true;
    connect();
    AuthorizationOutcome approved;
    authorize(approved, "E1");
    ASSERT_TRUE(approved.wait());
    ASSERT_TRUE(approved.response()) << approved.error()->localizedDescription();
    EXPECT_EQ(approved.response()->transactionStatus, 1);
    EXPECT_EQ(
        gateway.productionServer().requests("POST", GatewayServerModule::authorizationPath).size(),
        1u);

    presents = false;
    AuthorizationOutcome disconnected;
    authorize(disconnected, "E2");
    ASSERT_TRUE(disconnected.wait());
    ASSERT_TRUE(disconnected.error());
    EXPECT_EQ(disconnected.error()->localizedDescription(), "The reader was disconnected.");
    EXPECT_EQ(demo.requests("GET", "/payment/reader").size(), 2u);
}

}  // namespace

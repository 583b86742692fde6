// The page calls `window.vkt.plugins.Halden` in headless Chromium; the plug-ins are the ones the
// application plug-in registered at launch, over the simulated reader and the local gateways.

#include "HaldenCCProcessing/Sources/TavrixConfig.h"
#include "HaldenTestSupport.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"

namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

// Serialising the text as a JSON string also makes it a JavaScript string literal, so a
// configuration reaches the plug-in as one string argument and not as an object: {"a":1} becomes
// "{\"a\":1}" in the page's script.
std::string quoted(const std::string& text) {
    return json::serialize(json::value(text));
}

// Counts every initialisation the simulator recorded. The tests compare it with absolute numbers
// (1, 2, 5), so they rely on the record being empty when a test starts.
std::size_t initializations() {
    return PaymentDeviceSimulator::initializedConfigurations().size();
}

TEST_F(HaldenBrowserTest, SetupConfigItemsMapsTheValuesOrKeepsThePreviousConfiguration) {
    auto& view = open();
    EXPECT_EQ(call(view, "sayHello('QX')"), "ok:\"Hello QX!\"");
    EXPECT_EQ(call(view, "sayHello()"), "ok:\"Hello undefined!\"");
    // The values are chosen to show the mapping: the name ending in Cad must arrive as the numeric
    // code 124, Kiosk as 1, and 0 days to retain is not passed on but arrives as 10.
    const std::string valid = configurationJSON({{"currencyCode", "QELMCurrencyCodeCad"},
                                                 {"numberOfDaysToRetainProcessedTransactions", 0},
                                                 {"isDebitAllowed", false},
                                                 {"mode", "ProdCertification"},
                                                 {"terminalType", "Kiosk"}});
    EXPECT_EQ(text(view, "setupConfigItems(" + quoted(valid) + ")"),
              "Successfully setup the configItems");
    ASSERT_EQ(call(view, "initializeSDK()"), "ok:true");
    // The page's "ok:true" does not by itself show that the reader was initialised, so the count
    // is awaited before the record's last entry is read; back() on an empty record would be
    // undefined.
    ASSERT_TRUE(pumpMainQueueUntil([] { return initializations() == 1; })) << initializations();
    // This is a copy, not a reference into the record: the comparison at the end of the test needs
    // the first configuration after a second one has been added.
    const auto applied = PaymentDeviceSimulator::initializedConfigurations().back();
    EXPECT_EQ(applied.transaction.currencyCode, 124);
    EXPECT_EQ(applied.storeAndForward.numberOfDaysToRetainProcessedTransactions, 10);
    EXPECT_FALSE(applied.transaction.isDebitAllowed);
    EXPECT_EQ(applied.application.mode, PaymentDeviceConfiguration::modeProduction);
    EXPECT_EQ(applied.device.terminalType, 1);
    EXPECT_EQ(applied.device.deviceType, 4);
    EXPECT_EQ(applied.host.accountToken, accountToken);

    json::object missingURL = json::parse(configurationJSON()).as_object();
    // With a single key gone the message still lists all seven, the same text as for an empty
    // object, so it does not tell which key was absent.
    missingURL.erase("ProcessedTransactionURL");
    const std::string keys =
        "Failed to setup the configuration items Configuration must be specified: "
        "ProcessedTransactionURL, acceptorId, accountId, accountToken, applicationId, "
        "applicationName, and applicationVersion";
    const std::string notJSON =
        "Failed to setup the configuration items The data couldn't be read because it isn't in "
        "the correct format.";
    struct Case {
        std::string argument;
        std::string answer;
    };
    // Three refusals are told apart: an empty string, text that does not parse, and JSON that
    // parses but lacks the keys. An array or a bare string is valid JSON and so falls under the
    // third.
    const Case cases[] = {
        {"''", "JSON string is empty"},
        {"", notJSON},  // no argument: the text "undefined"
        {quoted("{\"acceptorId\": "), notJSON},
        {quoted("{}"), keys},
        {quoted(json::serialize(missingURL)), keys},
        {quoted("[1, 2]"), keys},
        {quoted("\"text\""), keys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(text(view, "setupConfigItems(" + c.argument + ")"), c.answer);
    }
    // The refused texts changed nothing: the next initialisation gets the same configuration.
    // The setup's own second try, 5 s later, finds the reader connected and starts nothing.
    clock().advance(PaymentDeviceSimulator::script().connectionDelay);
    // The connection has to be complete before the clock moves the 5 s. With a reader still
    // connecting, the second try does initialise again, as the count of 2 in the next test shows.
    ASSERT_TRUE(pumpMainQueueUntil([] { return PaymentDeviceSDK::shared().isReaderConnected(); }));
    clock().advance(5s);
    // Work already queued must run before the count is read; otherwise an unwanted second
    // initialisation could still be waiting and the check would pass too early.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(initializations(), 1u);
    ASSERT_EQ(call(view, "initializeSDK()"), "ok:true");
    ASSERT_TRUE(pumpMainQueueUntil([] { return initializations() == 2; })) << initializations();
    // Compares the whole configuration, so a refused text that had changed even one field would
    // show here.
    EXPECT_EQ(PaymentDeviceSimulator::initializedConfigurations().back(), applied);
    EXPECT_FALSE(everLogged(accountToken));
}

// Walks the retry schedule through its whole life: delays of 2, 4 and 8 s, giving up on the fourth
// error, and starting again at 2 s after a connection.
TEST_F(HaldenBrowserTest, ReaderErrorsRetryOnceEachAfter248SecondsForEveryController) {
    // The long delay keeps the clock steps below from connecting the reader. A connection sets the
    // retry count back to 0, and the next delay would then be 2 s again in place of 4 or 8.
    auto script = PaymentDeviceSimulator::script();
    script.connectionDelay = 24h;  // the reader never settles by itself here
    // The script is a local copy, so a changed member has no effect until the script is set again;
    // the same holds for the shorter delay further down.
    PaymentDeviceSimulator::setScript(script);
    // Two pages and the application plug-in: three controllers hear every error.
    auto& first = open();
    open();
    ASSERT_EQ(text(first, "setupConfigItems(" + quoted(configurationJSON()) + ")"),
              "Successfully setup the configItems");
    ASSERT_EQ(call(first, "initializeSDK()"), "ok:true");
    ASSERT_TRUE(logged("SDK-OBJ-C", "-[ConnectToDevice initializeSDK]"));
    ASSERT_TRUE(pumpMainQueueUntil([] { return initializations() == 1; })) << initializations();
    // The configuration's own second try, 5 s later, is out of the way first.
    clock().advance(5s);
    ASSERT_TRUE(pumpMainQueueUntil([] { return initializations() == 2; }));

    for (int delay : {2, 4, 8}) {
        SCOPED_TRACE(delay);
        // Taken anew in each round, because every round adds exactly one initialisation: 2 to 3, 3
        // to 4, 4 to 5. Three controllers each starting their own retry would add more.
        const auto before = initializations();
        PaymentDeviceSimulator::emitError(makeError("TavrixReaderSDK", 9, "The reader failed."));
        ASSERT_TRUE(
            logged("SDK-OBJ-C", "Retrying connection in " + std::to_string(delay) + " seconds."));
        // Stops one millisecond short of the delay: for 4 s, nothing may have started at 3.999 s,
        // and the last millisecond must start it. This pins the delay from both sides.
        clock().advance(std::chrono::seconds(delay) - 1ms);
        EXPECT_TRUE(drainMainQueue());
        EXPECT_EQ(initializations(), before);
        clock().advance(1ms);
        ASSERT_TRUE(pumpMainQueueUntil([&] { return initializations() == before + 1; }));
        // Without this the lines left by the first three errors would already satisfy the count of
        // three error lines checked after the loop.
        sink->clear();
    }
    PaymentDeviceSimulator::emitError(makeError("TavrixReaderSDK", 9, "The reader failed."));
    ASSERT_TRUE(logged("SDK-OBJ-C", "Maximum retry attempts reached."));
    // Longer than the 16 s that another doubling would give, so a fourth retry would have come due
    // and would appear in the count.
    clock().advance(60s);
    EXPECT_TRUE(drainMainQueue());
    // The page's initialisation, the configuration's second try and three retries: 1 + 1 + 3 = 5.
    EXPECT_EQ(initializations(), 5u);
    // Every controller logged the error (each on its own, maybe after the schedule gave up);
    // one schedule retried.
    EXPECT_TRUE(pumpMainQueueUntil(
        [&] { return timesLogged("Device encountered an error: The reader failed.") >= 3; }));

    // A connection starts the count again: the next error retries after 2 s.
    script.connectionDelay = 2s;
    PaymentDeviceSimulator::setScript(script);
    sink->clear();
    ASSERT_EQ(call(first, "initializeSDK()"), "ok:true");
    ASSERT_TRUE(logged("SDK-OBJ-C", "SDK initialization in progress!"));
    clock().advance(script.connectionDelay);
    ASSERT_TRUE(pumpMainQueueUntil([] { return PaymentDeviceSDK::shared().isReaderConnected(); }))
        << loggedLines();
    // The schedule hears of the connection on the reader's thread, after the state changed.
    ASSERT_TRUE(
        pumpMainQueueUntil([] { return ReaderRetrySchedule::shared()->retryCount() == 0; }));
    // The line looked for next must come from the new error, so earlier lines are dropped first.
    sink->clear();
    PaymentDeviceSimulator::emitError(makeError("TavrixReaderSDK", 9, "The reader failed."));
    EXPECT_TRUE(logged("SDK-OBJ-C", "Retrying connection in 2 seconds."));
}

TEST_F(HaldenBrowserTest, CardAuthorizeAnswersEveryOutcome) {
    auto& view = open();
    connectThroughPage(view);

    gateway.setAuthorizationAnswer(GatewayServerModule::Authorization::approve);
    // The answer is a string that itself holds JSON, hence the parse. The reference contains an
    // ampersand, which an escaping step could turn into "&amp;"; it must come back unchanged here
    // and in the reader's request.
    const auto approved = json::parse(text(view, "CardAuthorize('A&1')")).as_object();
    // The exact size makes the test fail when the answer gains or loses a member, including those
    // not looked at below.
    EXPECT_EQ(approved.size(), 15u);
    EXPECT_EQ(approved.at("transactionStatus"), "Approved");
    EXPECT_EQ(approved.at("cardNumber"), "************1111");
    EXPECT_EQ(approved.at("referenceNumber"), "A&1");
    EXPECT_EQ(approved.at("wasProcessedOnline"), true) << loggedLines();
    EXPECT_EQ(approved.at("paymentType"), "Credit");
    EXPECT_EQ(approved.at("cardType"), "Visa");
    // A missing approval number is the text "null", not a JSON null, as the declined case below
    // shows.
    EXPECT_NE(approved.at("approvalNumber"), "null");
    // The transaction's id is also kept in the user defaults, and must be the same one the page
    // was told.
    EXPECT_EQ(UserDefaults::standard()->stringForKey("authorizationTransactionIdKey"),
              std::string(approved.at("transactionId").as_string()));
    const auto request = PaymentDeviceSimulator::authorizationRequests().back();
    EXPECT_EQ(request.referenceNumber, "A&1");
    // The page passes one argument, and the reader's request carries it twice, as reference and as
    // ticket number.
    EXPECT_EQ(request.ticketNumber, "A&1");
    EXPECT_EQ(request.clerkNumber, "321");
    EXPECT_EQ(request.laneNumber, "001");
    EXPECT_EQ(request.transactionAmount, "0.00");

    struct Case {
        GatewayServerModule::Authorization answer;
        const char* status;
    };
    for (const auto& c :
         {Case{GatewayServerModule::Authorization::decline, "Declined"},
          Case{GatewayServerModule::Authorization::needsReversal, "Needs to be Reversed"}}) {
        gateway.setAuthorizationAnswer(c.answer);
        const auto answer = json::parse(text(view, "CardAuthorize('A2')")).as_object();
        EXPECT_EQ(answer.at("transactionStatus"), c.status);
        EXPECT_EQ(answer.at("approvalNumber"), "null");
    }

    // No card: the reader waits until its time-out.
    EXPECT_EQ(authorizeWithoutCard(view, "A3"),
              "Error: No card was presented before the time-out.");

    // This case comes last because it leaves the reader disconnected, which the final check
    // confirms.
    auto script = PaymentDeviceSimulator::script();
    script.cardPresentation = ReaderScript::Card::disconnects;
    PaymentDeviceSimulator::setScript(script);
    EXPECT_EQ(text(view, "CardAuthorize('A4')"), "Error: The reader was disconnected.");
    EXPECT_EQ(call(view, "IsDevConnected()"), "ok:false");
}

// The gateway's query tells each transaction's own outcome by its reference, and that it knows
// none for a reference it never authorized.
TEST_F(HaldenBrowserTest, TheGatewaysQueryAnswersEachTransactionsOwnOutcome) {
    auto& view = open();
    connectThroughPage(view);
    struct Case {
        GatewayServerModule::Authorization answer;
        const char* reference;
        const char* status;
    };
    // The third status is worded differently from the one the authorisation gives the page ("Needs
    // to be Reversed"), so the two texts cannot share one constant.
    const Case cases[] = {
        {GatewayServerModule::Authorization::approve, "Q1", "Approved"},
        {GatewayServerModule::Authorization::decline, "Q2", "Declined"},
        {GatewayServerModule::Authorization::needsReversal, "Q3", "Needs reversal"}};
    // All three are authorised before the first query. Querying each one straight after its
    // authorisation would also pass if the gateway merely repeated its latest outcome.
    for (const auto& c : cases) {
        gateway.setAuthorizationAnswer(c.answer);
        // A declined transaction is still an answer, not an error; text containing "Error" would
        // mean that the authorisation did not go through and the query below would have nothing to
        // find.
        ASSERT_EQ(text(view, std::string("CardAuthorize('") + c.reference + "')").find("Error"),
                  std::string::npos);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const auto answer = text(view, std::string("queryExpressGWY('") + c.reference + "')");
        EXPECT_NE(
            answer.find(std::string("<TransactionStatus>") + c.status + "</TransactionStatus>"),
            std::string::npos)
            << answer;
        // The code stays 0 for the declined transaction and the one needing reversal too, so it
        // cannot be used to tell the outcomes apart.
        EXPECT_NE(answer.find("<ExpressResponseCode>0</ExpressResponseCode>"), std::string::npos);
    }
    const auto unknown = text(view, "queryExpressGWY('Q9')");
    EXPECT_NE(unknown.find("No transaction"), std::string::npos) << unknown;
    EXPECT_EQ(unknown.find("<TransactionStatus>"), std::string::npos) << unknown;
}

TEST_F(HaldenBrowserTest, AnUninitialisableReaderAnswersTheSDKsError) {
    auto& view = open();
    auto script = PaymentDeviceSimulator::script();
    script.acceptsInitialization = false;
    PaymentDeviceSimulator::setScript(script);
    // No initializeSDK call comes before this one, so the failed initialisation reaches the page
    // as the answer of CardAuthorize itself.
    EXPECT_EQ(text(view, "CardAuthorize('B1')"), "Error: The reader refused to initialize.");
    // In the same state Deinitialize reports a failure in its text, while SessionClose simply
    // answers null.
    EXPECT_EQ(text(view, "Deinitialize()"), "Deinitializing SDK failed.");
    EXPECT_EQ(call(view, "SessionClose()"), "ok:null");
}

TEST_F(HaldenBrowserTest, AnUnreachableGatewayStoresTheTransactionUntilItIsForwarded) {
    auto& view = open();
    connectThroughPage(view);
    gateway.setAuthorizationAnswer(GatewayServerModule::Authorization::silence);
    // Only started, not awaited: the gateway is silent, so the answer comes after the clock has
    // been moved, and waiting for it here would block the test.
    start(view, "CardAuthorize('S1')");
    // The request must have arrived before the clock moves. Moved earlier, the step could pass
    // before the time-out had started to run, and the answer would not come.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return !gateway.testServer()
                    .requests("POST", GatewayServerModule::authorizationPath)
                    .empty();
    }));
    clock().advance(PaymentDeviceSimulator::script().gatewayTimeout);
    const auto offline = json::parse(pendingText(view)).as_object();
    EXPECT_EQ(offline.at("wasProcessedOnline"), false);
    const std::string id(offline.at("uniqueID").as_string());

    // The transaction was answered as offline, yet the stored lists stay empty until it has been
    // forwarded.
    EXPECT_EQ(text(view, "getAllStoredTransactons()"), "[]");
    EXPECT_EQ(text(view, "getStoredTransactionByTpId(" + quoted(id) + ")"), "[]");
    // Nothing stored is an answer, not an error (errors are logged before the answer).
    const auto errorsAbout = [&](const std::string& text) {
        // Counts error entries, recognised by their "E:(" prefix, so that a line logged twice or
        // at another level is noticed. The parameter hides the page helper of the same name inside
        // the lambda.
        std::size_t found = 0;
        for (const auto& entry : sink->entries())
            found +=
                entry.message.starts_with("E:(") && entry.message.find(text) != std::string::npos;
        return found;
    };
    EXPECT_EQ(errorsAbout("No record"), 0u) << loggedLines();

    // The gateway has to answer again before the interval passes, or the forwarding attempt would
    // meet the same silence.
    gateway.setAuthorizationAnswer(GatewayServerModule::Authorization::approve);
    clock().advance(PaymentDeviceSimulator::script().forwardingInterval);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return text(view, "getAllStoredTransactons()") != "[]"; },
                                   std::chrono::seconds(20)));
    const auto list = json::parse(text(view, "getAllStoredTransactons()")).as_array();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].as_object().size(), 14u);
    EXPECT_EQ(list[0].at("uniqueID").as_string(), id);
    // The record keeps the uniqueID of the offline answer, but this member has changed from false
    // to true by the forwarding.
    EXPECT_EQ(list[0].at("wasProcessedOnline"), true);
    const auto one = json::parse(text(view, "getStoredTransactionByTpId(" + quoted(id) + ")"));
    // A record that is found comes as the bare object, not as a list of one; one that is not found
    // comes as "[]". A caller has to handle both shapes.
    EXPECT_EQ(one, list[0]);

    PaymentDeviceSimulator::setStoreException("The store is locked.");
    EXPECT_EQ(text(view, "getAllStoredTransactons()"), "[]");
    EXPECT_TRUE(logged("SDK-SWIFT", "Error: The store is locked."));
    EXPECT_EQ(text(view, "getStoredTransactionByTpId('TVX-999')"), "[]");
    EXPECT_TRUE(logged("SDK-SWIFT", "No record found for TpId: TVX-999"));
    EXPECT_EQ(errorsAbout("No record"), 0u) << loggedLines();
    // Two calls met the locked store, the list and the single lookup, and each logged one error.
    // The lookup's "No record found" line was logged as well, but not as an error.
    EXPECT_EQ(errorsAbout("The store is locked."), 2u) << loggedLines();
}

TEST_F(HaldenBrowserTest, QueryExpressGWYPostsEscapedXMLOverHttpsAndAnswersTheBody) {
    auto& view = open();
    // No configuration has been set up yet, so there is no URL to post to.
    EXPECT_EQ(text(view, "queryExpressGWY('R1')"),
              "Error: Invalid ProcessedTransactionURL in Veltra FENROAPISettings URL");
    ASSERT_EQ(text(view, "setupConfigItems(" + quoted(configurationJSON()) + ")"),
              "Successfully setup the configItems");

    const auto answer = text(view, "queryExpressGWY('R<1>')");
    EXPECT_NE(answer.find("<ReferenceNumber>R&lt;1&gt;</ReferenceNumber>"), std::string::npos)
        << answer;
    const auto requests = gateway.testServer().requests("POST", GatewayServerModule::reportingPath);
    // Just the second query is here; the first was refused before anything was sent.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Content-Type"), "text/xml");
    EXPECT_EQ(requests[0].header("Accept"), "text/xml");
    const auto query = gateway.transactionQueries().at(0);
    // The gateway parses the escaped text back, so the reference must survive the round trip:
    // "R<1>" is sent as "R&lt;1&gt;" and read as "R<1>".
    EXPECT_EQ(query.referenceNumber, "R<1>");
    EXPECT_EQ(query.accountToken, accountToken);
    EXPECT_EQ(query.xmlns, GatewayServerModule::reportingNamespace);
    // Comparing the whole list catches a missing, additional or moved element alike.
    EXPECT_EQ(
        query.elementOrder,
        (std::vector<std::string>{"TransactionQuery", "Credentials", "AccountID", "AccountToken",
                                  "AcceptorID", "Application", "ApplicationID", "ApplicationName",
                                  "ApplicationVersion", "Parameters", "ReferenceNumber"}));
    EXPECT_EQ(requests[0].body.find('\n'), std::string::npos);

    // A failing HTTP status does not replace the body: the page still receives the gateway's own
    // XML text.
    gateway.setQueryAnswer(GatewayServerModule::QueryAnswer::xml500);
    EXPECT_NE(text(view, "queryExpressGWY('R2')").find("Reporting unavailable"), std::string::npos);
    gateway.setQueryAnswer(GatewayServerModule::QueryAnswer::notUTF8);
    EXPECT_EQ(text(view, "queryExpressGWY('R3')"),
              "Error: The gateway's answer is not UTF-8 text.");

    // A gateway URL without https never gets the account token.
    json::object plain{
        {"ProcessedTransactionURL", "http://127.0.0.1:" + std::to_string(page.port()) + "/report"}};
    // The setup accepts the plain URL; the refusal comes only when a query is about to use it.
    ASSERT_EQ(text(view, "setupConfigItems(" + quoted(configurationJSON(plain)) + ")"),
              "Successfully setup the configItems");
    EXPECT_EQ(text(view, "queryExpressGWY('R4')"),
              "Error: Invalid ProcessedTransactionURL in Veltra FENROAPISettings URL");
    // The URL points at the test's own page server, so a request that had been sent would be
    // recorded here.
    EXPECT_TRUE(page.requests("POST", "/report").empty());
}

TEST_F(HaldenBrowserTest, EachSetupChecksTheGatewayOfItsModeAndAFailureReadsOffline) {
    auto& view = open();
    struct Case {
        json::object extra;
        std::optional<std::string> message;  // nothing: the gateway answers 503
        bool production;
        const char* status;
    };
    const Case cases[] = {
        {{}, "QX-TEST-UP", false, "QX-TEST-UP"},
        {{{"mode", "ProdCertification"}}, "QX-PROD-UP", true, "QX-PROD-UP"},
        {{{"mode", "ProdCertification"}}, std::nullopt, true, "OFFLINE"},
    };
    std::size_t checks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Set before the setup, because the setup itself starts the health check.
        gateway.setHealthMessage(c.message);
        ASSERT_EQ(text(view, "setupConfigItems(" + quoted(configurationJSON(c.extra)) + ")"),
                  "Successfully setup the configItems");
        // Both conditions are needed. The count can rise before the status is stored, and the
        // status alone could be a leftover of the previous case.
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            return PaymentDeviceSimulator::healthChecks().size() == checks + 1 &&
                   TavrixConfig::sharedTavrixConfig().ExpressStatus() == c.status;
        }));
        ++checks;
        const auto check = PaymentDeviceSimulator::healthChecks().back();
        // Without a mode among the extra values the check goes to the test origin;
        // ProdCertification sends it to production.
        EXPECT_EQ(check.origin, c.production ? gateway.productionOrigin() : gateway.testOrigin());
        EXPECT_EQ(check.request.type, GatewayRequest::healthCheck);
        EXPECT_EQ(check.request.credentials.accountToken, accountToken);
        EXPECT_EQ(check.request.application.applicationName, "QX Payments");
        EXPECT_EQ(check.timeoutMilliseconds, 10000);
        EXPECT_TRUE(check.automaticReversal);
    }
    // Three setups make three checks: one at the test gateway and two at production, the failed
    // one included.
    EXPECT_EQ(gateway.testServer().requests("POST", GatewayServerModule::healthPath).size(), 1u);
    EXPECT_EQ(gateway.productionServer().requests("POST", GatewayServerModule::healthPath).size(),
              2u);
    EXPECT_TRUE(logged("SDK-OBJ-C", "Error in check connectivity "));
    EXPECT_FALSE(everLogged(accountToken));
}

TEST_F(HaldenBrowserTest, TheSessionsEndClosesAndDeinitialisesAConnectedReaderOnce) {
    auto plugin = launchedHaldenPlugin();
    ASSERT_TRUE(plugin);
    // No page has connected the reader yet, so the notification is logged but nothing is
    // deinitialised.
    NotificationCenter::defaultCenter()->post(
        VKTAuthenticationSession::didBecomeInvalidNotification);
    EXPECT_EQ(PaymentDeviceSimulator::deinitializeCount(), 0);
    // Tagged with the plug-in, as its other lines are.
    EXPECT_TRUE(
        logged("HaldenCCProcessingAppPlugin", "Received notification: Session became invalid."));

    auto& view = open();
    connectThroughPage(view);
    NotificationCenter::defaultCenter()->post(
        VKTAuthenticationSession::willBecomeInvalidNotification);
    // The announcement that the session is about to end must leave the reader alone; only its
    // actual end closes it.
    EXPECT_EQ(PaymentDeviceSimulator::closeSessionCount(), 0);
    NotificationCenter::defaultCenter()->post(
        VKTAuthenticationSession::didBecomeInvalidNotification);
    // Read directly after the post, without pumping the main queue: closing and deinitialising
    // must be finished when the post returns.
    EXPECT_EQ(PaymentDeviceSimulator::closeSessionCount(), 1);
    // One, although both the page's controller and the application plug-in exist at this point.
    EXPECT_EQ(PaymentDeviceSimulator::deinitializeCount(), 1);
    EXPECT_FALSE(PaymentDeviceSDK::shared().isInitialized());
}

}  // namespace

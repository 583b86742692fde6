// Card data and the account token stay where they belong: after every kind of page call, at level
// verbose, with the reader's own log relayed, none of them is in the log database, the console,
// a file of the application home, the user defaults, a request (the token only in the bodies
// sent to the https gateways) or a page's answer; what the page alone receives of the card (its
// holder, masked number and expiry) is in none of the stores either.

#include <fstream>
#include <sstream>

#include "HaldenTestSupport.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"

namespace {

using namespace std::chrono_literals;
namespace json = boost::json;

constexpr const char* pin = "7391846205";

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class HaldenCanaryBrowserTest : public HaldenBrowserTest {
  protected:
    // What must appear nowhere: the card's number and track data, its PIN.
    std::vector<std::string> cardSecrets() const {
        const auto card = TestCard::visa();
        return {card.number, card.trackData, pin};
    }
    // What the page alone receives in the authorisation's answer: the card's holder, its masked
    // number, its expiry (named by its members: its digits would be found anywhere).
    std::vector<std::string> cardDetails() const {
        const auto card = TestCard::visa();
        return {
            card.holderName,
            std::string(card.number.size() - 4, '*') + card.number.substr(card.number.size() - 4),
            "cardExpiryMonth", "cardExpiryYear"};
    }
    // Each text that holds one of `secrets`, named by `where`.
    static std::vector<std::string> leaks(const std::string& where,
                                          const std::vector<std::string>& texts,
                                          const std::vector<std::string>& secrets) {
        std::vector<std::string> found;
        for (const auto& text : texts) {
            for (const auto& secret : secrets) {
                if (text.find(secret) != std::string::npos)
                    found.push_back(where + " holds " + secret + ": " + text.substr(0, 300));
            }
        }
        return found;
    }
    std::vector<std::string> logDatabaseLines() {
        // A synchronous write is recorded after every asynchronous one before it.
        VKTDiagnostics::shared()->write(VKTDiagnosticLevel::error, "qx-barrier", "", false);
        TestLatch read(1);
        std::vector<std::string> lines;
        VKTDiagnostics::shared()->read(
            {DiagnosticDateFromSeconds(0), DiagnosticDateFromSeconds(1e11)},
            VKTDiagnosticLevel::verbose, VKTDiagnosticFormat::iso8601,
            [&](std::vector<std::string> stored) {
                lines = std::move(stored);
                read.countDown();
            });
        EXPECT_TRUE(read.wait());
        return lines;
    }
    std::vector<std::string> homeFiles() {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home().root())) {
            if (entry.is_regular_file())
                files.push_back(entry.path().string() + ": " + fileBytes(entry.path()));
        }
        return files;
    }
};

TEST_F(HaldenCanaryBrowserTest, CardDataAndTheTokenAreNowhereAfterEveryKindOfCall) {
    auto plugin = launchedHaldenPlugin();
    // The log database and the relay of this test's home, everything written.
    resetSharedDiagnosticsForTesting();
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::verbose);
    plugin->readTavrixLog();
    auto script = PaymentDeviceSimulator::script();
    script.card.pin = pin;  // a debit card: the reader asks for its PIN
    PaymentDeviceSimulator::setScript(script);

    auto& view = open();
    std::vector<std::string> answers;
    auto answer = [&](const std::string& text) {
        answers.push_back(text);
        return text;
    };
    connectThroughPage(view, {{"mode", "ProdCertification"}});
    using Authorization = GatewayServerModule::Authorization;
    for (const auto outcome :
         {Authorization::approve, Authorization::decline, Authorization::needsReversal}) {
        gateway.setAuthorizationAnswer(outcome);
        EXPECT_NE(answer(text(view, "CardAuthorize('C1')")).find("************1111"),
                  std::string::npos);
    }
    answer(text(view, "queryExpressGWY('C1')"));

    // Stored while the gateway is silent, forwarded once it answers.
    gateway.setAuthorizationAnswer(Authorization::silence);
    start(view, "CardAuthorize('C2')");
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return gateway.productionServer()
                   .requests("POST", GatewayServerModule::authorizationPath)
                   .size() == 4;
    }));
    clock().advance(script.gatewayTimeout);
    const auto stored = json::parse(answer(pendingText(view))).as_object();
    const std::string id(stored.at("uniqueID").as_string());
    EXPECT_EQ(answer(text(view, "getAllStoredTransactons()")), "[]");
    gateway.setAuthorizationAnswer(Authorization::approve);
    clock().advance(script.forwardingInterval);
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return answer(text(view, "getAllStoredTransactons()")) != "[]"; }, 20s));
    answer(text(view, "getStoredTransactionByTpId(" + json::serialize(json::value(id)) + ")"));

    answer(authorizeWithoutCard(view, "C3"));
    script = PaymentDeviceSimulator::script();
    script.cardPresentation = ReaderScript::Card::disconnects;
    PaymentDeviceSimulator::setScript(script);
    answer(text(view, "CardAuthorize('C4')"));
    answer(call(view, "IsDevConnected()"));
    answer(call(view, "SessionClose()"));
    answer(call(view, "Deinitialize()"));
    // The reader's own lines reached the log through the relay, its last one too.
    ASSERT_TRUE(logged("SDK-TAVRIX", "[INFO ] Reader deinitialized."));

    const auto secrets = cardSecrets();
    auto withToken = secrets;
    withToken.push_back(accountToken);
    // What no store may hold.
    auto neverStored = withToken;
    for (auto& detail : cardDetails())
        neverStored.push_back(std::move(detail));
    std::vector<std::string> found;
    auto add = [&](std::vector<std::string> more) {
        found.insert(found.end(), more.begin(), more.end());
    };

    const auto database = logDatabaseLines();
    EXPECT_GT(database.size(), 100u);
    add(leaks("the log database", database, neverStored));
    std::vector<std::string> console;
    for (const auto& entry : sink->entries())
        console.push_back(entry.message);
    EXPECT_TRUE(everLogged("(SDK-TAVRIX)"));
    add(leaks("the console", console, neverStored));

    const auto files = homeFiles();
    EXPECT_FALSE(files.empty());
    add(leaks("a file of the home", files, neverStored));

    const auto defaults = PropertyList(UserDefaults::standard()->dictionaryRepresentation())
                              .toBytes(PropertyList::Format::xml);
    ASSERT_TRUE(defaults);
    EXPECT_NE(defaults.value().find("authorizationTransactionIdKey"), std::string::npos);
    add(leaks("the user defaults", {defaults.value()}, neverStored));

    // Requests: the card never; the token only in bodies to the https gateways.
    std::vector<std::string> bodies, heads;
    for (const auto& request : gateway.requests()) {
        bodies.push_back(request.path + " " + request.body);
        for (const auto& [name, value] : request.headers)
            heads.push_back(name + ": " + value);
        heads.push_back(request.path + "?" + request.query);
    }
    EXPECT_EQ(leaks("a gateway request", bodies, {accountToken}).size(), bodies.size());
    add(leaks("a gateway request", bodies, secrets));
    add(leaks("a request's header or query", heads, withToken));
    EXPECT_EQ(page.requestCount(), 0u);

    EXPECT_GE(answers.size(), 13u);
    add(leaks("a page answer", answers, withToken));
    // The page did receive them.
    EXPECT_EQ(leaks("a page answer", {answers[0]}, cardDetails()).size(), cardDetails().size());
    for (const auto& leak : found)
        ADD_FAILURE() << leak;
}

}  // namespace

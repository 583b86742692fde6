// The object layer without a page: the configuration's values as the platform reads JSON, the
// authorisation and stored-record JSON, the names of codes and steps, and the Bluetooth check.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "HaldenCCProcessing/Sources/ConnectToDevice.h"
#include "HaldenCCProcessing/Sources/EnumToStringConverter.h"
#include "HaldenCCProcessing/Sources/StoreAndForwardQueryMethods.h"
#include "HaldenCCProcessing/Sources/TavrixConfig.h"
#include "LoopbackServer/BoundedWait.h"
#include "Platform/CoreBluetooth/SimulatedBluetooth.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/PaymentDevice/PaymentDeviceSDK.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
#include "TestSupport/VeltraTest.h"

namespace {

namespace json = boost::json;
using Config = PaymentDeviceConfiguration;

class HaldenObjectLayerTest : public VeltraTest {
  protected:
    HaldenObjectLayerTest() { PaymentDeviceSimulator::reset(); }
    ~HaldenObjectLayerTest() override { PaymentDeviceSimulator::reset(); }

    // Every required key, with `extra` over them; a null value in `extra` removes the key.
    static std::string configurationJSON(const json::object& extra) {
        json::object object{{"acceptorId", "qx-acceptor"},
                            {"accountId", "qx-account"},
                            {"accountToken", "qx-token"},
                            {"applicationId", "qx-app"},
                            {"applicationName", "QX"},
                            {"applicationVersion", "1.0"},
                            {"ProcessedTransactionURL", "https://127.0.0.1:9/report"}};
        for (const auto& [key, value] : extra) {
            if (value.is_null())
                object.erase(key);
            else
                object[key] = value;
        }
        return json::serialize(object);
    }
    // The configuration after a setup with `text`; whether it was taken.
    bool setup(const std::string& text) {
        TestLatch done(1);
        bool taken = false;
        controller->setupTavrixConfigItems(text, [&](bool success, ErrorPtr) {
            taken = success;
            done.countDown();
        });
        return done.wait() && taken;
    }

    std::shared_ptr<ConnectToDevice> controller = ConnectToDevice::make();
};

TEST_F(HaldenObjectLayerTest, TheConfigurationReadsValuesAsThePlatformDoes) {
    using Field = std::function<json::value(const Config&)>;
    const Field keyed = [](const Config& c) { return json::value(c.device.isKeyedEntryAllowed); };
    const Field gift = [](const Config& c) { return json::value(c.transaction.isGiftCardAllowed); };
    const Field days = [](const Config& c) {
        return json::value(c.storeAndForward.numberOfDaysToRetainProcessedTransactions);
    };
    const Field currency = [](const Config& c) { return json::value(c.transaction.currencyCode); };
    const Field mode = [](const Config& c) { return json::value(c.application.mode); };
    const Field terminalId = [](const Config& c) { return json::value(c.device.terminalId); };
    const Field terminalType = [](const Config& c) { return json::value(c.device.terminalType); };
    const Field deviceType = [](const Config& c) { return json::value(c.device.deviceType); };
    const Field storing = [](const Config& c) {
        return json::value(c.storeAndForward.transactionStoringMode);
    };
    const Field idleImage = [](const Config& c) {
        return c.application.idleImageName ? json::value(*c.application.idleImageName)
                                           : json::value("<none>");
    };
    const Field accountId = [](const Config& c) { return json::value(c.host.accountId); };
    struct Case {
        const char* key;
        json::value value;  // null: the key is left out
        const Field& field;
        json::value expected;
    };
    const Case cases[] = {
        {"isKeyedEntryAllowed", nullptr, keyed, true},
        {"isKeyedEntryAllowed", false, keyed, false},
        {"isKeyedEntryAllowed", "Yes", keyed, true},
        {"isKeyedEntryAllowed", "  +0007", keyed, true},
        {"isKeyedEntryAllowed", "-0", keyed, false},
        {"isKeyedEntryAllowed", "no", keyed, false},
        {"isKeyedEntryAllowed", "t", keyed, true},
        {"isKeyedEntryAllowed", 0, keyed, false},
        {"isKeyedEntryAllowed", 0.5, keyed, true},
        {"isGiftCardAllowed", nullptr, gift, false},
        {"isGiftCardAllowed", "1", gift, true},
        {"numberOfDaysToRetainProcessedTransactions", nullptr, days, 10},
        {"numberOfDaysToRetainProcessedTransactions", 0, days, 10},
        {"numberOfDaysToRetainProcessedTransactions", 30, days, 30},
        {"numberOfDaysToRetainProcessedTransactions", "45 days", days, 45},
        {"numberOfDaysToRetainProcessedTransactions", "none", days, 10},
        {"numberOfDaysToRetainProcessedTransactions", 7.9, days, 7},
        {"currencyCode", nullptr, currency, 840},
        {"currencyCode", "QELMCurrencyCodeCad", currency, 124},
        {"currencyCode", "QELMCurrencyCodeMxn", currency, 484},
        {"currencyCode", "QELMCurrencyCodeUsd", currency, 840},
        {"currencyCode", "qelmcurrencycodecad", currency, 840},
        {"mode", nullptr, mode, Config::modeTestCertification},
        {"mode", "Production", mode, Config::modeTestCertification},
        {"mode", "prodcertification", mode, Config::modeTestCertification},
        {"mode", "ProdCertification", mode, Config::modeProduction},
        {"terminalId", nullptr, terminalId, "001"},
        {"terminalId", "007", terminalId, "007"},
        {"terminalType", "Kiosk", terminalType, 1},
        {"terminalType", "PointOfSale", terminalType, 1},
        {"deviceType", "Other", deviceType, 4},
        {"transactionStoringMode", "Manual", storing, 2},
        {"idleImageName", nullptr, idleImage, "<none>"},
        {"idleImageName", "qx-idle", idleImage, "qx-idle"},
        {"accountId", 1234, accountId, "1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + json::serialize(c.value));
        ASSERT_TRUE(setup(configurationJSON({{c.key, c.value}})));
        EXPECT_EQ(c.field(TavrixConfig::sharedTavrixConfig().qelmConfiguration()), c.expected);
    }
    EXPECT_EQ(controller->processedTransactionURL(), "https://127.0.0.1:9/report");
    // A refused text keeps what the last setup gave.
    const auto kept = TavrixConfig::sharedTavrixConfig().qelmConfiguration();
    for (const auto& refused :
         {std::string("[]"), std::string("{"), configurationJSON({{"accountToken", nullptr}})}) {
        EXPECT_FALSE(setup(refused)) << refused;
        EXPECT_EQ(TavrixConfig::sharedTavrixConfig().qelmConfiguration(), kept);
    }
}

tavrix::AuthorizationResponse fullResponse() {
    tavrix::AuthorizationResponse response;
    response.transactionStatus = 1;
    response.paymentType = 2;
    response.wasPinVerified = true;
    response.referenceNumber = "R-1";
    response.sdkTransactionId = "TVX-1";
    response.transactionDateTime = std::chrono::system_clock::time_point{};
    response.card =
        tavrix::AuthorizationResponse::Card{"************1111", "Visa", "QX Holder", "12", "28"};
    response.host = tavrix::AuthorizationResponse::Host{"P-1", "A-1"};
    return response;
}

TEST_F(HaldenObjectLayerTest, TheAuthorisationJSONNamesCodesAndWritesNullForWhatIsMissing) {
    auto text = controller->requestComplete(fullResponse());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\n  \"transactionStatus\" : \"Approved\""), std::string::npos) << *text;
    auto object = json::parse(*text).as_object();
    EXPECT_EQ(object.size(), 15u);
    EXPECT_EQ(object.at("paymentType"), "Debit");
    EXPECT_EQ(object.at("wasPinVerified"), true);
    EXPECT_EQ(object.at("wasProcessedOnline"), false);
    EXPECT_EQ(object.at("cardHolderName"), "QX Holder");
    EXPECT_EQ(UserDefaults::standard()->stringForKey("authorizationTransactionIdKey"), "P-1");

    tavrix::AuthorizationResponse bare;
    bare.transactionStatus = 7;
    object = json::parse(*controller->requestComplete(bare)).as_object();
    EXPECT_EQ(object.size(), 15u);
    for (const char* key :
         {"referenceNumber", "transactionId", "approvalNumber", "cardHolderName", "cardNumber",
          "cardExpiryMonth", "cardExpiryYear", "cardType", "uniqueID"})
        EXPECT_EQ(object.at(key), "null") << key;
    EXPECT_EQ(object.at("transactionDateTime"), "Unknown");
    EXPECT_EQ(object.at("transactionStatus"), "Needs to be Reversed");
    EXPECT_EQ(UserDefaults::standard()->stringForKey("authorizationTransactionIdKey"), "null");

    const std::pair<int, const char*> statuses[] = {{0, "Unknown"},  {1, "Approved"},
                                                    {2, "Unknown"},  {5, "Unknown"},
                                                    {6, "Declined"}, {7, "Needs to be Reversed"},
                                                    {8, "Unknown"},  {-1, "Unknown"}};
    for (const auto& [code, name] : statuses)
        EXPECT_EQ(EnumToStringConverter::getTransactionStatusName(code), name) << code;
    const std::pair<int, const char*> types[] = {
        {0, "Unknown"}, {1, "Credit"}, {2, "Debit"}, {3, "Unknown"}};
    for (const auto& [code, name] : types)
        EXPECT_EQ(EnumToStringConverter::getPaymentTypeName(code), name) << code;
}

TEST_F(HaldenObjectLayerTest, StoredRecordsAreCompactAndTheListLeavesOutRecordsWithoutResponse) {
    auto queries = std::make_shared<StoreAndForwardQueryMethods>();
    auto noCard = fullResponse();
    noCard.card.reset();
    const std::vector<StoredTransactionRecord> records = {{"TVX-1", "P-1", fullResponse()},
                                                          {"TVX-2", std::nullopt, std::nullopt},
                                                          {"TVX-3", "P-3", noCard}};
    const auto list = queries->requestCompleteForAllTransactions(records);
    for (const char* spacing : {"\n", "\": ", "\" : ", ", \""})
        EXPECT_EQ(list.find(spacing), std::string::npos) << spacing << " in " << list;
    EXPECT_EQ(list.find(",,"), std::string::npos);
    EXPECT_FALSE(list.ends_with(",]"));
    const auto parsed = json::parse(list).as_array();
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].as_object().size(), 14u);
    EXPECT_FALSE(parsed[0].as_object().contains("transactionDateTime"));
    for (const char* key :
         {"cardHolderName", "cardNumber", "cardExpiryMonth", "cardExpiryYear", "cardType"})
        EXPECT_EQ(parsed[1].at(key), "null") << key;
    EXPECT_EQ(queries->requestCompleteForAllTransactions({records[1]}), "[]");
    EXPECT_FALSE(queries->convertRecordToJsonString(records[1]));
}

TEST_F(HaldenObjectLayerTest, InitialisationStepsHaveTitles) {
    const std::pair<std::int64_t, const char*> titles[] = {{0, "Updating Firmware"},
                                                           {1, "Updating Files"},
                                                           {2, "Configuring P2PE"},
                                                           {3, "Configuring EMV"},
                                                           {4, "Configuring Device"},
                                                           {5, "Setting Clock"},
                                                           {6, "Rebooting Device"},
                                                           {7, ""},
                                                           {-1, ""}};
    for (const auto& [code, title] : titles)
        EXPECT_EQ(ConnectToDevice::getTitle(code), title) << code;
}

TEST_F(HaldenObjectLayerTest, BluetoothIsEnabledOnceTheRadioReportsPoweredOn) {
    auto& radio = SimulatedBluetooth::shared();
    radio.setState(CBManagerState::poweredOff);
    EXPECT_FALSE(ConnectToDevice::isBluetoothEnabled());
    radio.setState(CBManagerState::poweredOn);
    // A new manager reads unknown until the radio reports: the check waits for that report.
    EXPECT_TRUE(ConnectToDevice::isBluetoothEnabled());
}

// A page sets the controller up again (its initializeSDK) while the reader still reports on its
// own thread: the reports read the controller's SDK, which setting up again must not write
// (ThreadSanitizer's build reports the race where it does).
TEST_F(HaldenObjectLayerTest, SettingUpAgainWritesNothingTheReadersReportsRead) {
    ErrorPtr error;
    ASSERT_TRUE(PaymentDeviceSDK::shared().initialize(Config{}, error));
    for (int i = 0; i < 50; ++i) {
        PaymentDeviceSimulator::emitStep("qxStep", 0.5);
        controller->deviceInit();
    }
    // The reader's thread runs its work in order: the forwarding ends after every report.
    TestLatch reported(1);
    PaymentDeviceSimulator::forwardStoredTransactions([&reported] { reported.countDown(); });
    EXPECT_TRUE(reported.wait());
}

}  // namespace

// The reader controller's configuration setup: the page's JSON text becomes a new reader
// configuration, swapped in whole, or is refused without changing anything.

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "HaldenCCProcessing/Sources/ConnectToDevice.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "HaldenCCProcessing/Sources/TavrixConfig.h"
#include "Platform/Foundation/ASCII.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"

namespace {

namespace json = boost::json;

constexpr const char* requiredKeys[] = {
    "acceptorId",      "accountId",          "accountToken",           "applicationId",
    "applicationName", "applicationVersion", "ProcessedTransactionURL"};
constexpr const char* requiredKeyList =
    "ProcessedTransactionURL, acceptorId, accountId, accountToken, applicationId, "
    "applicationName, and applicationVersion";

// The platform's boolValue of a text: after blanks, a sign and zeros, "Y", "y", "T", "t" or a
// digit 1 to 9.
bool textBoolValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isASCIISpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The platform's integerValue of a text: its leading decimal integer, 0 when it has none.
long long textIntegerValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isASCIISpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && isASCIIDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (value > (std::numeric_limits<long long>::max() - digit) / 10)
            return negative ? std::numeric_limits<long long>::min()
                            : std::numeric_limits<long long>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool boolValue(const json::value* value, bool absent) {
    if (!value)
        return absent;
    switch (value->kind()) {
        case json::kind::bool_:
            return value->get_bool();
        case json::kind::int64:
            return value->get_int64() != 0;
        case json::kind::uint64:
            return value->get_uint64() != 0;
        case json::kind::double_:
            return value->get_double() != 0;
        case json::kind::string:
            return textBoolValue(value->get_string());
        default:
            return false;
    }
}

int intValue(const json::value* value) {
    if (!value)
        return 0;
    long long result = 0;
    switch (value->kind()) {
        case json::kind::bool_:
            result = value->get_bool() ? 1 : 0;
            break;
        case json::kind::int64:
            result = value->get_int64();
            break;
        case json::kind::uint64:
            result = static_cast<long long>(
                std::min<std::uint64_t>(value->get_uint64(), std::numeric_limits<int>::max()));
            break;
        case json::kind::double_: {
            const double number = value->get_double();
            result = std::isfinite(number) ? static_cast<long long>(std::clamp(
                                                 number, double(std::numeric_limits<int>::min()),
                                                 double(std::numeric_limits<int>::max())))
                                           : 0;
            break;
        }
        case json::kind::string:
            result = textIntegerValue(value->get_string());
            break;
        default:
            break;
    }
    return static_cast<int>(std::clamp<long long>(result, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// A text field's value: a text as it is, null as the empty text, anything else its JSON text.
std::string textValue(const json::value& value) {
    if (value.is_string())
        return std::string(value.get_string());
    if (value.is_null())
        return {};
    return json::serialize(value);
}

std::optional<std::string> optionalText(const json::value* value) {
    return value ? std::optional<std::string>(textValue(*value)) : std::nullopt;
}

bool isText(const json::value* value, std::string_view text) {
    return value && value->is_string() && value->get_string() == text;
}

}  // namespace

int ConnectToDevice::applicationModeFromString(const json::value* value) {
    return isText(value, "ProdCertification") ? PaymentDeviceConfiguration::modeProduction
                                              : PaymentDeviceConfiguration::modeTestCertification;
}

// The reader knows one device type: every value gives it.
int ConnectToDevice::deviceTypeFromString(const json::value*) {
    return 4;
}

int ConnectToDevice::terminalTypeFromString(const json::value* value) {
    return isText(value, "PointOfSale") ? 1 : 0;
}

// Automatic storing is the one mode: every value gives it.
int ConnectToDevice::storingModeFromString(const json::value*) {
    return 2;
}

int ConnectToDevice::currencyCodeFromString(const json::value* value) {
    if (isText(value, "QELMCurrencyCodeCad"))
        return 124;
    if (isText(value, "QELMCurrencyCodeMxn"))
        return 484;
    return 840;
}

void ConnectToDevice::setupTavrixConfigItems(std::string text, SetupCompletion completion) {
    DispatchQueue::global()->async(
        [self = shared_from_this(), text = std::move(text), completion = std::move(completion)] {
            HALDEN_LOG_ENTER();
            auto finish = [&](bool success, ErrorPtr error) {
                if (completion)
                    completion(success, std::move(error));
            };
            json::error_code parseError;
            const json::value parsed = json::parse(text, parseError);
            if (parseError) {
                auto error = std::make_shared<CocoaError>(
                    CocoaError::propertyListReadCorrupt,
                    "The data couldn't be read because it isn't in the correct format.");
                HALDEN_LOG_ERROR("Failed to parse JSON: " + error->localizedDescription());
                finish(false, error);
                HALDEN_LOG_EXIT();
                return;
            }
            // Anything but an object lacks every key.
            const json::object* object = parsed.if_object();
            for (const char* key : requiredKeys) {
                if (!object || !object->contains(key)) {
                    const std::string message =
                        std::string("Configuration must be specified: ") + requiredKeyList;
                    HALDEN_LOG_ERROR(message);
                    finish(false, makeError(404, message));
                    HALDEN_LOG_EXIT();
                    return;
                }
            }
            auto member = [&](const char* key) { return object->if_contains(key); };

            auto& shared = TavrixConfig::sharedTavrixConfig();
            const auto previous = shared.qelmConfiguration();
            HALDEN_LOG_INFO("idlePrompt: " + previous.application.idlePrompt);

            // A fresh configuration from the SDK's defaults: keys the page left out take them.
            PaymentDeviceConfiguration configuration;
            auto& application = configuration.application;
            application.mode = applicationModeFromString(member("mode"));
            if (application.mode == PaymentDeviceConfiguration::modeProduction) {
                HALDEN_LOG_INFO("Setting mode: QELMApplicationModeProduction (" +
                                std::to_string(application.mode) + ")");
            } else {
                HALDEN_LOG_INFO("Setting mode: QELMApplicationModeTestCertification (" +
                                std::to_string(application.mode) + ")");
            }
            application.idlePrompt = optionalText(member("idlePrompt")).value_or("");
            application.idleImageName = optionalText(member("idleImageName"));

            auto& device = configuration.device;
            device.deviceType = deviceTypeFromString(member("deviceType"));
            device.isKeyedEntryAllowed = boolValue(member("isKeyedEntryAllowed"), true);
            device.isContactlessEntryAllowed = boolValue(member("isContactlessEntryAllowed"), true);
            device.terminalId = optionalText(member("terminalId")).value_or("001");
            device.terminalType = terminalTypeFromString(member("terminalType"));
            if (device.terminalType == 0)
                device.terminalType = 1;

            auto& host = configuration.host;
            host.acceptorId = textValue(*member("acceptorId"));
            host.accountId = textValue(*member("accountId"));
            host.accountToken = textValue(*member("accountToken"));
            host.applicationId = textValue(*member("applicationId"));
            host.applicationName = textValue(*member("applicationName"));
            host.applicationVersion = textValue(*member("applicationVersion"));

            auto& transaction = configuration.transaction;
            transaction.isGiftCardAllowed = boolValue(member("isGiftCardAllowed"), false);
            transaction.currencyCode = currencyCodeFromString(member("currencyCode"));
            switch (transaction.currencyCode) {
                case 124:
                    HALDEN_LOG_INFO("Setting currencyCode: QELMCurrencyCodeCad (124)");
                    break;
                case 484:
                    HALDEN_LOG_INFO("Setting currencyCode: QELMCurrencyCodeMxn (484)");
                    break;
                default:
                    HALDEN_LOG_INFO("Setting currencyCode: QELMCurrencyCodeUsd (840)");
                    break;
            }
            transaction.marketCode = 6;
            transaction.arePartialApprovalsAllowed =
                boolValue(member("arePartialApprovalsAllowed"), true);
            transaction.areDuplicateTransactionsAllowed =
                boolValue(member("areDuplicateTransactionsAllowed"), true);
            transaction.isCashbackAllowed = boolValue(member("isCashbackAllowed"), false);
            transaction.quickChipEnabled = boolValue(member("quickChipEnabled"), true);
            transaction.isDebitAllowed = boolValue(member("isDebitAllowed"), true);
            transaction.isEmvAllowed = boolValue(member("isEmvAllowed"), true);
            transaction.shouldConfirmConvenienceAmount =
                boolValue(member("shouldConfirmConvenienceAmount"), false);

            auto& storeAndForward = configuration.storeAndForward;
            storeAndForward.transactionStoringMode =
                storingModeFromString(member("transactionStoringMode"));
            storeAndForward.isStoringTransactionsAllowed =
                boolValue(member("isStoringTransactionsAllowed"), true);
            storeAndForward.shouldTransactionsBeAutomaticallyForwarded =
                boolValue(member("shouldTransactionsBeAutomaticallyForwarded"), true);
            storeAndForward.numberOfDaysToRetainProcessedTransactions =
                intValue(member("numberOfDaysToRetainProcessedTransactions"));
            if (storeAndForward.numberOfDaysToRetainProcessedTransactions == 0)
                storeAndForward.numberOfDaysToRetainProcessedTransactions = 10;

            // Whole, under the lock: an initialisation copies either the old or the new one.
            shared.setQelmConfiguration(std::move(configuration));
            self->setProcessedTransactionURL(textValue(*member("ProcessedTransactionURL")));
            // ExpressStatus tells of the gateway that the new configuration's mode names.
            shared.checkConnectivity();

            if (completion) {
                if (!self->isDeviceConnected()) {
                    // A controller that is gone by then has no page left to connect for.
                    DispatchQueue::main()->asyncAfter(
                        std::chrono::seconds(5), [weak = std::weak_ptr<ConnectToDevice>(self)] {
                            const auto controller = weak.lock();
                            if (!controller)
                                return;
                            // A reader that connected meanwhile may be in a payment: starting it
                            // again would disconnect it.
                            if (controller->isDeviceConnected())
                                return;
                            HALDEN_LOG_INFO("initializing the connection again");
                            controller->initializeSDK();
                        });
                }
                HALDEN_LOG_INFO("completion");
            }
            finish(true, nullptr);
            HALDEN_LOG_EXIT();
        });
}

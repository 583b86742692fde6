#include "HaldenCCProcessing/Sources/AuthorizationResponseJSON.h"

#include <boost/json.hpp>

#include <ctime>

#include "HaldenCCProcessing/Sources/EnumToStringConverter.h"

namespace {

std::string textOrNullText(const std::optional<std::string>& text) {
    return text.value_or("null");
}

// "yyyy-MM-dd HH:mm:ss" in the device's time zone.
std::string localDateTime(std::chrono::system_clock::time_point date) {
    const auto seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    const auto length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

}  // namespace

boost::json::object authorizationResponseObject(const tavrix::AuthorizationResponse& response,
                                                bool withDateTime) {
    const auto& card = response.card;
    const auto& host = response.host;
    auto cardText = [&](auto field) {
        return card ? textOrNullText((*card).*field) : std::string("null");
    };
    auto hostText = [&](auto field) {
        return host ? textOrNullText((*host).*field) : std::string("null");
    };
    boost::json::object object{
        {"transactionStatus",
         EnumToStringConverter::getTransactionStatusName(response.transactionStatus)},
        {"wasProcessedOnline", response.wasProcessedOnline},
        {"wasPinVerified", response.wasPinVerified},
        {"isSignatureRequired", response.isSignatureRequired},
        {"referenceNumber", textOrNullText(response.referenceNumber)},
        {"paymentType", EnumToStringConverter::getPaymentTypeName(response.paymentType)}};
    if (withDateTime) {
        object["transactionDateTime"] = response.transactionDateTime
                                            ? localDateTime(*response.transactionDateTime)
                                            : std::string("Unknown");
    }
    object["transactionId"] =
        hostText(&tavrix::AuthorizationResponse::Host::processorTransactionId);
    object["approvalNumber"] = hostText(&tavrix::AuthorizationResponse::Host::approvalNumber);
    object["cardHolderName"] = cardText(&tavrix::AuthorizationResponse::Card::cardHolderName);
    object["cardNumber"] = cardText(&tavrix::AuthorizationResponse::Card::maskedAccountNumber);
    object["cardExpiryMonth"] = cardText(&tavrix::AuthorizationResponse::Card::expiryMonth);
    object["cardExpiryYear"] = cardText(&tavrix::AuthorizationResponse::Card::expiryYear);
    object["cardType"] = cardText(&tavrix::AuthorizationResponse::Card::cardLogo);
    object["uniqueID"] = textOrNullText(response.sdkTransactionId);
    return object;
}

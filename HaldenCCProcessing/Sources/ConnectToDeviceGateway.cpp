// The reader controller's TransactionQuery: an XML document posted to the configured gateway
// URL, over https only (it carries the account token), answered to the page as text.

#include "HaldenCCProcessing/Sources/ConnectToDevice.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "HaldenCCProcessing/Sources/TavrixConfig.h"
#include "Platform/Foundation/UTF8.h"
#include "Platform/Foundation/XMLText.h"
#include "Platform/URLLoading/URLSession.h"

namespace {

constexpr const char* reportingNamespace = "https://reporting.halden-express.test/v1";

void appendElement(std::string& xml, const char* name, const std::string& value) {
    xml += '<';
    xml += name;
    xml += '>';
    appendXMLEscaped(xml, value);
    xml += "</";
    xml += name;
    xml += '>';
}

std::string transactionQuery(const PaymentDeviceConfiguration::Host& host,
                             const std::string& referenceNumber) {
    std::string xml = "<TransactionQuery xmlns=\"";
    appendXMLEscaped(xml, reportingNamespace);
    xml += "\"><Credentials>";
    appendElement(xml, "AccountID", host.accountId);
    appendElement(xml, "AccountToken", host.accountToken);
    appendElement(xml, "AcceptorID", host.acceptorId);
    xml += "</Credentials><Application>";
    appendElement(xml, "ApplicationID", host.applicationId);
    appendElement(xml, "ApplicationName", host.applicationName);
    appendElement(xml, "ApplicationVersion", host.applicationVersion);
    xml += "</Application><Parameters>";
    appendElement(xml, "ReferenceNumber", referenceNumber);
    xml += "</Parameters></TransactionQuery>";
    return xml;
}

}  // namespace

void ConnectToDevice::sendTransactionQueryRequestWithReferenceNumber(std::string referenceNumber,
                                                                     TextCompletion completion) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("Inside sendTransactionQueryRequest-1");
    const auto host = TavrixConfig::sharedTavrixConfig().qelmConfiguration().host;
    auto report = [completion](std::optional<std::string> text, ErrorPtr error) {
        DispatchQueue::main()->async(
            [completion, text = std::move(text), error = std::move(error)] {
                if (completion)
                    completion(text, error);
            });
    };
    DispatchQueue::global()->async([self = shared_from_this(), host,
                                    referenceNumber = std::move(referenceNumber), report] {
        const std::string urlText = self->processedTransactionURL();
        const auto url = URL::make(urlText);
        // The document carries the account token: it goes over https or not at all.
        if (urlText.empty() || !url || url->scheme() != std::optional<std::string>("https") ||
            !url->host() || url->host()->empty()) {
            HALDEN_LOG_ERROR("Invalid ProcessedTransactionURL in Veltra FENROAPISettings URL: " +
                             urlText);
            report(
                std::nullopt,
                makeError(1011, "Invalid ProcessedTransactionURL in Veltra FENROAPISettings URL"));
            return;
        }
        HALDEN_LOG_INFO("Using processedTransactionURL: " + url->absoluteString());
        HALDEN_LOG_INFO("Inside sendTransactionQueryRequest-2");
        const std::string document = transactionQuery(host, referenceNumber);
        if (!isValidUTF8(document)) {
            HALDEN_LOG_ERROR("Failed to convert XML string to NSData");
            report(std::nullopt, makeError(1002, "Failed to convert XML string to NSData"));
            HALDEN_LOG_EXIT();
            return;
        }
        URLRequest request(url);
        request.setHTTPMethod("POST");
        request.setValue("text/xml", "Content-Type");
        request.setValue("text/xml", "Accept");
        request.setHTTPBody(Bytes(document.begin(), document.end()));
        auto task = URLSession::shared()->dataTask(request, [report](std::optional<Bytes> data,
                                                                     URLResponsePtr,
                                                                     ErrorPtr error) {
            if (error) {
                HALDEN_LOG_ERROR("Inside sendTransactionQueryRequest-5 " +
                                 error->localizedDescription());
                report(std::nullopt, error);
                HALDEN_LOG_EXIT();
                return;
            }
            std::string body = data ? std::string(data->begin(), data->end()) : std::string();
            if (!isValidUTF8(body)) {
                // An answer the page cannot be given as text still answers the page.
                HALDEN_LOG_ERROR("Inside sendTransactionQueryRequest-6 the answer is not UTF-8");
                report(std::nullopt, makeError(1003, "The gateway's answer is not UTF-8 text."));
                return;
            }
            HALDEN_LOG_INFO("Inside sendTransactionQueryRequest-6 (" + std::to_string(body.size()) +
                            " bytes)");
            report(std::move(body), nullptr);
        });
        HALDEN_LOG_EXIT();
        task->resume();
    });
}

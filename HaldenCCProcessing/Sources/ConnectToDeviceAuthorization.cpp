// The reader controller's card authorisation: the request for a reference number, the SDK's
// authorisation (after an initialisation on the initialisation queue when the SDK has none),
// and the response as the page's JSON.

#include <boost/json.hpp>

#include "HaldenCCProcessing/Sources/AuthorizationResponseJSON.h"
#include "HaldenCCProcessing/Sources/ConnectToDevice.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "HaldenCCProcessing/Sources/TavrixConfig.h"
#include "Platform/Foundation/PrettyJSON.h"
#include "Platform/Foundation/UserDefaults.h"

tavrix::AuthorizationRequest ConnectToDevice::makeAuthorizationRequest(
    const std::string& referenceNumber) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("Inside AuthorizeCreditCard - makeAuthorizationRequest-1 " + referenceNumber +
                    " ");
    tavrix::AuthorizationRequest request;
    request.cardholderPresentCode = 2;
    request.clerkNumber = "321";
    request.laneNumber = "001";
    request.referenceNumber = referenceNumber;
    request.ticketNumber = referenceNumber;
    request.shiftId = "";
    request.transactionAmount = "0.00";
    HALDEN_LOG_INFO("Inside makeAuthorizationRequest request " + request.description());
    HALDEN_LOG_EXIT();
    return request;
}

void ConnectToDevice::sendAuthorizationRequest(std::string referenceNumber,
                                               TextCompletion completion) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("Inside AuthorizeCreditCard - sendAuthorizationRequest " + referenceNumber);
    auto request = makeAuthorizationRequest(referenceNumber);
    // Initialisation, when needed, goes through the one initialisation queue with a copy of the
    // configuration, and the main thread never waits for it.
    initializationQueue()->async([self = shared_from_this(), request = std::move(request),
                                  completion = std::move(completion)] {
        if (!self->sharedQelm_->isInitialized()) {
            HALDEN_LOG_ERROR("SDK not initialized. Initializing SDK...");
            ErrorPtr error;
            std::lock_guard lock(self->initializationLock_);
            const auto configuration = TavrixConfig::sharedTavrixConfig().qelmConfiguration();
            if (!self->sharedQelm_->initialize(configuration, error)) {
                HALDEN_LOG_ERROR("Error initializing SDK: " +
                                 HaldenCCProcessing_Device::errorText(error));
                if (completion)
                    completion(std::nullopt, error);
                return;
            }
            HALDEN_LOG_INFO("SDK initialized successfully.");
        }
        DispatchQueue::global()->async([self, request, completion] {
            self->sharedQelm_->authorize(
                request,
                [self, completion](const tavrix::AuthorizationResponse& response) {
                    auto text = self->handleAuthorizationResponse(response);
                    DispatchQueue::main()->async([completion, text = std::move(text)] {
                        if (completion)
                            completion(text, nullptr);
                    });
                },
                [completion](const ErrorPtr& error) {
                    HALDEN_LOG_ERROR("Error in sending Authorization request: " +
                                     HaldenCCProcessing_Device::errorText(error));
                    if (completion)
                        completion(std::nullopt, error);
                });
        });
    });
    HALDEN_LOG_EXIT();
}

std::optional<std::string> ConnectToDevice::handleAuthorizationResponse(
    const tavrix::AuthorizationResponse& response) {
    return requestComplete(response);
}

std::optional<std::string> ConnectToDevice::requestComplete(
    const tavrix::AuthorizationResponse& response) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("Inside AuthorizeCreditCard - requestComplete-1 " +
                    std::to_string(response.transactionStatus));
    const auto object = authorizationResponseObject(response, /*withDateTime:*/ true);
    const std::string transactionId(object.at("transactionId").as_string());
    UserDefaults::standard()->setObject(transactionId, authorizationTransactionIdKey);
    auto text = prettyJSON(object);
    HALDEN_LOG_EXIT();
    return text;
}

#include "HaldenCCProcessing/Sources/StoreAndForwardQueryMethods.h"

#include <boost/json.hpp>

#include "HaldenCCProcessing/Sources/AuthorizationResponseJSON.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "Platform/Foundation/Dispatch.h"

namespace {

ErrorPtr queryError(std::int64_t code, std::string description) {
    return makeError(StoreAndForwardQueryMethods::errorDomain, code, std::move(description));
}

constexpr std::int64_t nothingStoredCode = 404;

}  // namespace

bool StoreAndForwardQueryMethods::isNothingStored(const ErrorPtr& error) {
    return error && error->domain() == errorDomain && error->code() == nothingStoredCode;
}

void StoreAndForwardQueryMethods::getAllStoredTransactionsWithCompletion(Completion completion) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("****** Inside SFButtonPressed");
    if (!sharedQelm_) {
        HALDEN_LOG_INFO("sharedQelm is nil, initializing...");
        sharedQelm_ = &PaymentDeviceSDK::shared();
    }
    DispatchQueue::global()->async([self = shared_from_this(), completion = std::move(completion)] {
        std::optional<std::string> text;
        ErrorPtr error;
        try {
            ErrorPtr sdkError;
            const auto records = self->sharedQelm_->storedTransactions(sdkError);
            if (!records.empty()) {
                text = self->requestCompleteForAllTransactions(records);
                error = sdkError;
            } else {
                // An empty store is an answer: the page says so.
                HALDEN_LOG_INFO("**** No records found.");
                error = sdkError ? sdkError : queryError(nothingStoredCode, "No records found.");
            }
        } catch (const ReaderSdkException& exception) {
            HALDEN_LOG_ERROR("Error: " + exception.reason());
            text.reset();
            error = queryError(500, exception.reason());
        }
        DispatchQueue::main()->async([completion, text = std::move(text), error] {
            if (completion)
                completion(text, error);
        });
    });
    HALDEN_LOG_EXIT();
}

void StoreAndForwardQueryMethods::getStoredTransactionByTpid(std::string tpId,
                                                             Completion completion) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("getStoredTransactionByTpid-1 " + tpId);
    if (!sharedQelm_) {
        HALDEN_LOG_INFO("sharedQelm is nil, initializing...");
        sharedQelm_ = &PaymentDeviceSDK::shared();
    }
    DispatchQueue::global()->async(
        [self = shared_from_this(), tpId = std::move(tpId), completion = std::move(completion)] {
            std::optional<std::string> text;
            ErrorPtr error;
            // A failing store answers like the list query: an error, never an escaped exception.
            try {
                ErrorPtr sdkError;
                const auto record = self->sharedQelm_->storedTransaction(tpId, sdkError);
                if (record) {
                    text = self->convertRecordToJsonString(*record);
                    HALDEN_LOG_INFO("Successfully retrieved and converted record. " +
                                    record->sdkTransactionId);
                    error = sdkError;
                } else if (!sdkError) {
                    HALDEN_LOG_INFO("No record found for TpId " + tpId);
                    error = queryError(nothingStoredCode, "No record found for TpId: " + tpId);
                } else {
                    HALDEN_LOG_ERROR("Error in getStoredTransactionByTpid " +
                                     sdkError->localizedDescription());
                    error = sdkError;
                }
            } catch (const ReaderSdkException& exception) {
                HALDEN_LOG_ERROR("Error: " + exception.reason());
                error = queryError(500, exception.reason());
            }
            DispatchQueue::main()->async([completion, text = std::move(text), error] {
                if (completion)
                    completion(text, error);
            });
        });
    HALDEN_LOG_EXIT();
}

std::string StoreAndForwardQueryMethods::requestCompleteForAllTransactions(
    const std::vector<StoredTransactionRecord>& records) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("Inside CompleteAllTransactions-1: " + std::to_string(records.size()) +
                    " Records count ");
    std::string text = "[";
    for (const auto& record : records) {
        HALDEN_LOG_INFO("Record: " + record.sdkTransactionId + " " +
                        record.processorTransactionId.value_or("nil"));
        if (auto json = convertRecordToJsonString(record)) {
            text += *json;
            text += ',';
        }
    }
    if (text.ends_with(','))
        text.pop_back();
    text += ']';
    HALDEN_LOG_INFO(" Concatenated JSON: " + std::to_string(records.size()) + " records");
    HALDEN_LOG_EXIT();
    return text;
}

std::optional<std::string> StoreAndForwardQueryMethods::convertRecordToJsonString(
    const StoredTransactionRecord& record) {
    HALDEN_LOG_ENTER();
    HALDEN_LOG_INFO("Inside convertRecordToJsonString-1");
    if (!record.response) {
        HALDEN_LOG_ERROR("Response object is nil");
        HALDEN_LOG_EXIT();
        return std::nullopt;
    }
    const auto object = authorizationResponseObject(*record.response, /*withDateTime:*/ false);
    auto text = boost::json::serialize(object);
    HALDEN_LOG_INFO("JSON String: " + std::to_string(text.size()) + " bytes");
    HALDEN_LOG_EXIT();
    return text;
}

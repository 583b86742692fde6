#pragma once
// Reads the reader SDK's stored (store-and-forward) transactions for the page: all of them, or
// the one with an SDK transaction id, each as a compact JSON object of fourteen keys. Each query
// runs on a global queue and reports once, on the main queue; the query keeps its object alive
// until then.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/PaymentDevice/PaymentDeviceSDK.h"

class StoreAndForwardQueryMethods
    : public std::enable_shared_from_this<StoreAndForwardQueryMethods> {
  public:
    using Completion = std::function<void(std::optional<std::string> text, ErrorPtr error)>;
    static constexpr const char* errorDomain = "SDK-SWIFT";
    // Whether a query's error says only that the store holds nothing it asked for.
    static bool isNothingStored(const ErrorPtr& error);

    void getAllStoredTransactionsWithCompletion(Completion completion);
    // A record without a response reports neither text nor error.
    void getStoredTransactionByTpid(std::string tpId, Completion completion);

    std::string requestCompleteForAllTransactions(
        const std::vector<StoredTransactionRecord>& records);
    std::optional<std::string> convertRecordToJsonString(const StoredTransactionRecord& record);

  private:
    PaymentDeviceSDK* sharedQelm_ = nullptr;
};

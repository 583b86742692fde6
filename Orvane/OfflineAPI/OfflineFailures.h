#pragma once
// The failures with which offline answers fail as a server would: an HttpFailure whose body is a
// ZTErrorResponse carrying the message (defaults left out of the JSON).

#include <string>

#include "Orvane/CaseAPI/Response.h"
#include "Orvane/OfflineAPI/Bridge/NZTIOClientStoreBridge.h"

namespace orvane {

// 405: the request is not possible offline in this form.
HttpFailure unsupportedOperationFailure(const std::string& message);
// 404: the store lacks the item.
HttpFailure ruleNotFoundFailure(const std::string& message);
// 500: a store fetch failed; the store's failure message becomes the one error detail.
HttpFailure ruleFetchFailure(const std::string& message,
                             const NZTIOClientStoreFailurePtr& failure = nullptr);
// 500: any other error; its message becomes the one error detail, its description and causes the
// stack trace.
HttpFailure internalFailure(const std::string& message, const ErrorPtr& exception);

}  // namespace orvane

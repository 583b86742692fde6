#pragma once
// What the offline path elements share: forwarding an operation the store cannot answer, and
// the error value of the exception being handled.

#include <string>

#include "Orvane/OfflineAPI/NZTIO.h"

namespace orvane {

// The argument types most offline operations share.
using NZTIOEmptyHeaders = std::shared_ptr<const HeadersContainer::Empty>;
using NZTIONoParameters = std::shared_ptr<const URLParameters::Empty>;
using NZTIOViewType = std::shared_ptr<const ViewTypeParameter>;
using NZTIOIfMatch = std::shared_ptr<const IfMatchContainer>;

}  // namespace orvane

namespace orvane::offline {

// Logs `notice`, then hands `call` to the server through executeFallback. The store answers
// only part of the API, by design: the rest going to the server is no fault, and a failure of
// the server's answer is the caller's to report.
template <class Call>
auto forward(NZTIOContext io, std::string notice, bool synchronize, Call call) -> Task<
    typename orvane::detail::TaskValue<std::invoke_result_t<Call&, std::shared_ptr<ZT>>>::type> {
    io->logger->info(notice, nullptr);
    auto fallback = executeFallback(io, synchronize, std::move(call));
    co_return co_await std::move(fallback);
}

// In a handler: the exception as an error value.
inline ErrorPtr currentError() {
    return capture(std::current_exception());
}

}  // namespace orvane::offline

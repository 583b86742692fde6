/*
 * Plain value records for the timing and traffic of a task's load, with the per-transaction
 * records gathered in one vector beside the interval of the whole task. Nothing here measures or
 * checks anything, so code that fills them must keep the dates and counts consistent itself. A
 * field left unset shows as an empty optional, a zero count or the unknown fetch type.
 */
#pragma once
// What a task's loading took: one transaction per request sent (each redirect hop, each
// authentication retry) or answered from the cache.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

struct DateInterval {
    Clock::Date start{};
    Clock::Duration duration{};

    // The cast brings the length to the resolution of Date; if that is coarser, the fraction is
    // cut off toward zero, not rounded.
    Clock::Date end() const {
        return start + std::chrono::duration_cast<Clock::Date::duration>(duration);
    }
    // Compares start and length, so two intervals that merely end together are not equal.
    bool operator==(const DateInterval&) const = default;
};

struct URLSessionTaskTransactionMetrics {
    enum class ResourceFetchType { unknown = 0, networkLoad = 1, serverPush = 2, localCache = 3 };

    URLRequest request;
    URLResponsePtr response;
    // Each stage's date is optional, so a stage without a recorded time differs from one at the
    // clock's epoch; test a date before subtracting it.
    std::optional<Clock::Date> fetchStartDate;
    std::optional<Clock::Date> domainLookupStartDate;
    std::optional<Clock::Date> domainLookupEndDate;
    std::optional<Clock::Date> connectStartDate;
    std::optional<Clock::Date> secureConnectionStartDate;
    std::optional<Clock::Date> secureConnectionEndDate;
    std::optional<Clock::Date> connectEndDate;
    std::optional<Clock::Date> requestStartDate;
    std::optional<Clock::Date> requestEndDate;
    std::optional<Clock::Date> responseStartDate;
    std::optional<Clock::Date> responseEndDate;
    // "http/1.1", "h2".
    std::optional<std::string> networkProtocolName;
    bool isProxyConnection = false;
    bool isReusedConnection = false;
    ResourceFetchType resourceFetchType = ResourceFetchType::unknown;
    // The counts have no empty state: 0 can mean no bytes or nothing recorded.
    std::int64_t countOfRequestHeaderBytesSent = 0;
    std::int64_t countOfRequestBodyBytesSent = 0;
    std::int64_t countOfResponseHeaderBytesReceived = 0;
    std::int64_t countOfResponseBodyBytesReceived = 0;
    std::optional<std::string> remoteAddress;
    std::optional<int> remotePort;
    std::optional<std::string> localAddress;
    std::optional<int> localPort;
};

struct URLSessionTaskMetrics {
    std::vector<URLSessionTaskTransactionMetrics> transactionMetrics;
    DateInterval taskInterval;
    int redirectCount = 0;
};

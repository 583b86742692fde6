#pragma once
// JSON forms of requests and header lines, for resume data and persisted background tasks.
// Internal to URL loading.

#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Platform/URLLoading/URLRequest.h"
#include "Platform/URLLoading/URLResponse.h"

// URL, method, header fields, time-out and cache policy; never the body. Without credentials,
// the fields that carry them are left out.
boost::json::value encodeRequest(const URLRequest& request, bool withCredentials);
std::optional<URLRequest> decodeRequest(const boost::json::value& value);

boost::json::value encodeHeaderLines(const HTTPURLResponse::HeaderLines& lines);
HTTPURLResponse::HeaderLines decodeHeaderLines(const boost::json::value& value);

// Where a download stopped, and what makes continuing it safe. Resume data is this, as JSON.
struct ResumeInfo {
    URLRequest request;
    std::filesystem::path file;
    std::int64_t bytes = 0;
    std::optional<std::string> entityTag;
    std::optional<std::string> lastModified;
    std::int64_t expectedLength = -1;
};

Bytes encodeResumeData(const ResumeInfo& info);
std::optional<ResumeInfo> decodeResumeData(const Bytes& data);

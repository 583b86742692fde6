#pragma once
// Sends the device's recent log to the server when the server asks for it: a check for the user
// ("which logs, from when to when?") and, when a level is named, one form upload of the matching
// lines of the SDK's log store with a description of the device.
//
// The upload is bounded: at most `maximumLogLines` lines and `maximumLogBytes` bytes of log text,
// the newest lines kept. The caller's secrets (the session's tokens) are masked in the text.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"
#include "Platform/Foundation/URL.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticMessage.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTMLFormRequest.h"

class VKTDiagnostics;
class VKTHTTPSession;
class VKTVeltra;

// The server's answer to the check; every key optional.
struct DiagnosticsTransferQuery {
    std::optional<std::int64_t> startTimestamp;  // milliseconds since 1970, inclusive
    std::optional<std::int64_t> endTimestamp;    // milliseconds since 1970, exclusive
    std::optional<std::string> logLevel;         // absent: no logs wanted

    // A JSON object; a present key of the wrong type is a decoding error.
    static Result<DiagnosticsTransferQuery> decode(std::string_view json);
    // The half-open range from the start (the distant past when absent) to the end (the distant
    // future when absent); empty, at the start, when the start lies after the end.
    DiagnosticDateRange dateRange() const;
    bool operator==(const DiagnosticsTransferQuery&) const = default;
};

// What the upload says about the device.
struct DeviceLogsDevice {
    std::string model;
    std::string osName;
    std::string osVersion;
    std::string applicationName;
    std::string clientVersion;

    // This device and process, and the SDK's version.
    static DeviceLogsDevice current(const VKTVeltra& veltra);
};

// The upload: one form field "requestJSON" holding
// [{"name":"DeviceLogs","data":{"qxDeviceModel":...,"qxLog":...}}].
class DiagnosticsTransferRequest : public VKTHTMLFormRequest {
  public:
    DiagnosticsTransferRequest(const URL& url, const std::string& operatorID,
                               const std::string& logs, const DeviceLogsDevice& device);
};

class DiagnosticsTransferSender : public std::enable_shared_from_this<DiagnosticsTransferSender> {
  public:
    static constexpr std::size_t maximumLogLines = 10'000;
    static constexpr std::size_t maximumLogBytes = 1'048'576;
    static constexpr const char* checkPath = "EventLogger/v1/qzCheckMobileLogsRequest";
    static constexpr const char* uploadPath = "EventLogger/EventAlerts/qzEventLoggerService";

    using Completion = std::function<void(ErrorPtr)>;

    static std::shared_ptr<DiagnosticsTransferSender> make(
        std::shared_ptr<VKTHTTPSession> session, std::shared_ptr<VKTVeltra> veltra,
        std::shared_ptr<VKTDiagnostics> diagnostics);

    // The check, then the upload when the server names a level. The completion runs once, on the
    // queue of the last step, with nothing on success.
    void transferLogs(std::string operatorID, std::vector<std::string> secrets,
                      Completion completion);

    // "<service>/EventLogger/v1/qzCheckMobileLogsRequest/<id>", the id one path segment however
    // it is spelled ("/" and ".." included).
    static URL checkURL(const URL& serviceURL, std::string_view operatorID);
    // The newest lines that fit both limits, oldest first, joined by line feeds; every secret and
    // every credential-like value masked (VKTRedactLogText).
    static std::string boundedLogText(const std::vector<std::string>& lines,
                                      const std::vector<std::string>& secrets);

    DiagnosticsTransferSender(std::shared_ptr<VKTHTTPSession> session,
                              std::shared_ptr<VKTVeltra> veltra,
                              std::shared_ptr<VKTDiagnostics> diagnostics);

  private:
    void sendLogs(std::string operatorID, DiagnosticsTransferQuery query,
                  std::vector<std::string> secrets, Completion completion);

    std::shared_ptr<VKTHTTPSession> session_;
    std::shared_ptr<VKTVeltra> veltra_;
    std::shared_ptr<VKTDiagnostics> diagnostics_;
};

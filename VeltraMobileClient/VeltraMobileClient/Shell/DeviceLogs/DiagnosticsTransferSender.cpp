/*
 * Runs a chain of asynchronous steps: a GET that asks the server which logs it wants, a read of
 * the diagnostics store, and a form POST with the result. transferLogs decodes the answer and
 * stops successfully when no level is named; otherwise sendLogs turns the query into a date range
 * and level, and the lines read are masked, bounded and uploaded. Each pending callback holds the
 * sender, so the caller need not keep it. An error at a step ends the chain through the
 * completion.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/DeviceLogs/DiagnosticsTransferSender.h"

#include <errno.h>

#include <algorithm>

#include <boost/json.hpp>

#include "Platform/UIKit/UIDevice.h"
#include "Platform/URLLoading/URLError.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/ConfigurationCoding.h"
#include "VeltraMobileSDK/Sources/Core/CocoaError.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticMessage.h"
#include "VeltraMobileSDK/Sources/Core/UIDeviceMachine.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTLogRedaction.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPResponse.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

constexpr double requestTimeout = 60;

ErrorPtr badURLError() {
    return std::make_shared<const URLError>(URLError::badURL);
}

// Separates an absent key, which gives nothing, from a present value that is not an integer, which
// is reported as a mismatch. The dereference at the end relies on failTypeMismatch not returning.
std::optional<std::int64_t> timestamp(const configuration_coding::DecodingContainer& container,
                                      std::string_view key) {
    const PropertyList* value = container.valueIfPresent(key);
    if (!value)
        return std::nullopt;
    if (!value->integerValue())
        container.failTypeMismatch(key, "an integer", *value);
    return *value->integerValue();
}

}  // namespace

Result<DiagnosticsTransferQuery> DiagnosticsTransferQuery::decode(std::string_view json) {
    // Decoding failures raised inside the block, from the parser or from failTypeMismatch, come
    // out as the error of the Result, so the steps inside need no checks of their own.
    return configuration_coding::decodingResult([&] {
        const PropertyList value = configuration_coding::parseJSON(json);
        const configuration_coding::DecodingContainer container(value, {});
        DiagnosticsTransferQuery query;
        query.startTimestamp = timestamp(container, "startTimestamp");
        query.endTimestamp = timestamp(container, "endTimestamp");
        if (const PropertyList* level = container.valueIfPresent("logLevel")) {
            if (!level->stringValue())
                container.failTypeMismatch("logLevel", "a string", *level);
            query.logLevel = *level->stringValue();
        }
        return query;
    });
}

DeviceLogsDevice DeviceLogsDevice::current(const VKTVeltra& veltra) {
    const auto& device = UIDevice::current();
    return {UIDeviceMachine(), device.systemName(), device.systemVersion(),
            program_invocation_short_name, veltra.version().description()};
}

// The log text is embedded as given, so it must be masked and bounded beforehand. The byte limit
// covers that text, not the finished body: JSON escaping, for one, turns each line feed into two
// characters.
DiagnosticsTransferRequest::DiagnosticsTransferRequest(const URL& url,
                                                       const std::string& operatorID,
                                                       const std::string& logs,
                                                       const DeviceLogsDevice& device)
    : VKTHTMLFormRequest(Method::post, url, requestTimeout) {
    boost::json::object data;
    data["qxDeviceModel"] = device.model;
    data["qxOSName"] = device.osName;
    data["qxOSVersion"] = device.osVersion;
    data["qxMobileApplicationName"] = device.applicationName;
    data["qxHybridClientVersion"] = device.clientVersion;
    data["qxOperatorID"] = operatorID;
    data["qxLog"] = logs;
    boost::json::object container;
    container["name"] = "DeviceLogs";
    container["data"] = std::move(data);
    boost::json::array payload;
    // The container is wrapped in an array even though there is just one, because the field's
    // value is a list of named containers.
    payload.push_back(std::move(container));
    setHTMLFormBody(std::vector<URLQueryItem>{{"requestJSON", boost::json::serialize(payload)}});
}

std::shared_ptr<DiagnosticsTransferSender> DiagnosticsTransferSender::make(
    std::shared_ptr<VKTHTTPSession> session, std::shared_ptr<VKTVeltra> veltra,
    std::shared_ptr<VKTDiagnostics> diagnostics) {
    return std::make_shared<DiagnosticsTransferSender>(std::move(session), std::move(veltra),
                                                       std::move(diagnostics));
}

DiagnosticsTransferSender::DiagnosticsTransferSender(std::shared_ptr<VKTHTTPSession> session,
                                                     std::shared_ptr<VKTVeltra> veltra,
                                                     std::shared_ptr<VKTDiagnostics> diagnostics)
    : session_(std::move(session)),
      veltra_(std::move(veltra)),
      diagnostics_(std::move(diagnostics)) {}

URL DiagnosticsTransferSender::checkURL(const URL& serviceURL, std::string_view operatorID) {
    // Every byte but the unreserved ones is encoded, so "/" cannot split the segment; a segment
    // of dots alone has its dots encoded too, so it cannot walk up the path.
    static const URLCharacterSet unreserved(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    // An id such as "a/b" becomes "a%2Fb" and stays a single segment.
    std::string segment = addingPercentEncoding(operatorID, unreserved);
    // The dot is in the unreserved set, so ".." would pass the first encoding unchanged. With an
    // empty set of allowed characters it becomes "%2E%2E". An id like "a.b" contains another
    // character and keeps its dot.
    if (operatorID.find_first_not_of('.') == std::string_view::npos)
        segment = addingPercentEncoding(operatorID, URLCharacterSet(""));
    URLComponents components(serviceURL.appendingPathComponent(checkPath));
    // The segment is already encoded, so it is joined to the encoded form of the path. Setting it
    // as a plain path would encode the percent signs again, turning "%2F" into "%252F".
    components.setPercentEncodedPath(components.percentEncodedPath() + "/" + segment);
    return *components.url();
}

std::string DiagnosticsTransferSender::boundedLogText(const std::vector<std::string>& lines,
                                                      const std::vector<std::string>& secrets) {
    // Masked before they are measured: what goes out stays within the limits.
    std::vector<std::string> kept;
    std::size_t bytes = 0;
    // Walks from the newest line backwards, with index one above the line it reads, so the
    // unsigned counter stops at zero without wrapping. An empty list skips the loop and gives an
    // empty text.
    for (auto index = lines.size(); index > 0 && kept.size() < maximumLogLines; --index) {
        auto line = VKTRedactLogText(lines[index - 1], secrets);
        // Every line after the first also costs one byte for its separator: lines of 10 and 5
        // bytes count as 10 + 6 = 16, exactly the length of the joined text.
        const std::size_t added = line.size() + (kept.empty() ? 0 : 1);
        // Stopping at the first line that does not fit, rather than skipping it, keeps the result
        // an unbroken run up to the newest line. If the newest line alone exceeds the limit, the
        // text is empty.
        if (bytes + added > maximumLogBytes)
            break;
        bytes += added;
        kept.push_back(std::move(line));
    }
    std::string text;
    text.reserve(bytes);
    // The lines were collected newest first, so reading them in reverse restores their original
    // order.
    for (auto line = kept.rbegin(); line != kept.rend(); ++line) {
        if (line != kept.rbegin())
            text += '\n';
        text += *line;
    }
    return text;
}

void DiagnosticsTransferSender::transferLogs(std::string operatorID,
                                             std::vector<std::string> secrets,
                                             Completion completion) {
    const auto serviceURL = veltra_->serviceURL();
    if (!serviceURL)
        return completion(badURLError());
    auto request = std::make_shared<VKTHTTPRequest>(
        VKTHTTPRequest::Method::get, checkURL(*serviceURL, operatorID), requestTimeout);
    auto self = shared_from_this();
    // The callback owns the id and the secrets and is mutable so that it can move them on to
    // sendLogs. The task does its work only after resume is called below.
    auto task = session_->send<VKTHTTPResponse>(
        request, [self, operatorID = std::move(operatorID), secrets = std::move(secrets),
                  completion](Result<std::shared_ptr<VKTHTTPResponse>> response) mutable {
            if (!response)
                return completion(response.error());
            const auto& body = response.value()->body();
            // A response without a body is decoded as empty text instead of being treated as a
            // separate case.
            auto query = DiagnosticsTransferQuery::decode(
                body ? std::string_view(reinterpret_cast<const char*>(body->data()), body->size())
                     : std::string_view());
            if (!query)
                return completion(query.error());
            // A missing level is a normal answer, so it completes without an error. Past this
            // point logLevel is set, which sendLogs relies on when it dereferences it.
            if (!query.value().logLevel) {
                VKTLogDebug("DiagnosticsTransferSender", "Logs not requested by server.");
                return completion(nullptr);
            }
            self->sendLogs(std::move(operatorID), std::move(query.value()), std::move(secrets),
                           std::move(completion));
        });
    task->resume();
}

DiagnosticDateRange DiagnosticsTransferQuery::dateRange() const {
    // Dividing by 1000.0 keeps the fraction: 1500 milliseconds become 1.5 seconds.
    const auto start =
        startTimestamp ? DiagnosticDateFromSeconds(*startTimestamp / 1000.0) : Clock::Date::min();
    const auto end =
        endTimestamp ? DiagnosticDateFromSeconds(*endTimestamp / 1000.0) : Clock::Date::max();
    // With a start of 5000 and an end of 3000 the range becomes 5 s to 5 s, so it never runs
    // backwards.
    return {start, std::max(start, end)};
}

void DiagnosticsTransferSender::sendLogs(std::string operatorID, DiagnosticsTransferQuery query,
                                         std::vector<std::string> secrets, Completion completion) {
    // The service URL is read anew, because the settings may have changed while the check was
    // under way.
    const auto serviceURL = veltra_->serviceURL();
    if (!serviceURL)
        return completion(badURLError());
    const URL uploadURL = serviceURL->appendingPathComponent(uploadPath);
    const auto level = VKTDiagnosticLevelDecode(*query.logLevel);
    auto self = shared_from_this();
    diagnostics_->read(
        query.dateRange(), level, VKTDiagnosticFormat::iso8601,
        [self, uploadURL, operatorID = std::move(operatorID), secrets = std::move(secrets),
         completion = std::move(completion)](std::vector<std::string> lines) {
            // Masking, bounding and the device description happen only once the lines have
            // arrived, just before the upload is built.
            auto request = std::make_shared<DiagnosticsTransferRequest>(
                uploadURL, operatorID, boundedLogText(lines, secrets),
                DeviceLogsDevice::current(*self->veltra_));
            auto task = self->session_->send<VKTHTTPResponse>(
                request, [completion](Result<std::shared_ptr<VKTHTTPResponse>> response) {
                    completion(response ? nullptr : response.error());
                });
            task->resume();
        });
}

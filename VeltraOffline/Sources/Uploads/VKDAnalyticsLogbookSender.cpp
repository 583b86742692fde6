/*
 * Joins the texts of closed logbook files into one HTTP POST and hands it to the HTTP sender,
 * whose completion reports the outcome. The files are read whole while the request is built, on
 * the caller's thread, so the request no longer depends on them once it is handed over. Neither
 * class retries or deletes a file.
 */
#include "VeltraOffline/Sources/Uploads/VKDAnalyticsLogbookSender.h"

#include <fstream>
#include <iterator>

#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTURLAdditions.h"

// A null session means the SDK's shared one, picked once here and kept for every later send.
HTTPAnalyticsLogbookSenderDefault::HTTPAnalyticsLogbookSenderDefault(
    std::shared_ptr<VKTHTTPSession> session)
    : session_(session ? std::move(session) : VKTHTTPSession::shared()) {}

void HTTPAnalyticsLogbookSenderDefault::send(std::shared_ptr<VKTHTTPRequest> request,
                                             Completion completion) {
    auto task = session_->send<VKTHTTPResponse>(
        std::move(request),
        [completion = std::move(completion)](Result<std::shared_ptr<VKTHTTPResponse>> result) {
            if (result)
                return completion(true, nullptr);
            VKTLogDebug("HTTPAnalyticsLogbookSenderDefault", [&] {
                return "Sending logbooks failed with error: " + errorDescription(*result.error()) +
                       ".";
            });
            completion(false, result.error());
        });
    task->resume();
}

VKDAnalyticsLogbookSender::VKDAnalyticsLogbookSender(
    URL serverEndpointUrl, std::shared_ptr<HTTPAnalyticsLogbookSender> httpSender)
    : serverEndpointUrl_(std::move(serverEndpointUrl)), httpSender_(std::move(httpSender)) {}

std::shared_ptr<VKTHTTPRequest> VKDAnalyticsLogbookSender::request(
    const std::vector<std::filesystem::path>& logbooks) const {
    // Each file is taken as finished JSON and joined as text, without parsing: files holding {A}
    // and {B} give "[{A} , {B}]".
    std::string texts;
    bool first = true;
    for (const auto& file : logbooks) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            continue;
        if (!first)
            texts += " , ";
        // Cleared only after a file has opened, so an unreadable first file leaves no separator at
        // the head of the array.
        first = false;
        texts.append(std::istreambuf_iterator<char>(in), {});
    }
    // When no file could be opened the array is "[]", and the request is built and sent all the
    // same.
    const std::string body =
        "requestJSON=" + addingPercentEncoding("[" + texts + "]", htmlFormAllowed());
    auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::post,
                                                    serverEndpointUrl_, requestTimeout);
    request->setValue(VKTVeltra::shared()->userAgent(), "User-Agent");
    request->setValue("text/plain", "Content-Type");
    request->setBody(Bytes(body.begin(), body.end()));
    return request;
}

void VKDAnalyticsLogbookSender::send(const std::vector<std::filesystem::path>& logbooks,
                                     HTTPAnalyticsLogbookSender::Completion completion) const {
    httpSender_->send(request(logbooks), std::move(completion));
}

/*
 * Plays the event logger's three endpoints with answers a test scripts, and records what clients
 * send. The handlers and the setters meet in state guarded by one mutex, so a setter takes effect
 * from the next request handled. An upload is recorded as text first, then takes its status, and
 * is then decoded into logbooks, which are kept only when that status is 200. A listener hears of
 * configuration fetches and received logbooks while the lock is held.
 */
#include "LoopbackServer/DeviceLogServerModule.h"
#include "Platform/Foundation/Mutex.h"

#include <boost/json.hpp>

namespace json = boost::json;

namespace {

constexpr const char* requestJSONPrefix = "requestJSON=";

// The logbooks of an upload's "requestJSON": a JSON array of {"name", "data"} objects whose data
// holds texts; nothing when it is not one.
std::vector<DeviceLogServerModule::Logbook> decodeLogbooks(const std::string& text) {
    json::error_code error;
    // With an error code passed in, malformed text sets `error` and throws no exception.
    const auto value = json::parse(text, error);
    std::vector<DeviceLogServerModule::Logbook> logbooks;
    if (error || !value.is_array())
        return {};
    // All or nothing: when the second of two entries lacks "data", the first is dropped too and
    // the result is empty.
    for (const auto& entry : value.as_array()) {
        const auto* object = entry.if_object();
        const auto* name = object ? object->if_contains("name") : nullptr;
        const auto* data = object ? object->if_contains("data") : nullptr;
        if (!name || !name->is_string() || !data || !data->is_object())
            return {};
        DeviceLogServerModule::Logbook logbook{std::string(name->get_string()), {}};
        for (const auto& [key, field] : data->get_object()) {
            // A number or nested object among the data also rejects the whole array.
            if (!field.is_string())
                return {};
            logbook.data[std::string(key)] = std::string(field.get_string());
        }
        logbooks.push_back(std::move(logbook));
    }
    return logbooks;
}

}  // namespace

void DeviceLogServerModule::setCheckAnswer(std::string json, int status) {
    // Text and status change under one lock, so no check is answered with the new text and the old
    // status.
    veltra::MutexLock lock(mutex_);
    checkAnswer_ = std::move(json);
    checkStatus_ = status;
}

void DeviceLogServerModule::setConfigurationAnswer(std::string body, int status) {
    veltra::MutexLock lock(mutex_);
    configurationAnswer_ = std::move(body);
    configurationStatus_ = status;
}

void DeviceLogServerModule::setUploadStatus(int status) {
    veltra::MutexLock lock(mutex_);
    uploadStatus_ = status;
}

void DeviceLogServerModule::enqueueUploadStatus(int status) {
    veltra::MutexLock lock(mutex_);
    scriptedUploadStatuses_.push_back(status);
}

void DeviceLogServerModule::setListener(std::function<void(const std::string&)> listener) {
    veltra::MutexLock lock(mutex_);
    listener_ = std::move(listener);
}

// Runs the listener under mutex_, so a listener must not call this module's locking methods.
void DeviceLogServerModule::tell(const std::string& line) const {
    if (listener_)
        listener_(line);
}

// Ends in a slash because the operator follows: install() adds the wildcard here, and its handler
// cuts off this same length to get the operator.
std::string DeviceLogServerModule::checkPath() const {
    return servicePath_ + "/EventLogger/v1/qzCheckMobileLogsRequest/";
}

std::string DeviceLogServerModule::configurationPath() const {
    return servicePath_ + "/EventLogger/EventAlerts/qzEventLoggerConfigurationService";
}

std::string DeviceLogServerModule::uploadPath() const {
    return servicePath_ + "/EventLogger/EventAlerts/qzEventLoggerService";
}

std::vector<std::string> DeviceLogServerModule::checkedOperators() const {
    veltra::MutexLock lock(mutex_);
    return checkedOperators_;
}

std::vector<std::string> DeviceLogServerModule::uploads() const {
    veltra::MutexLock lock(mutex_);
    return uploads_;
}

std::vector<DeviceLogServerModule::Logbook> DeviceLogServerModule::logbooks() const {
    // The copy is made under the lock, so the caller can walk it while further uploads arrive.
    veltra::MutexLock lock(mutex_);
    return logbooks_;
}

std::size_t DeviceLogServerModule::configurationRequestCount() const {
    veltra::MutexLock lock(mutex_);
    return configurationRequests_;
}

void DeviceLogServerModule::install(LocalServer& server) {
    server.on("GET", checkPath() + "*",
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  veltra::MutexLock lock(mutex_);
                  checkedOperators_.push_back(request.path.substr(checkPath().size()));
                  response.status = checkStatus_;
                  response.set_content(checkAnswer_, "application/json");
              });
    server.on("GET", configurationPath(),
              [this](const LocalServer::Request&, LocalServer::Response& response) {
                  veltra::MutexLock lock(mutex_);
                  ++configurationRequests_;
                  response.status = configurationStatus_;
                  response.set_content(configurationAnswer_, "application/json");
                  tell("Analytics configuration fetched (HTTP " +
                       std::to_string(configurationStatus_) + "): " + configurationAnswer_);
              });
    server.on(
        "POST", uploadPath(),
        [this](const LocalServer::Request& request, LocalServer::Response& response) {
            // Device logs come as a form, logbooks as text: "requestJSON=" and the
            // percent-encoded array.
            std::string requestJSON = request.get_param_value("requestJSON");
            // The parameter is there only if the server parsed the body as a form. Otherwise the
            // raw body is decoded here, with `true` turning "+" into a space: "requestJSON=%5B%5D"
            // becomes "[]".
            if (requestJSON.empty() && request.body.starts_with(requestJSONPrefix))
                requestJSON = httplib::detail::decode_url(
                    request.body.substr(std::string_view(requestJSONPrefix).size()), true);
            veltra::MutexLock lock(mutex_);
            // Kept whatever the status or content; a body in neither shape adds an empty string,
            // so the count still matches the uploads.
            uploads_.push_back(requestJSON);
            int status = uploadStatus_;
            // Each upload uses up one scripted status: with 500 and 503 queued and 200 standing,
            // the answers are 500, 503, 200, 200 and so on.
            if (!scriptedUploadStatuses_.empty()) {
                status = scriptedUploadStatuses_.front();
                scriptedUploadStatuses_.pop_front();
            }
            response.status = status;
            response.set_content("", "text/plain");
            for (auto& logbook : decodeLogbooks(requestJSON)) {
                std::string line =
                    "Logbook " + logbook.name + " received (HTTP " + std::to_string(status) + ")";
                // Adds only the keys present, in this order, as in "Logbook a received (HTTP 200),
                // qxClientErrorCode 12".
                for (const char* key : {"qxClientErrorCode", "qxClientErrorMessage"})
                    if (const auto found = logbook.data.find(key); found != logbook.data.end())
                        line += ", " + std::string(key) + " " + found->second;
                tell(line);
                // A logbook refused with 500 and sent again thus appears once in logbooks_, though
                // both uploads are in uploads_ and both were told. The move comes last because it
                // empties `logbook`.
                if (status == 200)
                    logbooks_.push_back(std::move(logbook));
            }
        });
}

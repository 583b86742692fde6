/*
 * Plays the event logger's two endpoints: each handler records what the client sent, then replies
 * with the status a test scripted. Handlers, setters and the accessors of the records share one
 * mutex, so a test may change answers or read the records while the server runs.
 */
#include "TestSupport/DeviceLogServerModule.h"

void DeviceLogServerModule::setCheckAnswer(std::string json, int status) {
    std::lock_guard lock(mutex_);
    checkAnswer_ = std::move(json);
    checkStatus_ = status;
}

void DeviceLogServerModule::setUploadStatus(int status) {
    std::lock_guard lock(mutex_);
    uploadStatus_ = status;
}

std::string DeviceLogServerModule::checkPath() const {
    return servicePath_ + "/EventLogger/v1/qzCheckMobileLogsRequest/";
}

std::string DeviceLogServerModule::uploadPath() const {
    return servicePath_ + "/EventLogger/EventAlerts/qzEventLoggerService";
}

std::vector<std::string> DeviceLogServerModule::checkedOperators() const {
    // The copy is made under the lock, so later requests do not change what the caller holds.
    std::lock_guard lock(mutex_);
    return checkedOperators_;
}

std::vector<std::string> DeviceLogServerModule::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

void DeviceLogServerModule::install(LocalServer& server) {
    server.on("GET", checkPath() + "*",
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  std::lock_guard lock(mutex_);
                  // Whatever follows the check path is the operator: a path ending in
                  // "qzCheckMobileLogsRequest/op7" records "op7". checkPath() takes no lock, so it
                  // can be called while mutex_ is held.
                  checkedOperators_.push_back(request.path.substr(checkPath().size()));
                  response.status = checkStatus_;
                  response.set_content(checkAnswer_, "application/json");
              });
    server.on("POST", uploadPath(),
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  std::lock_guard lock(mutex_);
                  uploads_.push_back(request.get_param_value("requestJSON"));
                  response.status = uploadStatus_;
                  response.set_content("", "text/plain");
              });
}

#include "TestSupport/SynchronizationServerModule.h"

void SynchronizationServerModule::setPreliminaryData(std::string json, int status) {
    std::lock_guard lock(mutex_);
    preliminaryData_ = std::move(json);
    preliminaryDataStatus_ = status;
}

std::string SynchronizationServerModule::preliminaryDataPath() const {
    return servicePath_ + "/offlinehttp/DataSync/qzSynchronizationInfoService";
}

std::string SynchronizationServerModule::logoffPath() const {
    return servicePath_ + "/offlinehttp/DataSync/qzLogoffService";
}

std::size_t SynchronizationServerModule::preliminaryDataRequestCount() const {
    std::lock_guard lock(mutex_);
    return preliminaryDataRequests_;
}

std::vector<std::string> SynchronizationServerModule::logoffCookies() const {
    std::lock_guard lock(mutex_);
    return logoffCookies_;
}

void SynchronizationServerModule::install(LocalServer& server) {
    server.on("GET", preliminaryDataPath(),
              [this](const LocalServer::Request&, LocalServer::Response& response) {
                  std::lock_guard lock(mutex_);
                  ++preliminaryDataRequests_;
                  response.status = preliminaryDataStatus_;
                  response.set_content(preliminaryData_, "application/json");
              });
    server.on("GET", logoffPath(),
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  std::lock_guard lock(mutex_);
                  logoffCookies_.push_back(request.get_header_value("Cookie"));
                  response.set_content("{}", "application/json");
              });
}

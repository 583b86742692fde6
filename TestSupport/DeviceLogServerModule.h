#pragma once
// The event logger's two endpoints below a service path: the device-log check
// (GET <service>/EventLogger/v1/qzCheckMobileLogsRequest/<operator>) answers a scripted JSON text,
// and the upload (POST <service>/EventLogger/EventAlerts/qzEventLoggerService) keeps the
// "requestJSON" field of each form it receives.

#include <mutex>
#include <string>
#include <vector>

#include "TestSupport/LocalServer.h"

class DeviceLogServerModule : public LocalServerModule {
  public:
    // `servicePath` is the path of the SDK's service URL, for example "/kxweb/KXRestService".
    explicit DeviceLogServerModule(std::string servicePath)
        : servicePath_(std::move(servicePath)) {}

    // What the check answers; "{}" (no logs wanted) until set.
    void setCheckAnswer(std::string json, int status = 200);
    void setUploadStatus(int status);

    std::string checkPath() const;
    std::string uploadPath() const;
    // The operator of each check, percent-decoded, and each upload's "requestJSON", in order.
    std::vector<std::string> checkedOperators() const;
    std::vector<std::string> uploads() const;

    void install(LocalServer& server) override;

  private:
    std::string servicePath_;
    mutable std::mutex mutex_;
    std::string checkAnswer_ = "{}";
    int checkStatus_ = 200;
    int uploadStatus_ = 200;
    std::vector<std::string> checkedOperators_;
    std::vector<std::string> uploads_;
};

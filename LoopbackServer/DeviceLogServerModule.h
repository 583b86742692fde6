#pragma once
// The event logger's endpoints below a service path: the device-log check
// (GET <service>/EventLogger/v1/qzCheckMobileLogsRequest/<operator>) answers a scripted JSON text;
// the analytics configuration (GET <service>/EventLogger/EventAlerts/
// qzEventLoggerConfigurationService) answers the per-logbook settings the test sets; and the
// upload (POST <service>/EventLogger/EventAlerts/qzEventLoggerService), which carries device
// logs as a form and analytics logbooks as text, keeps the "requestJSON" of each request and
// decodes the logbooks in it. Uploads can be failed on script.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class DeviceLogServerModule : public LocalServerModule {
  public:
    // One logbook of an upload: {"name": ..., "data": {...}}.
    struct Logbook {
        std::string name;
        std::map<std::string, std::string> data;
    };

    // `servicePath` is the path of the SDK's service URL, for example "/kxweb/KXRestService".
    explicit DeviceLogServerModule(std::string servicePath)
        : servicePath_(std::move(servicePath)) {}

    // What the check answers; "{}" (no logs wanted) until set.
    void setCheckAnswer(std::string json, int status = 200);
    // What the analytics configuration answers; "{}" (no settings) until set.
    void setConfigurationAnswer(std::string body, int status = 200);
    // The status of uploads after the scripted ones.
    void setUploadStatus(int status);
    // The status of the next upload, before the standing one.
    void enqueueUploadStatus(int status);
    // Hears one line for each configuration fetch and each logbook received (the demo server
    // prints them).
    void setListener(std::function<void(const std::string&)> listener);

    std::string checkPath() const;
    std::string configurationPath() const;
    std::string uploadPath() const;
    // The operator of each check, percent-decoded, and each upload's "requestJSON", in order.
    std::vector<std::string> checkedOperators() const;
    std::vector<std::string> uploads() const;
    // The logbooks of the uploads that were answered 200, in order; uploads that are no JSON
    // array of logbooks add none.
    std::vector<Logbook> logbooks() const;
    std::size_t configurationRequestCount() const;

    void install(LocalServer& server) override;

  private:
    void tell(const std::string& line) const REQUIRES(mutex_);

    // Set at construction, read-only after: not guarded.
    std::string servicePath_;
    mutable veltra::Mutex mutex_;
    std::string checkAnswer_ GUARDED_BY(mutex_) = "{}";
    int checkStatus_ GUARDED_BY(mutex_) = 200;
    std::string configurationAnswer_ GUARDED_BY(mutex_) = "{}";
    int configurationStatus_ GUARDED_BY(mutex_) = 200;
    std::size_t configurationRequests_ GUARDED_BY(mutex_) = 0;
    int uploadStatus_ GUARDED_BY(mutex_) = 200;
    std::deque<int> scriptedUploadStatuses_ GUARDED_BY(mutex_);
    std::vector<std::string> checkedOperators_ GUARDED_BY(mutex_);
    std::vector<std::string> uploads_ GUARDED_BY(mutex_);
    std::vector<Logbook> logbooks_ GUARDED_BY(mutex_);
    std::function<void(const std::string&)> listener_ GUARDED_BY(mutex_);
};

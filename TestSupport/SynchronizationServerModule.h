#pragma once
// The server's offline synchronisation services below a service path, as far as the client store
// uses them so far:
//   GET <service>/offlinehttp/DataSync/qzSynchronizationInfoService  the preliminary data: a
//                                                                    scripted JSON answer
//   GET <service>/offlinehttp/DataSync/qzLogoffService               the session's end: records
//                                                                    the Cookie header
// The synchronisation stream and the binary uploads join it with their clients.

#include <mutex>
#include <string>
#include <vector>

#include "TestSupport/LocalServer.h"

class SynchronizationServerModule : public LocalServerModule {
  public:
    // `servicePath` is the path of the SDK's service URL, for example "/kxweb/KXRestService".
    explicit SynchronizationServerModule(std::string servicePath)
        : servicePath_(std::move(servicePath)) {}

    // What the preliminary-data service answers; no estimation until set.
    void setPreliminaryData(std::string json, int status = 200);

    std::string preliminaryDataPath() const;
    std::string logoffPath() const;

    std::size_t preliminaryDataRequestCount() const;
    // The Cookie header of each log-off request, in order (empty when it had none).
    std::vector<std::string> logoffCookies() const;

    void install(LocalServer& server) override;

  private:
    std::string servicePath_;
    mutable std::mutex mutex_;
    std::string preliminaryData_ = R"({"isOfflineDownloadEstimationEnabled": false})";
    int preliminaryDataStatus_ = 200;
    std::size_t preliminaryDataRequests_ = 0;
    std::vector<std::string> logoffCookies_;
};

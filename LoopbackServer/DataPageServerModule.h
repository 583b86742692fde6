#pragma once
// The data-page endpoint below a service path: GET <service>/mobile/v1/list/source/datapage/<name>
// answers the page set for the (percent-decoded) name, 404 for any other. Rows are generated
// ({"qxName": "qx item <i>", ...}) or given as text; answers can be held until released, so that a
// test sees a download in flight without sleeping.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class DataPageServerModule : public LocalServerModule {
  public:
    static constexpr const char* pagePath = "/mobile/v1/list/source/datapage/";

    explicit DataPageServerModule(std::string servicePath) : servicePath_(std::move(servicePath)) {}
    ~DataPageServerModule();

    // {"qxResults": [...]} with `count` rows: "qxName" "qx item <i>", "qxCity" "qxCity<i % 7>",
    // "qxAmount" "<i>.5", "qxDate" "2024MMDD", "qxIcon" "pi pi-user", "qxNumber" i (a number).
    static std::string rowsBody(std::size_t count);

    void setPage(const std::string& name, std::string body, int status = 200);
    void setRows(const std::string& name, std::size_t count) { setPage(name, rowsBody(count)); }
    void removePage(const std::string& name);
    // Only requests that pass `check` are served; the others get 401 with an invalid_token
    // challenge, as a resource server answers an access token that no longer works.
    void setAccessCheck(std::function<bool(const LocalServer::Request&)> check);

    // While held, answers wait until released (or the module goes away).
    void holdAnswers();
    void releaseAnswers();
    // Requests that arrived and wait for release.
    std::size_t heldRequestCount() const;

    // The decoded page names requested, in order.
    std::vector<std::string> requestedNames() const;

    void install(LocalServer& server) override;

  private:
    struct Page {
        std::string body;
        int status = 200;
    };

    // Set at construction, read-only after: not guarded.
    std::string servicePath_;
    mutable veltra::Mutex mutex_;
    std::condition_variable released_;
    bool holding_ GUARDED_BY(mutex_) = false;
    bool closing_ GUARDED_BY(mutex_) = false;
    std::size_t held_ GUARDED_BY(mutex_) = 0;
    std::map<std::string, Page> pages_ GUARDED_BY(mutex_);
    std::vector<std::string> requestedNames_ GUARDED_BY(mutex_);
    std::function<bool(const LocalServer::Request&)> accessCheck_ GUARDED_BY(mutex_);
};

#pragma once
// The server's search endpoints under a service path: "mobile/v1/search/cache" answers every
// item; "mobile/v1/search/results" answers the items whose title or description holds each word
// of "phrase" (ignoring case) within "categories" (all when empty), after a delay when one is
// set, and records each query; "mobile/v1/search/icons/<Base64 of the id>" answers an icon's
// bytes, 404 for unknown ids, and counts the requests per id.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Mutex.h"

class SearchServerModule : public LocalServerModule {
  public:
    struct Item {
        std::string id;
        std::string categoryID;
        std::string title;
        std::string description;
        std::string userInfo;  // JSON text
        std::optional<std::string> iconID;
    };
    struct Query {
        std::string phrase;
        std::string categories;
        std::optional<std::string> channelId;
    };

    // `servicePath` as "/prweb/api/KXRestService".
    explicit SearchServerModule(std::string servicePath) : servicePath_(std::move(servicePath)) {}
    // Lets delayed answers go.
    ~SearchServerModule() override;

    void setItems(std::vector<Item> items);
    // Answers to a phrase wait this long (real time) before they leave; a phrase of its own
    // delay waits that instead.
    void setResultsDelay(std::chrono::milliseconds delay);
    void setResultsDelay(const std::string& phrase, std::chrono::milliseconds delay);
    // The bytes an icon id answers; ids without bytes get 404.
    void setIcon(const std::string& iconID, std::string bytes, std::string contentType);

    // Answers every waiting query now, and later ones without delay.
    void releaseDelayedAnswers();

    std::vector<Query> queries() const;
    std::size_t iconRequestCount(const std::string& iconID) const;
    std::string path(const std::string& endpoint) const;

    void install(LocalServer& server) override;

  private:
    std::string itemsJSON(const std::vector<const Item*>& items) const;
    void answerResults(const LocalServer::Request& request, LocalServer::Response& response);
    void answerIcon(const LocalServer::Request& request, LocalServer::Response& response);

    struct Icon {
        std::string bytes;
        std::string contentType;
    };
    // Set at construction, read-only after: not guarded.
    std::string servicePath_;
    mutable veltra::Mutex mutex_;
    std::condition_variable released_;
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::vector<Item> items_ GUARDED_BY(mutex_);
    std::chrono::milliseconds delay_ GUARDED_BY(mutex_){0};
    std::map<std::string, std::chrono::milliseconds> phraseDelays_ GUARDED_BY(mutex_);
    std::map<std::string, Icon> icons_ GUARDED_BY(mutex_);
    std::vector<Query> queries_ GUARDED_BY(mutex_);
    std::map<std::string, std::size_t> iconRequests_ GUARDED_BY(mutex_);
};

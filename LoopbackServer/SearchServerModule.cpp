#include "LoopbackServer/SearchServerModule.h"

#include <boost/json.hpp>

#include <algorithm>
#include <sstream>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Mutex.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

}  // namespace

SearchServerModule::~SearchServerModule() {
    releaseDelayedAnswers();
}

void SearchServerModule::releaseDelayedAnswers() {
    veltra::MutexLock lock(mutex_);
    stopping_ = true;
    released_.notify_all();
}

void SearchServerModule::setItems(std::vector<Item> items) {
    veltra::MutexLock lock(mutex_);
    items_ = std::move(items);
}

void SearchServerModule::setResultsDelay(std::chrono::milliseconds delay) {
    veltra::MutexLock lock(mutex_);
    delay_ = delay;
}

void SearchServerModule::setResultsDelay(const std::string& phrase,
                                         std::chrono::milliseconds delay) {
    veltra::MutexLock lock(mutex_);
    phraseDelays_[phrase] = delay;
}

void SearchServerModule::setIcon(const std::string& iconID, std::string bytes,
                                 std::string contentType) {
    veltra::MutexLock lock(mutex_);
    icons_[iconID] = {std::move(bytes), std::move(contentType)};
}

std::vector<SearchServerModule::Query> SearchServerModule::queries() const {
    veltra::MutexLock lock(mutex_);
    return queries_;
}

std::size_t SearchServerModule::iconRequestCount(const std::string& iconID) const {
    veltra::MutexLock lock(mutex_);
    const auto it = iconRequests_.find(iconID);
    return it == iconRequests_.end() ? 0 : it->second;
}

std::string SearchServerModule::path(const std::string& endpoint) const {
    return servicePath_ + "/mobile/v1/search/" + endpoint;
}

std::string SearchServerModule::itemsJSON(const std::vector<const Item*>& items) const {
    boost::json::array array;
    for (const auto* item : items) {
        boost::json::object object{{"id", item->id},
                                   {"categoryId", item->categoryID},
                                   {"title", item->title},
                                   {"description", item->description},
                                   {"userInfo", item->userInfo}};
        if (item->iconID)
            object["iconUrl"] = *item->iconID;
        array.push_back(std::move(object));
    }
    return boost::json::serialize(array);
}

void SearchServerModule::install(LocalServer& server) {
    server.on("GET", path("cache"), [this](const LocalServer::Request&, LocalServer::Response& r) {
        veltra::MutexLock lock(mutex_);
        std::vector<const Item*> all;
        for (const auto& item : items_)
            all.push_back(&item);
        r.set_content(itemsJSON(all), "application/json");
    });
    server.on("GET", path("results"),
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  answerResults(request, response);
              });
    server.on("GET", path("icons/*"),
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  answerIcon(request, response);
              });
}

void SearchServerModule::answerResults(const LocalServer::Request& request,
                                       LocalServer::Response& response) {
    Query query{request.get_param_value("phrase"), request.get_param_value("categories"),
                std::nullopt};
    if (request.has_param("channelId"))
        query.channelId = request.get_param_value("channelId");
    veltra::MutexLock lock(mutex_);
    queries_.push_back(query);
    const auto phraseDelay = phraseDelays_.find(query.phrase);
    const auto delay = phraseDelay == phraseDelays_.end() ? delay_ : phraseDelay->second;
    if (delay.count() > 0 && !stopping_)
        lock.waitFor(released_, delay, [this]() REQUIRES(mutex_) { return stopping_; });
    const auto words = split(asciiLowercase(query.phrase), ' ');
    const auto categories = split(query.categories, ',');
    std::vector<const Item*> found;
    for (const auto& item : items_) {
        const auto text = asciiLowercase(item.title + " " + item.description);
        const bool matches = std::all_of(words.begin(), words.end(), [&](const auto& word) {
            return text.find(word) != std::string::npos;
        });
        const bool inCategory =
            categories.empty() ||
            std::find(categories.begin(), categories.end(), item.categoryID) != categories.end();
        if (matches && inCategory)
            found.push_back(&item);
    }
    response.set_content(itemsJSON(found), "application/json");
}

void SearchServerModule::answerIcon(const LocalServer::Request& request,
                                    LocalServer::Response& response) {
    const auto prefix = path("icons/");
    const auto encoded = request.path.substr(std::min(prefix.size(), request.path.size()));
    const auto decoded = base64Decode(encoded);
    veltra::MutexLock lock(mutex_);
    const std::string iconID = decoded ? std::string(decoded->begin(), decoded->end()) : encoded;
    ++iconRequests_[iconID];
    const auto it = icons_.find(iconID);
    if (!decoded || it == icons_.end()) {
        response.status = 404;
        return response.set_content("no such icon", "text/plain");
    }
    response.set_content(it->second.bytes, it->second.contentType);
}

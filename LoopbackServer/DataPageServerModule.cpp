/*
 * Serves named JSON pages and can park its answers until a test lets them go. One mutex guards the
 * pages, the switches and the records; a parked handler gives it up while it waits on the
 * condition variable, so a test can meanwhile count requests, change pages or release them.
 */
#include "LoopbackServer/DataPageServerModule.h"
#include "Platform/Foundation/Mutex.h"

#include <fmt/format.h>

DataPageServerModule::~DataPageServerModule() {
    veltra::MutexLock lock(mutex_);
    // Overrides holding_, so parked requests wake even when nobody called releaseAnswers().
    closing_ = true;
    released_.notify_all();
}

std::string DataPageServerModule::rowsBody(std::size_t count) {
    std::string body = R"({"qxResults":[)";
    body.reserve(count * 160 + 32);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            body += ',';
        // Doubled braces are literal ones. Row 13 gets "qxCity6", "13.5" and "20240214"; days stay
        // within 1 to 28, so each month has them.
        body += fmt::format(R"({{"qxName":"qx item {0}","qxCity":"qxCity{1}","qxAmount":"{0}.5",)"
                            R"("qxDate":"2024{2:02}{3:02}","qxIcon":"pi pi-user","qxNumber":{0}}})",
                            i, i % 7, i % 12 + 1, i % 28 + 1);
    }
    body += "]}";
    return body;
}

void DataPageServerModule::setPage(const std::string& name, std::string body, int status) {
    veltra::MutexLock lock(mutex_);
    pages_[name] = Page{std::move(body), status};
}

void DataPageServerModule::removePage(const std::string& name) {
    veltra::MutexLock lock(mutex_);
    pages_.erase(name);
}

void DataPageServerModule::holdAnswers() {
    veltra::MutexLock lock(mutex_);
    holding_ = true;
}

void DataPageServerModule::setAccessCheck(std::function<bool(const LocalServer::Request&)> check) {
    veltra::MutexLock lock(mutex_);
    accessCheck_ = std::move(check);
}

void DataPageServerModule::releaseAnswers() {
    veltra::MutexLock lock(mutex_);
    holding_ = false;
    released_.notify_all();
}

std::size_t DataPageServerModule::heldRequestCount() const {
    veltra::MutexLock lock(mutex_);
    return held_;
}

std::vector<std::string> DataPageServerModule::requestedNames() const {
    veltra::MutexLock lock(mutex_);
    return requestedNames_;
}

void DataPageServerModule::install(LocalServer& server) {
    const std::string prefix = servicePath_ + pagePath;
    server.on("GET", prefix + "*",
              [this, prefix](const LocalServer::Request& request, LocalServer::Response& response) {
                  const auto name = request.path.substr(prefix.size());
                  veltra::MutexLock lock(mutex_);
                  // The check runs with mutex_ held, so it must not call back into this module.
                  // Refused requests are neither recorded nor held.
                  if (accessCheck_ && !accessCheck_(request)) {
                      response.status = 401;
                      response.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
                      response.set_content(R"({"error":"invalid_token"})", "application/json");
                      return;
                  }
                  // Recorded before the wait, so a test can see the name while the answer is still
                  // held.
                  requestedNames_.push_back(name);
                  ++held_;
                  lock.wait(released_, [this]() REQUIRES(mutex_) { return !holding_ || closing_; });
                  --held_;
                  // Looked up after the wait: a setPage() or removePage() made while the request
                  // was held decides its answer.
                  const auto page = pages_.find(name);
                  if (page == pages_.end()) {
                      response.status = 404;
                      response.set_content(R"({"qxMessage":"No such data page"})",
                                           "application/json");
                      return;
                  }
                  response.status = page->second.status;
                  response.set_content(page->second.body, "application/json");
              });
}

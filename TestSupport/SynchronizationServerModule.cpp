/*
 * Plays a scripted synchronisation server: install puts the handlers on a LocalServer, and a test
 * sets their answers and reads back what arrived. The test's threads and the handlers share the
 * scripts, counters and records under mutex_. A synchronisation request is recorded, picks its
 * answer and sends it whole, or through a content provider that cuts it into pieces and can stop
 * part-way until releaseHeldAnswers wakes it. The handlers capture `this`, so the module must
 * outlive their use.
 */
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

// Returns a copy, since a handler may append to the list as soon as the lock is gone.
std::vector<std::string> SynchronizationServerModule::logoffCookies() const {
    std::lock_guard lock(mutex_);
    return logoffCookies_;
}

void SynchronizationServerModule::enqueueAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

void SynchronizationServerModule::setStandingAnswer(std::optional<Answer> answer) {
    std::lock_guard lock(mutex_);
    standingAnswer_ = std::move(answer);
}

SynchronizationServerModule::~SynchronizationServerModule() {
    releaseHeldAnswers();
}

std::size_t SynchronizationServerModule::heldAnswers() const {
    std::lock_guard lock(mutex_);
    return heldAnswers_;
}

void SynchronizationServerModule::releaseHeldAnswers() {
    {
        // The flag changes under the mutex the waiters check it with; otherwise one could see
        // false, miss the notification and sleep on. It is not set back, so later answers do not
        // stop at their hold.
        std::lock_guard lock(mutex_);
        holdsReleased_ = true;
    }
    released_.notify_all();
    binaryUploads_.openGate();
}

std::string SynchronizationServerModule::binaryUploadPath() const {
    return servicePath_ + "/offlinehttp/DataSync/qzBinaryUploadService";
}

std::string SynchronizationServerModule::synchronizationPath() const {
    return servicePath_ + "/offlinehttp/DataSync/qzSynchronizationService";
}

std::vector<SynchronizationServerModule::RecordedRequest>
SynchronizationServerModule::synchronizationRequests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void SynchronizationServerModule::install(LocalServer& server) {
    binaryUploads_.install(server, binaryUploadPath());
    server.on("POST", synchronizationPath(),
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  Answer answer{500, {}, "No synchronization answer scripted.", 0};
                  {
                      // Recording and choosing under one lock keeps the queued answers in the
                      // order of the recorded requests.
                      std::lock_guard lock(mutex_);
                      RecordedRequest recorded;
                      // The map holds one value for each name, so of a repeated header only the
                      // last one visited stays.
                      for (const auto& [name, value] : request.headers)
                          recorded.headers[name] = value;
                      recorded.body = request.body;
                      recorded.contentEncoding = request.get_header_value("Content-Encoding");
                      requests_.push_back(std::move(recorded));
                      if (!answers_.empty()) {
                          // A queued answer is used up, while the standing one is copied and
                          // serves again.
                          answer = std::move(answers_.front());
                          answers_.pop_front();
                      } else if (standingAnswer_) {
                          answer = *standingAnswer_;
                      }
                  }
                  response.status = answer.status;
                  for (const auto& [name, value] : answer.headers)
                      response.set_header(name, value);
                  // Not a JSON or text type: the answer goes out uncompressed.
                  constexpr const char* type = "application/octet-stream";
                  if (answer.chunkSize == 0 && !answer.holdAfter)
                      return response.set_content(answer.body, type);
                  // The provider runs after this handler has returned, so it shares ownership of
                  // the body. From here on answer.body is moved from, and sizes come from `body`.
                  auto body = std::make_shared<std::string>(std::move(answer.body));
                  const auto chunk = answer.chunkSize ? answer.chunkSize : body->size();
                  // Without a hold the value lies one past the end, an offset the provider is not
                  // called with.
                  const auto hold = answer.holdAfter.value_or(body->size() + 1);
                  response.set_content_provider(
                      body->size(), type,
                      [this, body, chunk, hold](std::size_t offset, std::size_t length,
                                                httplib::DataSink& sink) {
                          if (offset == hold) {
                              std::unique_lock lock(mutex_);
                              ++heldAnswers_;
                              // Waiting gives up mutex_, so other requests, heldAnswers() and the
                              // release can get in meanwhile.
                              released_.wait(lock, [&] { return holdsReleased_; });
                              --heldAnswers_;
                          }
                          auto count = std::min(length, chunk);
                          // Ends a piece exactly at the hold, so that the test for equality above
                          // meets it. With 10 bytes, pieces of 4 and a hold at 6, the writes are
                          // 0-4 and 4-6, then after the wait 6-10.
                          if (offset < hold)
                              count = std::min(count, hold - offset);
                          return sink.write(body->data() + offset, count);
                      });
              });
    server.on("GET", preliminaryDataPath(),
              [this](const LocalServer::Request&, LocalServer::Response& response) {
                  std::lock_guard lock(mutex_);
                  // Counted before the answer goes out, so a client that has its answer finds its
                  // request in the count.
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

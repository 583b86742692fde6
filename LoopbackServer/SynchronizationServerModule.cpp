/*
 * Answers a client's synchronisation POSTs on a local server, either with scripted answers or with
 * streams generated from a plan, and serves the preliminary data, logoff and binary upload paths
 * beside them. A POST is recorded first, then answered from the queue, the standing answer or the
 * full plan, in that order. A generated answer is made while it is sent: the HTTP library asks for
 * bytes, the body generates just enough pieces, and the delivery settings decide where the stream
 * is split, held or cut. Handlers and the controlling code share their state under one mutex,
 * which is let go before listeners run, answers are held or bytes are written. Held answers wait
 * for a later release or for the module's destruction.
 */
#include "LoopbackServer/SynchronizationServerModule.h"

#include <zlib.h>

#include <boost/json.hpp>

#include "LoopbackServer/ContentCoding.h"
#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/Foundation/Mutex.h"

namespace {

// A gzip coder fed piece by piece, for bodies that are never held whole.
class StreamingGzip {
  public:
    StreamingGzip() {
        // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of
        // the zlib ones, which is what "Content-Encoding: gzip" calls for.
        if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~StreamingGzip() { deflateEnd(&stream_); }
    // zlib's internal state points back to its z_stream, and the destructor frees that state, so a
    // copy would end the same state twice.
    StreamingGzip(const StreamingGzip&) = delete;
    StreamingGzip& operator=(const StreamingGzip&) = delete;

    // Appends whatever compressed bytes zlib gives out, which may be none: without `finish` it may
    // keep input back for a later call. `finish` belongs to the last piece alone, since it writes
    // the trailer. A completely filled buffer means that more output may be waiting, so the loop
    // goes on; when finishing it also goes on until zlib reports the end of the stream.
    void code(std::string_view input, bool finish, std::string& output) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        char buffer[64 * 1024];
        int result;
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer);
            stream_.avail_out = sizeof buffer;
            result = deflate(&stream_, finish ? Z_FINISH : Z_NO_FLUSH);
            output.append(buffer, sizeof buffer - stream_.avail_out);
        } while (stream_.avail_out == 0 || (finish && result != Z_STREAM_END));
    }

  private:
    z_stream stream_{};
};

}  // namespace

// A generated body on its way out: the pieces made so far and not yet sent.
struct SynchronizationServerModule::Body {
    // `prefix`: parts that go out ahead of the generated ones.
    Body(SynchronizationGenerator generator, Delivery delivery, std::string_view prefix = {})
        : generator(std::move(generator)), delivery(std::move(delivery)) {
        // The parameter of the same name has already been moved from, so the member is read here.
        // The prefix goes through the same coder as the generated pieces, so both end up in one
        // gzip stream.
        if (this->delivery.contentEncoding == "gzip") {
            gzip = std::make_unique<StreamingGzip>();
            gzip->code(prefix, false, pending);
        } else {
            pending = prefix;
        }
    }

    // A body made beforehand, sent from where it lies.
    Body(std::shared_ptr<const std::string> made, Delivery delivery)
        : generator(SynchronizationGenerator::Plan{}),
          delivery(std::move(delivery)),
          made(std::move(made)),
          sourceDone(true) {}

    // What is ready to go, from `offset` on.
    std::string_view ready() const { return made ? std::string_view(*made) : pending; }

    // Makes at least `want` bytes ready unless the stream ends first.
    void fill(std::size_t want) {
        // A body made beforehand is complete, and its generator, built from an empty plan, is
        // never asked for a piece.
        if (made)
            return;
        // Drops the sent bytes only once they are more than half of the buffer, so that each erase
        // moves fewer bytes than it frees. With 1000 bytes pending and an offset of 700, the last
        // 300 move to the front; with an offset of 400 nothing moves.
        if (offset > 0 && offset * 2 > pending.size()) {
            pending.erase(0, offset);
            offset = 0;
        }
        // With gzip a piece may add nothing to `pending` yet, so pieces are drawn until enough
        // coded bytes have come out. The generator's end is read right after the piece, because
        // the coder must learn with that same piece that it is the last.
        while (pending.size() - offset < want && !sourceDone) {
            auto piece = generator.next();
            sourceDone = generator.atEnd();
            if (gzip)
                gzip->code(piece, sourceDone, pending);
            else
                pending += piece;
        }
    }

    SynchronizationGenerator generator;
    Delivery delivery;
    std::unique_ptr<StreamingGzip> gzip;
    std::string pending;
    std::shared_ptr<const std::string> made;
    // Position of the next byte within the buffer. It falls back to 0 when `fill` drops sent
    // bytes, whereas `sent` counts from the start of the body and never goes back.
    std::size_t offset = 0;
    bool sourceDone = false;
    std::size_t sent = 0;
};

void SynchronizationServerModule::setPreliminaryData(std::string json, int status) {
    veltra::MutexLock lock(mutex_);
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
    veltra::MutexLock lock(mutex_);
    return preliminaryDataRequests_;
}

std::vector<std::string> SynchronizationServerModule::logoffCookies() const {
    veltra::MutexLock lock(mutex_);
    return logoffCookies_;
}

void SynchronizationServerModule::enqueueAnswer(Answer answer) {
    veltra::MutexLock lock(mutex_);
    answers_.push_back(std::move(answer));
}

void SynchronizationServerModule::setStandingAnswer(std::optional<Answer> answer) {
    veltra::MutexLock lock(mutex_);
    standingAnswer_ = std::move(answer);
}

SynchronizationServerModule::~SynchronizationServerModule() {
    {
        veltra::MutexLock lock(mutex_);
        closing_ = true;
    }
    // Wakes the held answers, whose wait also ends on `closing_`.
    released_.notify_all();
}

std::size_t SynchronizationServerModule::heldAnswers() const {
    veltra::MutexLock lock(mutex_);
    return heldAnswers_;
}

// Takes the mutex itself, so callers must not hold it. The release count is noted on entry and
// only a later release ends the wait: an answer held at count 3 goes on at 4, while one held after
// that release waits for 5. The notification before the wait is for `waitForHeldAnswer`, which
// sleeps on the same condition variable.
void SynchronizationServerModule::holdUntilReleased() {
    veltra::MutexLock lock(mutex_);
    const auto release = releases_;
    ++heldAnswers_;
    released_.notify_all();
    lock.wait(released_, [&]() REQUIRES(mutex_) { return closing_ || releases_ != release; });
    --heldAnswers_;
}

void SynchronizationServerModule::releaseHeldAnswers() {
    {
        veltra::MutexLock lock(mutex_);
        ++releases_;
    }
    released_.notify_all();
    // The binary uploads have a gate of their own, which the same release opens, outside this
    // module's mutex.
    binaryUploads_.openGate();
}

std::string SynchronizationServerModule::binaryUploadPath() const {
    return servicePath_ + "/offlinehttp/DataSync/qzBinaryUploadService";
}

bool SynchronizationServerModule::waitForHeldAnswer(std::chrono::milliseconds limit) {
    veltra::MutexLock lock(mutex_);
    return lock.waitFor(released_, limit, [&]() REQUIRES(mutex_) { return heldAnswers_ > 0; });
}

std::string SynchronizationServerModule::synchronizationPath() const {
    return servicePath_ + "/offlinehttp/DataSync/qzSynchronizationService";
}

std::vector<SynchronizationServerModule::RecordedRequest>
SynchronizationServerModule::synchronizationRequests() const {
    veltra::MutexLock lock(mutex_);
    return requests_;
}

void SynchronizationServerModule::setRequestListener(
    std::function<void(const RecordedRequest&)> listener) {
    veltra::MutexLock lock(mutex_);
    requestListener_ = std::move(listener);
}

// The handlers capture `this`, so the module must outlive the server's use of them.
void SynchronizationServerModule::install(LocalServer& server) {
    binaryUploads_.install(server, binaryUploadPath());
    server.on("POST", synchronizationPath(),
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  // Stands when there is neither a queued answer, a standing one nor a full plan.
                  // A status of 0 never goes out: it marks that the answer is to be generated.
                  Answer answer{500, {}, "No synchronization answer scripted.", 0};
                  std::function<void(const RecordedRequest&)> listener;
                  RecordedRequest recorded;
                  {
                      veltra::MutexLock lock(mutex_);
                      for (const auto& [name, value] : request.headers)
                          recorded.headers[name] = value;
                      recorded.body = request.body;
                      recorded.contentEncoding = request.get_header_value("Content-Encoding");
                      // Recorded before any answer is chosen, so requests that are later held,
                      // refused or cut off are counted too.
                      requests_.push_back(recorded);
                      listener = requestListener_;
                      if (!answers_.empty()) {
                          // A queued answer is used up by one request, while the standing one is
                          // copied and serves again and again.
                          answer = std::move(answers_.front());
                          answers_.pop_front();
                      } else if (standingAnswer_) {
                          answer = *standingAnswer_;
                      } else if (fullPlan_) {
                          answer.status = 0;
                      }
                  }
                  // Called on a copy and without the mutex, so the listener may itself call this
                  // module's locking methods.
                  if (listener)
                      listener(recorded);
                  if (answer.status == 0)
                      return answerGenerated(request, response);
                  response.status = answer.status;
                  for (const auto& [name, value] : answer.headers)
                      response.set_header(name, value);
                  if (answer.contentEncoding == "gzip") {
                      // Coded before the chunk and hold positions are worked out, so for gzip both
                      // count compressed bytes.
                      answer.body = encodeContent("gzip", answer.body);
                      response.set_header("Content-Encoding", "gzip");
                  }
                  // Not a JSON or text type: the answer goes out uncompressed.
                  constexpr const char* type = "application/octet-stream";
                  if (answer.chunkSize == 0 && !answer.holdAfter)
                      return response.set_content(answer.body, type);
                  auto body = std::make_shared<std::string>(std::move(answer.body));
                  const auto chunk = answer.chunkSize ? answer.chunkSize : body->size();
                  // Without a hold the position lies one past the body's size, where no offset
                  // ever comes: 1001 for a body of 1000 bytes.
                  const auto hold = answer.holdAfter.value_or(body->size() + 1);
                  response.set_content_provider(
                      body->size(), type,
                      [this, body, chunk, hold](std::size_t offset, std::size_t length,
                                                httplib::DataSink& sink) {
                          if (offset == hold)
                              holdUntilReleased();
                          auto count = std::min(length, chunk);
                          // Ends a write exactly at the hold position so that the next call finds
                          // it. With 1000 bytes, chunks of 400 and a hold at 500, the writes are
                          // 400 and 100, then the wait, then 400 and 100.
                          if (offset < hold)
                              count = std::min(count, hold - offset);
                          return sink.write(body->data() + offset, count);
                      });
              });
    server.on("GET", preliminaryDataPath(),
              [this](const LocalServer::Request&, LocalServer::Response& response) {
                  veltra::MutexLock lock(mutex_);
                  ++preliminaryDataRequests_;
                  response.status = preliminaryDataStatus_;
                  response.set_content(preliminaryData_, "application/json");
              });
    server.on("GET", logoffPath(),
              [this](const LocalServer::Request& request, LocalServer::Response& response) {
                  veltra::MutexLock lock(mutex_);
                  logoffCookies_.push_back(request.get_header_value("Cookie"));
                  response.set_content("{}", "application/json");
              });
}

void SynchronizationServerModule::setGeneratedPlans(
    SynchronizationGenerator::Plan full, std::optional<SynchronizationGenerator::Plan> delta) {
    veltra::MutexLock lock(mutex_);
    fullPlan_ = std::move(full);
    deltaPlan_ = std::move(delta);
    // The text made beforehand belongs to the former plan, so `makeFullPlanBeforehand` has to be
    // called after this method.
    fullPlanMade_.reset();
}

std::size_t SynchronizationServerModule::makeFullPlanBeforehand() {
    std::optional<SynchronizationGenerator::Plan> plan;
    {
        veltra::MutexLock lock(mutex_);
        // The plan is copied so that the generation below runs without the mutex and requests are
        // not kept waiting. The result is the size of the uncoded text, or 0 without a full plan.
        plan = fullPlan_;
    }
    if (!plan)
        return 0;
    auto made = std::make_shared<std::string>();
    SynchronizationGenerator generator(std::move(*plan));
    while (!generator.atEnd())
        *made += generator.next();
    veltra::MutexLock lock(mutex_);
    fullPlanMade_ = std::move(made);
    return fullPlanMade_->size();
}

void SynchronizationServerModule::setUnknownContinuationAnswer(UnknownContinuation answer) {
    veltra::MutexLock lock(mutex_);
    unknownContinuation_ = answer;
}

void SynchronizationServerModule::forgetRuns() {
    veltra::MutexLock lock(mutex_);
    // A continuation of an earlier run now counts as unknown and is answered as
    // `unknownContinuation_` says.
    answeredPlans_.clear();
}

void SynchronizationServerModule::enqueueDelivery(Delivery delivery) {
    veltra::MutexLock lock(mutex_);
    deliveries_.push_back(std::move(delivery));
}

// Counts bytes as written, so compressed ones for gzip. Scripted answers are not included.
std::size_t SynchronizationServerModule::generatedBytesSent() const {
    veltra::MutexLock lock(mutex_);
    return generatedBytesSent_;
}

void SynchronizationServerModule::answerGenerated(const LocalServer::Request& request,
                                                  LocalServer::Response& response) {
    using Generator = SynchronizationGenerator;
    boost::system::error_code error;
    const auto parsed = boost::json::parse(request.body, error);
    if (error || !parsed.is_object()) {
        response.status = 400;
        return response.set_content("The body is no JSON object.", "text/plain");
    }
    const auto& body = parsed.as_object();
    const auto synchronizationId = request.get_header_value("Veltra-Synchronization-Id");
    Delivery delivery;
    std::optional<Generator::Plan> plan;
    std::optional<Generator::Resume> resume;
    std::string prefix;
    std::shared_ptr<const std::string> made;
    {
        veltra::MutexLock lock(mutex_);
        // One delivery is used up by each request whose body parses, even if an actions-only
        // answer then makes no use of it.
        if (!deliveries_.empty()) {
            delivery = std::move(deliveries_.front());
            deliveries_.pop_front();
        }
    }
    // Handled before the run is noted in `answeredPlans_`, so a later continuation under a new id
    // meets the unknown case below. The wait lies between the two locked blocks because it takes
    // the mutex itself.
    if (delivery.holdOnArrival) {
        // Lost on its way: the server never takes the request in.
        holdUntilReleased();
        response.status = 503;
        return response.set_content("The request never arrived.", "text/plain");
    }
    {
        veltra::MutexLock lock(mutex_);
        if (request.get_header_value("Veltra-Actions-Only") == "true") {
            response.status = 200;
            return response.set_content(SynchronizationStream().schedule(0).text(),
                                        "application/octet-stream");
        }
        const bool stamped =
            body.contains("accessGroupVersionTimestamp") || body.contains("smartStamp");
        bool full = true;
        // This member marks the first request of a run. Without a stamp the client gets the full
        // plan, with either stamp the delta, and the choice is kept under the run's id so that
        // continuations resume the same plan.
        if (body.contains("clientStoreContent")) {
            full = !stamped;
            answeredPlans_[synchronizationId] = full;
        } else if (auto known = answeredPlans_.find(synchronizationId);
                   known != answeredPlans_.end()) {
            full = known->second;
            // With 12 items completed and 300 characters saved, the stream goes on inside the
            // thirteenth command, 300 UTF-16 units in. Without the completed count the plan starts
            // from its beginning.
            if (const auto* completed = body.if_contains("numberOfItemsCompleted")) {
                resume = Generator::Resume{};
                resume->completed = completed->to_number<std::uint64_t>();
                if (const auto* saved = body.if_contains("numberOfCharactersSaved"))
                    resume->charactersSaved = saved->to_number<std::uint64_t>();
                if (const auto* key = body.if_contains("keysOfTheLastRecordSaved")) {
                    resume->lastKey.emplace();
                    for (const auto& value : key->as_array())
                        resume->lastKey->push_back(std::string(value.as_string()));
                }
            }
        } else if (unknownContinuation_ == UnknownContinuation::error) {
            response.status = 500;
            return response.set_content("Unknown synchronization " + synchronizationId,
                                        "text/plain");
        } else {
            // A run whose first request never reached this server (the client went down with it
            // in flight), or one it forgot: it starts afresh under its id. The reset has the
            // client drop what it staged and queue again the actions it sent, which this server
            // never saw.
            full = !stamped && unknownContinuation_ == UnknownContinuation::reset;
            answeredPlans_[synchronizationId] = full;
            // The reset command goes out ahead of the generated parts for any setting that gets
            // here except `delta`. Under `reset` an unstamped client then receives the full plan
            // and a stamped one the delta.
            if (unknownContinuation_ != UnknownContinuation::delta)
                prefix =
                    SynchronizationStream()
                        .part(SynchronizationStream::header({{"responsePartType", "resetCommand"}}))
                        .text();
        }
        plan = full ? fullPlan_ : deltaPlan_;
        // The text made beforehand is uncoded and starts at the plan's beginning, so it fits only
        // a full answer with no resume, prefix or content coding. Anything else is generated anew.
        if (full && !resume && prefix.empty() && delivery.contentEncoding.empty())
            made = fullPlanMade_;
        // When the chosen plan was never set, the client gets a delta without segments instead of
        // an error.
        if (!plan) {
            plan.emplace();
            plan->fullSync = false;
        }
    }
    response.status = 200;
    if (made)
        return sendBody(std::make_shared<Body>(std::move(made), std::move(delivery)), response);
    sendBody(std::make_shared<Body>(Generator(std::move(*plan), std::move(resume)),
                                    std::move(delivery), prefix),
             response);
}

void SynchronizationServerModule::sendBody(std::shared_ptr<Body> body,
                                           LocalServer::Response& response) {
    if (body->delivery.contentEncoding == "gzip")
        response.set_header("Content-Encoding", "gzip");
    // The length is unknown until the generator ends, hence the chunked transfer. The lambda
    // shares ownership of the body, which keeps it alive between calls.
    response.set_chunked_content_provider(
        "application/octet-stream", [this, body](std::size_t, httplib::DataSink& sink) {
            auto& delivery = body->delivery;
            // A chunk size of 0 is raised to 1, because a count of 0 is taken below as the end of
            // the body.
            const auto chunk = std::max<std::size_t>(1, delivery.chunkSize);
            body->fill(chunk);
            // Fetched after `fill`, which may move or reallocate the buffer under an older view.
            // The view covers the whole buffer, so the offset is applied here and again at the
            // write.
            const auto ready = body->ready();
            auto count = std::min(chunk, ready.size() - body->offset);
            if (count == 0) {
                sink.done();
                return true;
            }
            // Returning false makes the library break the connection without the closing chunk.
            // With chunks of 400 and a cut at 1000, the writes are 400, 400 and 200, and the next
            // call fails. The end of the body is tested first, so a cut at or past it has no
            // effect.
            if (delivery.cutAfter) {
                if (body->sent >= *delivery.cutAfter)
                    return false;
                count = std::min(count, *delivery.cutAfter - body->sent);
            }
            if (delivery.holdAfter) {
                if (body->sent == *delivery.holdAfter) {
                    holdUntilReleased();
                    // Cleared so that the answer is held once. If cut and hold name the same byte,
                    // the cut comes first and nothing is held.
                    delivery.holdAfter.reset();
                } else if (body->sent < *delivery.holdAfter) {
                    count = std::min(count, *delivery.holdAfter - body->sent);
                }
            }
            if (!sink.write(ready.data() + body->offset, count))
                return false;
            // Both counters advance only after a successful write, and the mutex is taken just for
            // the total that other threads read.
            body->offset += count;
            body->sent += count;
            veltra::MutexLock lock(mutex_);
            generatedBytesSent_ += count;
            return true;
        });
}

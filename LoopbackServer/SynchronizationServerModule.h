#pragma once
// The server's offline synchronisation services below a service path, as far as the client store
// uses them so far:
//   GET <service>/offlinehttp/DataSync/qzSynchronizationInfoService  the preliminary data: a
//                                                                    scripted JSON answer
//   GET <service>/offlinehttp/DataSync/qzLogoffService               the session's end: records
//                                                                    the Cookie header
//   POST <service>/offlinehttp/DataSync/qzSynchronizationService     the synchronisation: records
//                                                                    each request (headers and
//                                                                    inflated JSON body) and
//                                                                    answers the scripted streams
//                                                                    in order, else streams
//                                                                    generated from plans
//   POST <service>/offlinehttp/DataSync/qzBinaryUploadService       the binary uploads
//                                                                    (BinaryUploadService)
// Generated answers follow the protocol: a forwarding request without a stamp gets the full plan,
// one with a stamp the delta plan; an actions-only request gets a schedule of 0 seconds; a
// continuation gets the plan its synchronisation id was answered with, resumed after
// "numberOfItemsCompleted" (at "numberOfCharactersSaved" into an item, after the batchCUD record
// of "keysOfTheLastRecordSaved", without the initial part), or the whole of it without that key.
// A continuation of an id the server never answered (the run's first request was lost, or the
// server forgot its runs) starts that run afresh: a reset, then the plan its stamp asks for, or
// the delta plan whatever it says (a server that keeps the stamp it last sent the installation);
// or, as servers that know no reset for it do, fails with 500 "Unknown synchronization <id>".

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer/BinaryUploadService.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationGenerator.h"
#include "Platform/Foundation/Mutex.h"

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

    // One answer of the synchronisation service: a status, header fields and a body (a
    // SynchronizationStream text). The body goes out as it is, in pieces of `chunkSize` bytes
    // when that is set (a slow server for stop()).
    struct Answer {
        int status = 200;
        std::map<std::string, std::string> headers;
        std::string body;
        std::size_t chunkSize = 0;
        // When set, the body stops after this many bytes until releaseHeldAnswers() (a server
        // in the middle of a long answer).
        std::optional<std::size_t> holdAfter;
        // "gzip" sends the body gzip-coded, with its Content-Encoding.
        std::string contentEncoding;
    };
    // One recorded synchronisation request.
    struct RecordedRequest {
        std::map<std::string, std::string> headers;
        // The JSON text; the server inflates a gzip body before it is recorded.
        std::string body;
        std::string contentEncoding;
    };
    // Answers the next request; without a queued answer the standing one goes out, and without
    // that the service answers 500.
    void enqueueAnswer(Answer answer);
    void setStandingAnswer(std::optional<Answer> answer);
    // The answers that have stopped at their hold and wait.
    std::size_t heldAnswers() const;
    // Waits until an answer stops at its hold; false when `limit` of real time ran out first.
    bool waitForHeldAnswer(std::chrono::milliseconds limit);
    // Lets the answers held now go on (a later hold holds again) and opens the uploads' gate;
    // the destructor lets all go.
    void releaseHeldAnswers();
    ~SynchronizationServerModule() override;
    std::string synchronizationPath() const;
    std::vector<RecordedRequest> synchronizationRequests() const;
    // Told of each synchronisation request as it arrives, on the server's thread, before it is
    // answered.
    void setRequestListener(std::function<void(const RecordedRequest&)> listener);

    std::string binaryUploadPath() const;
    BinaryUploadService& binaryUploads() { return binaryUploads_; }

    // How a continuation of an id the server never answered is answered: a reset and the plan
    // the request's stamp asks for, a reset and the delta plan (an empty delta without one), the
    // delta plan alone, or 500.
    enum class UnknownContinuation { reset, resetToDelta, delta, error };
    void setUnknownContinuationAnswer(UnknownContinuation answer);
    // The server restarts and knows none of the runs it answered: their continuations are
    // answered as above.
    void forgetRuns();

    // Generated answers once no scripted one is queued; without a delta plan a stamped
    // forwarding gets an empty delta.
    void setGeneratedPlans(SynchronizationGenerator::Plan full,
                           std::optional<SynchronizationGenerator::Plan> delta = std::nullopt);
    // Makes the full plan's answer now and keeps it: the full plan from its start then goes out
    // as made (uncoded), with no generation while it is sent, as a benchmark whose baseline
    // makes its rows before its clock starts needs. Answers the size of the text.
    std::size_t makeFullPlanBeforehand();
    // How the next generated answers go out, in order; after them each goes whole in pieces of
    // 64 KiB. `cutAfter` ends the connection after so many bytes (of the coded body).
    struct Delivery {
        std::size_t chunkSize = 64 * 1024;
        std::optional<std::size_t> holdAfter;
        std::optional<std::size_t> cutAfter;
        std::string contentEncoding;
        // The request waits on arrival until releaseHeldAnswers() and is then dropped unanswered,
        // as one the server never took in (a client killed while it is in flight).
        bool holdOnArrival = false;
    };
    void enqueueDelivery(Delivery delivery);
    // The bytes of generated bodies sent so far, all answers together.
    std::size_t generatedBytesSent() const;

    void install(LocalServer& server) override;

  private:
    struct Body;
    void holdUntilReleased();
    void answerGenerated(const LocalServer::Request& request, LocalServer::Response& response);
    void sendBody(std::shared_ptr<Body> body, LocalServer::Response& response);

    const std::string servicePath_;
    mutable veltra::Mutex mutex_;
    std::string preliminaryData_ GUARDED_BY(mutex_) =
        R"({"isOfflineDownloadEstimationEnabled": false})";
    int preliminaryDataStatus_ GUARDED_BY(mutex_) = 200;
    std::size_t preliminaryDataRequests_ GUARDED_BY(mutex_) = 0;
    std::vector<std::string> logoffCookies_ GUARDED_BY(mutex_);
    std::deque<Answer> answers_ GUARDED_BY(mutex_);
    std::optional<Answer> standingAnswer_ GUARDED_BY(mutex_);
    std::condition_variable released_;
    std::uint64_t releases_ GUARDED_BY(mutex_) = 0;
    bool closing_ GUARDED_BY(mutex_) = false;
    std::size_t heldAnswers_ GUARDED_BY(mutex_) = 0;
    std::vector<RecordedRequest> requests_ GUARDED_BY(mutex_);
    std::function<void(const RecordedRequest&)> requestListener_ GUARDED_BY(mutex_);
    std::optional<SynchronizationGenerator::Plan> fullPlan_ GUARDED_BY(mutex_);
    std::optional<SynchronizationGenerator::Plan> deltaPlan_ GUARDED_BY(mutex_);
    std::shared_ptr<const std::string> fullPlanMade_ GUARDED_BY(mutex_);
    // Whether each synchronisation id was answered with the full plan.
    std::map<std::string, bool> answeredPlans_ GUARDED_BY(mutex_);
    UnknownContinuation unknownContinuation_ GUARDED_BY(mutex_) = UnknownContinuation::reset;
    std::deque<Delivery> deliveries_ GUARDED_BY(mutex_);
    std::size_t generatedBytesSent_ GUARDED_BY(mutex_) = 0;
    // Locks its own state: not guarded.
    BinaryUploadService binaryUploads_;
};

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
//                                                                    in order
//   POST <service>/offlinehttp/DataSync/qzBinaryUploadService       the binary uploads
//                                                                    (BinaryUploadService)

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport/BinaryUploadService.h"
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
    // Lets every held answer (and every later one) go on, and opens the uploads' gate; the
    // destructor does too.
    void releaseHeldAnswers();
    ~SynchronizationServerModule() override;
    std::string synchronizationPath() const;
    std::vector<RecordedRequest> synchronizationRequests() const;

    std::string binaryUploadPath() const;
    BinaryUploadService& binaryUploads() { return binaryUploads_; }

    void install(LocalServer& server) override;

  private:
    std::string servicePath_;
    mutable std::mutex mutex_;
    std::string preliminaryData_ = R"({"isOfflineDownloadEstimationEnabled": false})";
    int preliminaryDataStatus_ = 200;
    std::size_t preliminaryDataRequests_ = 0;
    std::vector<std::string> logoffCookies_;
    std::deque<Answer> answers_;
    std::optional<Answer> standingAnswer_;
    std::condition_variable released_;
    bool holdsReleased_ = false;
    std::size_t heldAnswers_ = 0;
    std::vector<RecordedRequest> requests_;
    BinaryUploadService binaryUploads_;
};

#pragma once
// The state behind URL sessions and their tasks, and the engine that runs tasks on the load
// loop. Internal to URL loading.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/TimerScheduler.h"
#include "Platform/URLLoading/BackgroundTaskStore.h"
#include "Platform/URLLoading/CurlTransfer.h"
#include "Platform/URLLoading/DelegateInvoker.h"
#include "Platform/URLLoading/RequestCoding.h"
#include "Platform/URLLoading/URLCache.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionTask.h"
#include "Platform/URLLoading/URLSessionTaskMetrics.h"

enum class TaskKind { data, upload, download };

struct TaskCore;

// Hands the events of a task's current transfer to the task, whose current state it finds: one
// serves every hop. Held in the task, so that a transfer costs no client of its own.
class TaskTransferClient final : public TransferClient {
  public:
    void bind(const std::shared_ptr<TaskCore>& task) { task_ = task; }

    bool transferDidReceiveHeaders(int statusCode, std::string httpVersion,
                                   HeaderLines lines) override;
    DataResult transferDidReceiveData(const std::uint8_t* data, std::size_t length) override;
    void transferDidMakeProgress(std::int64_t totalBodyBytesSent) override;
    void transferDidComplete(CURLcode result) override;

  private:
    std::weak_ptr<TaskCore> task_;
};

// What a task needs while it runs. Load loop thread only.
struct RunState {
    enum class Phase { idle, running, finished };
    // How the body of the current hop is taken.
    enum class Mode { none, hold, notModified, deliver, download };
    enum class Hold { none, redirect, challenge };

    Phase phase = Phase::idle;
    std::uint64_t generation = 0;
    bool suspended = false;
    // The task's bytesReceived: this thread is its only writer, and reads it here without the
    // task's lock.
    std::int64_t received = 0;

    // The current hop: the request as the task sees it, and as it went out (with its header
    // lines for curl, until its transfer takes them).
    URLRequest hopRequest;
    URLRequest sentRequest;
    std::optional<CurlHeaderLines> headerLines;
    std::shared_ptr<BodySource> bodySource;
    std::shared_ptr<InputStream> bodyStream;  // the stream bodySource was made from
    // Outlives the transfer, which refers to it. The transfer lives in place: a task makes one
    // per hop.
    TaskTransferClient client;
    std::optional<CurlTransfer> transfer;
    std::string hostKey;
    bool holdsHostSlot = false;
    bool waitingForSlot = false;
    bool waitingForTrust = false;
    bool awaitingDecision = false;
    int redirects = 0;
    int credentialAttempts = 0;
    std::optional<TransferCredential> credential;

    Mode mode = Mode::none;
    Hold hold = Hold::none;
    std::shared_ptr<const HTTPURLResponse> hopResponse;
    Bytes buffered;
    bool awaitingDisposition = false;
    bool synthetic = false;  // the body is `buffered`, not a transfer
    bool transferDone = false;
    bool pausedForBackpressure = false;
    // Body bytes and progress of the current pass, handed to the delegate queue once at its end.
    Bytes pendingBody;
    bool bodyFlushScheduled = false;
    // Body bytes posted to the delegate and not yet taken. The delegate queue takes them off
    // without a trip to the load loop, which it wakes only when `resumeWanted` says that the
    // transfer waits for room.
    std::atomic<std::int64_t> inFlight{0};
    std::atomic<bool> resumeWanted{false};
    ErrorPtr abortError;

    // The URL cache.
    CachedURLResponsePtr cached;
    bool conditional = false;
    bool storeCandidate = false;
    std::int64_t cacheBodyLimit = 0;  // the largest body the cache keeps, read at the response
    Bytes cacheBody;

    // Downloads.
    std::optional<ResumeInfo> resume;
    std::filesystem::path file;
    FileDescriptor fd;
    std::int64_t written = 0;
    std::int64_t resumeOffset = 0;
    bool keepFile = false;
    // A progress call on its way to the delegate, or waiting for its time, by direction.
    bool writeProgressPosted = false;
    bool sendProgressPosted = false;
    std::int64_t postedWritten = 0;
    std::int64_t postedSent = 0;
    // When progress last went to the delegate: the next waits until a pace has passed.
    std::chrono::steady_clock::time_point writtenPostedAt{};
    std::chrono::steady_clock::time_point sentPostedAt{};

    // Time-outs.
    Clock::TimePoint lastActivity{};
    Clock::TimePoint resourceDeadline{};
    bool timerArmed = false;
    TimerScheduler::Token timer = 0;

    URLSessionTaskMetrics metrics;
    Clock::Date hopFetchStart{};
    bool hopRecorded = false;  // the current transfer's transaction is in `metrics`
};

// A data task's body and completion go to the delegate queue without waiting for the delegate's
// answer to the response (no round trip through the load loop); on the delegate queue they wait
// here until the answer has come, and a cancel drops the body and turns the completion into the
// cancellation.
class DispositionGate {
  public:
    using Call = UniqueFunction<void(URLSessionDelegate* delegate, bool cancelled)>;

    // Before the response goes to the delegate.
    void arm();
    // The delegate's answer, from any thread. True when held calls now need a flush() on the
    // delegate queue.
    bool decide(bool cancelled);
    // Delegate queue: runs `call` now, unless the answer is awaited or held calls go first.
    void run(URLSessionDelegate* delegate, Call call);
    // Delegate queue: runs the held calls in order.
    void flush(URLSessionDelegate* delegate);

  private:
    enum class State { open, pending, cancelled };
    veltra::Mutex mutex_;
    State state_ GUARDED_BY(mutex_) = State::open;
    bool flushing_ GUARDED_BY(mutex_) = false;
    std::deque<Call> held_ GUARDED_BY(mutex_);
};

struct TaskCore {
    TaskCore(TaskKind kind, std::uint64_t identifier, std::shared_ptr<URLSession> session,
             std::optional<URLRequest> request);

    const TaskKind kind;
    const std::uint64_t identifier;
    // Tasks keep their session alive.
    const std::shared_ptr<URLSession> session;
    std::weak_ptr<URLSessionTask> owner;
    // The owner again when it is a data (or upload) task, for the calls that take one: found
    // without a cast at each of them.
    std::weak_ptr<URLSessionDataTask> dataOwner;
    const std::shared_ptr<Progress> progress;
    const std::optional<URLRequest> originalRequest;
    // Upload tasks: the body given with the task.
    std::shared_ptr<BodySource> uploadBody;
    std::optional<std::filesystem::path> uploadFile;
    URLSession::DataCompletion dataCompletion;
    URLSession::DownloadCompletion downloadCompletion;
    bool hasCompletionHandler = false;
    // Downloads made from resume data.
    std::optional<ResumeInfo> resumeInfo;
    bool unreadableResumeData = false;
    // Background tasks: persisted, and whether taken up from a previous session.
    bool persisted = false;
    bool restored = false;
    std::optional<BackgroundTaskRecord> finishedRecord;
    bool madeAfterInvalidation = false;

    mutable veltra::Mutex mutex;  // guards the fields up to `run`
    URLSessionTask::State state GUARDED_BY(mutex) = URLSessionTask::State::suspended;
    bool resumedOnce GUARDED_BY(mutex) = false;
    std::optional<URLRequest> currentRequest GUARDED_BY(mutex);
    URLResponsePtr response GUARDED_BY(mutex);
    ErrorPtr error GUARDED_BY(mutex);
    std::int64_t bytesReceived GUARDED_BY(mutex) = 0;
    std::int64_t bytesSent GUARDED_BY(mutex) = 0;
    std::int64_t expectedToSend GUARDED_BY(mutex) = 0;
    std::int64_t expectedToReceive GUARDED_BY(mutex) = -1;
    std::optional<std::string> taskDescription GUARDED_BY(mutex);
    float priority GUARDED_BY(mutex) = 0.5f;

    // Delegate queue only: what the coalesced progress calls reported last.
    std::int64_t reportedWritten = 0;
    std::int64_t reportedSent = 0;

    DispositionGate gate;  // thread-safe itself

    // What the task's last events carry: written by the loading thread as the task finishes,
    // taken by the delegate queue's call that delivers them. Held here rather than in that call,
    // which then needs no room of its own.
    struct Ending {
        std::shared_ptr<URLSessionTask> owner;
        ErrorPtr error;
        std::optional<Bytes> body;
        std::optional<URL> location;
        URLResponsePtr response;
        URLSessionTaskMetrics metrics;
    };
    Ending ending;
    // Likewise the answer handed to the URL cache as the task succeeds.
    struct Store {
        std::shared_ptr<URLSessionDataTask> owner;
        std::shared_ptr<URLCache> cache;
        URLRequest request;
        std::shared_ptr<const HTTPURLResponse> response;
        CachedURLResponse::StoragePolicy policy{};
        bool ask = false;
        Bytes body;
    };
    Store store;

    RunState run;  // load loop thread only
};

struct URLSession::Impl {
    // Set by make() (and shared()) before the session is handed out, read-only after.
    std::shared_ptr<URLSessionConfiguration> configuration;
    std::shared_ptr<OperationQueue> delegateQueue;
    std::shared_ptr<DelegateInvoker> invoker;
    bool isShared = false;
    // The session's connections and TLS sessions. They were verified against the authorities
    // trusted when they were made: a transfer that trusts otherwise (the process's authorities
    // changed, or their files) gets a share of its own, and the old one goes once its transfers
    // have left it. Load loop thread only, but for the first share.
    CURLSH* share = nullptr;
    std::optional<std::string> shareTrust;
    std::vector<CURLSH*> retiredShares;
    std::atomic<std::uint64_t> nextIdentifier{1};
    std::optional<BackgroundTaskStore> store;
    // Set when the session stands for a process that ended: nothing more reaches its delegate.
    std::atomic<bool> abandoned{false};

    mutable veltra::Mutex mutex;  // guards the fields below
    std::shared_ptr<URLSessionDelegate> delegate GUARDED_BY(mutex);
    std::optional<std::string> description GUARDED_BY(mutex);
    bool invalidating GUARDED_BY(mutex) = false;
    bool invalidationDelivered GUARDED_BY(mutex) = false;
    std::map<std::uint64_t, std::shared_ptr<URLSessionTask>> tasks
        GUARDED_BY(mutex);  // not completed
    int restoredPending GUARDED_BY(mutex) = 0;

    // Load loop thread only.
    struct TrustState {
        bool decided = false;
        std::vector<std::weak_ptr<TaskCore>> waiting;
    };
    std::map<std::string, int> hostActive;
    std::map<std::string, std::deque<std::weak_ptr<TaskCore>>> hostWaiting;
    std::map<std::string, TrustState> trust;

    ~Impl();
};

// A download that goes on where an earlier one stopped.
struct ResumeRange {
    std::int64_t offset = 0;
    const ResumeInfo* resume = nullptr;
};

// A hop's request as it goes out and what its transfer needs of it.
struct HopPreparation {
    URLRequest sent;
    std::string hostKey;
    bool hasBody = false;
    CurlHeaderLines headerLines;
};

// What the URL cache's answer means for a load.
struct CacheChoice {
    enum class Kind { load, serve, revalidate, unavailable };
    Kind kind = Kind::load;
    CachedURLResponsePtr cached;  // to serve or to revalidate
};

// The first start of a task as the thread that resumes it worked it out, so that the loading
// thread, which drives every transfer of the process, only starts the transfer.
struct PreparedStart {
    std::optional<CacheChoice> cacheChoice;  // when the cache was asked, and answered in memory
    std::optional<HopPreparation> hop;       // the first hop, unless the cache answers
};

// The engine: each function runs on the load loop thread, except prepareStart().
namespace engine {

// Any thread, before the task starts: nothing for a task whose start needs the loading thread
// (restored and resumed downloads, file URLs, a cache answer that must be read from disk).
std::optional<PreparedStart> prepareStart(const TaskCore& task);
void resume(const std::shared_ptr<TaskCore>& task,
            std::optional<PreparedStart> prepared = std::nullopt);
void suspend(const std::shared_ptr<TaskCore>& task);
// With `resumeData`, a download's resume data (or nothing) is handed over first.
void cancel(const std::shared_ptr<TaskCore>& task,
            std::optional<CompletionHandler<void(std::optional<Bytes>)>> resumeData = std::nullopt);
// Drops the task without any event, as the end of the process would.
void abandon(const std::shared_ptr<TaskCore>& task);

}  // namespace engine

// Writes a background task's record (load loop thread, or before the task is shared).
void persistTask(const std::shared_ptr<TaskCore>& task);
// The delegate that a call on the delegate queue goes to: the session's, held in `holder`; a
// delegate that does nothing once the session was abandoned or let its delegate go.
URLSessionDelegate* delegateToCall(URLSession& session,
                                   std::shared_ptr<URLSessionDelegate>& holder);
// Runs a delegate call (invocable with a URLSessionDelegate*) on the session's delegate queue.
// `moreFollow`: a piece of a body that is still arriving (see DelegateInvoker::post()).
template <class Call>
void postToDelegate(URLSession& session, Call&& call, bool moreFollow = false) {
    // The call is held in place with the session: one allocation at most.
    session.impl().invoker->post(
        [self = session.shared_from_this(), call = std::forward<Call>(call)]() mutable {
            std::shared_ptr<URLSessionDelegate> holder;
            call(delegateToCall(*self, holder));
        },
        moreFollow);
}
// After a task's last event: takes it out of the session, and completes invalidation when due.
void sessionTaskDidFinish(URLSession& session, const std::shared_ptr<TaskCore>& task);

// A connection and TLS session cache for one session.
CURLSH* makeConnectionShare();
// Load loop thread: the session's share for a transfer trusting `trust` (the identity of its
// authorities' files).
CURLSH* connectionShareFor(URLSession::Impl& session, const std::string& trust);
// Drops the saved record of a background task. Done before its completion is delivered, so
// that a restart never delivers a completion a second time.
void forgetPersistedTask(URLSession& session, const std::shared_ptr<TaskCore>& task);
// The folder of temporary download files (created on demand).
std::filesystem::path downloadsDirectory(const URLSession& session);

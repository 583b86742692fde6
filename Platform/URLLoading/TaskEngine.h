#pragma once
// The steps of the task engine that its files share: the life of a task on the load loop, from
// its start (TaskEngineStart) through its hops (TaskEngineHops), responses and bodies
// (TaskEngineResponses), redirects and challenges (TaskEngineHopEnds), progress
// (TaskEngineProgress) to its one completion (TaskEngineCompletion). Time-outs and the entry
// points live in TaskEngine.cpp. Every function runs on the load loop thread. Internal.

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/URLLoading/BodyBlocks.h"
#include "Platform/URLLoading/URLSessionInternal.h"

namespace engine::detail {

using TaskPtr = std::shared_ptr<TaskCore>;

// Bytes handed to the delegate and not yet consumed before receiving pauses.
inline constexpr std::int64_t maximumBytesInFlight = 4 * 1024 * 1024;
// The body of a redirect or challenge response is kept until the decision.
inline constexpr std::size_t maximumHeldBody = 4 * 1024 * 1024;
inline constexpr int maximumRedirects = 16;
// Body bytes for the delegate are handed over in blocks of at most this size: small pieces of a
// pass go together. Blocks of 256 KiB and 1 MiB were measured three to four times slower
// through a stream task (the writer then waits on its reader in the middle of a block).
inline constexpr std::size_t collectedBlockSize = bodyblocks::blockSize;
// A block from the transfer at least this large says that more follow.
inline constexpr std::size_t largeReceiveBlock = 16 * 1024;

// --- Shared vocabulary (TaskEngine.cpp).

// Seconds as a clock duration, bounded so that "never" cannot overflow the clock.
Clock::Duration seconds(double value);
URLSession::Impl& sessionOf(const TaskCore& task);
const URLSessionConfiguration& configurationOf(const TaskCore& task);
bool isDataKind(const TaskCore& task);
// Delegate data callbacks go to the delegate unless a completion handler collects the body.
bool usesDelegateForData(const TaskCore& task);
void setResponse(TaskCore& task, URLResponsePtr response);
std::string lowerScheme(const URL& url);
int portOf(const URL& url);
// Scheme, host and port: the key of connection slots and trust decisions.
std::string hostKeyOf(const URL& url);

// --- Time-outs (TaskEngine.cpp).

void armTimer(const TaskPtr& task);
void disarmTimer(RunState& run);
void noteActivity(const TaskPtr& task);

// --- Progress and counts (TaskEngineProgress.cpp).

// A received count for the task's progress, taken on the loading thread and given to the
// progress on the delegate queue.
struct ReceivedProgress {
    std::int64_t received;
    std::int64_t expected;
    void applyTo(TaskCore& task) const;
};
// Records `received`; what the progress is to be told, nothing for uploads (their progress
// counts what they send).
std::optional<ReceivedProgress> noteReceived(const TaskPtr& task, std::int64_t received);
void reportReceived(const TaskPtr& task, std::int64_t received);
void reportWritten(const TaskPtr& task);
void reportSent(const TaskPtr& task, std::int64_t sent);
// Before the last events: progress not reported yet goes out first.
void flushProgress(const TaskPtr& task);
void pauseAsNeeded(TaskCore& task);

// --- Hops (TaskEngineHops.cpp).

void storeCookies(const TaskCore& task, const URLRequest& request, const HTTPURLResponse& response);
// The body of a hop: the upload's own body, or the request's body or stream.
std::shared_ptr<BodySource> bodyFor(const TaskPtr& task, const URLRequest& request,
                                    bool keepUploadBody);

// The request of a hop as it goes out: the session's additional fields, the stored cookies, the
// validators of a cached answer being revalidated, the range of a resumed download; and its
// header lines for curl. Any thread: it reads only what does not change once the task exists.
HopPreparation prepareHop(const TaskCore& task, const URLRequest& request,
                          const CachedURLResponse* revalidated, const ResumeRange& range,
                          bool hasBody);
// Sends the hop now (trust and a connection slot allowing): `prepared` when the resuming thread
// composed it (for this request and body), else composed here.
void sendHop(const TaskPtr& task, URLRequest request,
             std::optional<HopPreparation> prepared = std::nullopt);
void releaseSlot(TaskCore& task);

// --- Responses and bodies (TaskEngineResponses.cpp).

struct ChosenChallenge {
    const char* method;
    long curlScheme;
    std::optional<std::string> realm;
};

// The strongest scheme offered that the session can answer.
std::optional<ChosenChallenge> chooseChallenge(const HTTPURLResponse& response);
// The final response of the task: told to the delegate (data tasks) before any of its body.
void startDelivery(const TaskPtr& task, const URLResponsePtr& response);
bool openDownloadFile(const TaskPtr& task, bool append);
// `lines` with canonical names. Returns false to abort the transfer (run.abortError says why).
bool onHeaders(const TaskPtr& task, int statusCode, std::string httpVersion,
               HTTPURLResponse::HeaderLines lines);
bool onData(const TaskPtr& task, const std::uint8_t* data, std::size_t length);
// `progress`, when given, reaches the task's progress in the same call, just before the bytes.
void postData(const TaskPtr& task, Bytes bytes, bool counted,
              std::optional<ReceivedProgress> progress = std::nullopt);
// Hands the body bytes and received count collected in this pass to the delegate queue. Done at
// the end of the pass, and before any later event of the task.
void flushReceivedBody(const TaskPtr& task);

// --- Ends of hops (TaskEngineHopEnds.cpp).

void onTransferComplete(const TaskPtr& task, CURLcode result);
// Adds the current transfer's transaction to the task's metrics, once, also when the transfer
// ends early (a time-out, a cancellation).
void recordTransaction(RunState& run);
ErrorPtr withResumeData(const ErrorPtr& error, const Bytes& data);

// --- Completion (TaskEngineCompletion.cpp).

std::optional<Bytes> makeResumeData(const TaskPtr& task);
void closeFile(RunState& run);
// Ends everything the task runs: timer, connection slot, transfer, file. False when it had
// ended already.
bool stopRunning(TaskCore& task);
void finish(const TaskPtr& task, ErrorPtr error);
void finish(const TaskPtr& task, ErrorPtr error, std::optional<Bytes> body,
            std::optional<URL> location);
void completeSuccess(const TaskPtr& task);
void completeDownload(const TaskPtr& task);
// Whole responses without a transfer: from the cache, a file URL, or a held response.
void deliverWhole(const TaskPtr& task, URLResponsePtr response, Bytes body);

// --- Starting (TaskEngineStart.cpp).

void start(const TaskPtr& task, std::optional<PreparedStart> prepared);

}  // namespace engine::detail

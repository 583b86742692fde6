// Starting a task: file URLs, the URL cache lookup, resume data checks, then the first hop.

#include <fstream>
#include <limits>
#include <map>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MIMEType.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/HTTPHeaderParsing.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/TaskEngine.h"
#include "Platform/URLLoading/URLCachePolicy.h"
#include "Platform/URLLoading/URLError.h"

namespace engine::detail {

// --- Starting.

namespace {

// File URLs are read whole, on a pool thread, and answered with a plain (non-HTTP) response.
void serveFile(const TaskPtr& task, const URL& url) {
    // Set before the read is queued and cleared when its answer is back on the load loop.
    task->run.awaitingDecision = true;
    // Remembered so that the answer can be matched to the hop that asked: if the task has moved to
    // another generation by then, the result is dropped.
    const std::uint64_t generation = task->run.generation;
    // The closure holds the task weakly, so a slow read does not keep a released task alive. It
    // works on its own copy of the URL and touches no task state on the pool thread.
    DispatchQueue::global()->async([weak = std::weak_ptr<TaskCore>(task), url, generation] {
        std::error_code ec;
        const std::filesystem::path path = url.path();
        std::optional<Bytes> data;
        // The failure used when no later test finds a better reason. Directories are tested first
        // because opening one as a stream can succeed on POSIX systems. A path that exists but
        // does not open is reported as a permission problem.
        URLError::Code failure = URLError::fileDoesNotExist;
        if (std::filesystem::is_directory(path, ec)) {
            failure = URLError::fileIsDirectory;
        } else if (std::ifstream in(path, std::ios::binary); in) {
            data = Bytes(std::istreambuf_iterator<char>(in), {});
        } else if (std::filesystem::exists(path, ec)) {
            failure = URLError::noPermissionsToReadFile;
        }
        // Run state belongs to the load loop, so the outcome is carried back there. The lambda is
        // mutable so that the bytes can be moved out of it instead of copied.
        LoadLoop::shared().post([weak, url, generation, data = std::move(data), failure]() mutable {
            auto task = weak.lock();
            if (!task || task->run.generation != generation ||
                task->run.phase != RunState::Phase::running)
                return;
            task->run.awaitingDecision = false;
            if (!data)
                return finish(task, URLError::make(failure, url));
            // The expected length is the number of bytes actually read, and an unknown extension
            // falls back to a generic binary type.
            auto response = std::make_shared<const URLResponse>(
                url, mimeTypeForExtension(url.pathExtension()).value_or("application/octet-stream"),
                static_cast<std::int64_t>(data->size()), std::nullopt);
            deliverWhole(task, std::move(response), std::move(*data));
        });
    });
}

// A request's own policy wins unless it is useProtocolCachePolicy, which counts as "not set" and
// gives way to the session configuration's policy.
URLRequest::CachePolicy effectiveCachePolicy(const TaskCore& task, const URLRequest& request) {
    return request.cachePolicy() == URLRequest::CachePolicy::useProtocolCachePolicy
               ? configurationOf(task).requestCachePolicy()
               : request.cachePolicy();
}

// reloadRevalidatingCacheData is let through although it is a reload policy: it needs the stored
// entry to build a conditional request.
bool consultsCache(const TaskCore& task, const URLRequest& request) {
    const auto policy = effectiveCachePolicy(task, request);
    return task.kind == TaskKind::data && configurationOf(task).urlCache() &&
           request.httpMethod() == "GET" && !cachepolicy::requestBypassesCache(request) &&
           policy != URLRequest::CachePolicy::reloadIgnoringLocalCacheData &&
           policy != URLRequest::CachePolicy::reloadIgnoringLocalAndRemoteCacheData;
}

// What the cache's answer (or its lack) means for this load. Any thread.
CacheChoice chooseFromCache(const TaskCore& task, const URLRequest& request,
                            const CachedURLResponsePtr& cached) {
    // The two policies that return cached data are settled before any freshness check, so they
    // serve even a stale entry. Without an entry, returnCacheDataDontLoad gives unavailable, while
    // returnCacheDataElseLoad falls through to the default choice at the end.
    const auto policy = effectiveCachePolicy(task, request);
    if (policy == URLRequest::CachePolicy::returnCacheDataDontLoad)
        return {cached ? CacheChoice::Kind::serve : CacheChoice::Kind::unavailable, cached};
    if (cached && policy == URLRequest::CachePolicy::returnCacheDataElseLoad)
        return {CacheChoice::Kind::serve, cached};
    // Freshness is judged for HTTP responses; another kind of stored response ends in the default
    // choice.
    if (cached && std::dynamic_pointer_cast<const HTTPURLResponse>(cached->response())) {
        const bool always = policy == URLRequest::CachePolicy::reloadRevalidatingCacheData;
        const auto decision = cachepolicy::decide(request, *cached, Clock::currentDate(), always);
        if (decision.use == cachepolicy::Decision::Use::cached)
            return {CacheChoice::Kind::serve, cached};
        if (decision.use == cachepolicy::Decision::Use::revalidate)
            return {CacheChoice::Kind::revalidate, cached};
    }
    return {};
}

// Where the cache paths meet: a lookup in memory, one on disk, and a choice prepared by the
// resuming thread. A prepared hop is used when the choice leads to the network and is dropped
// otherwise.
void applyCacheChoice(const TaskPtr& task, CacheChoice choice, std::optional<HopPreparation> hop) {
    RunState& run = task->run;
    run.awaitingDecision = false;
    noteActivity(task);
    const URLRequest request = *task->originalRequest;
    switch (choice.kind) {
        case CacheChoice::Kind::serve: {
            // A load served from the cache still gets a transaction in the metrics, with equal
            // start and end dates.
            URLSessionTaskTransactionMetrics transaction;
            transaction.request = request;
            transaction.response = choice.cached->response();
            transaction.fetchStartDate = Clock::currentDate();
            transaction.responseEndDate = transaction.fetchStartDate;
            transaction.resourceFetchType =
                URLSessionTaskTransactionMetrics::ResourceFetchType::localCache;
            run.metrics.transactionMetrics.push_back(std::move(transaction));
            {
                // currentRequest is shared with other threads and needs the lock; the run state
                // beside it is written without one.
                veltra::MutexLock lock(task->mutex);
                task->currentRequest = request;
            }
            run.hopRequest = request;
            return deliverWhole(task, choice.cached->response(), choice.cached->data());
        }
        case CacheChoice::Kind::unavailable:
            return finish(task, URLError::make(URLError::resourceUnavailable, request.url()));
        case CacheChoice::Kind::revalidate:
            // Both must be set before the hop is sent: onHeaders treats a 304 as "not modified"
            // when run.conditional is set, and otherwise as an ordinary response.
            run.cached = std::move(choice.cached);
            run.conditional = true;
            break;
        case CacheChoice::Kind::load:
            break;
    }
    sendHop(task, request, std::move(hop));
}

void onCacheLookup(const TaskPtr& task, CachedURLResponsePtr cached) {
    applyCacheChoice(task, chooseFromCache(*task, *task->originalRequest, cached), std::nullopt);
}

// Accepts direct children and nothing deeper: for the folder /d, /d/f passes and /d/sub/f does
// not. Paths are canonicalized first, so /d/../e/f is compared as /e/f and symbolic links are
// followed.
bool isInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto canonicalFile = std::filesystem::weakly_canonical(file, ec);
    const auto canonicalFolder = std::filesystem::weakly_canonical(folder, ec);
    return !ec && canonicalFile.parent_path() == canonicalFolder;
}

// Resume data comes back from the caller: its file must be one of ours.
void prepareResume(const TaskPtr& task) {
    // A failed check returns without an error and leaves the resume fields of the run untouched;
    // the task then goes on without this resume data.
    RunState& run = task->run;
    const auto& info = *task->resumeInfo;
    const auto& impl = sessionOf(*task);
    const bool ours = isInsideFolder(info.file, downloadsDirectory(*task->session)) ||
                      (impl.store && isInsideFolder(info.file, impl.store->directory()));
    std::error_code ec;
    // If the size cannot be read, file_size returns the largest unsigned value, which the cast
    // turns into -1, so the file is refused like one that is too short.
    if (!ours || !std::filesystem::is_regular_file(info.file, ec) ||
        static_cast<std::int64_t>(std::filesystem::file_size(info.file, ec)) < info.bytes ||
        info.bytes <= 0) {
        return;
    }
    // The file may hold more than the recorded count. openDownloadFile appends at its end, so that
    // end must equal the resume offset: a file of 1200 bytes with info.bytes at 1000 is cut to
    // 1000, and onHeaders then expects a Content-Range beginning "bytes 1000-".
    std::filesystem::resize_file(info.file, static_cast<std::uintmax_t>(info.bytes), ec);
    if (ec)
        return;
    run.resume = info;
    run.file = info.file;
    run.resumeOffset = info.bytes;
}

}  // namespace

// Runs on the load loop and settles the cases that need no network first. Without a prepared start
// it then checks the URL, sets up body and resume state, and consults the cache before the first
// hop.
void start(const TaskPtr& task, std::optional<PreparedStart> prepared) {
    assertOnLoadLoop();
    RunState& run = task->run;
    run.phase = RunState::Phase::running;
    const auto clock = Clock::current();
    run.metrics.taskInterval.start = clock->date();
    const double resource = configurationOf(*task).timeoutIntervalForResource();
    run.lastActivity = clock->now();
    // A resource timeout of zero or less counts as infinite.
    run.resourceDeadline =
        run.lastActivity +
        seconds(resource > 0 ? resource : std::numeric_limits<double>::infinity());
    const auto& url = task->originalRequest ? task->originalRequest->url() : std::nullopt;
    if (task->madeAfterInvalidation)
        return finish(task, URLError::make(URLError::cancelled, url));
    if (task->unreadableResumeData)
        return finish(task, URLError::make(URLError::cannotDecodeRawData, std::nullopt));
    // A download that had already finished is answered from its record: the response is rebuilt
    // from the stored status and headers, with 200 if no status was kept, and set before the file
    // check, so it is there even when the file has gone.
    if (task->finishedRecord) {
        const auto& record = *task->finishedRecord;
        run.file = *record.downloadFile;
        if (auto response =
                HTTPURLResponse::make(*record.request.url(), record.statusCode.value_or(200),
                                      std::string("HTTP/1.1"), record.headerLines)) {
            setResponse(*task, response);
        }
        std::error_code ec;
        if (!std::filesystem::exists(run.file, ec))
            return finish(task, URLError::make(URLError::cannotOpenFile, url));
        return finish(task, nullptr, std::nullopt, URL::fileURL(run.file));
    }
    if (!url)
        return finish(task, URLError::make(URLError::badURL, std::nullopt));
    run.hopRequest = *task->originalRequest;
    // This path skips the resume check and persistTask below; prepareStart returns nothing for
    // downloads and for persisted or restored tasks.
    if (prepared) {
        // The resuming thread checked the URL and asked the cache already.
        run.bodySource = bodyFor(task, *task->originalRequest, true);
        if (prepared->cacheChoice)
            return applyCacheChoice(task, std::move(*prepared->cacheChoice),
                                    std::move(prepared->hop));
        return sendHop(task, *task->originalRequest, std::move(prepared->hop));
    }
    const std::string scheme = lowerScheme(*url);
    // An upload to a file URL is not served here and ends as an unsupported URL just below.
    if (scheme == "file" && task->kind != TaskKind::upload)
        return serveFile(task, *url);
    if (scheme != "http" && scheme != "https")
        return finish(task, URLError::make(URLError::unsupportedURL, url));
    if (const auto host = url->host(); !host || host->empty())
        return finish(task, URLError::make(URLError::badURL, url));
    run.bodySource = bodyFor(task, *task->originalRequest, true);
    if (task->resumeInfo)
        prepareResume(task);
    persistTask(task);
    if (!consultsCache(*task, *task->originalRequest))
        return sendHop(task, *task->originalRequest);

    // Set ahead of both lookups, since applyCacheChoice clears it whichever of them answers.
    run.awaitingDecision = true;
    armTimer(task);
    // Most loads find their answer, or that there is none, in memory: only a look at the disk
    // goes to another thread.
    const auto& cache = configurationOf(*task).urlCache();
    // Two levels of "nothing": an empty optional means memory cannot tell and the disk must be
    // asked, while a null response inside it is a known miss and goes straight on.
    if (auto atHand = cache->responseAtHand(*task->originalRequest))
        return onCacheLookup(task, std::move(*atHand));
    const std::uint64_t generation = run.generation;
    DispatchQueue::global()->async([weak = std::weak_ptr<TaskCore>(task), cache,
                                    request = *task->originalRequest, generation] {
        auto cached = cache->cachedResponse(request);
        LoadLoop::shared().post([weak, cached, generation] {
            auto task = weak.lock();
            if (task && task->run.generation == generation &&
                task->run.phase == RunState::Phase::running)
                onCacheLookup(task, cached);
        });
    });
}

}  // namespace engine::detail

namespace engine {

using namespace detail;

// Does the thread-independent part of start ahead of time and changes nothing in the task. An
// empty result is no error: start then does all the steps itself, and reports a bad URL or scheme.
std::optional<PreparedStart> prepareStart(const TaskCore& task) {
    // What prepareStart reads was set when the task was made and never changes.
    if (task.kind == TaskKind::download || task.persisted || task.restored ||
        task.madeAfterInvalidation || !task.originalRequest)
        return std::nullopt;
    const URLRequest& request = *task.originalRequest;
    const auto& url = request.url();
    if (!url)
        return std::nullopt;
    const std::string scheme = lowerScheme(*url);
    if ((scheme != "http" && scheme != "https") || url->host().value_or("").empty())
        return std::nullopt;
    PreparedStart prepared;
    if (consultsCache(task, request)) {
        const auto& cache = configurationOf(task).urlCache();
        auto atHand = cache->responseAtHand(request);
        // Memory cannot tell, and the disk is not read here; start sends that lookup to another
        // thread.
        if (!atHand)
            return std::nullopt;
        prepared.cacheChoice = chooseFromCache(task, request, *atHand);
        const auto kind = prepared.cacheChoice->kind;
        // Neither kind goes to the network, so the hop stays empty.
        if (kind == CacheChoice::Kind::serve || kind == CacheChoice::Kind::unavailable)
            return prepared;
    }
    const bool hasBody = task.kind == TaskKind::upload
                             ? task.uploadBody != nullptr
                             : request.httpBodyStream() || request.httpBody();
    // The entry to revalidate is passed along because run.cached is not set until applyCacheChoice
    // runs on the load loop.
    const auto* revalidated =
        prepared.cacheChoice && prepared.cacheChoice->kind == CacheChoice::Kind::revalidate
            ? prepared.cacheChoice->cached.get()
            : nullptr;
    prepared.hop = prepareHop(task, request, revalidated, {}, hasBody);
    return prepared;
}

}  // namespace engine

/*
 * Makes URL sessions and their tasks, keeps the tables that hold both alive, and ends sessions in
 * order. The make functions build a TaskCore, wrap it in a task and enter it in the session's
 * table; the transfers themselves run as commands on LoadLoop, and results go out through
 * postToDelegate. When a task ends, sessionTaskDidFinish takes it from the table, and the last one
 * to go lets a pending invalidation through. Background sessions also have a store of task
 * records: persistTask writes them, forgetPersistedTask removes them, and restoreBackgroundTasks
 * turns them back into tasks when a session with the same identifier is made. The session's mutex
 * guards its table, its delegate and the invalidation flags.
 */
#include "Platform/URLLoading/URLSession.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <type_traits>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "Platform/URLLoading/URLSessionInternal.h"
#include "Platform/URLLoading/URLSessionTesting.h"

namespace {

const OSLog& backgroundTasksLog() {
    static const NoDestructor<OSLog> log("com.veltra.URLLoading", "BackgroundTasks");
    return *log;
}

// Sessions that have not finished invalidating. They keep themselves alive, as on the
// platform; the registry is never destroyed, so nothing runs at exit.
struct Registry {
    veltra::Mutex mutex;
    std::vector<std::shared_ptr<URLSession>> sessions GUARDED_BY(mutex);

    static Registry& shared() {
        static NoDestructor<Registry> registry;
        return *registry;
    }

    void add(std::shared_ptr<URLSession> session) {
        veltra::MutexLock lock(mutex);
        sessions.push_back(std::move(session));
    }
    void remove(const URLSession* session) {
        // Declared before the lock, so it is destroyed after the unlock: this may be the last
        // reference, and the session's destructor must not run with the registry locked.
        std::shared_ptr<URLSession> removed;
        veltra::MutexLock lock(mutex);
        auto found = std::find_if(sessions.begin(), sessions.end(),
                                  [&](const auto& s) { return s.get() == session; });
        if (found == sessions.end())
            return;
        removed = std::move(*found);
        sessions.erase(found);
    }
    // Sessions without an identifier never match, as an empty optional is unequal to any string.
    // An invalidated session still counts until its delegate has been told and remove has run, so
    // its identifier is not free before that.
    bool hasBackgroundSession(const std::string& identifier) {
        veltra::MutexLock lock(mutex);
        return std::any_of(sessions.begin(), sessions.end(), [&](const auto& session) {
            return session->impl().configuration->identifier() == identifier;
        });
    }
};

// Never destroyed: delegate queue threads may still call it while the process exits.
URLSessionDelegate& defaultDelegate() {
    static NoDestructor<URLSessionDelegate> delegate;
    return *delegate;
}

// Called after each event that may complete an invalidation: the request itself and the end of a
// task. It goes on only when invalidation was asked for, has not been delivered and no task is
// left in the table. Setting the flag under the same lock as the test lets just one of several
// racing callers deliver.
void deliverInvalidationIfDue(URLSession& session) {
    auto& impl = session.impl();
    {
        veltra::MutexLock lock(impl.mutex);
        if (!impl.invalidating || impl.invalidationDelivered || !impl.tasks.empty())
            return;
        impl.invalidationDelivered = true;
    }
    auto self = session.shared_from_this();
    // Its idle connections close now rather than with the last reference to the session, which
    // a caller may keep for long. A later command: the last transfer's handle has left the share
    // by then (else the share stays for the destructor).
    LoadLoop::shared().post([self] {
        // libcurl refuses to clean up a share that a transfer's handle is still attached to. The
        // pointer is then kept, and Impl's destructor tries again; on success it is cleared so
        // that the share is not freed twice.
        auto& share = self->impl().share;
        if (share && curl_share_cleanup(share) == CURLSHE_OK)
            share = nullptr;
        std::erase_if(self->impl().retiredShares,
                      [](CURLSH* retired) { return curl_share_cleanup(retired) == CURLSHE_OK; });
    });
    // The delegate hears of the end first, and only then are the session's reference to it and the
    // registry's reference to the session dropped. That breaks the cycle when a delegate owns its
    // session. `self` keeps the session alive through all of it.
    postToDelegate(session, [self](URLSessionDelegate* delegate) {
        delegate->didBecomeInvalid(self, nullptr);
        // Outlives the inner lock, so that a delegate destroyed here can call back into the
        // session without meeting its own locked mutex.
        std::shared_ptr<URLSessionDelegate> released;
        {
            veltra::MutexLock lock(self->impl().mutex);
            released = std::move(self->impl().delegate);
        }
        Registry::shared().remove(self.get());
    });
}

// What a failed step with a background task's record means for the task.
void sayRecordFailure(const TaskCore& task, std::string_view step, int failure,
                      std::string_view meaning) {
    // `failure` is an errno value. A session without an identifier is written as an empty name.
    const auto& session = task.session->impl().configuration->identifier();
    os_log_with_type(backgroundTasksLog(), OSLogType::error,
                     fmt::format("The record of background task {} of session \"{}\" {} ({}, "
                                 "errno {}): {}",
                                 task.identifier, session.value_or(""), step,
                                 std::strerror(failure), failure, meaning));
}

// Works in two passes: first the records become tasks in the table, then those that were running
// are resumed. Resuming inside the first loop could let a task finish before the count of restored
// tasks is set.
void restoreBackgroundTasks(const std::shared_ptr<URLSession>& session) {
    auto& impl = session->impl();
    std::vector<std::shared_ptr<TaskCore>> restored;
    std::uint64_t highest = 0;
    for (auto& record : impl.store->load()) {
        const TaskKind kind = record.kind == BackgroundTaskRecord::Kind::upload
                                  ? TaskKind::upload
                                  : TaskKind::download;
        auto core = std::make_shared<TaskCore>(kind, record.identifier, session, record.request);
        // Not yet shared: locked only for the analysis.
        veltra::MutexLock coreLock(core->mutex);
        core->persisted = true;
        // Suspended tasks are not counted among those whose end leads to didFinishEvents: they
        // wait for a resume that may never come, and would hold the event back.
        core->restored = !record.suspended;
        core->taskDescription = record.taskDescription;
        core->state =
            record.suspended ? URLSessionTask::State::suspended : URLSessionTask::State::running;
        if (kind == TaskKind::upload) {
            core->uploadFile = record.uploadFile;
            // The body is read from the file again, so the file has to outlast the process that
            // made the task.
            core->uploadBody = BodySource::fromFile(*record.uploadFile);
        } else if (record.transferFinished && record.downloadFile) {
            // Has to be tested before the resume case: a finished download usually has an entity
            // tag too, and would otherwise be taken for a partial file to be continued.
            core->finishedRecord = record;
        } else if (record.downloadFile && (record.entityTag || record.lastModified)) {
            // A partial file can be continued only when an entity tag or modification date lets
            // the server confirm that the content is still the same. The offset is the size on
            // disk: a file of 4096 bytes goes on from 4096, and one whose size cannot be read
            // counts as 0.
            std::error_code ec;
            const auto size = std::filesystem::file_size(*record.downloadFile, ec);
            core->resumeInfo = ResumeInfo{
                record.request,   *record.downloadFile, ec ? 0 : static_cast<std::int64_t>(size),
                record.entityTag, record.lastModified,  record.expectedLength};
        } else if (record.downloadFile) {
            // Without either validator the bytes cannot be matched to what the server holds now,
            // so the partial file goes and the task has no resume info. A failed removal is
            // ignored.
            std::error_code ec;
            std::filesystem::remove(*record.downloadFile, ec);
        }
        const bool restoredTask = core->restored;
        // Released before the session's mutex is taken below, so the two are not held together and
        // no lock order between them arises.
        coreLock.unlock();
        std::shared_ptr<URLSessionTask> task;
        if (kind == TaskKind::upload)
            task = std::make_shared<URLSessionUploadTask>(core);
        else
            task = std::make_shared<URLSessionDownloadTask>(core);
        // The core learns its task only now, since the task is constructed from the core. The cast
        // gives null for a task that is not a URLSessionDataTask.
        core->owner = task;
        core->dataOwner = std::dynamic_pointer_cast<URLSessionDataTask>(task);
        highest = std::max(highest, record.identifier);
        veltra::MutexLock lock(impl.mutex);
        impl.tasks.emplace(core->identifier, std::move(task));
        if (restoredTask)
            restored.push_back(core);
    }
    // New identifiers go on above the restored ones, so a new task cannot overwrite an old record:
    // records 3 and 7 give 8 next, and no records give 1.
    impl.nextIdentifier = highest + 1;
    {
        // Set before the first resume is posted. sessionTaskDidFinish counts down only from above
        // zero, so an end that came earlier would be lost and the count would never reach zero.
        veltra::MutexLock lock(impl.mutex);
        impl.restoredPending = static_cast<int>(restored.size());
    }
    for (const auto& core : restored)
        LoadLoop::shared().post([core] { engine::resume(core); });
}

}  // namespace

// The request is missing for a download made from resume data that could not be decoded;
// persistTask writes no record for such a task.
TaskCore::TaskCore(TaskKind kind, std::uint64_t identifier, std::shared_ptr<URLSession> session,
                   std::optional<URLRequest> request)
    : kind(kind),
      identifier(identifier),
      session(std::move(session)),
      progress(Progress::discreteProgress(-1)),
      originalRequest(std::move(request)) {}

// The handles are moved into the command because this object is gone by the time LoadLoop runs it.
// Nothing is posted when invalidation has already cleaned up the share and no retired ones are
// left.
URLSession::Impl::~Impl() {
    auto shares = std::move(retiredShares);
    if (share)
        shares.push_back(share);
    if (!shares.empty())
        LoadLoop::shared().post([shares = std::move(shares)] {
            for (CURLSH* each : shares)
                curl_share_cleanup(each);
        });
}

// Lets the session's transfers reuse connections, TLS sessions and DNS answers. No lock callbacks
// are set, so libcurl does not guard the share and it must not be used from two threads at once;
// the cleanups of sessions are posted to LoadLoop for that reason.
CURLSH* makeConnectionShare() {
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    return share;
}

// Gives the share for a transfer that trusts the authorities described by `trust`. With "A", "A",
// "B" in turn, the first call records "A", the second returns the same share, and the third
// retires it and returns a new one; going back to "A" makes yet another. After invalidation has
// cleaned up the share this returns null and makes no new one. It touches the session's shares
// without the mutex, so it belongs on LoadLoop, like the cleanup in deliverInvalidationIfDue.
CURLSH* connectionShareFor(URLSession::Impl& session, const std::string& trust) {
    // Shares whose last transfer has left them close their connections now.
    std::erase_if(session.retiredShares,
                  [](CURLSH* retired) { return curl_share_cleanup(retired) == CURLSHE_OK; });
    if (!session.shareTrust) {
        session.shareTrust = trust;
    } else if (*session.shareTrust != trust && session.share) {
        // A kept connection, or a resumed TLS session, would skip the verification that the
        // authorities now trusted ask for.
        session.retiredShares.push_back(session.share);
        session.share = makeConnectionShare();
        session.shareTrust = trust;
    }
    return session.share;
}

// `holder` keeps the delegate alive during the call even if the session drops its own reference
// meanwhile, so it must live as long as the returned pointer is used. It has to come in empty: an
// abandoned session leaves it untouched, and gets the default delegate that way.
URLSessionDelegate* delegateToCall(URLSession& session,
                                   std::shared_ptr<URLSessionDelegate>& holder) {
    if (!session.impl().abandoned) {
        veltra::MutexLock lock(session.impl().mutex);
        holder = session.impl().delegate;
    }
    return holder ? holder.get() : &defaultDelegate();
}

// An abandoned session leaves its records in place, as a process that died would, so that the next
// session with the identifier finds them. A failed removal is logged with one of two outcomes,
// depending on whether the record could at least be marked as ended.
void forgetPersistedTask(URLSession& session, const std::shared_ptr<TaskCore>& task) {
    auto& impl = session.impl();
    if (impl.abandoned || !task->persisted || !impl.store)
        return;
    const auto removal = impl.store->remove(task->identifier);
    if (removal.failure)
        sayRecordFailure(*task, "could not be removed for good", removal.failure,
                         removal.markedEnded
                             ? "it says the task ended, and a later start removes it instead of "
                               "taking the task up."
                             : "a restart may take the ended task up again.");
}

void sessionTaskDidFinish(URLSession& session, const std::shared_ptr<TaskCore>& task) {
    auto& impl = session.impl();
    if (impl.abandoned)
        return;
    bool eventsDelivered = false;
    // Holds the task until the function returns, so that its last reference is not dropped under
    // the session's mutex.
    std::shared_ptr<URLSessionTask> removed;
    {
        veltra::MutexLock lock(impl.mutex);
        // The identity test matters besides the identifier: the entry is erased only when it
        // belongs to this very core.
        if (auto found = impl.tasks.find(task->identifier);
            found != impl.tasks.end() && found->second->core() == task) {
            removed = std::move(found->second);
            impl.tasks.erase(found);
        }
        // With two restored tasks the count goes 2, 1, 0, and just the step to 0 posts
        // didFinishEvents. When nothing running was restored it is 0 from the start and this stays
        // silent.
        if (task->restored && impl.restoredPending > 0)
            eventsDelivered = --impl.restoredPending == 0;
    }
    if (eventsDelivered) {
        auto self = session.shared_from_this();
        postToDelegate(session,
                       [self](URLSessionDelegate* delegate) { delegate->didFinishEvents(self); });
    }
    // Comes after the post above, so that didFinishEvents is handed over before didBecomeInvalid
    // when the same task completes both.
    deliverInvalidationIfDue(session);
}

// Writes the whole record anew from the task's present state. `run` is read without the task's
// mutex, so this must not overlap with a change to it; makeTask calls it before the task is handed
// out. A persisted task implies a session with a store, which is why the store is used below
// without a test.
void persistTask(const std::shared_ptr<TaskCore>& task) {
    if (!task->persisted || !task->originalRequest)
        return;
    const RunState& run = task->run;
    BackgroundTaskRecord record;
    record.identifier = task->identifier;
    record.kind = task->kind == TaskKind::upload ? BackgroundTaskRecord::Kind::upload
                                                 : BackgroundTaskRecord::Kind::download;
    record.request = *task->originalRequest;
    {
        veltra::MutexLock lock(task->mutex);
        record.taskDescription = task->taskDescription;
    }
    // An idle run is stored as suspended, and restoreBackgroundTasks does not resume such a task
    // by itself.
    record.suspended = run.phase == RunState::Phase::idle;
    record.uploadFile = task->uploadFile;
    if (!run.file.empty())
        record.downloadFile = run.file;
    // These validators decide what a restart can do with a partial file: with neither,
    // restoreBackgroundTasks deletes it and the download begins again.
    if (run.hopResponse && run.mode == RunState::Mode::download) {
        record.entityTag = run.hopResponse->value("ETag");
        record.lastModified = run.hopResponse->value("Last-Modified");
        record.expectedLength = run.hopResponse->expectedContentLength();
        record.statusCode = run.hopResponse->statusCode();
        record.headerLines = run.hopResponse->headerLines();
    }
    record.transferFinished = run.phase == RunState::Phase::finished;
    if (const int failure = task->session->impl().store->save(record)) {
        // The transfer goes on in this process; only a restart would lose it.
        sayRecordFailure(*task, "did not reach the disk", failure,
                         "the task goes on, but a restart before it ends loses it.");
    }
}

// A background session keeps its downloads in the store's directory, where a later process can
// find them through the records; other sessions use the temporary directory. The path is returned
// even if the directory could not be created.
std::filesystem::path downloadsDirectory(const URLSession& session) {
    const auto& impl = session.impl();
    std::filesystem::path directory =
        impl.store ? impl.store->directory()
                   : ApplicationHome::temporaryDirectory() / "URLSessionDownloads";
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    return directory;
}

URLSession::URLSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

URLSession::~URLSession() = default;

std::shared_ptr<URLSession> URLSession::shared() {
    static const NoDestructor<std::shared_ptr<URLSession>> session([] {
        auto made = make(URLSessionConfiguration::defaultConfiguration());
        // Set before anyone else can see the session. It turns finishTasksAndInvalidate and
        // invalidateAndCancel into no-ops, so one user of the shared session cannot end it for the
        // others.
        made->impl().isShared = true;
        return made;
    }());
    return *session;
}

// The session works on its own copy of the configuration, so later changes by the caller do not
// reach it. It is then held by the registry until invalidation is delivered; dropping the returned
// pointer does not end it.
std::shared_ptr<URLSession> URLSession::make(
    const std::shared_ptr<URLSessionConfiguration>& configuration,
    std::shared_ptr<URLSessionDelegate> delegate, std::shared_ptr<OperationQueue> delegateQueue) {
    veltra::precondition(configuration != nullptr, "URLSession made without a configuration");
    auto impl = std::make_unique<Impl>();
    impl->configuration = configuration->copy();
    if (!delegateQueue) {
        delegateQueue = std::make_shared<OperationQueue>();
        // One operation at a time, so delegate calls on this queue do not overlap. A queue passed
        // in by the caller keeps its own limit.
        delegateQueue->setMaxConcurrentOperationCount(1);
        delegateQueue->setName("URLSession delegate queue");
    }
    impl->delegateQueue = delegateQueue;
    impl->invoker = std::make_shared<DelegateInvoker>(std::move(delegateQueue));
    {
        veltra::MutexLock lock(impl->mutex);
        impl->delegate = std::move(delegate);
    }
    LoadLoop::shared();  // initialises curl before the first share handle
    impl->share = makeConnectionShare();
    const auto& identifier = impl->configuration->identifier();
    if (identifier) {
        // Must come before the session is added to the registry, or it would find itself. Two
        // sessions on one identifier would share the same records and both take up the same tasks.
        veltra::precondition(
            !Registry::shared().hasBackgroundSession(*identifier),
            "A background URL session with this identifier already exists in this process");
        // Whether a store is present is what the rest of the code tests to tell a background
        // session from others.
        impl->store.emplace(*identifier);
    }
    auto session = std::make_shared<URLSession>(std::move(impl));
    Registry::shared().add(session);
    // Needs the finished shared pointer, since each restored core holds the session.
    if (identifier)
        restoreBackgroundTasks(session);
    return session;
}

std::shared_ptr<URLSessionConfiguration> URLSession::configuration() const {
    // A copy again, so changing the result has no effect on the running session.
    return impl_->configuration->copy();
}

const std::shared_ptr<OperationQueue>& URLSession::delegateQueue() const {
    return impl_->delegateQueue;
}

// Null when none was given, and again once didBecomeInvalid has been delivered.
std::shared_ptr<URLSessionDelegate> URLSession::delegate() const {
    veltra::MutexLock lock(impl_->mutex);
    return impl_->delegate;
}

std::optional<std::string> URLSession::sessionDescription() const {
    veltra::MutexLock lock(impl_->mutex);
    return impl_->description;
}

void URLSession::setSessionDescription(std::optional<std::string> description) {
    veltra::MutexLock lock(impl_->mutex);
    impl_->description = std::move(description);
}

namespace {

// Common path of the task functions. `configure` fills in handlers, body or resume info, and runs
// first because the checks after it depend on what it sets. The task is then entered in the table
// and, for a background session, recorded. Nothing is started here.
template <class Task>
std::shared_ptr<Task> makeTask(URLSession& session, TaskKind kind,
                               std::optional<URLRequest> request,
                               const std::function<void(TaskCore&)>& configure = nullptr) {
    auto& impl = session.impl();
    auto core = std::make_shared<TaskCore>(kind, impl.nextIdentifier++, session.shared_from_this(),
                                           std::move(request));
    configure(*core);
    veltra::precondition(
        !(impl.store && core->hasCompletionHandler),
        "Completion handlers are not supported in background sessions; use a delegate");
    // A download can be rebuilt from its request and an upload from its file. Data tasks and
    // uploads from bytes have nothing a record could restore, so they live only as long as the
    // process.
    core->persisted = impl.store && (kind == TaskKind::download || core->uploadFile);
    auto task = std::make_shared<Task>(core);
    core->owner = task;
    if constexpr (std::is_convertible_v<Task*, URLSessionDataTask*>)
        core->dataOwner = task;
    {
        // The test and the entry share one lock. Otherwise an invalidation could find the table
        // empty between them and be delivered while a task is still being added.
        veltra::MutexLock lock(impl.mutex);
        if (impl.invalidating) {
            // Not counted in the invalidation: it fails with cancelled when resumed.
            core->madeAfterInvalidation = true;
            // Such a task must leave no record, or a restart would take up a task that was never
            // going to run.
            core->persisted = false;
        } else {
            impl.tasks.emplace(core->identifier, task);
        }
    }
    // After the lock, so the disk is not written with the session's mutex held, and after
    // `persisted` has its final value.
    persistTask(core);
    return task;
}

}  // namespace

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URLRequest& request) {
    return makeTask<URLSessionDataTask>(*this, TaskKind::data, request, [](TaskCore&) {});
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url) {
    return dataTask(URLRequest(url));
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URLRequest& request,
                                                         DataCompletion completion) {
    // Capturing by reference is enough, here and in the functions below, because makeTask calls
    // the lambda before it returns.
    return makeTask<URLSessionDataTask>(*this, TaskKind::data, request, [&](TaskCore& core) {
        core.dataCompletion = std::move(completion);
        core.hasCompletionHandler = true;
    });
}

namespace {

// A body of unknown length gives -1, one of 2048 bytes gives 2048. The length is asked of
// core.uploadBody, as `body` is empty after the move.
void setUploadBody(TaskCore& core, std::shared_ptr<BodySource> body,
                   std::optional<std::filesystem::path> file) {
    core.uploadBody = std::move(body);
    core.uploadFile = std::move(file);
    veltra::MutexLock lock(core.mutex);
    core.expectedToSend = core.uploadBody->length().value_or(-1);
}

// Called before makeTask, so a URL that is not a file fails before a task exists.
std::filesystem::path uploadPath(const URL& fromFile) {
    veltra::precondition(fromFile.isFileURL(), "An upload from a file needs a file URL");
    return fromFile.path();
}

}  // namespace

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTask(const URLRequest& request,
                                                             const URL& fromFile) {
    const auto path = uploadPath(fromFile);
    return makeTask<URLSessionUploadTask>(*this, TaskKind::upload, request, [&](TaskCore& core) {
        setUploadBody(core, BodySource::fromFile(path), path);
    });
}

// In a background session this upload runs but is not recorded, as it has no file to be restored
// from.
std::shared_ptr<URLSessionUploadTask> URLSession::uploadTask(const URLRequest& request,
                                                             Bytes from) {
    return makeTask<URLSessionUploadTask>(*this, TaskKind::upload, request, [&](TaskCore& core) {
        setUploadBody(core, BodySource::fromData(std::move(from)), std::nullopt);
    });
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTask(const URLRequest& request,
                                                             const URL& fromFile,
                                                             DataCompletion completion) {
    const auto path = uploadPath(fromFile);
    return makeTask<URLSessionUploadTask>(*this, TaskKind::upload, request, [&](TaskCore& core) {
        setUploadBody(core, BodySource::fromFile(path), path);
        core.dataCompletion = std::move(completion);
        core.hasCompletionHandler = true;
    });
}

std::shared_ptr<URLSessionUploadTask> URLSession::uploadTask(const URLRequest& request, Bytes from,
                                                             DataCompletion completion) {
    return makeTask<URLSessionUploadTask>(*this, TaskKind::upload, request, [&](TaskCore& core) {
        setUploadBody(core, BodySource::fromData(std::move(from)), std::nullopt);
        core.dataCompletion = std::move(completion);
        core.hasCompletionHandler = true;
    });
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(const URLRequest& request) {
    return makeTask<URLSessionDownloadTask>(*this, TaskKind::download, request, [](TaskCore&) {});
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(const URL& url) {
    return downloadTask(URLRequest(url));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(const URLRequest& request,
                                                                 DownloadCompletion completion) {
    return makeTask<URLSessionDownloadTask>(*this, TaskKind::download, request,
                                            [&](TaskCore& core) {
                                                core.downloadCompletion = std::move(completion);
                                                core.hasCompletionHandler = true;
                                            });
}

// Data that cannot be decoded still gives a task, without a request and with unreadableResumeData
// set, so the caller gets no null to handle. The request is copied out first because `info` is
// moved into the core.
std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(const Bytes& resumeData) {
    auto info = decodeResumeData(resumeData);
    std::optional<URLRequest> request;
    if (info)
        request = info->request;
    return makeTask<URLSessionDownloadTask>(*this, TaskKind::download, request,
                                            [&](TaskCore& core) {
                                                core.resumeInfo = std::move(info);
                                                core.unreadableResumeData = !core.resumeInfo;
                                            });
}

// The list is a snapshot from the time of the call; a task may finish before the handler sees it.
void URLSession::getAllTasks(
    CompletionHandler<void(std::vector<std::shared_ptr<URLSessionTask>>)> completion) {
    std::vector<std::shared_ptr<URLSessionTask>> tasks;
    {
        veltra::MutexLock lock(impl_->mutex);
        for (const auto& [identifier, task] : impl_->tasks)
            tasks.push_back(task);
    }
    // A task whose completion is being delivered is still in the table until its delegate
    // returns; it is completed, and listing it would let a caller take it for a running one.
    std::erase_if(
        tasks, [](const auto& task) { return task->state() == URLSessionTask::State::completed; });
    // Sharing the handler lets the posted function be copied without copying the handler itself.
    auto handler = std::make_shared<decltype(completion)>(std::move(completion));
    postToDelegate(*this,
                   [handler, tasks = std::move(tasks)](URLSessionDelegate*) { (*handler)(tasks); });
}

// Tasks already in the table run to their end, and the last one delivers the invalidation through
// sessionTaskDidFinish. With an empty table it is delivered from here. Tasks made afterwards are
// marked in makeTask and do not delay it.
void URLSession::finishTasksAndInvalidate() {
    if (impl_->isShared)
        return;
    {
        veltra::MutexLock lock(impl_->mutex);
        impl_->invalidating = true;
    }
    deliverInvalidationIfDue(*this);
}

void URLSession::invalidateAndCancel() {
    if (impl_->isShared)
        return;
    // Copied so that the session's mutex is free while each task's mutex is taken, and so that
    // tasks ending meanwhile can leave the table.
    std::vector<std::shared_ptr<URLSessionTask>> tasks;
    {
        veltra::MutexLock lock(impl_->mutex);
        impl_->invalidating = true;
        for (const auto& [identifier, task] : impl_->tasks)
            tasks.push_back(task);
    }
    // Every task completes with cancelled, the suspended ones included.
    for (const auto& task : tasks) {
        {
            veltra::MutexLock lock(task->core()->mutex);
            if (task->core()->state == URLSessionTask::State::completed)
                continue;
            // Changed at once so that callers see it straight away; the transfer itself is stopped
            // later, on LoadLoop. A completed task is skipped above, as it must not go back to
            // canceling.
            task->core()->state = URLSessionTask::State::canceling;
        }
        LoadLoop::shared().post([core = task->core()] { engine::cancel(core); });
    }
    // Needed for a table that was already empty, since no task's end would then bring the
    // delivery.
    deliverInvalidationIfDue(*this);
}

// The handler takes the same way as delegate calls, so it takes its turn among them rather than
// running inside this call.
void URLSession::flush(CompletionHandler<void()> completion) {
    auto handler = std::make_shared<CompletionHandler<void()>>(std::move(completion));
    postToDelegate(*this, [handler](URLSessionDelegate*) { (*handler)(); });
}

// Cookies and cached responses are removed before this returns; only the completion comes later.
// Running tasks and kept connections are left as they are.
void URLSession::reset(CompletionHandler<void()> completion) {
    if (const auto& storage = impl_->configuration->httpCookieStorage())
        storage->removeAllCookies();
    if (const auto& cache = impl_->configuration->urlCache())
        cache->removeAllCachedResponses();
    flush(std::move(completion));
}

std::vector<std::string> URLSession::pendingBackgroundSessionIdentifiers() {
    return BackgroundTaskStore::identifiersWithRecords();
}

void simulateProcessExitForTesting(URLSession& session) {
    auto& impl = session.impl();
    veltra::precondition(impl.store.has_value(),
                         "simulateProcessExitForTesting is for background sessions");
    // Comes first, so that tasks ending from here on leave their records and the restored count
    // alone.
    impl.abandoned = true;
    std::vector<std::shared_ptr<URLSessionTask>> tasks;
    {
        veltra::MutexLock lock(impl.mutex);
        for (auto& [identifier, task] : impl.tasks)
            tasks.push_back(std::move(task));
        impl.tasks.clear();
    }
    std::promise<void> done;
    LoadLoop::shared().post([&] {
        for (const auto& task : tasks)
            engine::abandon(task->core());
        done.set_value();
    });
    // The command uses this function's locals by reference, so they must outlive it. Calling this
    // on the LoadLoop thread would wait forever.
    done.get_future().wait();
    std::shared_ptr<URLSessionDelegate> released;
    {
        veltra::MutexLock lock(impl.mutex);
        released = std::move(impl.delegate);
    }
    // Frees the identifier, so that a new session can be made with it and restore the records. The
    // reference may be the registry's last, so `session` is not used after this.
    Registry::shared().remove(&session);
}

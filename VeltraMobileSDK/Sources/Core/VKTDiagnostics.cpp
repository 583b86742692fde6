/*
 * Collects log messages, hands them in batches to the console and the data store, and reads stored
 * ones back as lines. A writer takes a semaphore slot, appends to the pending list under its mutex
 * and sees to it that a hand-out runs on the object's queue. The hand-out takes the whole list,
 * lets the recorders work on their own queues, waits for them and then frees the slots. Reads go
 * through the same queue and the store's queue before they are formatted on a global one.
 */
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>  // program_invocation_short_name
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <date/date.h>
#include <fmt/format.h>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "VeltraMobileSDK/Sources/Core/DiagnosticConsole.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"

namespace fs = std::filesystem;

struct VKTDiagnostics::Pending {
    veltra::Mutex mutex;
    std::vector<DiagnosticMessage> messages GUARDED_BY(mutex);
    // True from the moment an asynchronous writer takes on queuing a hand-out until a hand-out
    // takes the list; other asynchronous writers meanwhile only append.
    bool handOutScheduled GUARDED_BY(mutex) = false;
};

namespace {

// Kept per thread, which saves a system call for each message.
const std::string& currentThreadId() {
    thread_local const std::string id = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    return id;
}

// "2024-03-05 14:02:07.123000+0100": milliseconds padded to six digits, as the platform's formatter
// writes them.
std::string syslogDate(Clock::Date date) {
    // Floor, not truncation, keeps the millisecond part between 0 and 999 before 1970 too: -0.25 s
    // becomes second -1 plus 750 ms.
    auto millis = date::floor<std::chrono::milliseconds>(date);
    auto seconds = date::floor<std::chrono::seconds>(millis);
    std::time_t time = std::chrono::system_clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    long offset = local.tm_gmtoff;
    char sign = offset < 0 ? '-' : '+';
    // The sign is kept apart so that the divisions work on a positive number: -12600 gives "-", 03
    // and 30.
    offset = std::labs(offset);
    return fmt::format("{}.{:03}000{}{:02}{:02}", text, (millis - seconds).count(), sign,
                       offset / 3600, (offset % 3600) / 60);
}

// "2024-03-05 13:02:07.123Z"
std::string iso8601Date(Clock::Date date) {
    return date::format("%F %T", date::floor<std::chrono::milliseconds>(date)) + "Z";
}

std::string mainBundleIdentifier() {
    auto bundle = Bundle::main();
    return bundle ? bundle->bundleIdentifier().value_or("") : "";
}

// Never destroyed: messages may still be written while the process exits.
ResettableShared<VKTDiagnostics>& sharedInstance() {
    static NoDestructor<ResettableShared<VKTDiagnostics>> instance;
    return *instance;
}

}  // namespace

const std::shared_ptr<VKTDiagnostics>& VKTDiagnostics::shared() {
    return sharedInstance().get([] { return make(defaultStorePath()); });
}

void resetSharedDiagnosticsForTesting() {
    sharedInstance().reset();
}

fs::path VKTDiagnostics::defaultStorePath() {
    auto caches = ApplicationHome::cachesDirectory();
    std::error_code error;
    // Made again to learn why it is missing: the first attempt keeps no reason.
    fs::create_directories(caches, error);
    // The second call overwrites `error`, so the text "it is not a folder" is used only when
    // neither call reported a reason.
    if (error || !fs::is_directory(caches, error)) {
        veltra::fatalError(fmt::format(
            "VKTDiagnostics: Failed to obtain the data store path. The caches folder {} cannot "
            "be created: {}",
            caches.string(), error ? error.message() : "it is not a folder"));
    }
    return caches / "com.veltra.VeltraMobileSDK/Diagnostics/DataStore.db";
}

std::shared_ptr<VKTDiagnostics> VKTDiagnostics::make(const fs::path& storePath,
                                                     std::uint64_t diskQuota) {
    auto console = std::make_shared<DiagnosticConsole>(mainBundleIdentifier());
    auto store = DiagnosticDataStore::make(storePath, diskQuota);
    return std::make_shared<VKTDiagnostics>(std::move(console), std::move(store));
}

VKTDiagnostics::VKTDiagnostics(std::shared_ptr<DiagnosticConsole> console,
                               std::shared_ptr<DiagnosticDataStore> dataStore)
    : console_(std::move(console)),
      dataStore_(std::move(dataStore)),
      queue_(DispatchQueue::make("com.veltra.VKTDiagnostics")),
      pending_(std::make_unique<Pending>()) {
    // Filled here and not changed afterwards, which lets handOutPending() walk the list without a
    // lock.
    recorders_.push_back(console_);
    recorders_.push_back(dataStore_);
}

// Defined here because deleting the unique_ptr needs the complete Pending type.
VKTDiagnostics::~VKTDiagnostics() = default;

VKTDiagnosticLevel VKTDiagnostics::level() const {
    return queue_->sync([this] { return unsafeLevel(); });
}

void VKTDiagnostics::setLevel(VKTDiagnosticLevel level) {
    // Reading and storing in one queue block makes `old` the value that this very change replaced.
    VKTDiagnosticLevel old = queue_->sync([&] {
        auto previous = unsafeLevel();
        setUnsafeLevel(level);
        return previous;
    });
    // Called after leaving the queue, so an observer can call level(), which waits on that queue,
    // without a deadlock.
    levelObservers_.notify(old, level);
}

ObservationToken VKTDiagnostics::observeLevel(LevelObserver observer) {
    return levelObservers_.add(std::move(observer));
}

void VKTDiagnostics::write(VKTDiagnosticLevel level, std::string tag, std::string text,
                           bool async) {
    // Built before any waiting, so the date and thread id are those of the caller at the time of
    // the call.
    DiagnosticMessage message{Clock::current()->date(), level, std::move(tag), currentThreadId(),
                              std::move(text)};
    // Waits before taking the mutex: a writer blocked with the mutex held would stop
    // handOutPending() from reaching the signals that free the slots.
    queueSemaphore_.wait();
    bool schedule = false;
    {
        veltra::MutexLock lock(pending_->mutex);
        pending_->messages.push_back(std::move(message));
        if (async && !pending_->handOutScheduled)
            schedule = pending_->handOutScheduled = true;
    }
    if (!async) {
        // Runs after every hand-out already queued, and hands out this message unless one of
        // them did: either way it is recorded when the call returns.
        queue_->sync([this] { handOutPending(); });
    } else if (schedule) {
        // The queued job does not keep the object alive; if it is gone by then, the hand-out is
        // skipped.
        queue_->async([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->handOutPending();
        });
    }
}

void VKTDiagnostics::handOutPending() {
    std::vector<DiagnosticMessage> messages;
    {
        veltra::MutexLock lock(pending_->mutex);
        // The swap keeps the lock short however long the list is. Clearing the flag under the same
        // lock makes the next asynchronous message schedule a new hand-out.
        messages.swap(pending_->messages);
        pending_->handOutScheduled = false;
    }
    // Happens when an earlier hand-out, already queued, took a synchronous writer's message before
    // that writer's own hand-out ran.
    if (messages.empty())
        return;
    // Both recorders take the messages in parallel; the next hand-out waits until both are done.
    for (const auto& recorder : recorders_) {
        // Entered before the job is queued, or the wait below could find the group empty and
        // return early.
        recorderGroup_.enter();
        // The reference to the local `messages` stays valid because this function does not return
        // until both jobs have left the group.
        recorder->queue()->async([this, &messages, recorder = recorder.get()] {
            recorder->recordAll(messages);
            recorderGroup_.leave();
        });
    }
    recorderGroup_.wait();
    // One signal for each message, matching the one wait in write(): a batch of 3 frees 3 slots.
    for (std::size_t i = 0; i < messages.size(); ++i)
        queueSemaphore_.signal();
}

void VKTDiagnostics::read(DiagnosticDateRange range, VKTDiagnosticLevel level,
                          VKTDiagnosticFormat format, ReadCompletion completion) {
    // Passing through this queue first puts the read behind the hand-outs already queued on it.
    // The jobs hold the store, not this object, so the read completes even if the object goes
    // away.
    queue_->async(
        [store = dataStore_, range, level, format, completion = std::move(completion)]() mutable {
            store->queue()->async(
                [store, range, level, format, completion = std::move(completion)]() mutable {
                    auto messages = store->read(range, level);
                    // Formatting and the completion run elsewhere, which leaves the store's queue
                    // free for recording.
                    DispatchQueue::global()->async([messages = std::move(messages), format,
                                                    completion = std::move(completion)]() mutable {
                        std::vector<std::string> lines;
                        lines.reserve(messages.size());
                        for (const auto& message : messages)
                            lines.push_back(formatLine(message, format));
                        completion(std::move(lines));
                    });
                });
        });
}

std::string VKTDiagnostics::formatLine(const DiagnosticMessage& message,
                                       VKTDiagnosticFormat format) {
    switch (format) {
        case VKTDiagnosticFormat::syslog:
            return fmt::format("{} {}[{}:{}] [logs] {}", syslogDate(message.timestamp),
                               program_invocation_short_name, ::getpid(), message.threadId,
                               message.description());
        // An error tagged Net with the text lost reads: 2024-03-05 13:02:07.123Z ERROR/Net: "lost"
        case VKTDiagnosticFormat::iso8601:
            return fmt::format("{} {}/{}: \"{}\"", iso8601Date(message.timestamp),
                               asciiUppercase(std::string(describe(message.level))), message.tag,
                               message.text);
    }
    return {};
}

/*
 * Exercises sessions and their tasks, the resume data of downloads and the on-disk records of
 * background tasks. The loads that do run read small files written beneath the fixture's home;
 * tasks made for web addresses are not resumed. Session callbacks arrive asynchronously, so a test
 * starts the work, pumps the main queue until a flag, counter or task state changes, and only then
 * reads what the callbacks left behind. The record tests break the disk through scripted file
 * system calls, which stay in force for as long as the scripting object lives.
 */
#include "Platform/URLLoading/URLSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/URLLoading/BackgroundTaskStore.h"
#include "Platform/URLLoading/RequestCoding.h"
#include "Platform/URLLoading/URLError.h"
#include "TestSupport/ScriptedFileSystemCalls.h"
#include "TestSupport/TestSupport.h"

namespace {

class URLSessionTest : public VeltraTest {
  protected:
    // Binary mode keeps the bytes as given. The stream is flushed and closed when it goes out of
    // scope on return, so the caller can load the whole content at once. A second call with the
    // same name replaces the earlier content.
    URL writeFile(const std::string& name, const std::string& content) {
        const auto path = home().root() / name;
        std::ofstream out(path, std::ios::binary);
        out << content;
        return URL::fileURL(path);
    }
};

// Checks that its calls never overlap and run on the session's queue. The first call holds the
// queue until every task has posted its response call: calls that could overlap run meanwhile.
class SerialCheckingDelegate : public URLSessionDelegate {
  public:
    // The queue is kept only to be compared by pointer with the queue a call runs on.
    explicit SerialCheckingDelegate(std::shared_ptr<OperationQueue> queue)
        : queue_(std::move(queue)) {}

    // Must run before any task is resumed. An empty list counts as "every task responded", so a
    // first callback that came earlier would not hold the queue and the overlap check would lose
    // its force.
    void setTasks(std::vector<std::shared_ptr<URLSessionTask>> tasks) {
        std::lock_guard lock(mutex_);
        tasks_ = std::move(tasks);
    }

    // The check is over before the answer is given: inside_ is false again when completion runs,
    // so work that the answer sets off is not mistaken for an overlap.
    void didReceiveResponse(
        const SessionPtr&, const DataTaskPtr&, const URLResponsePtr&,
        CompletionHandler<void(URLSessionResponseDisposition)> completion) override {
        enter();
        completion(URLSessionResponseDisposition::allow);
    }
    void didReceiveData(const SessionPtr&, const DataTaskPtr&, const Bytes&) override { enter(); }
    // Only successes count, so a failed load leaves the total short and the waiting test fails.
    // The count rises after enter() has returned; whoever sees the full total therefore also sees
    // any flag those calls raised.
    void didComplete(const SessionPtr&, const TaskPtr&, const ErrorPtr& error) override {
        enter();
        if (!error)
            ++completed;
    }

    // The results are atomic because the test thread polls them while delegate calls may still be
    // writing on the queue's threads.
    std::atomic<int> completed{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offQueue{false};
    // Set when the hold ran out of time. The overlap check then proves little, since the calls
    // that might have overlapped were perhaps not yet posted.
    std::atomic<bool> heldInVain{false};

  private:
    // Records a breach in a flag, which the test reads at the end. The exchange stores true and
    // returns the old value in one step: if call A is still inside when call B enters, B gets true
    // back and reports the overlap. With separate reads and writes, two calls entering together
    // could both see false.
    void enter() {
        if (OperationQueue::current() != queue_)
            offQueue = true;
        if (inside_.exchange(true))
            overlapped = true;
        // The exchange lets exactly one call do the holding. It waits while inside_ is still true,
        // which stretches the window in which a second call would be caught.
        if (!held_.exchange(true))
            holdUntilEveryTaskResponded();
        inside_ = false;
    }

    // Runs on the delegate queue and polls the tasks themselves, because a count of delegate calls
    // could not rise while the first call holds up the others.
    bool everyTaskResponded() const {
        std::lock_guard lock(mutex_);
        return std::all_of(tasks_.begin(), tasks_.end(),
                           [](const auto& task) { return task->response() != nullptr; });
    }

    // Responses are set on the loading thread, whatever the delegate queue does; the real-time
    // bound only guards against a hung test.
    void holdUntilEveryTaskResponded() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!everyTaskResponded()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                heldInVain = true;
                return;
            }
            // Nothing signals the arrival of a response, so the loop polls and gives up its time
            // slice between rounds.
            std::this_thread::yield();
        }
    }

    std::shared_ptr<OperationQueue> queue_;
    // True while a delegate call is between the start and the end of enter().
    std::atomic<bool> inside_{false};
    // Goes from false to true once and stays there, so later calls pass without waiting.
    std::atomic<bool> held_{false};
    // Guards tasks_, which the test thread writes and the delegate queue reads; mutable so that
    // the const poll can lock it.
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<URLSessionTask>> tasks_;
};

}  // namespace

// The configuration is copied both on the way in and on the way out. Setting 99 on the caller's
// object after make(), and 7 on the object the session hands back, must both leave the session's
// own 5 in place.
TEST_F(URLSessionTest, TakesACopyOfItsConfiguration) {
    auto configuration = URLSessionConfiguration::defaultConfiguration();
    configuration->setTimeoutIntervalForRequest(5);
    auto session = URLSession::make(configuration);
    configuration->setTimeoutIntervalForRequest(99);
    EXPECT_EQ(session->configuration()->timeoutIntervalForRequest(), 5);
    session->configuration()->setTimeoutIntervalForRequest(7);
    EXPECT_EQ(session->configuration()->timeoutIntervalForRequest(), 5);
    // The copy does not duplicate the stores: a default session still uses the shared cookie
    // storage and cache.
    EXPECT_EQ(session->configuration()->httpCookieStorage(), HTTPCookieStorage::shared());
    EXPECT_EQ(session->configuration()->urlCache(), URLCache::shared());
    // No delegate queue was passed, so this is the session's own, and it has to be serial.
    EXPECT_EQ(session->delegateQueue()->maxConcurrentOperationCount(), 1);
    session->invalidateAndCancel();

    // An ephemeral configuration must not touch the shared stores, and its cache has no directory,
    // so it has nowhere on disk to write.
    auto ephemeral = URLSessionConfiguration::ephemeralConfiguration();
    EXPECT_NE(ephemeral->httpCookieStorage(), HTTPCookieStorage::shared());
    EXPECT_NE(ephemeral->urlCache(), URLCache::shared());
    EXPECT_FALSE(ephemeral->urlCache()->diskDirectory());
    EXPECT_EQ(URLSessionConfiguration::background("id")->identifier(), "id");
}

TEST_F(URLSessionTest, MakesSuspendedTasksWithUniqueIdentifiers) {
    auto session = URLSession::make(URLSessionConfiguration::ephemeralConfiguration());
    // The .invalid domain is reserved and does not resolve, so even a task started by mistake
    // would reach no host.
    const URL address = *URL::make("https://example.invalid/x");
    std::vector<std::shared_ptr<URLSessionTask>> tasks{
        session->dataTask(address), session->uploadTask(URLRequest(address), Bytes{1, 2}),
        session->downloadTask(address), session->dataTask(address)};
    // A set drops duplicates: if two of the four tasks shared an identifier, its size would be 3
    // and the comparison below would fail.
    std::set<std::uint64_t> identifiers;
    for (const auto& task : tasks) {
        EXPECT_EQ(task->state(), URLSessionTask::State::suspended);
        EXPECT_FALSE(task->response());
        identifiers.insert(task->taskIdentifier());
    }
    EXPECT_EQ(identifiers.size(), tasks.size());
    EXPECT_TRUE(std::dynamic_pointer_cast<URLSessionUploadTask>(tasks[1]));
    // An upload task is a data task as well, so code that tells kinds apart by casting has to try
    // the upload type first.
    EXPECT_TRUE(std::dynamic_pointer_cast<URLSessionDataTask>(tasks[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<URLSessionDownloadTask>(tasks[2]));
    EXPECT_FALSE(std::dynamic_pointer_cast<URLSessionUploadTask>(tasks[0]));
    // The size of an in-memory body, here two bytes, is known before the task starts.
    EXPECT_EQ(tasks[1]->countOfBytesExpectedToSend(), 2);
    EXPECT_EQ(tasks[0]->originalRequest()->url(), address);

    // Empty until the handler has run, which keeps "not called yet" apart from a count of zero.
    std::optional<std::size_t> count;
    session->getAllTasks(
        [&](std::vector<std::shared_ptr<URLSessionTask>> all) { count = all.size(); });
    ASSERT_TRUE(pumpMainQueueUntil([&] { return count.has_value(); }));
    EXPECT_EQ(count, tasks.size());
    session->invalidateAndCancel();
    // Invalidation also ends tasks that were never resumed, but the change of state comes later,
    // hence the pumping.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return tasks[3]->state() == URLSessionTask::State::completed; }));
}

TEST_F(URLSessionTest, DelegateCallsRunOneAtATimeOnTheDelegateQueue) {
    // Deliberately not limited to one operation: the ordering under test has to come from the
    // session, since a serial queue would provide it by itself and hide a fault.
    auto queue = std::make_shared<OperationQueue>();  // concurrent
    auto delegate = std::make_shared<SerialCheckingDelegate>(queue);
    auto session =
        URLSession::make(URLSessionConfiguration::ephemeralConfiguration(), delegate, queue);
    const URL file = writeFile("data.txt", std::string(1000, 'x'));
    std::vector<std::shared_ptr<URLSessionTask>> tasks;
    for (int i = 0; i < 20; ++i)
        tasks.push_back(session->dataTask(file));
    delegate->setTasks(tasks);
    for (const auto& task : tasks)
        task->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->completed == 20; }));
    EXPECT_FALSE(delegate->heldInVain);
    EXPECT_FALSE(delegate->overlapped);
    EXPECT_FALSE(delegate->offQueue);
    session->finishTasksAndInvalidate();
}

// Neither way of invalidating may have any effect on the shared session. The load that follows is
// the proof, as it has to deliver its data without an error.
TEST_F(URLSessionTest, TheSharedSessionCannotBeInvalidated) {
    auto shared = URLSession::shared();
    EXPECT_EQ(shared, URLSession::shared());
    shared->invalidateAndCancel();
    shared->finishTasksAndInvalidate();
    std::optional<std::string> body;
    std::atomic<bool> done = false;
    shared
        ->dataTask(URLRequest(writeFile("s.txt", "shared")),
                   [&](std::optional<Bytes> data, URLResponsePtr, ErrorPtr error) {
                       EXPECT_FALSE(error);
                       body = std::string(data->begin(), data->end());
                       // Set last: once the test thread sees the flag, the write to body, which is
                       // not atomic, is complete and visible to it.
                       done = true;
                   })
        ->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return done.load(); }));
    EXPECT_EQ(body, "shared");
}

TEST_F(URLSessionTest, ResumeDataRoundTrips) {
    // lastModified is left unset on purpose, to show that an absent optional field comes back
    // absent and not as some default.
    ResumeInfo info;
    info.request = URLRequest(*URL::make("https://h/file"));
    info.request.setValue("Bearer t", "Authorization");
    info.file = "/tmp/part";
    info.bytes = 42;
    info.entityTag = "\"e\"";
    info.expectedLength = 100;
    auto decoded = decodeResumeData(encodeResumeData(info));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->request.url(), info.request.url());
    EXPECT_EQ(decoded->request.value("Authorization"), "Bearer t");
    EXPECT_EQ(decoded->file, info.file);
    EXPECT_EQ(decoded->bytes, 42);
    EXPECT_EQ(decoded->entityTag, info.entityTag);
    EXPECT_FALSE(decoded->lastModified);
    EXPECT_EQ(decoded->expectedLength, 100);
    // Malformed input has to give an empty result. Among the refused texts are an object without
    // fields, an array where an object belongs, version 2, and a byte count of -1.
    for (const char* bad :
         {"", "{}", "[1]", R"({"version":2,"request":{"url":"https://h/"},"file":"f","bytes":1})",
          R"({"version":1,"request":{"url":"https://h/"},"file":"f","bytes":-1})"}) {
        const std::string text(bad);
        EXPECT_FALSE(decodeResumeData(Bytes(text.begin(), text.end()))) << bad;
    }
}

TEST_F(URLSessionTest, BackgroundRecordsKeepNoCredentials) {
    // An identifier may contain path separators. It must still map to a single folder directly
    // beneath URLSessions, and identifiersWithRecords() must be able to give the exact text back,
    // so the mapping to a folder name cannot lose anything.
    BackgroundTaskStore store("../../escape");
    EXPECT_EQ(store.directory().parent_path(),
              ApplicationHome::applicationSupportDirectory() / "URLSessions");
    BackgroundTaskRecord record;
    record.identifier = 7;
    record.kind = BackgroundTaskRecord::Kind::upload;
    record.request = URLRequest(*URL::make("https://h/up"));
    record.request.setHTTPMethod("PUT");
    // Authorization and Cookie must be dropped on saving; X-Kept shows that other headers survive,
    // so that an implementation that drops them all would not pass.
    record.request.setValue("Bearer secret", "Authorization");
    record.request.setValue("sid=1", "Cookie");
    record.request.setValue("kept", "X-Kept");
    record.uploadFile = "/data/file";
    record.taskDescription = "upload";
    ASSERT_EQ(store.save(record), 0);
    auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].identifier, 7u);
    EXPECT_EQ(loaded[0].request.httpMethod(), "PUT");
    EXPECT_FALSE(loaded[0].request.value("Authorization"));
    EXPECT_FALSE(loaded[0].request.value("Cookie"));
    EXPECT_EQ(loaded[0].request.value("X-Kept"), "kept");
    EXPECT_EQ(loaded[0].uploadFile, std::filesystem::path("/data/file"));
    EXPECT_EQ(loaded[0].taskDescription, "upload");
    EXPECT_EQ(BackgroundTaskStore::identifiersWithRecords(),
              std::vector<std::string>{"../../escape"});
    // Reads the raw files as well, because load() alone could not show whether the credentials
    // were left out when writing or merely ignored when reading.
    for (const auto& entry : std::filesystem::directory_iterator(store.directory())) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.find("secret"), std::string::npos);
        // Masks out the one permission bit that matters here; the owner and group bits are left
        // open.
        EXPECT_EQ(std::filesystem::status(entry.path()).permissions() &
                      std::filesystem::perms::others_read,
                  std::filesystem::perms::none);
    }
    EXPECT_EQ(store.remove(7).failure, 0);
    EXPECT_TRUE(store.load().empty());
}

// save() reports 0 for success and an errno value otherwise, so the injected EIO must come back
// unchanged.
TEST_F(URLSessionTest, ABackgroundRecordThatDoesNotReachTheDiskIsAFailedSave) {
    BackgroundTaskRecord record;
    record.identifier = 3;
    record.request = URLRequest(*URL::make("https://h/down"));
    {
        // Its name may not survive a crash.
        const ScriptedFileSystemCalls failing(
            [](auto& calls) { calls.onFsync = failingWith(EIO); });
        const BackgroundTaskStore store("qx-unsynced");
        EXPECT_EQ(store.save(record), EIO);
    }
    {
        // Its folder cannot be made.
        const auto root = ApplicationHome::applicationSupportDirectory() / "URLSessions";
        // Puts a regular file where the folder belongs, so no directory can be made beneath it.
        // The parent is created first because a stream does not create missing folders.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root.parent_path());
        std::ofstream(root) << "qx";
        const BackgroundTaskStore store("qx-unmade");
        EXPECT_NE(store.save(record), 0);
        EXPECT_TRUE(store.load().empty());
    }
}

// The record of an ended task that cannot go for good says the task ended: no later start takes
// the task up, and the first one that can removes the record.
TEST_F(URLSessionTest, AnEndedTasksRecordThatStaysSaysTheTaskEnded) {
    namespace fs = std::filesystem;
    // What remove() must report on a disk broken by breakDisk: failure is the errno value, or 0,
    // and markedEnded tells whether the mark can be relied on after a crash.
    struct Case {
        const char* name;
        std::function<void(ScriptedFileSystemCalls::Calls&)> breakDisk;
        int failure;
        bool markedEnded = true;
    };
    const Case cases[] = {
        {"a read-only folder",
         [](auto& calls) {
             // Fails as the system call does, with -1 and errno set. Only unlinking is broken, so
             // the record can still be written to and marked.
             calls.onUnlink = [](const char*) {
                 errno = EACCES;
                 return -1;
             };
         },
         EACCES},
        // Its name is gone, but may come back after a crash.
        {"a folder that cannot be synced", [](auto& calls) { calls.onFsync = failingWith(EIO); },
         EIO},
        // Its name goes all the same; the mark may not survive a crash, and says so.
        {"a record that cannot be synced",
         [](auto& calls) { calls.onFdatasync = failingWith(EIO); }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BackgroundTaskStore store(c.name);
        BackgroundTaskRecord record;
        record.identifier = 5;
        record.request = URLRequest(*URL::make("https://h/down"));
        record.downloadFile = store.directory() / "qx-part";
        record.transferFinished = true;
        ASSERT_EQ(store.save(record), 0);
        const fs::path file = store.directory() / "5.task";
        // The same file under a second name: what a crash brings back of a name not yet synced.
        const fs::path kept = store.directory() / "5.kept";
        // Both names share one file, so a mark written into the record in place shows under
        // either. A mark written to a new file and renamed over 5.task would be missing from
        // 5.kept, and the checks after the crash would find an unmarked record.
        fs::create_hard_link(file, kept);
        // Optional so that the disk can be mended halfway through the round with reset().
        std::optional<ScriptedFileSystemCalls> broken;
        broken.emplace(c.breakDisk);
        const auto removal = store.remove(5);
        EXPECT_EQ(removal.failure, c.failure);
        EXPECT_EQ(removal.markedEnded, c.markedEnded);
        // If unlinking failed, 5.task is still there and needs no bringing back.
        if (!fs::exists(file))
            fs::rename(kept, file);  // the crash
        // Looks across all stores, so a record left over from an earlier case would show up here
        // too.
        EXPECT_TRUE(BackgroundTaskStore::identifiersWithRecords().empty());
        EXPECT_TRUE(store.load().empty());
        broken.reset();
        // With the disk working again, one load has to be enough to delete the marked file as well
        // as hide it.
        EXPECT_TRUE(store.load().empty());
        EXPECT_FALSE(fs::exists(file));
        // Does nothing when the link was renamed above: removing a missing path is not an error.
        fs::remove(kept);
    }
    // A task that ended before its record was written leaves nothing to remove.
    EXPECT_EQ(BackgroundTaskStore("qx-never").remove(9).failure, 0);
}

TEST_F(URLSessionTest, BackgroundSessionsRefuseCompletionHandlers) {
    // This style runs the binary anew for the death test instead of continuing in a bare fork,
    // which matters where other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The session is made inside the statement, so it exists only in the child process that is
    // expected to die. The text is matched against that process's error output.
    EXPECT_DEATH(
        {
            auto session = URLSession::make(URLSessionConfiguration::background("handlers"));
            session->dataTask(URLRequest(*URL::make("https://h/")), [](auto, auto, auto) {});
        },
        "Completion handlers are not supported in background sessions");
}

/*
 * Runs background sessions against a local server and checks which tasks outlive the session or
 * process that started them. A test usually starts a task under an identifier, cuts the session
 * off through simulateProcessExitForTesting or a child process, then makes another session with
 * the same identifier and looks at what it takes up. Stalled downloads make the cut fall in
 * mid-transfer, and the gate must stay shut until the first session is gone. Other tests make file
 * system calls fail and look for the resulting errors in a captured log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>

#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/Tests/URLLoading/URLSessionTestSupport.h"
#include "Platform/URLLoading/BackgroundTaskStore.h"
#include "Platform/URLLoading/URLSessionTesting.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/ScriptedFileSystemCalls.h"

namespace {

// Shared by makeBackgroundSession and the child process test: the parent finds the child's
// download only because both use the same identifier.
constexpr const char* identifier = "com.veltra.tests.background";

class URLSessionBackgroundIntegrationTest : public URLSessionIntegrationTest {
  protected:
    // content_ has a default initializer, so it is already filled when this body runs. Its 200,000
    // bytes exceed the stall offsets used below (1000, 40000 and 50000), so a stalled download is
    // really unfinished.
    URLSessionBackgroundIntegrationTest() {
        routes_->setResource(
            "big", {content_, "\"big-1\"", std::nullopt, std::nullopt, "application/octet-stream"});
    }

    std::shared_ptr<URLSession> makeBackgroundSession(std::shared_ptr<RecordingDelegate> delegate) {
        auto session =
            URLSession::make(URLSessionConfiguration::background(identifier), std::move(delegate));
        sessions_.push_back(session);
        return session;
    }

    // Turns the asynchronous getAllTasks into a plain return value by pumping the main queue until
    // the handler has stored its list.
    std::vector<std::shared_ptr<URLSessionTask>> allTasks(URLSession& session) {
        // The answer comes on the session's delegate queue.
        std::mutex mutex;
        // The optional tells "no answer yet" from "answered with no tasks"; an empty vector alone
        // could not end the wait correctly.
        std::optional<std::vector<std::shared_ptr<URLSessionTask>>> tasks;
        session.getAllTasks([&](std::vector<std::shared_ptr<URLSessionTask>> all) {
            std::lock_guard lock(mutex);
            tasks = std::move(all);
        });
        // A wait that runs out is recorded as a failure here, so a test that expects an empty list
        // cannot pass on the fallback value below.
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            std::lock_guard lock(mutex);
            return tasks.has_value();
        }));
        std::lock_guard lock(mutex);
        return tasks.value_or(std::vector<std::shared_ptr<URLSessionTask>>{});
    }

    const std::string content_ = HTTPTestRoutes::pattern(5, 200'000);
};

}  // namespace

TEST_F(URLSessionBackgroundIntegrationTest, ADownloadIsTakenUpByTheNextSessionOfTheIdentifier) {
    auto first = makeBackgroundSession(delegate_);
    auto task = first->downloadTask(url("/download/big?stall-after=50000"));
    task->setTaskDescription("nightly export");
    task->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->bytesWritten() >= 50000; }));
    // Read before the cut, to show below that the restored task keeps its number and is not a new
    // one.
    const auto taskIdentifier = task->taskIdentifier();
    simulateProcessExitForTesting(*first);
    EXPECT_EQ(URLSession::pendingBackgroundSessionIdentifiers(),
              std::vector<std::string>{identifier});
    // Opened only once the first session is cut off; earlier, that session could have received the
    // remaining 150,000 bytes and left nothing to take up.
    routes_->gate().open();

    // Drops the first session's request, so that lastRequest() below can only be one made for the
    // second.
    server_.clearRequests();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto second = makeBackgroundSession(delegate);
    auto tasks = allTasks(*second);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->taskIdentifier(), taskIdentifier);
    EXPECT_TRUE(std::dynamic_pointer_cast<URLSessionDownloadTask>(tasks[0]));
    EXPECT_EQ(tasks[0]->taskDescription(), "nightly export");

    // Nothing calls resume() on the restored task: it was running at the cut and goes on by
    // itself, unlike the suspended upload in the next test.
    ASSERT_TRUE(waitForCompletion(*delegate));
    EXPECT_FALSE(delegate->completionError());
    EXPECT_EQ(delegate->downloadedContent(), content_);
    EXPECT_EQ(delegate->resumedAt(), 50000);
    // Bytes 0 to 49999 were kept, so the range starts at offset 50000 and the server sends only
    // the rest. The content check above shows that both parts were joined in order.
    EXPECT_EQ(server_.lastRequest()->header("Range"), "bytes=50000-");
    // This event has its own wait because the task's completion does not show that it has arrived
    // yet.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->has("events-finished"); }));
    EXPECT_TRUE(URLSession::pendingBackgroundSessionIdentifiers().empty());
    // The simulated exit must not look like an end of the task: the first delegate hears of
    // neither success nor failure.
    EXPECT_FALSE(delegate_->completed());
}

TEST_F(URLSessionBackgroundIntegrationTest, UploadsFromFilesAreSentAgainAfterARestart) {
    const auto path = home().root() / "report.bin";
    const std::string body = HTTPTestRoutes::pattern(1, 70'000);
    {
        // The inner scope closes the stream, which flushes all 70,000 bytes before the upload task
        // is made from the file.
        std::ofstream out(path, std::ios::binary);
        out << body;
    }
    auto first = makeBackgroundSession(delegate_);
    URLRequest request(url("/upload"));
    request.setHTTPMethod("POST");
    request.setValue("Bearer secret", "Authorization");
    auto upload = first->uploadTask(request, URL::fileURL(path));
    // With no resume() before the cut, finding the task again shows that it is recorded when it is
    // made, not when it starts.
    simulateProcessExitForTesting(*first);  // before it was resumed

    auto delegate = std::make_shared<RecordingDelegate>();
    auto second = makeBackgroundSession(delegate);
    auto tasks = allTasks(*second);
    ASSERT_EQ(tasks.size(), 1u);
    ASSERT_TRUE(std::dynamic_pointer_cast<URLSessionUploadTask>(tasks[0]));
    // The suspended state is restored too, so the upload waits for the resume() below.
    EXPECT_EQ(tasks[0]->state(), URLSessionTask::State::suspended);
    tasks[0]->resume();
    ASSERT_TRUE(waitForCompletion(*delegate));
    // The route answers with the SHA-256 of what it received, so a match proves that the whole
    // file was read again and sent after the restart.
    EXPECT_EQ(text(delegate->data()), HTTPTestRoutes::sha256Hex(body));
    // Credentials are never persisted: the restored request goes out without them.
    EXPECT_EQ(server_.lastRequest()->header("Authorization"), "");
    (void)upload;
}

TEST_F(URLSessionBackgroundIntegrationTest, CompletedTasksAreForgotten) {
    auto session = makeBackgroundSession(delegate_);
    session->downloadTask(url("/download/big"))->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    EXPECT_FALSE(delegate_->completionError());
    EXPECT_TRUE(URLSession::pendingBackgroundSessionIdentifiers().empty());
    session->finishTasksAndInvalidate();
    // The identifier is used again below, so the old session has to be fully invalidated first.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->has("invalid"); }));

    auto again = makeBackgroundSession(std::make_shared<RecordingDelegate>());
    EXPECT_TRUE(allTasks(*again).empty());
}

TEST_F(URLSessionBackgroundIntegrationTest, ATaskWhoseRecordCannotBeSavedIsSaidAndGoesOn) {
    // The disk takes the record's bytes but not its name: after a crash the task is gone.
    const ScriptedFileSystemCalls failing([](auto& calls) { calls.onFsync = failingWith(EIO); });
    auto sink = CapturingOSLogSink::install();
    // Uninstalls the sink on each way out of the test, including the early return of a failed
    // ASSERT.
    const struct Restore {
        std::shared_ptr<CapturingOSLogSink> sink;
        ~Restore() { sink->uninstall(); }
    } restore{sink};
    auto session = makeBackgroundSession(delegate_);
    auto task = session->downloadTask(url("/download/big"));
    // The part of the message that names the task, for a task numbered 7: task 7 of session
    // "com.veltra.tests.background".
    const std::string named =
        "task " + std::to_string(task->taskIdentifier()) + " of session \"" + identifier + "\"";
    const std::string why = std::string(std::strerror(EIO)) + ", errno " + std::to_string(EIO);
    task->resume();
    ASSERT_TRUE(waitForCompletion(*delegate_));
    // It finishes in this process all the same.
    EXPECT_FALSE(delegate_->completionError());
    EXPECT_EQ(delegate_->downloadedContent(), content_);

    // The sink may hold other entries as well, so only errors that name this very task are kept.
    std::vector<OSLogEntry> said;
    for (const auto& entry : sink->entries())
        if (entry.type == OSLogType::error && entry.message.find(named) != std::string::npos)
            said.push_back(entry);
    // Has to be fatal, since front() on an empty vector is undefined.
    ASSERT_FALSE(said.empty()) << "the lost record was not said";
    EXPECT_NE(said.front().message.find(why), std::string::npos) << said.front().message;
}

// An ended task whose record cannot be removed (a read-only folder) is said, and the next start
// does not take it up: not sent again, not told to its delegate again, no file handed out twice.
TEST_F(URLSessionBackgroundIntegrationTest, AnEndedTaskWhoseRecordStaysIsSaidAndNotTakenUpAgain) {
    const auto upload = home().root() / "report.bin";
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before a case uploads it.
    std::ofstream(upload, std::ios::binary) << HTTPTestRoutes::pattern(1, 70'000);
    struct Case {
        const char* name;
        // Makes, resumes and ends the task.
        std::function<std::shared_ptr<URLSessionTask>(URLSession&, RecordingDelegate&)> run;
    };
    // Covers three ways to end: finishing a download, cancelling one and finishing an upload. Each
    // has to try to remove its record.
    const Case cases[] = {
        {"a finished download",
         [this](URLSession& session, RecordingDelegate&) {
             auto task = session.downloadTask(url("/download/big"));
             task->resume();
             return task;
         }},
        {"a cancelled download",
         [this](URLSession& session, RecordingDelegate& delegate) {
             auto task = session.downloadTask(url("/download/big?stall-after=1000"));
             task->resume();
             // The server stalls after 1000 of 200,000 bytes, so the cancel below reaches a
             // download that has begun but cannot have finished.
             EXPECT_TRUE(pumpMainQueueUntil([&] { return delegate.bytesWritten() >= 1000; }));
             task->cancel();
             return task;
         }},
        {"a sent upload",
         [this, upload](URLSession& session, RecordingDelegate&) {
             URLRequest request(url("/upload"));
             request.setHTTPMethod("POST");
             auto task = session.uploadTask(request, URL::fileURL(upload));
             task->resume();
             return task;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own identifier, such as "qx-a sent upload", so a record left by one
        // case cannot turn up in the folder of another.
        const std::string session = std::string("qx-") + c.name;
        // Held in an optional so that reset() can lift the failure in the middle of an iteration,
        // before the third session starts.
        std::optional<ScriptedFileSystemCalls> readOnly;
        readOnly.emplace([](auto& calls) {
            // Fails the way unlink does in a folder without write permission: it returns -1 and
            // sets errno. Other calls are not scripted, so records can still be written.
            calls.onUnlink = [](const char*) {
                errno = EACCES;
                return -1;
            };
        });
        auto sink = CapturingOSLogSink::install();
        auto delegate = std::make_shared<RecordingDelegate>();
        auto first = URLSession::make(URLSessionConfiguration::background(session), delegate);
        sessions_.push_back(first);
        auto task = c.run(*first, *delegate);
        ASSERT_TRUE(waitForCompletion(*delegate));
        sink->uninstall();
        const std::string named =
            "task " + std::to_string(task->taskIdentifier()) + " of session \"" + session + "\"";
        const std::string why =
            std::string(std::strerror(EACCES)) + ", errno " + std::to_string(EACCES);
        const auto entries = sink->entries();
        const auto said = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
            return entry.type == OSLogType::error && entry.message.find(named) != std::string::npos;
        });
        EXPECT_TRUE(said != entries.end()) << "the record that stayed was not said";
        // EXPECT_TRUE does not end the test, so the iterator must be checked again before it is
        // dereferenced.
        if (said != entries.end()) {
            EXPECT_NE(said->message.find(why), std::string::npos) << said->message;
        }
        simulateProcessExitForTesting(*first);
        // Releases the request that the cancelled download left stalled, so that runUntilIdle()
        // below is not held up by it.
        routes_->gate().open();
        const auto folder = BackgroundTaskStore(session).directory();
        // The record is still there, as one file named after the task, for example "7.task". This
        // makes the empty task list below meaningful: the next session had something to find and
        // passed over it.
        EXPECT_EQ(entryNamesIn(folder),
                  std::vector<std::string>{std::to_string(task->taskIdentifier()) + ".task"});

        // The next start, still unable to remove the record.
        server_.clearRequests();
        auto next = std::make_shared<RecordingDelegate>();
        auto second = URLSession::make(URLSessionConfiguration::background(session), next);
        sessions_.push_back(second);
        EXPECT_TRUE(allTasks(*second).empty());
        // Lets pending work run out first; without it, the checks for no events and no requests
        // could pass merely because nothing had happened yet.
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(next->events(), std::vector<std::string>{});
        EXPECT_TRUE(server_.requests().empty());
        // The file is still in the folder here, so the list must go by more than whether a record
        // file exists.
        EXPECT_TRUE(URLSession::pendingBackgroundSessionIdentifiers().empty());
        simulateProcessExitForTesting(*second);
        // One that can takes the record away.
        readOnly.reset();
        auto third = URLSession::make(URLSessionConfiguration::background(session));
        sessions_.push_back(third);
        EXPECT_TRUE(allTasks(*third).empty());
        // With unlink working again, merely starting a session for the identifier clears the
        // leftover record.
        EXPECT_EQ(entryNamesIn(folder), std::vector<std::string>{});
        simulateProcessExitForTesting(*third);
    }
}

TEST_F(URLSessionBackgroundIntegrationTest, InvalidateAndCancelDropsThePersistedTasks) {
    auto session = makeBackgroundSession(delegate_);
    session->downloadTask(url("/download/big?stall-after=1000"))->resume();
    // Makes sure the task is under way, so that the cancellation ends a running transfer.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->bytesWritten() >= 1000; }));
    session->invalidateAndCancel();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate_->has("invalid"); }));
    EXPECT_TRUE(isURLError(delegate_->completionError(), URLError::cancelled));
    // Unlike a simulated exit, which keeps the records for the next start, this call ends the
    // tasks for good and leaves nothing pending.
    EXPECT_TRUE(URLSession::pendingBackgroundSessionIdentifiers().empty());
}

// Run in a child process by the next test: starts a download and ends the process abruptly.
TEST(URLSessionBackgroundChildIntegration, DISABLED_StartDownloadAndExit) {
    // The DISABLED_ prefix keeps the test out of normal runs; this check also skips it when
    // disabled tests are run on purpose in the parent.
    if (!TestProcess::isChild())
        GTEST_SKIP();
    // The server lives in the parent process, so its address has to be handed over through the
    // environment.
    const char* address = std::getenv("URLLOAD_TEST_URL");
    ASSERT_TRUE(address);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = URLSession::make(URLSessionConfiguration::background(identifier), delegate);
    session->downloadTask(*URL::make(address))->resume();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->bytesWritten() >= 40000; }));
    // _Exit runs no destructors and no atexit handlers, so the session gets no chance to tidy up:
    // the parent finds only what had already reached the disk. The status 0 is what the parent
    // checks.
    std::_Exit(0);
}

TEST_F(URLSessionBackgroundIntegrationTest, ATaskOfAnEndedProcessIsFinishedByTheNextOne) {
    const std::string address = server_.url("/download/big?stall-after=40000");
    TestProcess child("URLSessionBackgroundChildIntegration.DISABLED_StartDownloadAndExit",
                      {{"URLLOAD_TEST_URL", address}});
    // A failed assertion in the child returns before _Exit(0) and gives another status, so 0 rules
    // out a child that failed on the way.
    ASSERT_EQ(child.wait(), 0);
    EXPECT_EQ(URLSession::pendingBackgroundSessionIdentifiers(),
              std::vector<std::string>{identifier});
    // Opened after the child has ended, so the bytes past 40000 can only go to this process.
    routes_->gate().open();

    auto delegate = std::make_shared<RecordingDelegate>();
    // Making the session is enough to go on with the download; the task is neither asked for nor
    // resumed here.
    auto session = makeBackgroundSession(delegate);
    ASSERT_TRUE(waitForCompletion(*delegate));
    EXPECT_FALSE(delegate->completionError());
    EXPECT_EQ(delegate->downloadedContent(), content_);
    EXPECT_EQ(delegate->resumedAt(), 40000);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return delegate->has("events-finished"); }));
}

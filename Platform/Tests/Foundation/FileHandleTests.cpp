#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <string>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/FileHandle.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

void append(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

class FileHandleTest : public ::testing::Test {
  protected:
    FileHandleTest() { append(path, "before\n"); }

    // What the readability handler read so far.
    std::string read() {
        std::lock_guard lock(mutex);
        return received;
    }
    bool waitFor(const std::string& text) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kTestWaitLimit, [&] { return received == text; });
    }
    FileHandle::ReadabilityHandler recorder() {
        return [this](FileHandle& handle) {
            auto data = handle.availableData();
            std::lock_guard lock(mutex);
            received += data;
            changed.notify_all();
        };
    }

    TemporaryDirectory directory{"file-handle"};
    std::filesystem::path path = directory.path() / "reader.log";
    std::mutex mutex;
    std::condition_variable changed;
    std::string received;
};

TEST_F(FileHandleTest, TheHandlerReadsWhatIsWrittenAfterTheEnd) {
    auto handle = FileHandle::forReadingAtPath(path);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->seekToEndOfFile(), 7u);
    ASSERT_TRUE(handle->setReadabilityHandler(recorder()));
    append(path, "first line\n");
    EXPECT_TRUE(waitFor("first line\n"));
    append(path, "second");
    append(path, " line\n");
    EXPECT_TRUE(waitFor("first line\nsecond line\n"));
    EXPECT_EQ(handle->offsetInFile(), 7u + 23u);
}

TEST_F(FileHandleTest, DataWaitingWhenTheHandlerIsSetIsDelivered) {
    auto handle = FileHandle::forReadingAtPath(path);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle->setReadabilityHandler(recorder()));
    EXPECT_TRUE(waitFor("before\n"));
}

// A second handle on the file shows when the first one's handler would have run: each write is
// checked for only once the second one read it.
TEST_F(FileHandleTest, NoHandlerRunsOnceRemovedOrReleased) {
    auto handle = FileHandle::forReadingAtPath(path);
    ASSERT_TRUE(handle && handle->seekToEndOfFile());
    ASSERT_TRUE(handle->setReadabilityHandler(recorder()));
    append(path, "a\n");
    ASSERT_TRUE(waitFor("a\n"));
    auto witness = FileHandle::forReadingAtPath(path);
    ASSERT_TRUE(witness && witness->seekToEndOfFile());
    std::promise<void> sawB;
    std::promise<void> sawC;
    std::string witnessed;
    ASSERT_TRUE(witness->setReadabilityHandler([&](FileHandle& file) {
        witnessed += file.availableData();
        if (witnessed == "b\n")
            sawB.set_value();
        else if (witnessed == "b\nc\n")
            sawC.set_value();
    }));
    handle->setReadabilityHandler(nullptr);
    append(path, "b\n");
    ASSERT_TRUE(waitForReady(sawB.get_future()));
    // Released: its watcher has stopped and nothing it queued runs the handler.
    handle.reset();
    append(path, "c\n");
    ASSERT_TRUE(waitForReady(sawC.get_future()));
    witness->setReadabilityHandler(nullptr);
    EXPECT_EQ(read(), "a\n");
}

// What a handler touches may go once the call that removed it returned: a call that was running
// finishes first. The handler's owner here removes it while it runs, as a benchmark does once the
// handler woke it.
TEST_F(FileHandleTest, ARunningHandlerFinishesBeforeItsRemovalReturns) {
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replaced" : "removed");
        auto handle = FileHandle::forReadingAtPath(path);
        ASSERT_TRUE(handle);
        TestGate entered;
        TestGate release;
        std::atomic<bool> finished{false};
        ASSERT_TRUE(handle->setReadabilityHandler([&](FileHandle& file) {
            file.availableData();
            entered.open();
            release.wait();
            finished = true;
        }));
        ASSERT_TRUE(entered.wait());
        std::atomic<pid_t> removerId{0};
        auto removed = std::async(std::launch::async, [&] {
            removerId = currentThreadId();
            handle->setReadabilityHandler(replacing ? recorder() : nullptr);
            return finished.load();
        });
        // The handler goes on once its remover waits, or at once when the remover did not.
        EXPECT_TRUE(pumpMainQueueUntil([&] {
            return removed.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                   (removerId.load() != 0 && isThreadSleeping(removerId.load()));
        }));
        release.open();
        ASSERT_TRUE(waitForReady(removed));
        EXPECT_TRUE(removed.get()) << "the removal returned while the handler still ran";
        handle->setReadabilityHandler(nullptr);
    }
}

// A handler may remove itself: its own call does not wait for itself.
TEST_F(FileHandleTest, AHandlerMayRemoveItself) {
    auto handle = FileHandle::forReadingAtPath(path);
    ASSERT_TRUE(handle);
    TestGate removed;
    ASSERT_TRUE(handle->setReadabilityHandler([&](FileHandle& file) {
        file.availableData();
        file.setReadabilityHandler(nullptr);
        removed.open();
    }));
    EXPECT_TRUE(removed.wait());
}

TEST_F(FileHandleTest, AFileThatCannotBeOpenedGivesNoHandle) {
    EXPECT_FALSE(FileHandle::forReadingAtPath(directory.path() / "missing.log"));
}

}  // namespace

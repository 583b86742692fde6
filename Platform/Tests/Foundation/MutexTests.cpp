/*
 * Checks the mutex wrappers with real threads: increments made under a lock must all be counted,
 * waits must see a change or run out, and readers may overlap while writers may not. Whether a
 * lock is free is asked from a second thread, joined before its answer is read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "Platform/Foundation/Mutex.h"

namespace {

struct Counter {
    veltra::Mutex mutex;
    std::condition_variable changed;
    // GUARDED_BY lets Clang's thread safety analysis report an access made without the mutex.
    int value GUARDED_BY(mutex) = 0;
};

TEST(MutexTest, LocksExcludeEachOtherAndWaitsSeeTheChange) {
    Counter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                veltra::MutexLock lock(counter.mutex);
                ++counter.value;
                counter.changed.notify_all();
            }
        });
    }
    {
        veltra::MutexLock lock(counter.mutex);
        // Four threads add 10000 each, so the value ends at 40000. This wait has no limit: a lost
        // increment would show as a hang, not as a failed comparison.
        lock.wait(counter.changed,
                  [&]() REQUIRES(counter.mutex) { return counter.value == 40000; });
        EXPECT_EQ(counter.value, 40000);
    }
    for (auto& thread : threads)
        thread.join();
}

TEST(MutexTest, GivesTheMutexUpWhileUnlocked) {
    Counter counter;
    veltra::MutexLock lock(counter.mutex);
    lock.unlock();
    bool wasFree = false;
    std::thread([&] {
        if (counter.mutex.try_lock()) {
            wasFree = true;
            counter.mutex.unlock();
        }
    }).join();
    EXPECT_TRUE(wasFree);
    // Taken again by hand, because waitFor must be entered with the mutex held.
    lock.lock();
    // Nobody changes the value: the wait runs out and answers so, the mutex held again.
    EXPECT_FALSE(lock.waitFor(counter.changed, std::chrono::milliseconds(50),
                              [&]() REQUIRES(counter.mutex) { return counter.value > 0; }));
    EXPECT_EQ(counter.value, 0);
}

// Readers share the mutex, a writer excludes them and every other writer.
TEST(SharedMutexTest, ReadersShareAndAWriterExcludesThem) {
    struct {
        veltra::SharedMutex mutex;
        int value GUARDED_BY(mutex) = 0;
    } shared;
    {
        veltra::ReaderMutexLock first(shared.mutex);
        // Both flags start as the opposite of what is expected, so a thread that did nothing would
        // fail the test.
        bool secondReader = false;
        bool writer = true;
        std::thread([&] {
            veltra::ReaderMutexLock second(shared.mutex);
            secondReader = true;
        }).join();
        std::thread([&] {
            writer = false;
            // Only tries: a blocking lock would wait for the reader held by the thread that is
            // joining this one, and neither would go on.
            if (shared.mutex.try_lock()) {
                writer = true;
                shared.mutex.unlock();
            }
        }).join();
        EXPECT_TRUE(secondReader);
        EXPECT_FALSE(writer);
        EXPECT_EQ(shared.value, 0);
    }
    // The first reader's lock ended with the block above. Were it still held, no writer could
    // enter and the joins would never return.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                veltra::WriterMutexLock lock(shared.mutex);
                ++shared.value;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    veltra::ReaderMutexLock lock(shared.mutex);
    EXPECT_EQ(shared.value, 40000);
}

}  // namespace

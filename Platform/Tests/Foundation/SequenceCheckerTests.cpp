#include <gtest/gtest.h>

#include <thread>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/SequenceChecker.h"

namespace {

// Whether the checker accepts a call from a thread of its own.
bool validOnAnotherThread(const SequenceChecker& checker) {
    bool valid = false;
    std::thread([&] { valid = checker.calledOnValidSequence(); }).join();
    return valid;
}

TEST(SequenceCheckerTest, BindsToTheFirstSequenceThatChecks) {
    if (!veltra::dcheckIsOn)
        GTEST_SKIP() << "sequences are checked only where debug checks are on";
    // The main thread: its own code and the main queue's work are one sequence.
    SequenceChecker onMain;
    EXPECT_TRUE(onMain.calledOnValidSequence());
    EXPECT_FALSE(validOnAnotherThread(onMain));

    // A serial queue, whichever pool thread runs its work, also reached through a sync.
    auto queue = DispatchQueue::make("com.veltra.tests.sequence");
    SequenceChecker onQueue;
    queue->sync([&] { EXPECT_TRUE(onQueue.calledOnValidSequence()); });
    for (int i = 0; i < 8; ++i) {
        auto group = std::make_shared<DispatchGroup>();
        bool valid = false;
        group->async(*queue, [&] { valid = onQueue.calledOnValidSequence(); });
        group->wait();
        EXPECT_TRUE(valid);
    }
    auto other = DispatchQueue::make("com.veltra.tests.other");
    other->sync([&] {
        EXPECT_FALSE(onQueue.calledOnValidSequence());
        queue->sync([&] { EXPECT_TRUE(onQueue.calledOnValidSequence()); });
    });
    EXPECT_FALSE(onQueue.calledOnValidSequence());

    // A thread of its own; detach() hands the state on.
    SequenceChecker onThread;
    std::thread([&] { EXPECT_TRUE(onThread.calledOnValidSequence()); }).join();
    EXPECT_FALSE(onThread.calledOnValidSequence());
    onThread.detach();
    EXPECT_TRUE(onThread.calledOnValidSequence());
}

TEST(SequenceCheckerDeathTest, ATouchFromAnotherSequenceStops) {
    if (!veltra::dcheckIsOn)
        GTEST_SKIP() << "sequences are checked only where debug checks are on";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SequenceChecker checker;
            checker.check();
            std::thread([&] { checker.check(); }).join();
        },
        "Precondition failed: state of one sequence touched from another sequence");
    EXPECT_DEATH(std::thread([] { veltra::checkOnMainThread(); }).join(),
                 "Precondition failed: API called from a background thread: file "
                 ".*SequenceCheckerTests.cpp");
    // Once the main thread has passed, another thread is still told apart from it.
    EXPECT_DEATH(
        {
            veltra::checkOnMainThread();
            std::thread([] { veltra::checkOnMainThread(); }).join();
        },
        "Precondition failed: API called from a background thread: file "
        ".*SequenceCheckerTests.cpp");
    EXPECT_DEATH(veltra::dcheckOnQueue(*DispatchQueue::make("com.veltra.tests.elsewhere")),
                 "expected to run on the dispatch queue \"com.veltra.tests.elsewhere\"");
    EXPECT_DEATH(veltra::dcheckOnQueue(*std::make_shared<OperationQueue>()),
                 "expected to run on an operation of the queue");
}

TEST(SequenceCheckerTest, QueueChecksPassOnTheirQueue) {
    veltra::checkOnMainThread();
    auto queue = DispatchQueue::make("com.veltra.tests.checked");
    queue->sync([&] { veltra::dcheckOnQueue(*queue); });
    auto operations = std::make_shared<OperationQueue>();
    operations->addOperation([queue = operations.get()] { veltra::dcheckOnQueue(*queue); });
    operations->waitUntilAllOperationsAreFinished();
}

}  // namespace

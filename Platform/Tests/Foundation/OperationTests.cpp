/*
 * Exercises operations and the queues that run them: readiness, dependencies, cancellation,
 * completion, concurrency limits and suspension. The helper subclasses each replace one part of an
 * operation's behaviour, and announce their own state changes with willChangeState() and
 * didChangeState(), which is how a queue learns that it should ask again. Gates and latches hold
 * operations at known points, so the checks do not depend on timing. Tests that wait for
 * completion blocks or the main queue pump the main queue meanwhile, since the test body itself
 * occupies the main thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/OperationQueue.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

// Counts what the queue asks of it; runs `body` as its main.
class ProbeOperation : public Operation {
  public:
    explicit ProbeOperation(std::function<void()> body = nullptr) : body_(std::move(body)) {}

    bool isReady() override {
        // Tests wait for this count to rise: it proves that the queue has considered the
        // operation, so a start that has not happened was declined and not merely late.
        ++readyQueries;
        return Operation::isReady();
    }
    void start() override {
        // Counted apart from `mains`, because a cancelled operation is still started but must not
        // reach main().
        ++starts;
        Operation::start();
    }
    void main() override {
        ++mains;
        if (body_)
            body_();
    }
    // Lets a test finish the operation while it waits, as subclasses with their own state do.
    void finishWithoutStarting() {
        // The flag changes between the two announcements, so whoever listens can read the old
        // state at the first and the new state at the second.
        willChangeState();
        finishedEarly = true;
        didChangeState();
    }
    // Either route counts as finished: the early flag or the normal run through the base class.
    bool isFinished() const override { return finishedEarly.load() || Operation::isFinished(); }

    std::atomic<int> readyQueries{0};
    std::atomic<int> starts{0};
    std::atomic<int> mains{0};
    std::atomic<bool> finishedEarly{false};

  private:
    std::function<void()> body_;
};

// An asynchronous operation with its own state: start() hands the work to `begin`, which finishes
// the operation later, from any thread, through finish().
class AsyncOperation : public Operation {
  public:
    explicit AsyncOperation(std::function<void(AsyncOperation&)> begin)
        : begin_(std::move(begin)) {}

    bool isExecuting() const override { return executing_.load(); }
    bool isFinished() const override { return finished_.load(); }
    void start() override {
        // A cancelled operation still has to finish, or its queue and its dependents would wait
        // for ever. It skips `begin` and never reports executing.
        if (isCancelled()) {
            finish();
            return;
        }
        // Executing is announced before `begin_` is called, because the work may call finish()
        // from another thread before `begin_` returns. Setting the flag afterwards would mark a
        // finished operation as executing again.
        willChangeState();
        executing_ = true;
        didChangeState();
        begin_(*this);
    }
    void finish() {
        // Both flags change inside one pair of announcements, so listeners hear a single step from
        // executing to finished.
        willChangeState();
        executing_ = false;
        finished_ = true;
        didChangeState();
    }

  private:
    std::function<void(AsyncOperation&)> begin_;
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

// Readiness with side effects: the first readiness query of a pending operation whose
// dependencies are done starts an evaluation and answers false; the evaluation then announces
// the operation ready, inline from inside isReady or later from a pool thread.
class EvaluatingOperation : public Operation {
  public:
    enum class Stage { pending, evaluating, ready, executing, finished };

    EvaluatingOperation(bool evaluateInline, std::function<void()> body)
        : evaluateInline_(evaluateInline), body_(std::move(body)) {}

    // Moves the operation along as it answers. A pending operation with finished dependencies goes
    // to evaluating and says no; the later write of `ready` is the announcement that has to bring
    // the queue back to ask again.
    bool isReady() override {
        switch (stage_.load()) {
            case Stage::pending:
                // Answering yes lets the queue start the cancelled operation, and start() then
                // finishes it without its body.
                if (isCancelled())
                    return true;
                if (!dependenciesFinished())
                    return false;
                // The stage must change before anything else. The announcement inside write() can
                // make the queue ask again at once, and that nested query has to find `evaluating`
                // and not begin a second evaluation.
                write(Stage::evaluating);
                ++evaluations;
                if (evaluateInline_) {
                    // Announces readiness while this query is still running, and the query then
                    // returns false. A queue that trusted the answer and overlooked the
                    // announcement would never start the operation.
                    write(Stage::ready);
                } else {
                    // The shared pointer keeps the operation alive until the pool has run the
                    // block.
                    auto self = std::static_pointer_cast<EvaluatingOperation>(shared_from_this());
                    DispatchQueue::global()->async([self] { self->write(Stage::ready); });
                }
                return false;
            case Stage::evaluating:
                return isCancelled();
            case Stage::ready:
                // The dependencies are checked again, since more may have been added after the
                // evaluation began.
                return isCancelled() || dependenciesFinished();
            // An operation that is executing or finished is not offered for another start.
            default:
                return false;
        }
    }
    bool isExecuting() const override { return stage_.load() == Stage::executing; }
    bool isFinished() const override { return stage_.load() == Stage::finished; }
    void start() override {
        // A cancelled operation goes straight to finished, without executing or running its body.
        if (!isCancelled()) {
            write(Stage::executing);
            body_();
        }
        write(Stage::finished);
    }

    std::atomic<int> evaluations{0};

  private:
    void write(Stage stage) {
        willChangeState();
        // Finished is final. If the operation is cancelled while evaluating and finishes first,
        // the pool's later write of `ready` is still announced but leaves the stage alone.
        if (stage_.load() != Stage::finished)
            stage_ = stage;
        didChangeState();
    }

    bool evaluateInline_;
    std::function<void()> body_;
    std::atomic<Stage> stage_{Stage::pending};
};

// Readiness decided elsewhere: not ready, its dependencies done, until becomeReady();
// `onAsked` runs at each readiness query, before the answer.
class DecidedOperation : public Operation {
  public:
    DecidedOperation(bool ready, std::function<void()> body, std::function<void()> onAsked = {})
        : ready_(ready), body_(std::move(body)), onAsked_(std::move(onAsked)) {}

    bool isReady() override {
        // Runs before the answer, so a test can change another operation's state in the middle of
        // the queue's round of questions.
        if (onAsked_)
            onAsked_();
        // The base class answers for the dependencies. On top of that, the operation needs the
        // decision or a cancellation, which lets an undecided operation still be started and
        // finished.
        return Operation::isReady() && (ready_.load() || isCancelled());
    }
    void main() override { body_(); }
    void becomeReady() {
        // The announcement is what makes the queue ask again; a bare write to `ready_` would go
        // unnoticed.
        willChangeState();
        ready_ = true;
        didChangeState();
    }

  private:
    std::atomic<bool> ready_;
    std::function<void()> body_;
    std::function<void()> onAsked_;
};

// Pumps the main queue while waiting, which blocking would not do, and passes on whether the queue
// became empty, so callers can stop the test if it did not.
bool drained(const std::shared_ptr<OperationQueue>& queue) {
    return pumpMainQueueUntil([&] { return queue->operationCount() == 0; });
}

}  // namespace

TEST(OperationTest, BlockOperationRunsItsBlocksInOrderAndTheCompletionBlockOnce) {
    auto queue = std::make_shared<OperationQueue>();
    std::vector<int> order;
    std::atomic<int> completions{0};
    auto operation = std::make_shared<BlockOperation>([&] { order.push_back(1); });
    operation->addExecutionBlock([&] { order.push_back(2); });
    operation->setCompletionBlock([&] { ++completions; });
    // Adds to the block set before it instead of replacing it, so two completions are expected.
    operation->addCompletionBlock([&] { ++completions; });
    queue->addOperation(operation);
    // Waiting covers the execution blocks, so `order` can be read without a lock. The completion
    // blocks may still be outstanding, hence the pumping below.
    operation->waitUntilFinished();

    EXPECT_TRUE(operation->isFinished());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    pumpMainQueueUntil([&] { return completions.load() == 2; });
    // Further announcements of the finished operation run nothing again.
    operation->cancel();
    // A further operation gives the queue another pass, in which a second completion of the
    // finished one would show.
    queue->addOperation([] {});
    queue->waitUntilAllOperationsAreFinished();
    // A block given to the finished operation, either way, runs at once instead of never.
    std::atomic<bool> lateBlockRan{false}, lateAddedBlockRan{false};
    operation->setCompletionBlock([&] { lateBlockRan = true; });
    operation->addCompletionBlock([&] { lateAddedBlockRan = true; });
    EXPECT_TRUE(pumpMainQueueUntil([&] { return lateBlockRan.load(); }));
    EXPECT_TRUE(pumpMainQueueUntil([&] { return lateAddedBlockRan.load(); }));
    // Still 2: the blocks that arrived late ran by themselves and did not trigger the earlier ones
    // again.
    EXPECT_EQ(completions.load(), 2);
}

TEST(OperationTest, StateObserversHearEachChangeUntilReleasedAndMayOutliveTheOperation) {
    using Change = Operation::StateChange;
    auto operation = std::make_shared<BlockOperation>();
    std::vector<std::pair<int, Change>> heard;
    auto first =
        operation->observeState([&](Operation&, Change change) { heard.emplace_back(1, change); });
    auto second =
        operation->observeState([&](Operation&, Change change) { heard.emplace_back(2, change); });
    // Each change is announced in two rounds: both observers hear `will` before either hears
    // `did`.
    operation->cancel();
    EXPECT_EQ(heard,
              (std::vector<std::pair<int, Change>>{
                  {1, Change::will}, {2, Change::will}, {1, Change::did}, {2, Change::did}}));

    heard.clear();
    first.invalidate();
    operation->start();  // cancelled: finishes at once
    // A cancelled start makes a single change, directly to finished. With an executing step in
    // between there would be two more entries, and with `first` still registered there would be
    // entries marked 1.
    EXPECT_EQ(heard, (std::vector<std::pair<int, Change>>{{2, Change::will}, {2, Change::did}}));

    // The operation goes first; its observer's token ends afterwards, unheard.
    operation.reset();
    heard.clear();
    second.invalidate();
    EXPECT_TRUE(heard.empty());
}

TEST(OperationTest, DependenciesAcrossQueuesAndOutsideAnyQueueHoldBackTheDependent) {
    auto first = std::make_shared<OperationQueue>();
    auto second = std::make_shared<OperationQueue>();
    // Keeps `upstream` running until the test opens it, so that the dependent is certain to be
    // asked while it has unfinished dependencies.
    TestGate release;
    auto upstream = std::make_shared<ProbeOperation>([&] { release.wait(); });
    auto manual = std::make_shared<BlockOperation>();  // never queued: started by the test
    std::atomic<bool> dependenciesWereFinished{false};
    // Records what the body sees when it runs, which shows the order directly and not by timing.
    auto dependent = std::make_shared<ProbeOperation>(
        [&] { dependenciesWereFinished = upstream->isFinished() && manual->isFinished(); });
    dependent->addDependency(upstream);
    dependent->addDependency(manual);
    auto last = std::make_shared<ProbeOperation>([&] { EXPECT_TRUE(dependent->isFinished()); });
    // Makes the chain cross queues twice: `last` is on the first queue and waits for an operation
    // on the second, which waits for one on the first.
    last->addDependency(dependent);

    first->addOperation(upstream);
    second->addOperation(dependent);
    first->addOperation(last);
    // The dependent was asked and said no; had the queue started it anyway, its body would see
    // unfinished dependencies.
    pumpMainQueueUntil([&] { return dependent->readyQueries.load() > 0; });
    // Runs and finishes on the test's own thread. No queue knows this operation, so the dependent
    // must hear of its end from the operation itself.
    manual->start();
    release.open();

    ASSERT_TRUE(drained(first));
    ASSERT_TRUE(drained(second));
    EXPECT_TRUE(dependenciesWereFinished.load());
    EXPECT_EQ(dependent->mains.load(), 1);
    EXPECT_EQ(last->mains.load(), 1);
    // Finished dependencies stay listed; they are not removed once they are met.
    EXPECT_EQ(dependent->dependencies().size(), 2u);
}

TEST(OperationTest, CancellingAWaitingOperationStartsAndFinishesItWithoutMain) {
    auto queue = std::make_shared<OperationQueue>();
    // Neither queued nor started, so only cancellation can get the waiting operation going.
    auto never = std::make_shared<Operation>();  // a dependency that never finishes
    auto waiting = std::make_shared<ProbeOperation>();
    auto dependent = std::make_shared<ProbeOperation>();
    std::atomic<int> completions{0};
    waiting->setCompletionBlock([&] { ++completions; });
    waiting->addDependency(never);
    dependent->addDependency(waiting);
    // With false the call returns without waiting for the operations.
    queue->addOperations({waiting, dependent}, false);
    // Once the queue has asked, zero starts means that the dependency held the operation back.
    pumpMainQueueUntil([&] { return waiting->readyQueries.load() > 0; });
    EXPECT_EQ(waiting->starts.load(), 0);

    // Cancelling makes the operation ready in spite of its unfinished dependency. The queue starts
    // it once, start() finishes it without main(), and the slot is freed.
    waiting->cancel();
    ASSERT_TRUE(drained(queue));
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_TRUE(waiting->isFinished());
    EXPECT_EQ(waiting->starts.load(), 1);
    EXPECT_EQ(waiting->mains.load(), 0);
    // A cancelled dependency counts as met once it has finished, so the dependent runs normally.
    EXPECT_EQ(dependent->mains.load(), 1);
    pumpMainQueueUntil([&] { return completions.load() == 1; });
}

TEST(OperationTest, OperationsFinishedWithoutStartAreReleasedWithTheirCompletion) {
    struct Case {
        const char* name;
        bool finishBeforeAdding;
    };
    // The two cases differ in whether the finish is announced before the queue has the operation
    // or while the queue holds it as pending.
    for (const auto& c : {Case{"finished before it is queued", true},
                          Case{"finishes itself while pending", false}}) {
        SCOPED_TRACE(c.name);
        auto queue = std::make_shared<OperationQueue>();
        auto never = std::make_shared<Operation>();
        auto operation = std::make_shared<ProbeOperation>();
        // Without this the queue could start the operation before the test finishes it, and the
        // count of zero starts would prove nothing.
        operation->addDependency(never);
        auto dependent = std::make_shared<ProbeOperation>();
        dependent->addDependency(operation);
        std::atomic<int> completions{0};
        operation->setCompletionBlock([&] { ++completions; });

        if (c.finishBeforeAdding)
            operation->finishWithoutStarting();
        queue->addOperations({operation, dependent}, false);
        if (!c.finishBeforeAdding) {
            // The operation has to be pending in the queue before it finishes itself, otherwise
            // this would repeat the first case.
            pumpMainQueueUntil([&] { return operation->readyQueries.load() > 0; });
            operation->finishWithoutStarting();
        }
        queue->waitUntilAllOperationsAreFinished();
        EXPECT_EQ(operation->starts.load(), 0);
        // The dependent runs although the operation it waited for was never started: being
        // finished is what counts.
        EXPECT_EQ(dependent->mains.load(), 1);
        pumpMainQueueUntil([&] { return completions.load() == 1; });
        EXPECT_EQ(completions.load(), 1);
    }
}

TEST(OperationTest, AnOperationThatIsFinishedFromTheStartIsReleasedEvenWithoutAnnouncing) {
    // Reports finished from the beginning and never announces a change, so the queue has to look
    // at the state itself when the operation is added.
    struct AlreadyDone : Operation {
        bool isFinished() const override { return true; }
    };
    auto queue = std::make_shared<OperationQueue>();
    auto operation = std::make_shared<AlreadyDone>();
    std::atomic<bool> completed{false};
    operation->setCompletionBlock([&] { completed = true; });
    // Watches the operation's lifetime without extending it.
    std::weak_ptr<Operation> released = operation;
    // Hands over the test's only owning reference. When the weak pointer expires, the queue has
    // let go as well.
    queue->addOperation(std::move(operation));
    EXPECT_TRUE(pumpMainQueueUntil([&] { return queue->operationCount() == 0; }));
    EXPECT_TRUE(pumpMainQueueUntil([&] { return completed.load(); }));
    EXPECT_TRUE(pumpMainQueueUntil([&] { return released.expired(); }));
}

TEST(OperationTest, AsyncOperationHoldsItsSlotUntilFinishedFromAnotherThread) {
    auto queue = std::make_shared<OperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    TestGate started, release;
    std::thread finisher;
    // start() returns as soon as the thread exists, while the operation stays executing until
    // finish(). The queue must count the slot as taken by the state, not by the return of start().
    auto async = std::make_shared<AsyncOperation>([&](AsyncOperation& operation) {
        finisher = std::thread([&] {
            release.wait();
            operation.finish();
        });
        // Opened after `finisher` is assigned, so once the test has passed this gate the thread
        // object can be joined.
        started.open();
    });
    std::atomic<int> completions{0};
    async->setCompletionBlock([&] { ++completions; });
    std::atomic<bool> asyncWasFinished{false};
    auto next = std::make_shared<ProbeOperation>([&] { asyncWasFinished = async->isFinished(); });
    queue->addOperations({async, next}, false);

    started.wait();
    EXPECT_TRUE(async->isExecuting());
    // Both still count: one is executing, the other waits for the only slot.
    EXPECT_EQ(queue->operationCount(), 2u);
    EXPECT_EQ(next->starts.load(), 0);
    release.open();
    async->waitUntilFinished();
    // finish() may still be returning on that thread when the wait ends. Joining keeps the thread
    // from outliving what it refers to.
    finisher.join();
    ASSERT_TRUE(drained(queue));
    EXPECT_TRUE(asyncWasFinished.load());
    pumpMainQueueUntil([&] { return completions.load() == 1; });
}

TEST(OperationTest, ReadinessThatAnnouncesStateChangesReentrantlyIsNeverMissed) {
    // Covers an announcement made on the stack of the readiness query itself, and one that arrives
    // from a pool thread at some later moment.
    for (bool evaluateInline : {true, false}) {
        SCOPED_TRACE(evaluateInline ? "evaluation inside isReady" : "evaluation on the pool");
        auto queue = std::make_shared<OperationQueue>();
        queue->setMaxConcurrentOperationCount(1);
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::shared_ptr<EvaluatingOperation>> operations;
        for (int i = 0; i < 20; ++i) {
            operations.push_back(std::make_shared<EvaluatingOperation>(evaluateInline, [&, i] {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }));
        }
        // Backwards dependencies: each waits for its successor.
        for (int i = 0; i + 1 < 20; ++i)
            operations[i]->addDependency(operations[i + 1]);
        // Added from 0 to 19, although only 19 can run at first. Each finish has to make the queue
        // ask the operation before it again.
        for (const auto& operation : operations)
            queue->addOperation(operation);

        ASSERT_TRUE(drained(queue));
        // The order follows the dependencies, 19 down to 0, and not the order of addition.
        std::vector<int> expected;
        for (int i = 19; i >= 0; --i)
            expected.push_back(i);
        EXPECT_EQ(order, expected);
        // Repeated queries must not begin a second evaluation; `evaluating` was stored before the
        // first announcement.
        for (const auto& operation : operations)
            EXPECT_EQ(operation->evaluations.load(), 1);
    }
}

TEST(OperationQueueTest, MaxConcurrencyOneRunsInStrictOrderOfAdditionUnderLoad) {
    auto queue = std::make_shared<OperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    constexpr int threads = 8, perThread = 150;
    std::mutex addMutex;
    int nextNumber = 0;
    std::vector<int> ran;  // written by operations only: the queue must serialise them
    std::atomic<int> inFlight{0}, overlaps{0};
    std::vector<std::thread> adders;
    for (int t = 0; t < threads; ++t) {
        adders.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                // Taking a number and adding the operation form one step. Without the lock, thread
                // A could take 7 and thread B take 8 and add it first, and the order of addition
                // would no longer match the numbers.
                std::lock_guard lock(addMutex);
                const int number = nextNumber++;
                queue->addOperation([&, number] {
                    // fetch_add returns the count before the addition, so anything but 0 means
                    // another operation was inside at the same time.
                    if (inFlight.fetch_add(1) != 0)
                        ++overlaps;
                    ran.push_back(number);
                    inFlight.fetch_sub(1);
                });
            }
        });
    }
    for (auto& adder : adders)
        adder.join();
    queue->waitUntilAllOperationsAreFinished();

    EXPECT_EQ(overlaps.load(), 0);
    // Eight threads with 150 operations each make 1200. The size has to be right before the loop
    // below may index the vector.
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(threads * perThread));
    for (int i = 0; i < threads * perThread; ++i)
        ASSERT_EQ(ran[i], i);
}

// The earlier operation is decided while the queue asks the later one, which is ready: the
// earlier one still starts first.
TEST(OperationQueueTest, MaxConcurrencyOneStartsAnOperationBeforeALaterOneThatWasReadySooner) {
    auto queue = std::make_shared<OperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    std::mutex mutex;
    std::vector<int> order;
    // Builds a body that records its number; the number is copied because the body runs after this
    // call.
    const auto recording = [&](int number) {
        return [&, number] {
            std::lock_guard lock(mutex);
            order.push_back(number);
        };
    };
    auto first = std::make_shared<DecidedOperation>(false, recording(1));
    std::atomic<bool> decided{false};
    // The first time the queue asks this operation, it makes `first` ready and then answers yes
    // itself. The exchange lets this happen once, however often it is asked. A queue that simply
    // took the operation that said yes would run 2 before 1.
    auto second = std::make_shared<DecidedOperation>(true, recording(2), [first, &decided] {
        if (!decided.exchange(true))
            first->becomeReady();
    });
    queue->addOperation(first);
    queue->addOperation(second);
    ASSERT_TRUE(drained(queue));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(OperationQueueTest, NeverMoreThanTheMaximumRunAtOnceAndTheMaximumIsReached) {
    struct Case {
        int maximum;
        bool asynchronous;
    };
    // Includes a maximum of 1 with asynchronous work, where start() returns long before the
    // operation ends and the slot must still be held.
    for (const auto& c : {Case{3, false}, Case{3, true}, Case{1, true}}) {
        SCOPED_TRACE(testing::Message() << "max " << c.maximum << (c.asynchronous ? " async" : ""));
        auto queue = std::make_shared<OperationQueue>();
        queue->setMaxConcurrentOperationCount(c.maximum);
        std::atomic<int> running{0}, highest{0};
        // The first `maximum` operations only end once that many run together.
        TestLatch together(c.maximum);
        auto work = [&](int index) {
            const int now = ++running;
            int seen = highest.load();
            // Raises the recorded maximum to `now` unless it is already as high. A failed exchange
            // reloads `seen`, so the loop either retries against the newer value or ends because
            // another thread stored a higher one.
            while (now > seen && !highest.compare_exchange_weak(seen, now)) {
            }
            // Holds the first operations until `maximum` of them have arrived, which forces the
            // limit to be reached. With a maximum of 3, operations 0 to 2 wait for each other and
            // the other 117 pass straight through.
            if (index < c.maximum)
                together.arriveAndWait();
            std::this_thread::yield();
            // Lowered before the operation finishes, so its successor cannot push the count above
            // the limit by starting promptly.
            --running;
        };
        for (int i = 0; i < 120; ++i) {
            if (c.asynchronous) {
                queue->addOperation(std::make_shared<AsyncOperation>([&, i](AsyncOperation& op) {
                    // start() returns at once; the work and the finish happen on the pool.
                    auto self = std::static_pointer_cast<AsyncOperation>(op.shared_from_this());
                    // `self` is held by value because start() returns before this block runs.
                    // `work` may be captured by reference, as the test waits for the queue before
                    // leaving its scope.
                    DispatchQueue::global()->async([&work, self, i] {
                        work(i);
                        self->finish();
                    });
                }));
            } else {
                queue->addOperation([&work, i] { work(i); });
            }
        }
        queue->waitUntilAllOperationsAreFinished();
        // Equality checks both sides: the limit was never exceeded, and it was actually used.
        EXPECT_EQ(highest.load(), c.maximum);
    }
}

TEST(OperationQueueTest, DefaultMaximumLetsManyOperationsRunTogether) {
    auto queue = std::make_shared<OperationQueue>();
    EXPECT_EQ(queue->maxConcurrentOperationCount(),
              OperationQueue::defaultMaxConcurrentOperationCount);
    // If the default limit let fewer than 24 run together, the latch would never open and the wait
    // below would not end.
    constexpr int count = 24;
    TestLatch together(count);  // only ends when all run at the same time
    for (int i = 0; i < count; ++i)
        queue->addOperation([&] { together.arriveAndWait(); });
    queue->waitUntilAllOperationsAreFinished();
}

TEST(OperationQueueTest, SuspendedQueueStartsNothingUntilResumed) {
    auto queue = std::make_shared<OperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    TestGate release;
    std::vector<int> order;
    auto running = std::make_shared<ProbeOperation>([&] {
        release.wait();
        order.push_back(0);
    });
    queue->addOperation(running);
    // The operation must be inside its body before the queue is suspended, or it would be held
    // back as well.
    pumpMainQueueUntil([&] { return running->mains.load() == 1; });
    queue->setSuspended(true);
    EXPECT_TRUE(queue->isSuspended());
    std::vector<std::shared_ptr<ProbeOperation>> held;
    for (int i = 1; i <= 3; ++i) {
        held.push_back(std::make_shared<ProbeOperation>([&, i] { order.push_back(i); }));
        queue->addOperation(held.back());
    }
    held[1]->cancel();  // a cancelled operation waits for the resume as well
    // Suspension does not stop an operation that is already running, so this one finishes and
    // leaves the three held ones in the queue.
    release.open();
    pumpMainQueueUntil([&] { return running->isFinished() && queue->operationCount() == 3; });
    // A round trip through another queue gives a wrongly scheduled start the chance to happen.
    auto other = std::make_shared<OperationQueue>();
    // With true the call returns only when the other queue's operation has finished.
    other->addOperations({std::make_shared<BlockOperation>()}, true);
    for (const auto& operation : held)
        EXPECT_EQ(operation->starts.load(), 0);

    queue->setSuspended(false);
    ASSERT_TRUE(drained(queue));
    // The cancelled operation 2 is started but skips main(), so its number is missing. No lock is
    // needed for `order`, because the queue runs one operation at a time.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(held[1]->mains.load(), 0);
}

TEST(OperationQueueTest, CancelAllOperationsCancelsWaitingAndRunningOperations) {
    auto queue = std::make_shared<OperationQueue>();
    TestGate running, release;
    std::atomic<bool> sawCancellation{false};
    auto worker = std::make_shared<AsyncOperation>([&](AsyncOperation& op) {
        running.open();
        auto self = std::static_pointer_cast<AsyncOperation>(op.shared_from_this());
        // The work goes on after start() has returned, so cancellation meets an operation that is
        // executing without occupying the thread that started it.
        DispatchQueue::global()->async([&release, &sawCancellation, self] {
            release.wait();
            // Cancelling an executing operation only marks it; the work has to notice and still
            // finish the operation itself.
            sawCancellation = self->isCancelled();
            self->finish();
        });
    });
    auto never = std::make_shared<Operation>();
    std::vector<std::shared_ptr<ProbeOperation>> waiting;
    for (int i = 0; i < 5; ++i) {
        waiting.push_back(std::make_shared<ProbeOperation>());
        // These can never become ready by their dependencies, so the wait below ends only if
        // cancelling releases them.
        waiting.back()->addDependency(never);
    }
    queue->addOperation(worker);
    for (const auto& operation : waiting)
        queue->addOperation(operation);
    // The worker has to be executing before everything is cancelled. Cancelled earlier, it would
    // skip its body and never open this gate.
    running.wait();
    EXPECT_EQ(queue->operations().front(), worker);
    queue->cancelAllOperations();
    // Opened after the cancellation, so the worker's look at isCancelled() is certain to come
    // later.
    release.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancellation.load());
    for (const auto& operation : waiting) {
        EXPECT_TRUE(operation->isCancelled());
        EXPECT_EQ(operation->mains.load(), 0);
    }
}

TEST(OperationQueueTest, MainQueueRunsOperationsOnTheMainThreadOneAtATime) {
    auto queue = OperationQueue::main();
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
    EXPECT_EQ(OperationQueue::current(), queue);  // the test body runs on the main thread
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    // Adds from a thread that belongs to no queue, to show that the operations move to the main
    // thread and do not run where they were added.
    std::thread([&] {
        EXPECT_EQ(OperationQueue::current(), nullptr);
        for (int i = 0; i < 50; ++i) {
            queue->addOperation([&, i] {
                if (!Thread::isMainThread() || OperationQueue::current() != queue)
                    offMain = true;
                // Needs no lock: the main thread is the only writer, and it reads the vector after
                // the queue has drained.
                order.push_back(i);
            });
        }
    }).join();
    // The pumping here is what runs the 50 operations; waiting without it would block the thread
    // they need.
    ASSERT_TRUE(drained(queue));
    EXPECT_FALSE(offMain.load());
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(OperationQueueTest, OperationsSeeTheirQueueAndStartOnTheUnderlyingQueue) {
    auto queue = std::make_shared<OperationQueue>();
    auto dispatchQueue = DispatchQueue::make("com.veltra.tests.operations");
    // Set while the queue is still empty, before any operation could have started elsewhere.
    queue->setUnderlyingQueue(dispatchQueue);
    EXPECT_EQ(queue->underlyingQueue(), dispatchQueue);
    std::atomic<bool> onUnderlying{false}, producedSawQueue{false};
    // An operation that adds further work to its own queue from inside its body.
    queue->addOperation([&] {
        onUnderlying = dispatchQueue->isCurrent();
        // Finds the queue through current() and adds to it while this operation still counts. The
        // queue therefore does not look empty between the two, and draining it covers the second
        // operation too.
        OperationQueue::current()->addOperation(
            [&] { producedSawQueue = OperationQueue::current() == queue; });
    });
    ASSERT_TRUE(drained(queue));
    EXPECT_TRUE(onUnderlying.load());
    EXPECT_TRUE(producedSawQueue.load());
}

TEST(OperationQueueTest, AddOperationsCanWaitForEveryOperation) {
    auto queue = std::make_shared<OperationQueue>();
    std::atomic<int> done{0};
    std::vector<std::shared_ptr<Operation>> operations;
    for (int i = 0; i < 10; ++i)
        operations.push_back(std::make_shared<BlockOperation>([&] { ++done; }));
    // With true the call returns only after the last operation has finished, so the count can be
    // read straight away, without pumping.
    queue->addOperations(operations, true);
    EXPECT_EQ(done.load(), 10);
    for (const auto& operation : operations)
        EXPECT_TRUE(operation->isFinished());
}

TEST(OperationQueueDeathTest, ProgrammingErrorsStopTheProcess) {
    // Runs each death test in a freshly started process instead of a plain fork, which matters
    // once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first queue is suspended so that the operation is sure to be still enqueued when the
    // second queue is given it.
    EXPECT_DEATH(
        {
            auto first = std::make_shared<OperationQueue>();
            auto second = std::make_shared<OperationQueue>();
            auto operation = std::make_shared<BlockOperation>();
            first->setSuspended(true);
            first->addOperation(operation);
            second->addOperation(operation);
        },
        "already enqueued on a queue");
    // Started by hand, the operation runs and finishes at once, so the block comes too late to be
    // part of the run.
    EXPECT_DEATH(
        {
            auto operation = std::make_shared<BlockOperation>();
            operation->start();
            operation->addExecutionBlock([] {});
        },
        "cannot be added after the operation has started executing or finished");
    // -2 is the first value below the accepted range, which includes -1.
    EXPECT_DEATH(std::make_shared<OperationQueue>()->setMaxConcurrentOperationCount(-2),
                 "must be -1 or more");
    // The operation lives on the stack, without a shared owner, so observing it is refused.
    EXPECT_DEATH(
        {
            BlockOperation unowned;
            auto token = unowned.observeState([](Operation&, Operation::StateChange) {});
        },
        "must be owned by a std::shared_ptr to be observed");
}

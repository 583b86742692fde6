/*
 * Debug checks that state is used from one sequence only. Each sequence is encoded as one word; a
 * checker stores the word of its first caller and later compares it with the caller's own
 * sequence.
 */
#include "Platform/Foundation/SequenceChecker.h"

#if VELTRA_DCHECK_IS_ON()

#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/OperationQueue.h"

namespace {

// A sequence as one word: the main thread is 1, a thread 2 + 4 × its id, a serial queue its
// address (aligned, so its low bits are 0). A queue's address is compared, never followed.
constexpr std::uintptr_t mainThread = 1;

std::uintptr_t threadSequence() {
    // Kept per thread, so the system call is made once for each. Thread id 5 gives 2 + 4 * 5 = 22,
    // and 22 % 4 == 2 marks it as a thread in runsOn().
    thread_local const auto id = static_cast<std::uintptr_t>(::syscall(SYS_gettid));
    return 2 + 4 * id;
}

std::uintptr_t currentSequence() {
    auto* queue = DispatchQueue::current();
    // The queue comes before the thread, since a serial queue may move between pool threads. The
    // main queue is left out and counts as the main thread.
    if (queue && queue->isSerial() && queue != DispatchQueue::main().get())
        return reinterpret_cast<std::uintptr_t>(queue);
    if (Thread::isMainThread())
        return mainThread;
    return threadSequence();
}

bool runsOn(std::uintptr_t sequence) {
    if (sequence == mainThread)
        return Thread::isMainThread();
    if (sequence % 4 == 2)
        return sequence == threadSequence();
    return DispatchQueue::isCurrent(reinterpret_cast<const DispatchQueue*>(sequence));
}

}  // namespace

bool SequenceChecker::calledOnValidSequence() const {
    auto owner = owner_.load(std::memory_order_relaxed);
    if (owner == 0) {
        const auto current = currentSequence();
        // When two threads race to bind, one wins; the exchange loads the winner's word into
        // `owner`, and the loser is then checked against it.
        if (owner_.compare_exchange_strong(owner, current, std::memory_order_relaxed))
            return true;
    }
    return runsOn(owner);
}

void SequenceChecker::check(std::source_location where) const {
    if (!calledOnValidSequence()) [[unlikely]]
        veltra::preconditionFailure("state of one sequence touched from another sequence", where);
}

namespace veltra {

void dcheckOnQueue(const DispatchQueue& queue, std::source_location where) {
    if (!queue.isCurrent()) [[unlikely]] {
        preconditionFailure(
            fmt::format("expected to run on the dispatch queue \"{}\"", queue.label()), where);
    }
}

void dcheckOnQueue(const OperationQueue& queue, std::source_location where) {
    if (OperationQueue::current().get() != &queue) [[unlikely]]
        preconditionFailure("expected to run on an operation of the queue", where);
}

}  // namespace veltra

#endif

/*
 * Keeps the unit counts in a shared State and lets changes climb the tree while cancellation
 * descends it. Each setter runs through State::change, which compares the fraction before and
 * after, notifies observers, then hands a report to the parent's childChanged, itself a change
 * that goes on to the next ancestor. cancel() walks the other way, from a progress to its
 * children. Observers and handlers are called with no State lock held.
 */
#include "Platform/Foundation/Progress.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/Precondition.h"

// Locks are only ever taken parent before child. A child reports each change upwards after
// releasing its own lock; the parent keeps the last fraction reported by each child, so that it
// can tell its own observers the fraction before and after.
struct Progress::State {
    // What the parent last heard from a child. `pendingUnitCount` is the child's share of the
    // parent's total, and `version` is that of the last report accepted.
    struct Child {
        std::shared_ptr<State> state;
        std::int64_t pendingUnitCount;
        double fraction;
        std::uint64_t version;
    };
    // A snapshot handed over by value, so the parent can apply it without reading the child again.
    struct Report {
        double fraction;
        bool finished;
        std::uint64_t version;
    };

    mutable veltra::Mutex mutex;
    std::int64_t total GUARDED_BY(mutex) = 0;
    std::int64_t completed GUARDED_BY(mutex) = 0;
    bool cancelled GUARDED_BY(mutex) = false;
    std::function<void()> cancellationHandler GUARDED_BY(mutex);
    // Weak, because the parent already owns its children and a strong link back would form a
    // cycle. Once the parent is gone, changes simply stop here.
    std::weak_ptr<State> parent GUARDED_BY(mutex);
    std::vector<Child> children GUARDED_BY(mutex);
    // Counts changes, so that a parent can drop a report that was overtaken by a later one.
    std::uint64_t version GUARDED_BY(mutex) = 0;
    // Thread-safe itself (it takes its own lock), and told outside this one; in this block, so
    // that a progress nobody observes costs no allocation for it.
    using Observers = veltra::CallbackRegistry<double, double>;
    Observers observers;

    // With a total of 10, 2 units completed and a child at 0.5 holding 4 pending units, this gives
    // (2 + 0.5 x 4) / 10 = 0.4. The result is not clamped: 12 completed of 10 gives 1.2.
    double fractionLocked() const REQUIRES(mutex) {
        if (total <= 0 || completed < 0)
            return 0;
        double units = static_cast<double>(completed);
        for (const auto& child : children) {
            units += child.fraction * static_cast<double>(child.pendingUnitCount);
        }
        return units / static_cast<double>(total);
    }

    // Looks at completed units alone. A child's partial fraction does not count until the child
    // finishes and its units are moved into `completed`.
    bool finishedLocked() const REQUIRES(mutex) { return total > 0 && completed >= total; }

    Report reportLocked() const REQUIRES(mutex) {
        return {fractionLocked(), finishedLocked(), version};
    }

    // Calls a change that says REQUIRES on its progress's mutex, held here; the analysis cannot
    // tell that a caller's `state_->mutex` is this one's.
    template <class Mutate>
    static void runLocked(Mutate& mutate) NO_THREAD_SAFETY_ANALYSIS {
        mutate();
    }

    // Applies `mutate` under the lock, then tells the observers and the parent.
    template <class Mutate>
    void change(Mutate&& mutate) {
        double before;
        double after;
        Report report;
        std::shared_ptr<State> parentState;
        {
            // Both fractions, the new version and the report come from one hold of the lock, so no
            // other thread's change can slip between them.
            veltra::MutexLock lock(mutex);
            before = fractionLocked();
            runLocked(mutate);
            ++version;
            after = fractionLocked();
            report = reportLocked();
            parentState = parent.lock();
        }
        // The lock is released by now, so an observer may read or change this progress.
        if (before != after)
            observers.notify(before, after);
        // Sent even when the fraction stayed the same. The shared pointer keeps the parent alive
        // during the call, and `this` serves there only to identify the child.
        if (parentState)
            parentState->childChanged(this, report);
    }

    void childChanged(const State* childState, Report report) {
        std::shared_ptr<State> detached;
        change([&]() REQUIRES(mutex) {
            auto found = std::find_if(children.begin(), children.end(), [&](const Child& child) {
                return child.state.get() == childState;
            });
            // Reports travel without a lock and can arrive out of order. If version 6 comes before
            // version 5, the 5 is dropped here; a child that has already finished is no longer
            // found.
            if (found == children.end() || found->version >= report.version)
                return;
            if (report.finished) {
                completed += found->pendingUnitCount;
                // Moved out before the erase, so that the state is still at hand for clearing its
                // parent link below.
                detached = std::move(found->state);
                children.erase(found);
            } else {
                found->fraction = report.fraction;
                found->version = report.version;
            }
        });
        // addChild accepts only a progress without a living parent, so clearing the link lets a
        // finished child be added elsewhere.
        if (detached) {
            veltra::MutexLock lock(detached->mutex);
            detached->parent.reset();
        }
    }

    void cancel() {
        std::vector<std::shared_ptr<State>> toCancel;
        std::function<void()> handler;
        {
            // The flag is set and the handler taken under the lock, so a second call returns early
            // and the handler runs once. The handler and the children are called after the lock is
            // released; this progress's handler runs before those of its children.
            veltra::MutexLock lock(mutex);
            if (cancelled)
                return;
            cancelled = true;
            handler = std::move(cancellationHandler);
            for (const auto& child : children)
                toCancel.push_back(child.state);
        }
        if (handler)
            handler();
        for (const auto& child : toCancel)
            child->cancel();
    }
};

std::shared_ptr<Progress> Progress::discreteProgress(std::int64_t totalUnitCount) {
    auto progress = std::make_shared<Progress>();
    progress->setTotalUnitCount(totalUnitCount);
    return progress;
}

Progress::Progress() : state_(std::make_shared<State>()) {}

Progress::~Progress() = default;

std::int64_t Progress::totalUnitCount() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->total;
}

// Can lower the fraction too: 5 completed units go from 0.5 to 0.25 when the total changes from 10
// to 20, and observers hear of it.
void Progress::setTotalUnitCount(std::int64_t count) {
    state_->change([&]() REQUIRES(state_->mutex) { state_->total = count; });
}

std::int64_t Progress::completedUnitCount() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->completed;
}

// Replaces the whole count, including units that finished children have added to it.
void Progress::setCompletedUnitCount(std::int64_t count) {
    state_->change([&]() REQUIRES(state_->mutex) { state_->completed = count; });
}

double Progress::fractionCompleted() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->fractionLocked();
}

bool Progress::isFinished() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->finishedLocked();
}

void Progress::addChild(std::shared_ptr<Progress> child, std::int64_t pendingUnitCount) {
    veltra::precondition(child != nullptr && child.get() != this,
                         "A progress cannot be its own child or a null child.");
    auto childState = child->state_;
    bool cancelChild = false;
    state_->change([&]() REQUIRES(state_->mutex) {
        State::Report report;
        {
            // Taken inside the parent's lock, which change() holds. Report and link are set
            // together, so any later change of the child carries a higher version, and its report
            // waits on the parent's lock until the child is in the list.
            veltra::MutexLock lock(childState->mutex);
            veltra::precondition(childState->parent.expired(),
                                 "The progress already has a parent.");
            report = childState->reportLocked();
            if (!report.finished)
                childState->parent = state_;
        }
        // A child that is already finished is credited at once and never linked, as no further
        // report is needed from it.
        if (report.finished) {
            state_->completed += pendingUnitCount;
        } else {
            state_->children.push_back(
                {childState, pendingUnitCount, report.fraction, report.version});
        }
        // Read under the same lock that guards the list: a concurrent cancel() either finds the
        // new child there or has already set this flag. The child is cancelled only after the lock
        // is released.
        cancelChild = state_->cancelled;
    });
    if (cancelChild)
        child->cancel();
}

bool Progress::isCancelled() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->cancelled;
}

void Progress::cancel() {
    state_->cancel();
}

void Progress::setCancellationHandler(std::function<void()> handler) {
    {
        veltra::MutexLock lock(state_->mutex);
        // Checked under the lock that cancel() takes, so a handler is either stored in time for
        // cancel() to find it or called below. Storing replaces an earlier handler.
        if (!state_->cancelled) {
            state_->cancellationHandler = std::move(handler);
            return;
        }
    }
    if (handler)
        handler();
}

ObservationToken Progress::observeFractionCompleted(std::function<void(double, double)> observer) {
    // The pointer aims at `observers` but shares ownership of the whole State, so the registry
    // needs no allocation of its own.
    return State::Observers::add(std::shared_ptr<State::Observers>(state_, &state_->observers),
                                 std::move(observer));
}

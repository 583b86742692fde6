#pragma once
// A std::mutex that clang's thread-safety analysis knows (ThreadAnnotations.h), and its scoped
// lock. MutexLock also waits on a std::condition_variable, giving the mutex up while it waits.
// SharedMutex is the std::shared_mutex of many readers or one writer, taken by ReaderMutexLock
// and WriterMutexLock; a member it guards is read under either and written under the writer's.
//
//     veltra::MutexLock lock(mutex_);
//     lock.wait(changed_, [&]() REQUIRES(mutex_) { return done_; });

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "Platform/Foundation/ThreadAnnotations.h"

namespace veltra {

class CAPABILITY("mutex") Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

  private:
    friend class MutexLock;
    std::mutex mutex_;
};

class SCOPED_CAPABILITY MutexLock {
  public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
    ~MutexLock() RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // Gives the mutex up before the scope ends (a callback run unlocked), and takes it again.
    void unlock() RELEASE() { lock_.unlock(); }
    void lock() ACQUIRE() { lock_.lock(); }

    // The waits of std::condition_variable: the mutex is given up while waiting and held again
    // on return, which the analysis takes as held throughout. A predicate that reads guarded
    // members says `REQUIRES(mutex_)`.
    void wait(std::condition_variable& condition) NO_THREAD_SAFETY_ANALYSIS {
        condition.wait(lock_);
    }
    template <class Predicate>
    void wait(std::condition_variable& condition, Predicate predicate) NO_THREAD_SAFETY_ANALYSIS {
        condition.wait(lock_, std::move(predicate));
    }
    template <class Rep, class Period, class Predicate>
    bool waitFor(std::condition_variable& condition, std::chrono::duration<Rep, Period> timeout,
                 Predicate predicate) NO_THREAD_SAFETY_ANALYSIS {
        return condition.wait_for(lock_, timeout, std::move(predicate));
    }
    template <class Clock, class Duration, class Predicate>
    bool waitUntil(std::condition_variable& condition,
                   std::chrono::time_point<Clock, Duration> deadline,
                   Predicate predicate) NO_THREAD_SAFETY_ANALYSIS {
        return condition.wait_until(lock_, deadline, std::move(predicate));
    }
    template <class Rep, class Period>
    std::cv_status waitFor(std::condition_variable& condition,
                           std::chrono::duration<Rep, Period> timeout) NO_THREAD_SAFETY_ANALYSIS {
        return condition.wait_for(lock_, timeout);
    }
    template <class Clock, class Duration>
    std::cv_status waitUntil(std::condition_variable& condition,
                             std::chrono::time_point<Clock, Duration> deadline)
        NO_THREAD_SAFETY_ANALYSIS {
        return condition.wait_until(lock_, deadline);
    }

  private:
    std::unique_lock<std::mutex> lock_;
};

class CAPABILITY("mutex") SharedMutex {
  public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
    void lock_shared() ACQUIRE_SHARED() { mutex_.lock_shared(); }
    void unlock_shared() RELEASE_SHARED() { mutex_.unlock_shared(); }

  private:
    std::shared_mutex mutex_;
};

class SCOPED_CAPABILITY ReaderMutexLock {
  public:
    explicit ReaderMutexLock(SharedMutex& mutex) ACQUIRE_SHARED(mutex) : mutex_(mutex) {
        mutex_.lock_shared();
    }
    ~ReaderMutexLock() RELEASE() { mutex_.unlock_shared(); }
    ReaderMutexLock(const ReaderMutexLock&) = delete;
    ReaderMutexLock& operator=(const ReaderMutexLock&) = delete;

  private:
    SharedMutex& mutex_;
};

class SCOPED_CAPABILITY WriterMutexLock {
  public:
    explicit WriterMutexLock(SharedMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~WriterMutexLock() RELEASE() { mutex_.unlock(); }
    WriterMutexLock(const WriterMutexLock&) = delete;
    WriterMutexLock& operator=(const WriterMutexLock&) = delete;

  private:
    SharedMutex& mutex_;
};

}  // namespace veltra

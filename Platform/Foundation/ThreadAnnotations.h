#pragma once
// Clang's thread-safety attributes, which the clang build checks (-Wthread-safety, an error
// there): a member written `GUARDED_BY(mutex_)` may be touched only while `mutex_` is held, a
// function `REQUIRES(mutex_)` only be called with it held. Under g++ they are empty. The
// capability is a veltra::Mutex (Mutex.h): std::mutex and std::lock_guard of libstdc++ carry
// no attributes.
//
//     mutable veltra::Mutex mutex_;
//     std::vector<Task> tasks_ GUARDED_BY(mutex_);

#if defined(__clang__)
#define VELTRA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VELTRA_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) VELTRA_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VELTRA_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) VELTRA_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) VELTRA_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) VELTRA_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) VELTRA_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) VELTRA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) VELTRA_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define ACQUIRE(...) VELTRA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) VELTRA_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) VELTRA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) VELTRA_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) VELTRA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) VELTRA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) VELTRA_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) VELTRA_THREAD_ANNOTATION(lock_returned(x))
// For the few functions the analysis cannot follow (a lock handed to a condition variable's
// wait); say why beside each.
#define NO_THREAD_SAFETY_ANALYSIS VELTRA_THREAD_ANNOTATION(no_thread_safety_analysis)

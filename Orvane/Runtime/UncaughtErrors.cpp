/*
 * Keeps one process-wide handler behind a mutex and routes unhandled exceptions to it, or to
 * stderr while none is installed.
 */
#include "Orvane/Runtime/UncaughtErrors.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane {

namespace {

struct Registry {
    veltra::Mutex mutex;
    std::shared_ptr<const UncaughtErrorHandler> handler GUARDED_BY(mutex);
};

Registry& registry() {
    static NoDestructor<Registry> instance;
    return *instance;
}

void writeToStandardError(std::exception_ptr error) {
    ErrorPtr captured = capture(error);
    std::fprintf(stderr, "Uncaught error: %s\n",
                 captured ? captured->localizedDescription().c_str() : "(none)");
}

}  // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    // An empty function becomes a null pointer, which is what reportUncaughtError tests to choose
    // stderr.
    auto installed =
        handler ? std::make_shared<const UncaughtErrorHandler>(std::move(handler)) : nullptr;
    veltra::MutexLock lock(registry().mutex);
    registry().handler = std::move(installed);
}

void reportUncaughtError(std::exception_ptr error) {
    if (!error || isCancellation(error))
        return;
    std::shared_ptr<const UncaughtErrorHandler> handler;
    {
        // Only the pointer is copied under the lock. The handler runs after its release, so it may
        // install another one itself, and a concurrent replacement cannot destroy it mid-call.
        veltra::MutexLock lock(registry().mutex);
        handler = registry().handler;
    }
    if (handler) {
        (*handler)(error);
    } else {
        writeToStandardError(error);
    }
}

}  // namespace orvane

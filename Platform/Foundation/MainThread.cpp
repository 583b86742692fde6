#include "Platform/Foundation/MainThread.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Precondition.h"

namespace veltra::main_thread_detail {

std::atomic<pthread_t> handle{0};

void checkSlowly(std::source_location where) {
    if (!Thread::isMainThread()) [[unlikely]]
        preconditionFailure(backgroundThreadMessage, where);
    // The main thread keeps its handle for the life of the process, and no other live thread
    // shares it.
    handle.store(::pthread_self(), std::memory_order_relaxed);
}

}  // namespace veltra::main_thread_detail

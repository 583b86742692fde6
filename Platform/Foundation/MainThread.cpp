#include "Platform/Foundation/MainThread.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Precondition.h"

namespace veltra {

void checkOnMainThread(std::source_location where) {
    if (!Thread::isMainThread()) [[unlikely]]
        preconditionFailure(backgroundThreadMessage, where);
}

}  // namespace veltra

/*
 * Keeps at most one waiting completion handler behind a mutex: scan() puts it in, while feed(),
 * cancel() and fail() take it out through complete(). Taking it out transfers ownership, so a
 * handler runs at most once, posted to the main queue after the lock is released.
 */
#include "Platform/AVFoundation/QRCodeSource.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"

namespace {

ErrorPtr cancelled() {
    return makeError("NSCocoaErrorDomain", QRCodeSource::userCancelledCode,
                     "The operation was cancelled.");
}

void deliver(UniqueFunction<void(Result<std::string>)> completion, Result<std::string> result) {
    DispatchQueue::main()->async(
        [completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
}

}  // namespace

QRCodeSource& QRCodeSource::shared() {
    static NoDestructor<QRCodeSource> source;
    return *source;
}

void QRCodeSource::scan(UniqueFunction<void(Result<std::string>)> completion) {
    UniqueFunction<void(Result<std::string>)> replaced;
    {
        std::lock_guard lock(mutex_);
        // Storing the new handler and removing the old one is a single locked step, so no result
        // can slip in between and reach the wrong scan.
        replaced = std::exchange(waiting_, std::move(completion));
    }
    if (replaced)
        deliver(std::move(replaced), cancelled());
}

bool QRCodeSource::isScanning() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(waiting_);
}

bool QRCodeSource::feed(std::string text) {
    return complete(std::move(text));
}

bool QRCodeSource::cancel() {
    return complete(cancelled());
}

bool QRCodeSource::fail(ErrorPtr error) {
    return complete(std::move(error));
}

bool QRCodeSource::complete(Result<std::string> result) {
    UniqueFunction<void(Result<std::string>)> completion;
    {
        std::lock_guard lock(mutex_);
        // Of feed() and cancel() racing here, one gets the handler and returns true; the other
        // finds null and returns false.
        completion = std::exchange(waiting_, nullptr);
    }
    if (!completion)
        return false;
    deliver(std::move(completion), std::move(result));
    return true;
}

/*
 * Evaluates authentication requests against one process-wide LADevice whose state is set by code.
 * A context first checks that it is still valid and that the policy can be met, then hands its
 * reply to the device. The device uses the next scripted answer or keeps the request pending until
 * answerPending() or cancelEvaluations() settles it. These replies run later on the global queue,
 * and neither class holds its own mutex while calling a method that locks the other's.
 */
#include "Platform/LocalAuthentication/LAContext.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

#include <optional>
#include <vector>

namespace {

// The reply does not run inside this call, so it may be used under a lock. The lambda is mutable
// because a UniqueFunction cannot be called when const.
void replyLater(UniqueFunction<void(bool, ErrorPtr)> reply, bool success, ErrorPtr error) {
    DispatchQueue::global()->async([reply = std::move(reply), success,
                                    error = std::move(error)]() mutable { reply(success, error); });
}

}  // namespace

ErrorPtr makeLAError(LAErrorCode code) {
    return makeError(
        LAErrorDomain, static_cast<std::int64_t>(code),
        "Local authentication failed (" + std::to_string(static_cast<std::int64_t>(code)) + ").");
}

LADevice& LADevice::shared() {
    static NoDestructor<LADevice> device;
    return *device;
}

LABiometryType LADevice::biometryType() const {
    veltra::MutexLock lock(mutex_);
    return biometryType_;
}

void LADevice::setBiometryType(LABiometryType type) {
    veltra::MutexLock lock(mutex_);
    biometryType_ = type;
}

bool LADevice::isPasscodeSet() const {
    veltra::MutexLock lock(mutex_);
    return passcodeSet_;
}

void LADevice::setPasscodeSet(bool set) {
    veltra::MutexLock lock(mutex_);
    passcodeSet_ = set;
}

// Scripted answers are consumed oldest first, one per evaluation. They do not settle requests that
// are already pending; answerPending() does that.
void LADevice::scriptAnswer(bool success) {
    veltra::MutexLock lock(mutex_);
    answers_.push_back(success);
}

bool LADevice::answerPending(bool success) {
    Pending pending;
    {
        veltra::MutexLock lock(mutex_);
        if (pending_.empty())
            return false;
        pending = std::move(pending_.front());
        pending_.pop_front();
    }
    replyLater(std::move(pending.reply), success,
               success ? nullptr : makeLAError(LAErrorCode::userCancel));
    return true;
}

std::size_t LADevice::pendingCount() const {
    veltra::MutexLock lock(mutex_);
    return pending_.size();
}

int LADevice::evaluationCount() const {
    veltra::MutexLock lock(mutex_);
    return evaluationCount_;
}

std::string LADevice::lastReason() const {
    veltra::MutexLock lock(mutex_);
    return lastReason_;
}

void LADevice::reset() {
    std::deque<Pending> dropped;  // destroyed outside the lock
    veltra::MutexLock lock(mutex_);
    biometryType_ = LABiometryType::none;
    passcodeSet_ = false;
    answers_.clear();
    dropped.swap(pending_);
    evaluationCount_ = 0;
    lastReason_.clear();
}

void LADevice::evaluate(std::weak_ptr<void> context, std::string reason, Reply reply) {
    std::optional<bool> answer;
    {
        veltra::MutexLock lock(mutex_);
        ++evaluationCount_;
        lastReason_ = std::move(reason);
        if (answers_.empty()) {
            // With no answer scripted, the request waits here. The count and reason are already
            // recorded, so they include waiting requests.
            pending_.push_back({std::move(context), std::move(reply)});
            return;
        }
        answer = answers_.front();
        answers_.pop_front();
    }
    replyLater(std::move(reply), *answer, *answer ? nullptr : makeLAError(LAErrorCode::userCancel));
}

void LADevice::cancelEvaluations(const void* context) {
    std::vector<Reply> cancelled;
    {
        veltra::MutexLock lock(mutex_);
        for (auto it = pending_.begin(); it != pending_.end();) {
            const auto owner = it->context.lock();
            // Locking the weak pointer keeps the context alive during the comparison, so its
            // address cannot belong to a destroyed one. Requests whose context is gone are
            // cancelled too, whichever context asked.
            if (!owner || owner.get() == context) {
                cancelled.push_back(std::move(it->reply));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& reply : cancelled)
        replyLater(std::move(reply), false, makeLAError(LAErrorCode::appCancel));
}

bool LAContext::canEvaluatePolicy(LAPolicy policy, ErrorPtr* error) {
    auto& device = LADevice::shared();
    const auto biometry = device.biometryType();
    {
        veltra::MutexLock lock(mutex_);
        biometryType_ = biometry;
    }
    ErrorPtr reason;
    // With no biometry but a passcode set, the biometrics policy fails with biometryNotAvailable
    // while the other branch succeeds.
    if (policy == LAPolicy::deviceOwnerAuthenticationWithBiometrics) {
        if (biometry == LABiometryType::none)
            reason = makeLAError(LAErrorCode::biometryNotAvailable);
    } else if (biometry == LABiometryType::none && !device.isPasscodeSet()) {
        reason = makeLAError(LAErrorCode::passcodeNotSet);
    }
    // Written on success too, which resets the caller's pointer to null.
    if (error)
        *error = reason;
    return reason == nullptr;
}

void LAContext::evaluatePolicy(LAPolicy policy, std::string localizedReason,
                               UniqueFunction<void(bool, ErrorPtr)> reply) {
    {
        veltra::MutexLock lock(mutex_);
        if (invalidated_)
            return replyLater(std::move(reply), false, makeLAError(LAErrorCode::invalidContext));
    }
    ErrorPtr error;
    if (!canEvaluatePolicy(policy, &error))
        return replyLater(std::move(reply), false, error);
    // The device receives a weak pointer, so a pending request does not keep its context alive.
    LADevice::shared().evaluate(weak_from_this(), std::move(localizedReason), std::move(reply));
}

void LAContext::invalidate() {
    {
        veltra::MutexLock lock(mutex_);
        // Set before cancelling, so that a later evaluatePolicy() is refused with invalidContext
        // while requests already waiting get appCancel.
        invalidated_ = true;
    }
    LADevice::shared().cancelEvaluations(this);
}

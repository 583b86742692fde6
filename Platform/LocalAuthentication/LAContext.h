#pragma once
// Local authentication of the device owner: whether biometry (face or touch) and a passcode are
// available, and an evaluation that asks the owner and replies on a queue of its own, as the
// platform does. The simulated device (LADevice) holds the device's state and the answers the
// owner gives, set by tests and by the program.

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/UniqueFunction.h"

enum class LAPolicy {
    deviceOwnerAuthenticationWithBiometrics = 1,
    deviceOwnerAuthentication = 2,
};

enum class LABiometryType { none = 0, touchID = 1, faceID = 2 };

inline constexpr const char* LAErrorDomain = "com.apple.LocalAuthentication";
enum class LAErrorCode : std::int64_t {
    authenticationFailed = -1,
    userCancel = -2,
    passcodeNotSet = -5,
    biometryNotAvailable = -6,
    biometryNotEnrolled = -7,
    appCancel = -9,
    invalidContext = -10,
};
ErrorPtr makeLAError(LAErrorCode code);

// The simulated device. Thread-safe.
class LADevice {
  public:
    static LADevice& shared();

    LABiometryType biometryType() const;
    void setBiometryType(LABiometryType type);
    bool isPasscodeSet() const;
    void setPasscodeSet(bool set);

    // The owner's next answers, in order: true authenticates, false cancels. An evaluation that
    // finds no scripted answer waits until answerPending() gives one.
    void scriptAnswer(bool success);
    // Answers the oldest waiting evaluation; false when none waits.
    bool answerPending(bool success);
    std::size_t pendingCount() const;
    // Evaluations started since the last reset, and the reason text of the last one.
    int evaluationCount() const;
    std::string lastReason() const;
    // No biometry, no passcode, no answers, nothing waiting.
    void reset();

  private:
    friend class LAContext;
    using Reply = UniqueFunction<void(bool, ErrorPtr)>;
    struct Pending {
        std::weak_ptr<void> context;
        Reply reply;
    };
    void evaluate(std::weak_ptr<void> context, std::string reason, Reply reply);
    void cancelEvaluations(const void* context);

    mutable veltra::Mutex mutex_;
    LABiometryType biometryType_ GUARDED_BY(mutex_) = LABiometryType::none;
    bool passcodeSet_ GUARDED_BY(mutex_) = false;
    std::deque<bool> answers_ GUARDED_BY(mutex_);
    std::deque<Pending> pending_ GUARDED_BY(mutex_);
    int evaluationCount_ GUARDED_BY(mutex_) = 0;
    std::string lastReason_ GUARDED_BY(mutex_);
};

class LAContext : public std::enable_shared_from_this<LAContext> {
  public:
    static std::shared_ptr<LAContext> make() { return std::make_shared<LAContext>(); }

    // Whether `policy` can be evaluated now; the reason why not in `error`.
    bool canEvaluatePolicy(LAPolicy policy, ErrorPtr* error = nullptr);
    // The device's biometry, known after canEvaluatePolicy.
    LABiometryType biometryType() const {
        veltra::MutexLock lock(mutex_);
        return biometryType_;
    }

    // Asks the owner; `reply` runs once, on a background queue, with success or the error.
    void evaluatePolicy(LAPolicy policy, std::string localizedReason,
                        UniqueFunction<void(bool success, ErrorPtr error)> reply);
    // Ends an evaluation in progress with appCancel; later evaluations fail with invalidContext.
    void invalidate();

  private:
    mutable veltra::Mutex mutex_;
    bool invalidated_ GUARDED_BY(mutex_) = false;
    LABiometryType biometryType_ GUARDED_BY(mutex_) = LABiometryType::none;
};

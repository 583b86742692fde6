/*
 * Gives each permission condition two halves: an operation that prompts the user while the
 * permission is undecided, and a check that reads the platform's authorisation status afterwards.
 * The user's answer is not passed between them; the status alone links them. Requests start on the
 * main queue and end through a completion, except for location, whose answer comes through a
 * delegate. A denial and a prompt left unanswered therefore both surface in the check, as a failed
 * condition.
 */
#include "VeltraMobileSDK/Sources/Core/VKTPermissionConditions.h"

#include <atomic>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Permissions/AVAudioSession.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationConditions.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"

namespace {

// In seconds. Atomic because one thread may set it while another builds a permission operation,
// which reads it once in its constructor: a change reaches operations made later, not those
// already waiting.
std::atomic<double> permissionTimeout{120};

// Made at first use and kept for the life of the process, so that the store is still there when an
// asynchronous access request made on it completes.
CNContactStore& contactStore() {
    static NoDestructor<CNContactStore> store;
    return *store;
}

EKEventStore& eventStore() {
    static NoDestructor<EKEventStore> store;
    return *store;
}

// Asks the user when the permission is undecided, then finishes, without errors, whatever the
// answer: the condition reads the status afterwards. It gives up when nobody answers in time.
class PermissionOperation : public VKTOperation {
  public:
    // Called on the main queue; calls `done` once the user answered.
    using Ask = std::function<void(UniqueFunction<void()> done)>;

    // Both callables are only stored here. mustAsk runs in execute(), when the operation's turn
    // has come, so an answer given meanwhile counts: of two queued camera operations, the second
    // finds the status decided and ends without a prompt.
    PermissionOperation(std::function<bool()> mustAsk, Ask ask)
        : mustAsk_(std::move(mustAsk)), ask_(std::move(ask)) {
        addCondition(std::make_shared<VKTMutuallyExclusive<VKTAlertType>>());
        addObserver(std::make_shared<VKTTimeoutObserver>(VKTPermissionRequest::timeout()));
    }

    // A time-out cancels; a running request then ends at once.
    void cancel() override {
        // The base's cancel() goes first, so that finish() ends an operation already cancelled.
        // One that is not executing has no prompt to wait for and is left to the base.
        VKTOperation::cancel();
        if (isExecuting())
            finish();
    }

  protected:
    void execute() override {
        if (!mustAsk_()) {
            finish();
            return;
        }
        // The shared pointer, held by both closures, keeps the operation alive across the hop to
        // the main queue and for as long as the request keeps `done`, even if its queue lets go of
        // it after a time-out.
        auto operation = std::static_pointer_cast<PermissionOperation>(self());
        DispatchQueue::main()->async(
            [operation] { operation->ask_([operation] { operation->finish(); }); });
    }

  private:
    std::function<bool()> mustAsk_;
    Ask ask_;
};

// A request whose completion reports the answer in some form that does not matter here.
template <class... Answer>
auto ignoringAnswer(UniqueFunction<void()> done) {
    // The template arguments must match the parameters of the platform's completion, such as
    // <bool, ErrorPtr> for contacts.
    return [done = std::move(done)](Answer...) mutable { done(); };
}

// Finishes when its location manager reports a decided authorisation.
// Finishes when its location manager reports a decided authorisation.
class LocationPermissionOperation final : public PermissionOperation,
                                          public CLLocationManagerDelegate {
  public:
    // The request captures a plain `this`: a shared pointer stored inside the operation's own
    // callable would keep it alive for ever. The closure made in execute() holds a shared pointer
    // while it calls the request, so `this` is valid then.
    explicit LocationPermissionOperation(VKTLocationCondition::UsageType usage)
        : PermissionOperation([usage] { return mustAsk(usage); },
                              // The answer arrives through the delegate, not through `done`.
                              [this, usage](UniqueFunction<void()>) { request(usage); }) {}

    void locationManagerDidChangeAuthorization(CLLocationManager& manager,
                                               CLAuthorizationStatus status) override {
        {
            veltra::MutexLock lock(mutex_);
            // Reports from a manager other than the one request() made are ignored. The lock ends
            // with this block, so finish() runs without it.
            if (!manager_ || manager_.get() != &manager)
                return;
        }
        // An undecided status is no answer, as Core Location may report the current status before
        // the user has chosen; the operation goes on waiting.
        if (!isExecuting() || status == CLAuthorizationStatus::notDetermined)
            return;
        finish();
    }

  private:
    // A status of authorizedWhenInUse is decided, yet asks again when the usage is `always`, to
    // have it raised; with usage `whenInUse` it does not. A denied status does not prompt.
    static bool mustAsk(VKTLocationCondition::UsageType usage) {
        const auto status = CLLocationManager::authorizationStatus();
        return status == CLAuthorizationStatus::notDetermined ||
               (status == CLAuthorizationStatus::authorizedWhenInUse &&
                usage == VKTLocationCondition::UsageType::always);
    }
    // On the main queue, while the operation executes.
    void request(VKTLocationCondition::UsageType usage) {
        auto manager = CLLocationManager::make();
        {
            veltra::MutexLock lock(mutex_);
            // Stored before the delegate is set, so that a report arriving straight away passes
            // the comparison in locationManagerDidChangeAuthorization(). The member also keeps the
            // manager alive while the prompt is up.
            manager_ = manager;
        }
        manager->setDelegate(std::dynamic_pointer_cast<CLLocationManagerDelegate>(self()));
        if (usage == VKTLocationCondition::UsageType::whenInUse) {
            manager->requestWhenInUseAuthorization();
        } else {
            manager->requestAlwaysAuthorization();
        }
    }

    veltra::Mutex mutex_;
    std::shared_ptr<CLLocationManager> manager_ GUARDED_BY(mutex_);
};

VKTOperationConditionResult grantedOrFailed(bool granted, const VKTOperationCondition& condition,
                                            UserInfo userInfo = {}) {
    if (granted)
        return VKTOperationConditionResult::satisfied();
    return VKTOperationConditionResult::failed(
        VKTOperationError::conditionFailed(condition, std::move(userInfo)));
}

}  // namespace

double VKTPermissionRequest::timeout() {
    return permissionTimeout.load();
}

void VKTPermissionRequest::setTimeout(double seconds) {
    permissionTimeout.store(seconds);
}

// The lambdas copy the media type, so the operation does not depend on the condition's lifetime.
// The operation that is being held back plays no part.
std::shared_ptr<Operation> VKTCameraCondition::dependencyForOperation(
    const std::shared_ptr<VKTOperation>&) const {
    return std::make_shared<PermissionOperation>(
        [mediaType = mediaType_] {
            return AVCaptureDevice::authorizationStatus(mediaType) ==
                   AVAuthorizationStatus::notDetermined;
        },
        [mediaType = mediaType_](UniqueFunction<void()> done) {
            AVCaptureDevice::requestAccess(mediaType, ignoringAnswer<bool>(std::move(done)));
        });
}

void VKTCameraCondition::evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                                              Completion completion) const {
    // Only `authorized` satisfies. A status still undecided after a time-out fails just as a
    // denial does.
    completion(grantedOrFailed(
        AVCaptureDevice::authorizationStatus(mediaType_) == AVAuthorizationStatus::authorized,
        *this));
}

std::shared_ptr<Operation> VKTContactsCondition::dependencyForOperation(
    const std::shared_ptr<VKTOperation>&) const {
    return std::make_shared<PermissionOperation>(
        [entityType = entityType_] {
            return CNContactStore::authorizationStatus(entityType) ==
                   CNAuthorizationStatus::notDetermined;
        },
        [entityType = entityType_](UniqueFunction<void()> done) {
            contactStore().requestAccess(entityType,
                                         ignoringAnswer<bool, ErrorPtr>(std::move(done)));
        });
}

void VKTContactsCondition::evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                                                Completion completion) const {
    // The entity type goes into the error as a signed 64-bit integer; the calendar condition
    // stores its own as unsigned.
    completion(grantedOrFailed(
        CNContactStore::authorizationStatus(entityType_) == CNAuthorizationStatus::authorized,
        *this, {{entityTypeKey, static_cast<std::int64_t>(entityType_)}}));
}

std::shared_ptr<Operation> VKTCalendarCondition::dependencyForOperation(
    const std::shared_ptr<VKTOperation>&) const {
    return std::make_shared<PermissionOperation>(
        [entityType = entityType_] {
            return EKEventStore::authorizationStatus(entityType) ==
                   EKAuthorizationStatus::notDetermined;
        },
        [entityType = entityType_](UniqueFunction<void()> done) {
            eventStore().requestAccess(entityType, ignoringAnswer<bool, ErrorPtr>(std::move(done)));
        });
}

void VKTCalendarCondition::evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                                                Completion completion) const {
    completion(grantedOrFailed(
        EKEventStore::authorizationStatus(entityType_) == EKAuthorizationStatus::authorized, *this,
        {{entityTypeKey, static_cast<std::uint64_t>(entityType_)}}));
}

std::shared_ptr<Operation> VKTMicrophoneCondition::dependencyForOperation(
    const std::shared_ptr<VKTOperation>&) const {
    return std::make_shared<PermissionOperation>(
        [] {
            return AVAudioSession::sharedInstance().recordPermission() ==
                   AVAudioSession::RecordPermission::undetermined;
        },
        [](UniqueFunction<void()> done) {
            AVAudioSession::sharedInstance().requestRecordPermission(
                ignoringAnswer<bool>(std::move(done)));
        });
}

void VKTMicrophoneCondition::evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                                                  Completion completion) const {
    completion(grantedOrFailed(AVAudioSession::sharedInstance().recordPermission() ==
                                   AVAudioSession::RecordPermission::granted,
                               *this));
}

std::shared_ptr<Operation> VKTPhotosCondition::dependencyForOperation(
    const std::shared_ptr<VKTOperation>&) const {
    return std::make_shared<PermissionOperation>(
        [] {
            return PHPhotoLibrary::authorizationStatus() == PHAuthorizationStatus::notDetermined;
        },
        [](UniqueFunction<void()> done) {
            PHPhotoLibrary::requestAuthorization(
                ignoringAnswer<PHAuthorizationStatus>(std::move(done)));
        });
}

void VKTPhotosCondition::evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                                              Completion completion) const {
    completion(grantedOrFailed(
        PHPhotoLibrary::authorizationStatus() == PHAuthorizationStatus::authorized, *this));
}

std::shared_ptr<Operation> VKTLocationCondition::dependencyForOperation(
    const std::shared_ptr<VKTOperation>&) const {
    return std::make_shared<LocationPermissionOperation>(usage_);
}

void VKTLocationCondition::evaluateForOperation(const std::shared_ptr<VKTOperation>&,
                                                Completion completion) const {
    const bool enabled = CLLocationManager::locationServicesEnabled();
    const auto status = CLLocationManager::authorizationStatus();
    // Location services switched off fail the condition whatever the status. Otherwise
    // authorizedAlways satisfies both usages and authorizedWhenInUse only `whenInUse`. The error
    // carries both values, so that its receiver can tell a switched-off service from a refusal.
    const bool granted =
        enabled &&
        (status == CLAuthorizationStatus::authorizedAlways ||
         (status == CLAuthorizationStatus::authorizedWhenInUse && usage_ == UsageType::whenInUse));
    completion(grantedOrFailed(granted, *this,
                               {{locationServicesEnabledKey, enabled},
                                {authorizationStatusKey, static_cast<std::int64_t>(status)}}));
}

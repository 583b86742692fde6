/*
 * Loads the bundled response file into the store ahead of the first synchronisation. The start
 * check compares access groups and reads the stored initialization state; then a process context
 * and an opened reader are built on the calling thread, and the reading itself is handed to the
 * producer as one operation. That operation runs the response processor and ends by either
 * finishing the staged soft transactions or rejecting them, recording the outcome in the
 * initialization state. File forwarding and the producer have to be set before a start. The mutex
 * covers the replaceable handlers, while the state and the cancel flag are atomics read without
 * it.
 */
#include "VeltraOffline/Sources/Synchronization/VKDBundling.h"

#include <filesystem>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/Stream.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreError.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Synchronization/VKDBufferedResponseReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDProcessContext.h"
#include "VeltraOffline/Sources/Synchronization/VKDResponseProcessor.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationReporter.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"

namespace {

constexpr const char* bundlingTag = "VKDBundling";

}  // namespace

// The path stays empty when the build carries no such resource, so it is tested before each use.
VKDBundle::VKDBundle() : path_(Bundle::main()->pathForResource("AccessGroupBundle", "txt")) {}

std::optional<std::string> VKDBundleAccessGroup::bundledAccessGroup() const {
    const auto settings = VKTVeltra::shared();
    if (auto bundled = settings->bundledAccessGroup())
        return bundled;
    return settings->accessGroup();
}

// What the processing of a bundle reports: the commands that only a server may send are logged
// and otherwise ignored.
class VKDBundling::ProcessorDelegate final : public VKDResponseProcessorDelegate {
  public:
    // The weak reference keeps the delegate from prolonging the bundling's life. While the
    // operation runs, its own strong reference makes the locks below succeed.
    explicit ProcessorDelegate(std::weak_ptr<VKDBundling> bundling)
        : bundling_(std::move(bundling)) {}

    void replicationStarted() override {
        if (auto bundling = bundling_.lock())
            bundling->state_ = VKDSynchronizationState::replicating;
    }
    void succeedChunkSending(VKDProcessContext&) override {
        VKTLogError(bundlingTag,
                    "Called succeedChunkSending() on VKDBundling(). Probably server generated "
                    "invalid bundle.");
    }
    void scheduleAfter(std::uint64_t) override {
        VKTLogError(bundlingTag,
                    "Called scheduleAfter() on VKDBundling(). Probably server generated invalid "
                    "bundle.");
    }
    void itemProcessed(const VKDProcessContext& context) override {
        if (auto bundling = bundling_.lock())
            bundling->itemProcessed(context);
    }

  private:
    std::weak_ptr<VKDBundling> bundling_;
};

VKDBundling::VKDBundling(std::shared_ptr<VKDActionQueue> actionQueue,
                         std::shared_ptr<VKDSynchronizationStorageManager> syncStorage,
                         VKDBundle bundle,
                         std::shared_ptr<const VKDBundleAccessGroup> bundleAccessGroup,
                         std::shared_ptr<VKDPrivateDataStorage> privateDataStorage,
                         VKDInitialization initialization)
    : actionQueue_(std::move(actionQueue)),
      syncStorage_(std::move(syncStorage)),
      bundle_(std::move(bundle)),
      bundleAccessGroup_(std::move(bundleAccessGroup)),
      privateDataStorage_(std::move(privateDataStorage)),
      initialization_(std::move(initialization)) {}

VKDBundling::~VKDBundling() = default;

// Only a weak reference is kept. A start turns it into a strong one that the process context holds
// until the processing is over.
void VKDBundling::setFileForwarding(std::weak_ptr<const VKDFileForwarding> fileForwarding) {
    veltra::MutexLock lock(mutex_);
    fileForwarding_ = std::move(fileForwarding);
}

// The handler is looked up again for every item, so a replacement made during processing takes
// effect with the next item.
void VKDBundling::setProgressHandler(VKDClientStoreProgressHandler handler) {
    veltra::MutexLock lock(mutex_);
    progressHandler_ = std::move(handler);
}

void VKDBundling::setProduceOperation(ProduceOperation produce) {
    veltra::MutexLock lock(mutex_);
    produceOperation_ = std::move(produce);
}

// Both names must be known and equal. With either one missing there is nothing to compare, and
// bundled data of another group must not enter this user's store.
bool VKDBundling::shouldStartBundling() const {
    const auto preliminary = privateDataStorage_->preliminaryData();
    const auto accessGroup = bundleAccessGroup_->bundledAccessGroup();
    if (!preliminary || !accessGroup) {
        VKTLogDebug(bundlingTag, "Bundled Access Group not set.");
        return false;
    }
    if (preliminary->defaultAccessGroupName == accessGroup)
        return true;
    VKTLogWarning(bundlingTag,
                  "User and Bundled Access Group do not match. Not starting bundling.");
    return false;
}

// Without a stored state the file's presence decides; with bundleExists an interrupted run is
// taken up again; any other state, such as processed or corrupted, ends here, so a bundle is not
// loaded twice.
bool VKDBundling::start(Completion completion) {
    if (!shouldStartBundling())
        return false;
    const auto state = initialization_.getState();
    if (!state) {
        // The overload with an error code does not throw: a failing file check counts as no
        // bundle.
        std::error_code error;
        if (!bundle_.path() || !std::filesystem::is_regular_file(*bundle_.path(), error))
            return false;
        // Stored before any processing, so that a run cut short is recognised by the next start,
        // which then rejects the leftovers first.
        initialization_.setState(VKDInitializationState::bundleExists);
    } else if (*state == VKDInitializationState::bundleExists) {
        // An earlier processing was interrupted: what it staged goes first.
        syncStorage_->rejectSoftTransactions();
    } else {
        return false;
    }
    // This may still throw after the state was stored; the next start then takes the branch for an
    // interrupted run.
    process(std::move(completion));
    return true;
}

// Only raises a flag that the running operation polls. The stored state stays at bundleExists, so
// a later start rejects what was staged and begins again.
void VKDBundling::cancel() {
    cancelled_ = true;
}

void VKDBundling::process(Completion completion) {
    // The context and the reader are made before the handover, so their failures reach the caller
    // of start as exceptions and not through the completion.
    auto context = makeProcessContext();
    auto reader = openBundle();
    ProduceOperation produce;
    {
        // The producer is copied under the lock and called outside it. It might run the operation
        // at once, and reporting an item takes this same mutex.
        veltra::MutexLock lock(mutex_);
        produce = produceOperation_;
    }
    // Without a producer nothing runs, as nothing would run the operation.
    if (!produce)
        return;
    // Reset before the handover: clearing the flag inside the operation would lose a cancel that
    // arrives while it is still queued.
    cancelled_ = false;
    state_ = VKDSynchronizationState::idle;
    // The strong self keeps the bundling alive until the operation has ended, which requires that
    // a shared pointer already owns it.
    produce([self = shared_from_this(), context, reader, completion = std::move(completion)] {
        auto delegate = std::make_shared<ProcessorDelegate>(self);
        const auto result = VKDResponseProcessor(context, delegate).process(*reader, [self] {
            return self->cancelled_.load();
        });
        // Checked again after processing, because a cancelled run may have applied only a part.
        // Going on to finish would make that part live or mark an intact bundle as corrupted.
        if (self->cancelled_)
            return;
        self->finish(context, result.error, completion);
    });
}

// Gathers what the processor needs, and throws when no file forwarding is set or the one that was
// set is gone.
std::shared_ptr<VKDProcessContext> VKDBundling::makeProcessContext() {
    std::shared_ptr<const VKDFileForwarding> forwarding;
    {
        veltra::MutexLock lock(mutex_);
        forwarding = fileForwarding_.lock();
    }
    if (!forwarding)
        throw VKDClientStoreError::create("fileForwarding or requestChunking no set",
                                          VKDClientStoreErrorCode::internalError);
    auto context = std::make_shared<VKDProcessContext>();
    context->daoProvider = syncStorage_->daoProvider();
    context->syncStorage = syncStorage_;
    context->actionQueue = actionQueue_;
    context->fileForwarding = std::move(forwarding);
    context->fileSystem = VKDClientStoreFileManager::fileSystem();
    // An empty channel id counts as none.
    const auto channel = VKTVeltra::shared()->channelId();
    context->hasChannelId = channel && !channel->empty();
    // The item counts for the progress and the full-sync flag used at the end are both read from
    // this context's info.
    context->syncInfo = syncStorage_->synchronizationInfo();
    return context;
}

// A missing path, a path that is no regular file and a stream that cannot be made all end in the
// same error. The stream is opened before the reader gets it.
std::shared_ptr<VKDBufferedResponseReader> VKDBundling::openBundle() const {
    std::error_code error;
    if (bundle_.path() && std::filesystem::is_regular_file(*bundle_.path(), error))
        if (auto stream = InputStream::makeWithFileAtPath(*bundle_.path())) {
            stream->open();
            return std::make_shared<VKDBufferedResponseReader>(std::move(stream));
        }
    throw VKDClientStoreError::create("AccessGroupBundle.txt file not found",
                                      VKDClientStoreErrorCode::internalError);
}

// Ends a run that was not cancelled. A processing error and an exception while finishing take the
// same corrupted path, so the completion hears of either as an error.
void VKDBundling::finish(const std::shared_ptr<VKDProcessContext>& context, ErrorPtr error,
                         const Completion& completion) {
    auto corrupted = [&](ErrorPtr cause) {
        // What the bundle staged goes: the synchronisation that follows must not make half a
        // bundle live with its own data.
        // Either may fail too; the completion still reports the cause, and the next
        // synchronisation starts over.
        const auto warn = [](const char* what) {
            // Works only when called from a catch block, where the current exception is still the
            // one being handled.
            VKTLogError(bundlingTag, [&] {
                return std::string(what) + " failed. " + VKDDescribe(std::current_exception());
            });
        };
        // Two separate try blocks, so that a failed rejection does not keep the state from being
        // marked.
        try {
            syncStorage_->rejectSoftTransactions();
        } catch (...) {
            warn("Rejecting the bundle's soft transactions");
        }
        try {
            initialization_.setState(VKDInitializationState::bundleCorrupted);
        } catch (...) {
            warn("Marking the bundle corrupted");
        }
        if (completion)
            completion(std::move(cause));
    };
    if (error)
        return corrupted(std::move(error));
    // The bundle is recorded as processed only after its transactions were finished; in the
    // reverse order an interruption in between would leave a store marked as loaded without its
    // data.
    try {
        VKDSynchronizationReporter reporter;
        reporter.wasFullSync = context->syncInfo.isFullSync;
        syncStorage_->finishSoftTransactions(reporter, *actionQueue_, *context->fileForwarding,
                                             context->syncInfo.isFullSync);
        initialization_.setState(VKDInitializationState::bundleProcessed);
    } catch (...) {
        return corrupted(VKDErrorFromException(std::current_exception()));
    }
    // The completion runs outside the try block. If it threw inside, the bundle would be marked
    // corrupted and the completion called a second time.
    VKTLogDebug(bundlingTag, "Bundling completed.");
    if (completion)
        completion(nullptr);
}

void VKDBundling::itemProcessed(const VKDProcessContext& context) {
    // Copied under the lock and called without it, so the handler may itself set another handler
    // without a deadlock.
    VKDClientStoreProgressHandler handler;
    {
        veltra::MutexLock lock(mutex_);
        handler = progressHandler_;
    }
    if (!handler)
        return;
    const auto& info = context.syncInfo;
    // Progress runs from 2 to 14: with 50 of 200 items done it is 2 + 12 * 50 / 200 = 5. With no
    // expected items it stays at 2, which avoids a division by zero. Multiplying by 12.0 first
    // keeps the arithmetic in floating point.
    const double value =
        info.expectedItemNumber == 0
            ? 2.0
            : 2.0 + 12.0 * info.completedItemNumber / static_cast<double>(info.expectedItemNumber);
    handler(VKDClientStoreProgress{VKDClientStoreProgressPhase::undefined, value});
}

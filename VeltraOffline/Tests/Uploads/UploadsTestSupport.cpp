/*
 * Turns upload notifications into plain strings a test can compare, and drives a synchronisation
 * service against a loopback server. The fixture's constructor prepares store, server and service.
 * A test then queues actions, with or without a file, starts a run and waits for it while the main
 * queue is pumped. Afterwards it reads the recorded events, the upload registry and the actions
 * found in the requests the server module holds.
 */
#include "VeltraOffline/Tests/Uploads/UploadsTestSupport.h"

#include <boost/json.hpp>

#include <algorithm>

#include "LoopbackServer/SynchronizationStream.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreBatchOperation.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Uploads/VKDDataUploads.h"

namespace json = boost::json;

namespace {

std::string kindName(VKDDataUploadError::Kind kind) {
    switch (kind) {
        case VKDDataUploadError::Kind::invalidState:
            return "invalidState";
        case VKDDataUploadError::Kind::registryOperationFailed:
            return "registryOperationFailed";
        case VKDDataUploadError::Kind::networkError:
            return "networkError";
        case VKDDataUploadError::Kind::protocolVersionTooHigh:
            return "protocolVersionTooHigh";
    }
    // Reached only by a value outside the cases above; with no default label, compilers that warn
    // about unhandled enumerators can point out a new kind.
    return "?";
}

}  // namespace

// The observers capture this, so the object must stay where it is while they are registered. Each
// event is one space-separated text, and a missing reference becomes an empty string: an upload
// without one is recorded as "added " with its trailing space.
UploadNotifications::UploadNotifications() {
    tokens_.push_back(addVKDObserver<VKDDataUploadAddedNotification>(
        [this](const auto& added) { record("added " + added.fileReferenceId().value_or("")); }));
    tokens_.push_back(
        addVKDObserver<VKDDataUploadModifiedNotification>([this](const auto& modified) {
            record("modified " + modified.fileReferenceId().value_or("") + " " +
                   VKDDataUploadInfoStatusText(modified.status()));
        }));
    tokens_.push_back(addVKDObserver<VKDDataUploadDeletedNotification>([this](const auto& deleted) {
        record("deleted " + deleted.fileReferenceId().value_or(""));
    }));
    tokens_.push_back(addVKDObserver<VKDUploadingCompletedNotification>(
        [this](const auto&) { record("completed"); }));
    tokens_.push_back(addVKDObserver<VKDDataUploadFailedNotification>([this](const auto& failed) {
        record("failed " + failed.fileReferenceId().value_or("") + " " +
               kindName(failed.error().kind()));
    }));
    // This event carries no file reference, so its text is just the kind, for example "batch
    // networkError".
    tokens_.push_back(addVKDObserver<VKDBatchUploadFailedNotification>(
        [this](const auto& failed) { record("batch " + kindName(failed.error().kind())); }));
}

void UploadNotifications::record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

// Returns a copy made under the lock, so a test can walk through it while further events are
// recorded.
std::vector<std::string> UploadNotifications::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// Compares whole texts: "failed" alone does not count "failed F networkError".
std::ptrdiff_t UploadNotifications::count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return std::count(events_.begin(), events_.end(), event);
}

void UploadNotifications::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

// Deterministic content whose 256-byte blocks differ, so a shifted or swapped block shows up. Byte
// 0 is 0, but byte 256 is 1: 256 * 131 leaves 0 in the low eight bits and 256 / 251 adds 1.
std::string uploadPattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<char>((index * 131 + index / 251) & 0xff);
    return bytes;
}

UploadsTest::UploadsTest() {
    // The runs' answers are deltas.
    holdACommittedFullSynchronization();
    server.install(module);
    service = makeService({});
    VKDClientStoreNiceConfiguration nice;
    nice.setServiceURL(URL::make(server.url(servicePath)));
    service->setConfiguration(nice.configuration());
    // The configuration's orphan clean-up runs on the service's queue: files stored from here on
    // are the test's.
    drainService();
    module->setStandingAnswer(
        SynchronizationServerModule::Answer{200, {}, SynchronizationStream().deltaSync(0).text()});
}

// Lets go of answers still held when a test ends early, before the fixture's members and base are
// torn down.
UploadsTest::~UploadsTest() {
    module->releaseHeldAnswers();
}

// Stores the file, then executes two operations as one batch: the item, and an action that refers
// to it by the same type and handle. A failed ASSERT returns from this helper only; the calling
// test goes on.
void UploadsTest::queueFileAction(const std::string& reference, const std::string& content) {
    auto fileSystem = VKDClientStoreFileManager::fileSystem();
    fileSystem->createFile(reference, std::vector<std::uint8_t>(content.begin(), content.end()));
    const json::array operations{
        {{"action", "writeBinaryItem"},
         {"type", "qxFile"},
         {"handle", reference},
         {"fileReference", fileSystem->getDocumentIdFromFileReference(reference)}},
        {{"action", "addActionWithItemReference"},
         {"offlineStorageType", "qxFile"},
         {"offlineStorageHandle", reference},
         {"metadata", {{"qxAction", "qxAttach"}}},
         {"data", {{"qxFile", reference}}}}};
    std::vector<VKDOfflineStorageActionPtr> actions;
    for (const auto& operation : operations) {
        auto parsed = VKDOperationParser::operation(operation.as_object());
        ASSERT_TRUE(parsed) << json::serialize(operation);
        actions.push_back(VKDOfflineStorageBatchActionFactory::storageAction(*parsed));
    }
    auto ids = await<std::vector<std::int64_t>>([&](auto done) {
        service->offlineStorage()->execute(
            actions, [this, actions, done = std::move(done)](
                         Result<std::vector<VKDOfflineStorageResult>> results) mutable {
                // The wait ends through this call and not when execute reports, so the ids come
                // from here. The actions were captured by copy because they are needed again
                // beside their results.
                service->notifyActionsAdded(actions, results, std::move(done));
            });
    });
    ASSERT_TRUE(ids.isSuccess()) << messageOf(ids.error());
}

void UploadsTest::queueAction(const std::string& name) {
    auto id = await<std::int64_t>([&](auto done) {
        service->offlineStorage()->addAction(
            VKDClientStoreForwardAction(json::object{{"qxAction", name}}, {}), std::move(done));
    });
    ASSERT_TRUE(id.isSuccess()) << messageOf(id.error());
}

// Returns without waiting, so a test can act while the run is under way. The promise is shared
// because it cannot be copied, as a std::function target must be, and it has to outlive this call.
std::future<VKDClientStoreStatusPtr> UploadsTest::startRun() {
    auto ended = std::make_shared<std::promise<VKDClientStoreStatusPtr>>();
    service->start([ended](VKDClientStoreStatusPtr status) { ended->set_value(status); });
    return ended->get_future();
}

// A successful call consumes the future, so call this once per run. The zero waits only poll.
VKDClientStoreStatusPtr UploadsTest::finish(std::future<VKDClientStoreStatusPtr>& ended) {
    // The SDK's session reads its user agent on the main queue.
    EXPECT_TRUE(pumpMainQueueUntil(
        [&] { return ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(20)));
    // Checked again because get() would block without end after a timeout; null is returned
    // instead, with the failure already recorded.
    return ended.valid() && ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready
               ? ended.get()
               : nullptr;
}

VKDClientStoreStatusPtr UploadsTest::run() {
    auto ended = startRun();
    return finish(ended);
}

std::optional<VKDDataUploadInfo> UploadsTest::upload(const std::string& reference) const {
    return service->dataUploads()->registry()->getUpload(reference);
}

// Lists actions in request order as serialised JSON. An action sent in two requests appears twice,
// and a request without "actions" adds nothing.
std::vector<std::string> UploadsTest::forwardedActions() const {
    std::vector<std::string> actions;
    for (const auto& request : module->synchronizationRequests()) {
        const auto body = json::parse(request.body).as_object();
        if (const auto* list = body.if_contains("actions"))
            for (const auto& action : list->as_array())
                actions.push_back(json::serialize(action));
    }
    return actions;
}

// Accepts the null that finish returns on a timeout: it gives no code, as does a run that did not
// fail or has no error, so a comparison with an expected code fails without a crash.
std::optional<VKDClientStoreErrorCode> failureCode(const VKDClientStoreStatusPtr& status) {
    if (!status || status->event() != VKDClientStoreEvent::failed || !status->lastError())
        return std::nullopt;
    return status->lastError()->errorCode();
}

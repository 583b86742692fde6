/*
 * Lets a test apply a response text to a client store without a server or a service. Each call to
 * apply builds a new context around the shared storage manager and runs the response processor on
 * the text. applyAndFinish then finishes the soft transactions with that same context, after which
 * content can read the rows. The two functions at the end turn a result into plain values to
 * compare.
 */
#pragma once
// A client store with a storage manager and a processing context, and responses applied to it
// from SynchronizationStream texts.

#include <memory>
#include <string>

#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/URLLoading/Stream.h"
#include "VeltraOffline/Sources/Database/VKDClientStoreFileSystem.h"
#include "VeltraOffline/Sources/Synchronization/VKDBufferedResponseReader.h"
#include "VeltraOffline/Sources/Synchronization/VKDResponseProcessor.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationReporter.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/Sources/Uploads/VKDActionQueue.h"
#include "VeltraOffline/Tests/Database/ClientStoreTestSupport.h"

// File forwarding off and no uploads: queued actions count at once.
class NoFileForwarding final : public VKDFileForwarding {
  public:
    // A default state is given whatever was asked for, as changes to it are ignored.
    VKDFileForwardingState forwardingState() const override { return {}; }
    void changeForwardingStateTo(VKDFileForwardingState) override {}
    bool hasUploadForFileReference(const std::string&) const override { return false; }
    bool uploadsAwaiting() const override { return false; }
};

class SynchronizationTest : public ClientStoreTest {
  protected:
    // Over a store that holds a full synchronisation: a delta applies to it.
    SynchronizationTest() {
        // The storage manager is already there: member initialisers run before this body, and
        // daoProvider comes from the base class.
        storage->reinitializeSynchronizationInfo();
        holdACommittedFullSynchronization();
    }

    // Applies one response as a run does: a fresh context on the stored progress.
    VKDResponseProcessingResult apply(const std::string& text) {
        return apply(InputStream::make(Bytes(text.begin(), text.end())));
    }
    VKDResponseProcessingResult apply(std::shared_ptr<InputStream> stream) {
        // The context is a member so that its action queue and progress can still be read after
        // apply returns. The next apply replaces it.
        context = std::make_shared<VKDProcessContext>();
        context->daoProvider = daoProvider;
        context->syncStorage = storage;
        context->actionQueue = std::make_shared<VKDActionQueue>(daoProvider);
        context->fileForwarding = forwarding;
        context->fileSystem = VKDClientStoreFileManager::fileSystem();
        // The progress is read from the store each time, so a second response goes on from what
        // the first one left there.
        context->syncInfo = storage->synchronizationInfo();
        VKDBufferedResponseReader reader(std::move(stream));
        return VKDResponseProcessor(context, {}).process(reader);
    }

    // Applies a response and finishes it.
    void applyAndFinish(const std::string& text) {
        auto result = apply(text);
        // A failed ASSERT leaves only this helper, with the soft transactions unfinished, and the
        // calling test goes on.
        ASSERT_EQ(result.error, nullptr) << result.error->localizedDescription();
        storage->finishSoftTransactions(reporter, *context->actionQueue, *forwarding,
                                        context->syncInfo.isFullSync);
    }

    std::string content(const std::string& type, const std::string& handle) {
        auto statement = daoProvider->connection(false)->prepare(
            "SELECT content FROM offline_storage WHERE type = ? AND handle = ? AND softflag = 0");
        statement->bind(type, 1);
        statement->bind(handle, 2);
        return statement->step() ? statement->column<std::optional<std::string>>(0).value_or("")
                                 : "<none>";
    }

    std::shared_ptr<VKDSynchronizationStorageManager> storage =
        std::make_shared<VKDSynchronizationStorageManager>(daoProvider);
    std::shared_ptr<NoFileForwarding> forwarding = std::make_shared<NoFileForwarding>();
    std::shared_ptr<VKDProcessContext> context;
    VKDSynchronizationReporter reporter;
};

// Gives 0 without an error, but also for an error of another type, so 0 alone does not prove
// success; compare the error with null for that.
inline int errorCode(const VKDResponseProcessingResult& result) {
    auto error = std::dynamic_pointer_cast<const VKDClientStoreError>(result.error);
    return error ? static_cast<int>(error->errorCode()) : 0;
}

inline std::string errorText(const VKDResponseProcessingResult& result) {
    return result.error ? result.error->localizedDescription() : "";
}

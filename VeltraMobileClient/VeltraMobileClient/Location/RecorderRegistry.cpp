/*
 * Builds recorders and keeps them alive in a map by id until they are removed. Creation runs from
 * queue to database, tables, sender and recorder, and the map entry comes last. Nothing here locks
 * the map, so its users have to be on syncQueue().
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderRegistry.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderDatabase.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderSender.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

namespace VeltraMobileClient {

const std::shared_ptr<RecorderRegistry>& RecorderRegistry::shared() {
    // The local static is set up once, even when first calls race, and is not destroyed at process
    // exit.
    static NoDestructor<std::shared_ptr<RecorderRegistry>> registry(
        std::make_shared<RecorderRegistry>());
    return *registry;
}

RecorderRegistry::RecorderRegistry() : syncQueue_(DispatchQueue::make(queueLabel)) {}

std::shared_ptr<Recorder> RecorderRegistry::createRecorder(const std::string& id,
                                                           std::optional<Recorder::Config> config) {
    // Must come before the database is opened: a second RecorderDatabase for the same id would use
    // the live recorder's file and delete it when destroyed.
    if (recorders_.contains(id))
        throw RecorderError(RecorderError::ErrorType::illegalArgument, "Identifier already used.");
    auto queue = DispatchQueue::make(recorderQueueLabelPrefix + id);
    auto cache = std::make_shared<RecorderCache>();
    try {
        cache->setDatabase(std::make_shared<RecorderDatabase>(id));
    } catch (const std::exception& error) {
        VKTLogWarning([&] {
            return "LocationRecorder: Couldn't create database for recorder with ID: " + id +
                   ". Error: " + error.what();
        });
        // The cause goes to the log only. The caller gets "Internal Error. Couldn't create
        // database."
        throw RecorderError(RecorderError::ErrorType::internal, "Couldn't create database.");
    }
    cache->createTables();
    // Takes copies of cache and queue, which the next statement moves away. The sender holds the
    // cache weakly.
    auto sender = std::make_shared<RecorderSender>(
        std::make_shared<ClientStoreServiceOfStore>(VKDClientStore::shared()), cache, id, queue);
    auto recorder = Recorder::make(id, std::move(config), std::move(cache), std::move(sender),
                                   std::move(queue));
    VKTLogDebug(
        [&] { return "LocationRecorder: Recorder with '" + id + "' id has been created."; });
    // Last, so that an exception in an earlier step leaves the id free for another try.
    recorders_[id] = recorder;
    return recorder;
}

std::shared_ptr<Recorder> RecorderRegistry::recorder(const std::string& id) const {
    const auto found = recorders_.find(id);
    return found == recorders_.end() ? nullptr : found->second;
}

void RecorderRegistry::removeRecorder(const std::string& id) {
    // Drops the registry's reference only. The recorder lives on while others hold it, and an
    // unknown id is ignored.
    recorders_.erase(id);
}

void RecorderRegistry::allRecorders(
    const std::function<void(const std::vector<std::shared_ptr<Recorder>>&)>& body) const {
    // The body gets a copy, in ascending id order, so it may remove recorders without disturbing
    // an iteration over the map.
    std::vector<std::shared_ptr<Recorder>> all;
    for (const auto& [id, recorder] : recorders_)
        all.push_back(recorder);
    body(all);
}

}  // namespace VeltraMobileClient

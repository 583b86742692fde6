/*
 * Packs a recorder's stored locations into one client store action and deletes the rows once the
 * store reports no error. The timer calls send() on the sync queue. It collects a group per header
 * through the cache and notes the row ids that bound the batch, and the completion hops back to
 * the same queue to delete by them. The cache is held weakly and its database can be closed in
 * between, so both halves check for them anew.
 */
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderSender.h"

#include <boost/json.hpp>

#include <chrono>
#include <functional>

#include "Platform/Foundation/Dispatch.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/RecorderDatabase.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTTimer.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"

namespace VeltraMobileClient {

VKDClientStoreConfigurationPtr ClientStoreServiceOfStore::configuration() const {
    return store_->configuration();
}

void ClientStoreServiceOfStore::add(VKDClientStoreForwardAction action, Completion completion) {
    store_->add(std::move(action), std::move(completion));
}

RecorderSender::RecorderSender(std::shared_ptr<ClientStoreService> clientStoreService,
                               std::weak_ptr<RecorderCache> cache, std::string recorderID,
                               std::shared_ptr<DispatchQueue> syncQueue)
    : clientStoreService_(std::move(clientStoreService)),
      cache_(std::move(cache)),
      recorderID_(std::move(recorderID)),
      syncQueue_(std::move(syncQueue)) {}

RecorderSender::~RecorderSender() {
    stop();
}

void RecorderSender::start() {
    // Prevents a second start() from leaving two timers running. It also means that a changed
    // interval applies from the next start().
    stop();
    timer_ = VKTTimer::make(
        std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(sendInterval_)),
        Clock::Duration::zero(), true, syncQueue_, [weakSelf = weak_from_this()](VKTTimer&) {
            // The sender owns the timer and the timer its block, so a strong capture would be a
            // cycle and the destructor would not run.
            if (auto self = weakSelf.lock())
                self->send();
        });
    timer_->start();
}

void RecorderSender::stop() {
    if (timer_)
        timer_->invalidate();
    // A null timer is what isRunning() reports as stopped.
    timer_.reset();
}

void RecorderSender::send() {
    auto cache = cache_.lock();
    if (!cache || !cache->database() || !cache->database()->connection())
        return;
    auto& database = *cache->database();
    boost::json::array groups;
    // Goes through all stored headers, not just the active one: after a change of attributes,
    // earlier headers may still have unsent locations.
    for (const auto id : RecorderAttributes::rowIDs(database)) {
        if (auto group = cache->locationsGroup(id))
            groups.emplace_back(std::move(*group));
    }
    if (groups.empty())
        return;
    // What this batch holds: the removal after acceptance goes no further, even when a later
    // batch has read on meanwhile.
    const auto lastReadID = database.lastReadLocationID;
    // Noted now for the same reason. If 3 is active here and header 4 is written before the store
    // answers, only headers 1 and 2 are removed.
    const auto activeID = database.activeAttributesID;
    // The groups are serialized first, so "data" holds a string of JSON text and not a nested
    // array.
    VKDClientStoreForwardAction action(
        boost::json::object{{"action", actionName}, {"recorder_id", recorderID_}},
        boost::json::object{{"data", boost::json::serialize(groups)}},
        {VKDClientStoreForwardActionOption::lax, VKDClientStoreForwardActionOption::silent});
    VKTLogDebug([&] {
        return "LocationRecorder: Sending locations batch to Client Store for '" + recorderID_ +
               "' recorder.";
    });
    // The strong capture keeps the sender alive until the store has answered, even if its owner
    // has let go of it.
    clientStoreService_->add(std::move(action), [self = shared_from_this(), lastReadID, activeID](
                                                    std::optional<std::uint64_t>, ErrorPtr error) {
        if (error) {
            VKTLogWarning([&] {
                return "LocationRecorder: Couldn't save data to Client Store: " +
                       error->localizedDescription();
            });
            // The rows stay in the database, so the next send() reads them again along with newer
            // ones.
            return;
        }
        // The recorder's queue is the only one that touches its database.
        self->syncQueue_->async([self, lastReadID, activeID] {
            // Looked up again, since the recorder's file may have been removed while the store was
            // working.
            auto cache = self->cache_.lock();
            if (!cache || !cache->database() || !cache->database()->connection())
                return;
            auto& database = *cache->database();
            // The second removal runs even when the first failed.
            for (const auto& removal : {std::function<void()>([&] {
                                            // Locations go before the headers they refer to.
                                            RecorderLocation::deleteRead(database, lastReadID);
                                        }),
                                        std::function<void()>([&] {
                                            RecorderAttributes::deleteInactive(database, activeID);
                                        })}) {
                // Caught per removal, which lets the loop go on and keeps the exception from
                // leaving the queue's block.
                try {
                    removal();
                } catch (const std::exception& failure) {
                    VKTLogWarning([&] {
                        return std::string("LocationRecorder: Couldn't remove locations. Error: ") +
                               failure.what();
                    });
                }
            }
        });
    });
}

}  // namespace VeltraMobileClient

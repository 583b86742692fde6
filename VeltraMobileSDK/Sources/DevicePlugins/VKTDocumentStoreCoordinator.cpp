/*
 * Runs each request as a chain of asynchronous steps over a copy of the store list. A request
 * first hops to the coordinator's queue to copy the list, then to a global queue to ask the
 * stores, and at last back to the coordinator's queue to call the completion. Adding, opening and
 * closing share this path through route() and Routing, and differ in the store method they call
 * and the code that passes the request on. removeAllDocuments() asks the stores in parallel
 * instead and counts their answers. The store list is touched on the queue alone and so needs no
 * lock.
 */
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"

const std::shared_ptr<VKTDocumentStoreCoordinator>&
VKTDocumentStoreCoordinator::defaultCoordinator() {
    // Kept past the end of main: stores may still answer while the process ends.
    static const NoDestructor<std::shared_ptr<VKTDocumentStoreCoordinator>> coordinator([] {
        // The cleanup runs before the store is handed to the coordinator, so it is over before a
        // request can add a new document. A static local is initialized once, even when several
        // threads arrive together.
        auto temporary = std::make_shared<TemporaryDocumentStore>();
        // Nothing knows the identifiers of an earlier run's documents any more.
        temporary->removeEarlierRunsDocuments();
        return make({std::move(temporary)});
    }());
    return *coordinator;
}

std::shared_ptr<VKTDocumentStoreCoordinator> VKTDocumentStoreCoordinator::make(Stores stores) {
    return std::make_shared<VKTDocumentStoreCoordinator>(Token{}, std::move(stores));
}

VKTDocumentStoreCoordinator::VKTDocumentStoreCoordinator(Token, Stores stores)
    : stores_(std::move(stores)), queue_(DispatchQueue::make(queueLabel)) {}

VKTDocumentStoreCoordinator::Stores VKTDocumentStoreCoordinator::stores() const {
    Stores copy;
    // Waits its turn behind changes queued earlier, so a store just passed to add() is in the
    // copy. Called on the queue itself, this would wait for itself forever.
    queue_->sync([&] { copy = stores_; });
    return copy;
}

void VKTDocumentStoreCoordinator::add(std::shared_ptr<VKTDocumentStore> store) {
    // The block owns the coordinator, so a change still queued outlives the caller's last
    // reference. shared_from_this() needs an object owned by a shared_ptr, which make() ensures.
    queue_->async([self = shared_from_this(), store = std::move(store)]() mutable {
        self->stores_.push_back(std::move(store));
    });
}

void VKTDocumentStoreCoordinator::remove(std::shared_ptr<VKTDocumentStore> store) {
    queue_->async([self = shared_from_this(), store = std::move(store)] {
        std::erase(self->stores_, store);
    });
}

// One request on its way through the stores, newest first.
template <class T>
struct VKTDocumentStoreCoordinator::Routing : std::enable_shared_from_this<Routing<T>> {
    std::shared_ptr<VKTDocumentStoreCoordinator> coordinator;
    // In order of registration, so the newest is at the back.
    Stores stores;
    Operation<T> operation;
    // The one failure code that moves the request on: `cannotAdd` when adding, `notFound` when
    // opening or closing.
    VKTDocumentStoreError::Code passOn;
    CompletionHandler<void(Result<T>)> completion;

    // `remaining` counts the stores not yet asked, the one asked now included. With three stores
    // the calls are ask(3), ask(2) and ask(1), which reach stores[2], stores[1] and stores[0].
    // Zero occurs only as the first value, for an empty list.
    void ask(std::size_t remaining) {
        if (remaining == 0) {
            // No store was registered when the request came.
            deliver(Result<T>(ErrorPtr(std::make_shared<const VKTDocumentStoreError>(
                VKTDocumentStoreError::Code::internal, UserInfo{}))));
            return;
        }
        auto& store = *stores[remaining - 1];
        // The answer handler owns the routing, and the routing owns its stores, so both stay alive
        // however late the store answers.
        operation(store, [self = this->shared_from_this(), remaining](Result<T> answer) mutable {
            const bool passesOn =
                !answer.isSuccess() && VKTDocumentStoreError::hasCode(answer.error(), self->passOn);
            // The last store's answer is delivered even if it would pass on: an identifier that no
            // store knows ends as `notFound`, not as an internal error.
            if (passesOn && remaining > 1) {
                self->ask(remaining - 1);
                return;
            }
            self->deliver(std::move(answer));
        });
    }

    void deliver(Result<T> result) {
        // Stores may answer on any thread; this hop brings the completion to the queue that
        // callers are promised.
        coordinator->queue_->async(
            [self = this->shared_from_this(), result = std::move(result)]() mutable {
                if (self->completion)
                    self->completion(std::move(result));
            });
    }
};

template <class T>
void VKTDocumentStoreCoordinator::route(Operation<T> operation, VKTDocumentStoreError::Code passOn,
                                        CompletionHandler<void(Result<T>)> completion) {
    // The list is read here because stores_ belongs to the queue.
    queue_->async([self = shared_from_this(), operation = std::move(operation), passOn,
                   completion = std::move(completion)]() mutable {
        // The request keeps the stores registered now, whatever is added or removed later.
        auto routing = std::make_shared<Routing<T>>();
        routing->coordinator = self;
        routing->stores = self->stores_;
        routing->operation = std::move(operation);
        routing->passOn = passOn;
        routing->completion = std::move(completion);
        // Off the coordinator's queue, so that a store answering at once does not run there.
        DispatchQueue::global(DispatchQoS::userInitiated)->async([routing] {
            routing->ask(routing->stores.size());
        });
    });
}

void VKTDocumentStoreCoordinator::addDocument(
    std::filesystem::path fileURL, CompletionHandler<void(Result<std::string>)> completion) {
    // The path stays in the operation and each store gets it anew, since the next store needs it
    // if this one passes on. The answer handler serves a single store and can be moved.
    route<std::string>(
        [fileURL = std::move(fileURL)](VKTDocumentStore& store, auto answer) {
            store.addDocument(fileURL, std::move(answer));
        },
        VKTDocumentStoreError::Code::cannotAdd, std::move(completion));
}

void VKTDocumentStoreCoordinator::openDocument(
    std::string id, CompletionHandler<void(Result<std::filesystem::path>)> completion) {
    route<std::filesystem::path>(
        [id = std::move(id)](VKTDocumentStore& store, auto answer) {
            store.openDocument(id, std::move(answer));
        },
        VKTDocumentStoreError::Code::notFound, std::move(completion));
}

void VKTDocumentStoreCoordinator::closeDocument(std::string id,
                                                CompletionHandler<void(Result<void>)> completion) {
    // A store that does not own the identifier must answer `notFound`; a success from it would end
    // the search before the owner is asked.
    route<void>([id = std::move(id)](VKTDocumentStore& store,
                                     auto answer) { store.closeDocument(id, std::move(answer)); },
                VKTDocumentStoreError::Code::notFound, std::move(completion));
}

void VKTDocumentStoreCoordinator::removeAllDocuments(
    CompletionHandler<void(Result<void>)> completion) {
    queue_->async([self = shared_from_this(), completion = std::move(completion)]() mutable {
        // Shared by the parallel answers, and kept alive by the callbacks that hold it.
        struct Removal {
            veltra::Mutex mutex;
            // Written under mutex once shared; done() reads failures after the last store
            // answered, and completion is the queue's: not marked.
            std::size_t waiting = 0;
            std::vector<ErrorPtr> failures;
            CompletionHandler<void(Result<void>)> completion;
        };
        auto removal = std::make_shared<Removal>();
        removal->completion = std::move(completion);
        const Stores stores = self->stores_;
        // Set to the full count before any store starts, so a quick first answer cannot bring it
        // to zero while others are still to be asked.
        removal->waiting = stores.size();
        // Runs once, after the last answer or at once without stores. A single failure is passed
        // on unchanged, with its own domain and code. Two failures described as "disk full" and
        // "locked" become "Some documents could not be removed: disk full locked", with the first
        // to arrive as underlying error.
        auto done = [self, removal] {
            ErrorPtr error;
            if (removal->failures.size() == 1) {
                error = removal->failures.front();
            } else if (!removal->failures.empty()) {
                std::string text = "Some documents could not be removed:";
                for (const auto& failure : removal->failures)
                    text += " " + failure->localizedDescription();
                error = std::make_shared<const VKTDocumentStoreError>(
                    VKTDocumentStoreError::Code::internal, text, removal->failures.front());
            }
            self->queue_->async([removal, error] {
                if (removal->completion)
                    removal->completion(error ? Result<void>(error) : Result<void>::success());
            });
        };
        // With no store there is no answer to count down, so the completion would never be called.
        if (stores.empty())
            return done();
        for (const auto& store : stores) {
            DispatchQueue::global(DispatchQoS::userInitiated)->async([store, removal, done] {
                store->removeAllDocuments([removal, done](Result<void> removed) {
                    bool last = false;
                    {
                        veltra::MutexLock lock(removal->mutex);
                        // A store without documents of its own has nothing to remove.
                        if (!removed && !VKTDocumentStoreError::hasCode(
                                            removed.error(), VKTDocumentStoreError::Code::notFound))
                            removal->failures.push_back(removed.error());
                        // Decrement and test share one lock, so exactly one answer sees zero:
                        // three stores count 2, 1, 0.
                        last = --removal->waiting == 0;
                    }
                    if (last)
                        done();
                });
            });
        }
    });
}

#pragma once
// Routes document requests to the registered document stores, the most recently registered
// first, until one takes the request: a store answers `cannotAdd` for a file it does not take
// and `notFound` for an identifier that is not its own, and any other answer ends the search.
// Each store's answer passes the request on to the next, so no thread waits for a store and a
// store that never answers holds only its own request. Removing all documents reaches every store
// and answers with what failed. Completions arrive on the coordinator's queue.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Result.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStore.h"

class DispatchQueue;

class VKTDocumentStoreCoordinator final
    : public std::enable_shared_from_this<VKTDocumentStoreCoordinator> {
  public:
    using Stores = std::vector<std::shared_ptr<VKTDocumentStore>>;
    static constexpr const char* queueLabel = "com.veltra.VKTDocumentStoreCoordinator";

    // The coordinator of the process, made on first use with the temporary store alone, which
    // then removes what earlier runs left in its folder.
    static const std::shared_ptr<VKTDocumentStoreCoordinator>& defaultCoordinator();
    // A coordinator of its own, for tests.
    static std::shared_ptr<VKTDocumentStoreCoordinator> make(Stores stores);

    struct Token {};
    VKTDocumentStoreCoordinator(Token, Stores stores);

    // A copy of the registered stores. Never from a completion: it waits on the queue.
    Stores stores() const;
    // Appends the store, also a second time.
    void add(std::shared_ptr<VKTDocumentStore> store);
    // Removes every entry that is this very store.
    void remove(std::shared_ptr<VKTDocumentStore> store);

    void addDocument(std::filesystem::path fileURL,
                     CompletionHandler<void(Result<std::string>)> completion = nullptr);
    void openDocument(std::string id,
                      CompletionHandler<void(Result<std::filesystem::path>)> completion = nullptr);
    void closeDocument(std::string id, CompletionHandler<void(Result<void>)> completion = nullptr);
    // Every store removes its documents; the answer is the one failure, or an internal error
    // naming every failure, when any store failed.
    void removeAllDocuments(CompletionHandler<void(Result<void>)> completion = nullptr);

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

  private:
    template <class T>
    using Operation =
        std::function<void(VKTDocumentStore&, CompletionHandler<void(Result<T>)> completion)>;
    template <class T>
    void route(Operation<T> operation, VKTDocumentStoreError::Code passOn,
               CompletionHandler<void(Result<T>)> completion);
    template <class T>
    struct Routing;

    Stores stores_;  // on queue_ only
    std::shared_ptr<DispatchQueue> queue_;
};

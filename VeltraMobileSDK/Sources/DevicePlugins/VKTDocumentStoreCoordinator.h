#pragma once
// Routes document requests to the registered document stores, the most recently registered
// first, until one takes the request: a store answers `cannotAdd` for a file it does not take
// and `notFound` for an identifier that is not its own, and any other answer ends the search.
// Requests are routed one store at a time on a worker thread; completions arrive on the
// coordinator's queue.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Result.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStore.h"

class DispatchQueue;
class VKTDocumentOpening;

class VKTDocumentStoreCoordinator final
    : public std::enable_shared_from_this<VKTDocumentStoreCoordinator> {
  public:
    using Stores = std::vector<std::shared_ptr<VKTDocumentStore>>;
    static constexpr const char* queueLabel = "com.veltra.VKTDocumentStoreCoordinator";

    // The coordinator of the process, made on first use with the temporary store alone.
    static const std::shared_ptr<VKTDocumentStoreCoordinator>& defaultCoordinator();
    // Opens documents through the default coordinator, as a file URL.
    static std::shared_ptr<VKTDocumentOpening> documentOpener();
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
    void removeAllDocuments(CompletionHandler<void(Result<void>)> completion = nullptr);

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

  private:
    template <class T>
    using Operation =
        std::function<void(VKTDocumentStore&, CompletionHandler<void(Result<T>)> completion)>;
    template <class T>
    void route(Operation<T> operation, VKTDocumentStoreError::Code passOn,
               CompletionHandler<void(Result<T>)> completion);

    Stores stores_;  // on queue_ only
    std::shared_ptr<DispatchQueue> queue_;
};

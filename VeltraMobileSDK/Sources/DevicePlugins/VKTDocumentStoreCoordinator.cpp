#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStoreCoordinator.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/TemporaryDocumentStore.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTDocumentOpening.h"

const std::shared_ptr<VKTDocumentStoreCoordinator>&
VKTDocumentStoreCoordinator::defaultCoordinator() {
    // Kept past the end of main: stores may still answer while the process ends.
    static const NoDestructor<std::shared_ptr<VKTDocumentStoreCoordinator>> coordinator(
        make({std::make_shared<TemporaryDocumentStore>()}));
    return *coordinator;
}

namespace {

class CoordinatorDocumentOpener final : public VKTDocumentOpening {
  public:
    void openDocument(const std::string& identifier,
                      CompletionHandler<void(Result<URL>)> completion) override {
        VKTDocumentStoreCoordinator::defaultCoordinator()->openDocument(
            identifier,
            [completion = std::move(completion)](Result<std::filesystem::path> opened) mutable {
                if (!completion)
                    return;
                if (!opened)
                    return completion(Result<URL>(opened.error()));
                completion(Result<URL>(URL::fileURL(opened.value())));
            });
    }
};

}  // namespace

std::shared_ptr<VKTDocumentOpening> VKTDocumentStoreCoordinator::documentOpener() {
    static const NoDestructor<std::shared_ptr<VKTDocumentOpening>> opener(
        std::make_shared<CoordinatorDocumentOpener>());
    return *opener;
}

std::shared_ptr<VKTDocumentStoreCoordinator> VKTDocumentStoreCoordinator::make(Stores stores) {
    return std::make_shared<VKTDocumentStoreCoordinator>(Token{}, std::move(stores));
}

VKTDocumentStoreCoordinator::VKTDocumentStoreCoordinator(Token, Stores stores)
    : stores_(std::move(stores)), queue_(DispatchQueue::make(queueLabel)) {}

VKTDocumentStoreCoordinator::Stores VKTDocumentStoreCoordinator::stores() const {
    Stores copy;
    queue_->sync([&] { copy = stores_; });
    return copy;
}

void VKTDocumentStoreCoordinator::add(std::shared_ptr<VKTDocumentStore> store) {
    queue_->async([self = shared_from_this(), store = std::move(store)]() mutable {
        self->stores_.push_back(std::move(store));
    });
}

void VKTDocumentStoreCoordinator::remove(std::shared_ptr<VKTDocumentStore> store) {
    queue_->async([self = shared_from_this(), store = std::move(store)] {
        std::erase(self->stores_, store);
    });
}

template <class T>
void VKTDocumentStoreCoordinator::route(Operation<T> operation, VKTDocumentStoreError::Code passOn,
                                        CompletionHandler<void(Result<T>)> completion) {
    queue_->async([self = shared_from_this(), operation = std::move(operation), passOn,
                   completion = std::move(completion)]() mutable {
        // The request keeps the stores registered now, whatever is added or removed later.
        DispatchQueue::global(DispatchQoS::userInitiated)
            ->async([self, stores = self->stores_, operation = std::move(operation), passOn,
                     completion = std::move(completion)]() mutable {
                std::optional<Result<T>> result;
                for (auto store = stores.rbegin(); store != stores.rend(); ++store) {
                    DispatchSemaphore answered;
                    operation(**store, [&result, answered](Result<T> answer) mutable {
                        result.emplace(std::move(answer));
                        answered.signal();
                    });
                    answered.wait();
                    if (result->isSuccess() ||
                        !VKTDocumentStoreError::hasCode(result->error(), passOn))
                        break;
                }
                if (!result)
                    result.emplace(ErrorPtr(std::make_shared<const VKTDocumentStoreError>(
                        VKTDocumentStoreError::Code::internal, UserInfo{})));
                self->queue_->async(
                    [completion = std::move(completion), result = std::move(*result)]() mutable {
                        if (completion)
                            completion(std::move(result));
                    });
            });
    });
}

void VKTDocumentStoreCoordinator::addDocument(
    std::filesystem::path fileURL, CompletionHandler<void(Result<std::string>)> completion) {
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
    route<void>([id = std::move(id)](VKTDocumentStore& store,
                                     auto answer) { store.closeDocument(id, std::move(answer)); },
                VKTDocumentStoreError::Code::notFound, std::move(completion));
}

void VKTDocumentStoreCoordinator::removeAllDocuments(
    CompletionHandler<void(Result<void>)> completion) {
    route<void>(
        [](VKTDocumentStore& store, auto answer) { store.removeAllDocuments(std::move(answer)); },
        VKTDocumentStoreError::Code::notFound, std::move(completion));
}

#pragma once
// Documents of the client store, named by "clientstore://" identifiers: H a stored file, I the
// content of an item, A the data of a queued action. Opening an item or action writes its content
// into a document file; closing removes that file. Document files live apart from stored files,
// under names derived from the whole identifier, so no identifier can reach a stored file or
// another document's file.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Result.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/VKTDocumentStore.h"

class VKDClientStoreFileSystem;
class VKDDAOProvider;

// The SDK's document-store errors: a notFound passes the identifier on to the next store.
using VKDDocumentStoreError = VKTDocumentStoreError;

// An identifier taken apart: its token and its decoded parts.
struct VKDClientStoreDocumentID {
    std::string token;
    std::vector<std::string> parts;
    // The stored file's name for H; the document file's name for I and A.
    std::string documentName() const;
};

class VKDClientStoreDocumentStore final
    : public VKTDocumentStore,
      public std::enable_shared_from_this<VKDClientStoreDocumentStore> {
  public:
    // Items and actions are read through the synchronisation's DAO provider, taken at first use.
    VKDClientStoreDocumentStore(std::shared_ptr<DispatchQueue> queue,
                                std::shared_ptr<VKDClientStoreFileSystem> manager);
    VKDClientStoreDocumentStore(std::shared_ptr<DispatchQueue> queue,
                                std::shared_ptr<VKDClientStoreFileSystem> manager,
                                std::shared_ptr<VKDDAOProvider> daoProvider);

    void addDocument(std::filesystem::path fileURL,
                     CompletionHandler<void(Result<std::string>)> completion) override;
    void openDocument(std::string id,
                      CompletionHandler<void(Result<std::filesystem::path>)> completion) override;
    void closeDocument(std::string id, CompletionHandler<void(Result<void>)> completion) override;

    // The same work, on the calling thread; failures throw VKDDocumentStoreError.
    std::string addDocumentNow(const std::filesystem::path& fileURL);
    std::filesystem::path openDocumentNow(const std::string& id);
    void closeDocumentNow(const std::string& id);

    // Splits an identifier: percent-decoded pieces after the scheme and token; throws notFound.
    static VKDClientStoreDocumentID parse(const std::string& id, bool forClose);

  private:
    const std::shared_ptr<VKDDAOProvider>& daoProvider() const;

    std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<VKDClientStoreFileSystem> manager_;
    std::shared_ptr<VKDDAOProvider> daoProvider_;
};

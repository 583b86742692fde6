#pragma once
// Removes stored files that nothing needs any more: no item references them, no queued action
// or registered upload names them. Does nothing while a synchronisation is running, since it may
// have written files whose references are not committed yet.

#include <functional>
#include <memory>

class VKDClientStoreFileSystem;
class VKDDAOProvider;

class VKDOrphanFilesExterminator {
  public:
    VKDOrphanFilesExterminator(std::shared_ptr<VKDClientStoreFileSystem> fileSystem,
                               std::shared_ptr<VKDDAOProvider> daoProvider);

    // Never fails: problems are logged and the files stay. `storeOpen`, when given, tells a store
    // that closed meanwhile (a log-off) from one that cannot be read: the files wait quietly for
    // the store's next opening.
    void deleteOrphanFiles(const std::function<bool()>& storeOpen = {});

  private:
    std::shared_ptr<VKDClientStoreFileSystem> fileSystem_;
    std::shared_ptr<VKDDAOProvider> daoProvider_;
};

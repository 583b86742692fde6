#pragma once
// A fresh client store per test: its own application home, an opened pool and a DAO provider.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport/VeltraTest.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDSynchronizationInfoDAO.h"

class ClientStoreTest : public VeltraTest {
  protected:
    ClientStoreTest() { pool->open(); }
    ~ClientStoreTest() override { pool->close(); }

    std::shared_ptr<VKDDAOProvider> makeDAOProvider() const {
        return std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(pool));
    }

    // The number of rows of a query's first column.
    std::int64_t count(const std::string& sql) const {
        auto statement = daoProvider->connection(false)->prepare(sql);
        return statement->step() ? statement->column<std::int64_t>(0) : -1;
    }

    // The store as a committed full synchronisation leaves it (nothing in it): for tests whose
    // server answers with deltas, which only such a store takes.
    void holdACommittedFullSynchronization() const {
        auto info = daoProvider->synchronizationInfo();
        if (!info->isDefault())
            info->initializeDefault();
        info->copyFrom(VKDSynchronizationInfoType::defaultType, VKDSynchronizationInfoType::backup);
    }

    std::shared_ptr<VKDDatabaseProviderPool> pool = std::make_shared<VKDDatabaseProviderPool>();
    std::shared_ptr<VKDDAOProvider> daoProvider = makeDAOProvider();
};

// The message of the VKDClientStoreError that `work` throws, or "" when it throws none.
template <class Work>
std::string thrownMessage(Work&& work) {
    try {
        work();
    } catch (const Error& error) {
        return error.localizedDescription();
    }
    return "";
}

// veltra-store-dump: prints the canonical dump (StoreDump.h) of the client store of the
// application home that $VELTRA_HOME names, read with that home's keychain ($VELTRA_KEYCHAIN_KEY
// when it was made with one). Two homes hold the same data exactly when their dumps are equal: the
// tour compares a client killed and started again with one that ran through. Run it while no
// client uses the store.

#include <filesystem>
#include <iostream>
#include <memory>

#include "Platform/Foundation/Error.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/StoreDump/StoreDump.h"

int main() {
    const auto database = VKDDatabaseProvider::databasePath();
    if (!std::filesystem::exists(database)) {
        std::cerr << "veltra-store-dump: no client store at " << database << "\n";
        return 1;
    }
    auto pool = std::make_shared<VKDDatabaseProviderPool>();
    try {
        pool->open();
        VKDDAOProvider provider(std::make_shared<VKDDatabaseProvider>(pool));
        std::cout << canonicalStoreDump(provider);
    } catch (const Error& error) {
        std::cerr << "veltra-store-dump: " << error.localizedDescription() << "\n";
        pool->close();
        return 1;
    }
    pool->close();
    return 0;
}

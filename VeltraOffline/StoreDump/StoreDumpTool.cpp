// veltra-store-dump: prints the canonical dump (StoreDump.h) of the client store of the
// application home that $VELTRA_HOME names, read with that home's keychain ($VELTRA_KEYCHAIN_KEY
// when it was made with one). Two homes hold the same data exactly when their dumps are equal: the
// tour compares a client killed and started again with one that ran through. Run it while no
// client uses the store; a damaged store is reported as it is, not set aside.
//
//   veltra-store-dump [--output FILE]   the dump on the standard output, or into FILE

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/StoreDump/StoreDump.h"

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> output;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--output" && i + 1 < argc) {
            output = argv[++i];
        } else {
            std::cerr << "usage: veltra-store-dump [--output FILE]\n";
            return 2;
        }
    }
    const auto database = VKDDatabaseProvider::databasePath();
    if (!std::filesystem::exists(database)) {
        std::cerr << "veltra-store-dump: no client store at " << database << "\n";
        return 1;
    }
    auto pool = std::make_shared<VKDDatabaseProviderPool>();
    try {
        pool->open(false);
        VKDDAOProvider provider(std::make_shared<VKDDatabaseProvider>(pool));
        const auto dump = canonicalStoreDump(provider);
        if (output) {
            std::ofstream file(*output, std::ios::binary | std::ios::trunc);
            file << dump;
            if (!file.flush()) {
                std::cerr << "veltra-store-dump: cannot write " << *output << "\n";
                pool->close();
                return 1;
            }
        } else {
            std::cout << dump;
        }
    } catch (const Error& error) {
        std::cerr << "veltra-store-dump: " << error.localizedDescription() << "\n";
        pool->close();
        return 1;
    }
    pool->close();
    return 0;
}

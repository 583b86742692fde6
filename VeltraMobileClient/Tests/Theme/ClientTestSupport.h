#pragma once
// Registers the client's resource bundle that the build places beside the test executable.

#include <cstdlib>
#include <filesystem>

#include "Platform/Foundation/Bundle.h"

inline void registerClientBundle() {
    static const bool registered = [] {
        std::filesystem::path folder;
        if (const char* dir = std::getenv("VELTRA_TEST_BINARY_DIR"); dir && *dir)
            folder = dir;
        else
            folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        Bundle::registerBundle(Bundle::make(folder / "VeltraMobileClient.framework"));
        return true;
    }();
    (void)registered;
}

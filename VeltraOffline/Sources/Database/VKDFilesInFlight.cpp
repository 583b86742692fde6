#include "VeltraOffline/Sources/Database/VKDFilesInFlight.h"

#include <set>
#include <utility>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace fs = std::filesystem;

namespace {

// Never destroyed: a synchronisation thread may still write while the process exits.
struct Registry {
    veltra::Mutex mutex;
    std::set<fs::path> paths GUARDED_BY(mutex);
};

Registry& registry() {
    static NoDestructor<Registry> shared;
    return *shared;
}

}  // namespace

namespace VKDFilesInFlight {

Writing::Writing(fs::path path) : path_(std::move(path)) {
    auto& files = registry();
    veltra::MutexLock lock(files.mutex);
    files.paths.insert(path_);
}

Writing::~Writing() {
    auto& files = registry();
    veltra::MutexLock lock(files.mutex);
    files.paths.erase(path_);
}

bool isWritten(const fs::path& path) {
    auto& files = registry();
    veltra::MutexLock lock(files.mutex);
    return files.paths.contains(path);
}

}  // namespace VKDFilesInFlight

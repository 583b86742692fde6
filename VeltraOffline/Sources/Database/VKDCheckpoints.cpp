#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"

#include <atomic>

namespace {

std::atomic<VKDCheckpointHook> checkpointHook{nullptr};

}  // namespace

void VKDCheckpoint(const char* point) {
    if (auto hook = checkpointHook.load(std::memory_order_acquire))
        hook(point);
}

void VKDSetCheckpointHookForTesting(VKDCheckpointHook hook) {
    checkpointHook.store(hook, std::memory_order_release);
}

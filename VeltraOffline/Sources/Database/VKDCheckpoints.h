#pragma once
// Named points in the synchronisation's writes (inside a transaction, between parts, around the
// commit of a finish, while files are written or deleted). A test that must show that a process
// killed at any of them leaves a store that the next run continues installs a hook that ends the
// process there (a test of what may happen meanwhile, another run's start, does that in the
// hook); without a hook a checkpoint does nothing.

using VKDCheckpointHook = void (*)(const char* point);

void VKDCheckpoint(const char* point);

// Tests only: nullptr removes the hook.
void VKDSetCheckpointHookForTesting(VKDCheckpointHook hook);

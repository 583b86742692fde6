#pragma once
// What the offline synchronisation session reads of the client configuration in force.

struct OfflineSyncFlags {
    // Offline mode: the store is opened for offline work, with consent to the first download.
    bool offlineMode = false;
    // The store is opened at all (offline mode, or the client store alone).
    bool storeInUse = false;
    // The native UI engine, which brings its own search.
    bool nativeUI = false;
    bool operator==(const OfflineSyncFlags&) const = default;
};

// Read from the configuration manager at each call; all false without a configuration.
OfflineSyncFlags offlineSyncFlagsInForce();

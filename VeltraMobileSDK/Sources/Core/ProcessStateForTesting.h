#pragma once
// Test-only: puts the SDK's process-wide objects back as a new process finds them, so that the
// tests of one executable need no process each. Each is made again, from the test's own
// application home and bundle, at its next use. Call it between tests, while nothing else runs.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include "Platform/Foundation/Mutex.h"

// The object behind a process-wide `shared()` that returns a reference: made at first use, and
// made anew at the first use after reset(). Earlier objects are never destroyed, as callers may
// still hold references to them (and messages may be logged while the process exits).
template <class T>
class ResettableShared {
  public:
    template <class Make>
    const std::shared_ptr<T>& get(Make&& make) {
        if (const auto* current = current_.load(std::memory_order_acquire))
            return *current;
        veltra::MutexLock lock(mutex_);
        if (const auto* current = current_.load(std::memory_order_relaxed))
            return *current;
        const auto& made = made_.emplace_back(make());
        current_.store(&made, std::memory_order_release);
        return made;
    }
    void reset() {
        veltra::MutexLock lock(mutex_);
        current_.store(nullptr, std::memory_order_release);
    }
    // The object made since the last reset; none before the next use.
    std::shared_ptr<T> current() const {
        const auto* made = current_.load(std::memory_order_acquire);
        return made ? *made : nullptr;
    }

  private:
    veltra::Mutex mutex_;
    std::deque<std::shared_ptr<T>> made_ GUARDED_BY(mutex_);
    std::atomic<const std::shared_ptr<T>*> current_{nullptr};
};

// The shared log (its store file lives in the home of the test that first logged).
void resetSharedDiagnosticsForTesting();
// The shared application plug-in manager (its plug-ins come from the bundle of that time).
void resetSharedApplicationPluginManagerForTesting();
// The composed user agent text (it lists the plug-ins' features).
void resetUserAgentForTesting();
// The shared settings (server, modes, the SDK's version read from its bundle).
void resetSharedVeltraForTesting();
// The web views' shared proxy (its HTTP session follows the mode of the time it was made).
void resetSharedWebViewProxyForTesting();
// The default authentication session (its tokens and state; made again from the keychain).
void resetDefaultAuthenticationSessionForTesting();

// The applied skin (the client's screens read their colours and status bar style from it).
void resetSharedSkinManagerForTesting();

// The web view plug-in classes that application plug-ins register at launch.
void resetWebViewPluginClassesForTesting();

// All of the above.
void resetSDKProcessStateForTesting();

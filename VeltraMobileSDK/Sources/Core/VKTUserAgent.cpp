/*
 * Builds the User-Agent text on the main thread and serves a cached copy to other threads. A read
 * that misses the cache has the text built on the main queue and then stores it, while a refresh
 * replaces or drops what is stored. One process-wide cache behind one mutex holds the text, and no
 * path builds while holding that mutex.
 */
#include "VeltraMobileSDK/Sources/Core/VKTUserAgent.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/UIKit/UIDevice.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTApplicationPluginManager.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

struct Cache {
    veltra::Mutex mutex;
    std::optional<std::string> text GUARDED_BY(mutex);
};

Cache& cache() {
    static NoDestructor<Cache> state;
    return *state;
}

std::string buildOnMainQueue() {
    // A synchronous call onto the main queue from the main thread would wait for itself, so the
    // main thread builds directly.
    if (Thread::isMainThread())
        return VKTUserAgent::make();
    return DispatchQueue::main()->sync([] { return VKTUserAgent::make(); });
}

void store(std::string text) {
    auto& state = cache();
    veltra::MutexLock lock(state.mutex);
    state.text = std::move(text);
}

}  // namespace

std::string VKTUserAgent::compose(const std::string& model, const std::string& systemVersion,
                                  const std::string& sdkVersion,
                                  const std::set<std::string>& features) {
    // The system version is spelled with underscores: "17.2.1" becomes "17_2_1".
    std::string version = systemVersion;
    std::replace(version.begin(), version.end(), '.', '_');
    std::string list;
    for (const auto& feature : features) {
        if (!list.empty())
            list += ", ";
        list += feature;
    }
    return "Mozilla/5.0 (" + model + "; iPhone OS " + version + ") AppleWebKit/604.4.7" +
           " VeltraMobile/" + sdkVersion + " (" + list + ")";
}

std::string VKTUserAgent::make() {
    VKTPreconditionIsMainThread();
    const auto& device = UIDevice::current();
    std::set<std::string> features;
    for (const auto& plugin : VKTApplicationPluginManager::shared()->plugins()) {
        auto declared = plugin->declaredFeatures();
        features.insert(declared.begin(), declared.end());
    }
    return compose(device.model(), device.systemVersion(),
                   VKTVeltra::shared()->version().description(), features);
}

std::string VKTUserAgent::current() {
    {
        auto& state = cache();
        veltra::MutexLock lock(state.mutex);
        if (state.text)
            return *state.text;
    }
    // The lock is released before this point: a thread holding it while waiting for the main queue
    // would deadlock with a main thread that wants the cache.
    auto text = buildOnMainQueue();
    store(text);
    return text;
}

void VKTUserAgent::refresh() {
    // make() asks for the shared manager, so a refresh triggered during that manager's own
    // construction has to stop here.
    if (!VKTApplicationPluginManager::sharedIfCreated())
        return;
    // The new text is complete before store() takes the lock, so readers get the old text until
    // the swap.
    if (Thread::isMainThread())
        return store(make());
    {
        auto& state = cache();
        veltra::MutexLock lock(state.mutex);
        state.text.reset();
    }
    DispatchQueue::main()->async([] { store(make()); });
}

void resetUserAgentForTesting() {
    auto& state = cache();
    veltra::MutexLock lock(state.mutex);
    state.text.reset();
}

std::string VKTVeltra::userAgent() const {
    return VKTUserAgent::current();
}

std::string VKTVeltra::makeUserAgent() const {
    return VKTUserAgent::make();
}

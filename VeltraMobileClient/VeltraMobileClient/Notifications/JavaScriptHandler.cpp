/*
 * Passes notification responses on to the web portal when the client is not in orvane mode, which
 * a replaceable, mutex-guarded provider decides.
 */
#include "VeltraMobileClient/VeltraMobileClient/Notifications/JavaScriptHandler.h"

#include <mutex>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace {

veltra::Mutex& providerMutex() {
    static veltra::Mutex mutex;
    return mutex;
}

NotificationClientMode::Provider& provider() {
    static NotificationClientMode::Provider instance;
    return instance;
}

}  // namespace

std::optional<bool> NotificationClientMode::orvaneFlag() {
    Provider current;
    {
        veltra::MutexLock lock(providerMutex());
        // Copied under the lock but called after it is released, so a provider may itself call
        // setProvider without deadlock.
        current = provider();
    }
    return current ? current() : std::nullopt;
}

void NotificationClientMode::setProvider(Provider newProvider) {
    veltra::MutexLock lock(providerMutex());
    // The swap leaves the old provider in the parameter, which is destroyed after the lock is
    // released.
    std::swap(provider(), newProvider);
}

bool JavaScriptHandler::canHandle(const UNNotificationResponse&) {
    return !NotificationClientMode::isOrvane();
}

void JavaScriptHandler::handle(const UNNotificationResponse& response, Completion completion) {
    // Stored before posting, so an observer that reads cachedResponse() already finds this
    // response.
    cachedResponse_ = response;
    NotificationCenter::defaultCenter()->post(didReceiveResponseNotification, this,
                                              {{responseKey, response}});
    completion(nullptr);
}

/*
 * Stores listener identifiers in nested maps, window name first and then event name, with a vector
 * at the end whose order is the order of registration. There is no lock; each method checks for
 * the main thread instead. The front of a vector is the listener that delivers events, so adding
 * and removing must keep the order.
 */
#include "VeltraMobileSDK/Sources/WebView/WindowScriptListenerRegistry.h"

#include <algorithm>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"

void WindowScriptListenerRegistry::add(const std::string& identifier, const std::string& eventName,
                                       const std::string& windowName) {
    veltra::checkOnMainThread();
    // The index operators create missing levels; the other methods use find so that a lookup adds
    // nothing.
    auto& identifiers = managedListeners_[windowName][eventName];
    // A repeated identifier keeps its place: adding "a" to [a, b] leaves [a, b].
    if (std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end())
        identifiers.push_back(identifier);
}

std::optional<std::string> WindowScriptListenerRegistry::identifier(
    const std::string& eventName, const std::string& windowName) const {
    veltra::checkOnMainThread();
    auto window = managedListeners_.find(windowName);
    if (window == managedListeners_.end())
        return std::nullopt;
    auto event = window->second.find(eventName);
    // The empty check guards front() below.
    if (event == window->second.end() || event->second.empty())
        return std::nullopt;
    return event->second.front();
}

bool WindowScriptListenerRegistry::contains(const std::string& identifier,
                                            const std::string& eventName,
                                            const std::string& windowName) const {
    veltra::checkOnMainThread();
    auto window = managedListeners_.find(windowName);
    if (window == managedListeners_.end())
        return false;
    auto event = window->second.find(eventName);
    return event != window->second.end() &&
           std::find(event->second.begin(), event->second.end(), identifier) != event->second.end();
}

void WindowScriptListenerRegistry::remove(const std::string& identifier,
                                          const std::string& eventName,
                                          const std::string& windowName) {
    veltra::checkOnMainThread();
    auto window = managedListeners_.find(windowName);
    if (window == managedListeners_.end())
        return;
    auto event = window->second.find(eventName);
    if (event == window->second.end())
        return;
    // The rest keep their order, so [a, b, c] without "a" becomes [b, c] and "b" is now the
    // oldest. An unknown identifier changes nothing.
    std::erase(event->second, identifier);
    // Erasing the entry invalidates the iterator, so this has to be its last use.
    if (event->second.empty())
        window->second.erase(event);
}

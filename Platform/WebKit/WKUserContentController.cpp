/*
 * Holds the scripts, message handlers and attachments, and tells observers of changes to the first
 * two; attachments change without notice. A change is made to the container first and passed to
 * notify() after, so an observer that reads the controller from its callback sees the new state.
 * The public methods defined here check for the main thread, and no lock guards the containers.
 */
#include "Platform/WebKit/WKUserContentController.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SequenceChecker.h"

template <class F>
void WKUserContentController::notify(F&& f) {
    // Expired entries are dropped only here, so the list shrinks at the next change rather than
    // when an observer dies.
    std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
    // A copy: an observer may add or remove observers while it is told.
    auto observers = observers_;
    for (const auto& weak : observers) {
        // Locked again for each call, since telling one observer may release another; the shared
        // pointer keeps this one alive while f runs.
        if (auto observer = weak.lock())
            f(*observer);
    }
}

void WKUserContentController::addUserScript(std::shared_ptr<WKUserScript> script) {
    veltra::checkOnMainThread();
    userScripts_.push_back(script);
    notify([&](Observer& o) { o.userScriptAdded(script); });
}

void WKUserContentController::removeAllUserScripts() {
    veltra::checkOnMainThread();
    userScripts_.clear();
    notify([](Observer& o) { o.allUserScriptsRemoved(); });
}

void WKUserContentController::add(std::shared_ptr<WKScriptMessageHandler> handler,
                                  const std::string& name) {
    veltra::checkOnMainThread();
    if (handlers_.contains(name)) {
        throw std::invalid_argument("Attempt to add script message handler with name '" + name +
                                    "' when one already exists.");
    }
    handlers_.emplace(name, std::move(handler));
    notify([&](Observer& o) { o.scriptMessageHandlerAdded(name); });
}

void WKUserContentController::removeScriptMessageHandler(const std::string& name) {
    veltra::checkOnMainThread();
    // An unknown name is no error, and observers hear nothing of it.
    if (handlers_.erase(name) == 0)
        return;
    notify([&](Observer& o) { o.scriptMessageHandlerRemoved(name); });
}

void WKUserContentController::removeAllScriptMessageHandlers() {
    veltra::checkOnMainThread();
    // The names come as a vector of their own, so each removal can erase from handlers_ without
    // upsetting the loop, and the name passed on outlives the erased key.
    for (const auto& name : scriptMessageHandlerNames())
        removeScriptMessageHandler(name);
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::scriptMessageHandler(
    const std::string& name) const {
    veltra::checkOnMainThread();
    auto found = handlers_.find(name);
    return found == handlers_.end() ? nullptr : found->second;
}

std::vector<std::string> WKUserContentController::scriptMessageHandlerNames() const {
    veltra::checkOnMainThread();
    std::vector<std::string> names;
    for (const auto& [name, _] : handlers_)
        names.push_back(name);
    return names;
}

void WKUserContentController::setAttachment(const std::string& key, std::shared_ptr<void> value) {
    veltra::checkOnMainThread();
    // Null is never stored, so a null answer from attachment() means that the key is absent.
    if (value) {
        attachments_[key] = std::move(value);
    } else {
        attachments_.erase(key);
    }
}

std::shared_ptr<void> WKUserContentController::attachment(const std::string& key) const {
    veltra::checkOnMainThread();
    auto found = attachments_.find(key);
    return found == attachments_.end() ? nullptr : found->second;
}

void WKUserContentController::addObserver(std::weak_ptr<Observer> observer) {
    veltra::checkOnMainThread();
    observers_.push_back(std::move(observer));
}

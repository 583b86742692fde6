/*
 * Decides whether a frame's request may reach native code by comparing origins as text. Both
 * accepts() overloads end in the same check: the sender's origin is first matched against the
 * configured server and runtime URLs, then against a process-wide set that addTrustedOrigin() and
 * removeTrustedOrigin() change under one mutex.
 */
#include "VeltraMobileSDK/Sources/WebView/VKTBridgeAccess.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/WebKit/WKScriptMessage.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

// Guards the set below; hold it for every read or change of trusted().
veltra::Mutex& trustedMutex() {
    static veltra::Mutex mutex;
    return mutex;
}

// Never destroyed: the browser's threads may still check an origin while the process exits.
std::set<std::string>& trusted() {
    static NoDestructor<std::set<std::string>> origins;
    return *origins;
}

}  // namespace

namespace VKTBridgeAccess {

std::string originText(const URL& url) {
    const auto origin = URLOrigin::of(url);
    return origin ? origin->text() : std::string();
}

void addTrustedOrigin(const URL& url) {
    // A URL without an origin yields empty text, which must never enter the set.
    if (auto text = originText(url); !text.empty()) {
        veltra::MutexLock lock(trustedMutex());
        trusted().insert(std::move(text));
    }
}

void removeTrustedOrigin(const URL& url) {
    veltra::MutexLock lock(trustedMutex());
    // Erasing the empty text of a URL without an origin changes nothing, since it is never
    // inserted.
    trusted().erase(originText(url));
}

bool accepts(const WKScriptMessage& message) {
    return accepts(message.frameInfo(), message.name());
}

bool accepts(const WKFrameInfo& frame, const std::string& channel) {
    const auto& securityOrigin = frame.securityOrigin();
    const auto senderOrigin =
        URLOrigin::make(securityOrigin.protocol, securityOrigin.host, securityOrigin.port);
    const std::string sender = senderOrigin ? senderOrigin->text() : std::string();
    bool allowed = false;
    // The empty test matters: a configured URL without an origin also gives empty text and would
    // otherwise equal an opaque sender.
    if (frame.isMainFrame() && !sender.empty()) {
        const auto& settings = *VKTVeltra::shared();
        for (const auto& url : {settings.serverURL(), settings.runtimeURL()}) {
            if (url && originText(*url) == sender)
                allowed = true;
        }
        // The lock is taken only when neither configured URL matched.
        if (!allowed) {
            veltra::MutexLock lock(trustedMutex());
            allowed = trusted().contains(sender);
        }
    }
    if (!allowed) {
        VKTLogWarning("VKTWebView", [&] {
            return "Refused \"" + channel + "\" message from " +
                   (frame.isMainFrame() ? "the main frame" : "a sub-frame") + " of " +
                   (sender.empty() ? std::string("an opaque origin") : sender) + ".";
        });
    }
    return allowed;
}

}  // namespace VKTBridgeAccess

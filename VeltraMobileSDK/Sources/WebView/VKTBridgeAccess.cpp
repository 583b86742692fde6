#include "VeltraMobileSDK/Sources/WebView/VKTBridgeAccess.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/WebKit/WKScriptMessage.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

std::mutex& trustedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& trusted() {
    static std::set<std::string> origins;
    return origins;
}

std::string origin(std::string scheme, std::string host, int port) {
    scheme = asciiLowercase(std::move(scheme));
    if (scheme.empty() || host.empty())
        return {};
    if (port == 0)
        port = defaultPort(scheme).value_or(0);
    return scheme + "://" + asciiLowercase(std::move(host)) + ":" + std::to_string(port);
}

}  // namespace

namespace VKTBridgeAccess {

std::string originText(const URL& url) {
    return origin(url.scheme().value_or(""), url.host().value_or(""), url.port().value_or(0));
}

void addTrustedOrigin(const URL& url) {
    if (auto text = originText(url); !text.empty()) {
        std::lock_guard lock(trustedMutex());
        trusted().insert(std::move(text));
    }
}

void removeTrustedOrigin(const URL& url) {
    std::lock_guard lock(trustedMutex());
    trusted().erase(originText(url));
}

bool accepts(const WKScriptMessage& message) {
    return accepts(message.frameInfo(), message.name());
}

bool accepts(const WKFrameInfo& frame, const std::string& channel) {
    const auto& securityOrigin = frame.securityOrigin();
    const std::string sender =
        origin(securityOrigin.protocol, securityOrigin.host, securityOrigin.port);
    bool allowed = false;
    if (frame.isMainFrame() && !sender.empty()) {
        const auto& settings = *VKTVeltra::shared();
        for (const auto& url : {settings.serverURL(), settings.runtimeURL()}) {
            if (url && originText(*url) == sender)
                allowed = true;
        }
        if (!allowed) {
            std::lock_guard lock(trustedMutex());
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

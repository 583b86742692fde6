/*
 * Turns JSON text into the notification responses that the tests feed to handlers, and gives them
 * a fixture that resets process-wide state before and after a test. A push response is built in
 * steps: payload() parses the text, pushResponse() puts it into a request with a push trigger, and
 * responseTo() wraps that request with the chosen action. The notification centre, the client
 * mode, the log level and the page plug-in registration outlive a test, so the destructor puts
 * them back.
 */
#pragma once
// Shared by the notification tests: a fresh notification centre, no client configuration, a
// capturing log, and JSON and push-payload helpers.

#include <boost/json.hpp>

#include <memory>
#include <string>

#include "Platform/Foundation/PropertyListJSON.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"
#include "TestSupport/TestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationHandler.h"
#include "VeltraMobileClient/VeltraMobileClient/Notifications/NotificationsWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"

inline boost::json::object jsonObject(const std::string& text) {
    return boost::json::parse(text).as_object();
}

inline PropertyList::Dictionary payload(const std::string& json) {
    // The text must be a JSON object: dictionaryValue() is dereferenced unchecked, and an array or
    // a number has no dictionary to give.
    return *propertyListFromJSON(boost::json::parse(json)).dictionaryValue();
}

inline UNNotificationResponse responseTo(UNNotificationRequest request, std::string action,
                                         std::optional<std::string> userText = std::nullopt) {
    return {UNNotification{{}, std::move(request)}, std::move(action), std::move(userText)};
}

inline UNNotificationResponse pushResponse(const std::string& json, std::string action,
                                           std::optional<std::string> userText = std::nullopt) {
    UNNotificationRequest request{"push-1", {}, std::make_shared<UNPushNotificationTrigger>()};
    request.content.userInfo = payload(json);
    return responseTo(std::move(request), std::move(action), std::move(userText));
}

class NotificationsTest : public VeltraTest {
  protected:
    NotificationsTest() : sink(CapturingOSLogSink::install()) {
        UNUserNotificationCenter::current()->reset();
        NotificationClientMode::setProvider(nullptr);
        // Verbose lets entries below the info level, which the destructor sets again, reach the
        // sink too.
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::verbose);
    }
    ~NotificationsTest() override {
        // Each launch of the notifications plug-in registers its page plug-in once.
        VKTWebView::unregisterPluginClass<NotificationsWebViewPlugin>();
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
        NotificationClientMode::setProvider(nullptr);
        UNUserNotificationCenter::current()->reset();
        sink->uninstall();
    }

    // Whether a line ending in exactly this text (after level and tag) was logged.
    bool logged(const std::string& text) {
        return sink->waitForEntry(
            [&](const OSLogEntry& entry) {
                // Compares what follows the first ") ", so "x) Done" matches "Done" but not "Don".
                // An entry without that mark does not match.
                auto close = entry.message.find(") ");
                return close != std::string::npos && entry.message.substr(close + 2) == text;
            },
            std::chrono::seconds(2));
    }
    void setOrvaneFlag(std::optional<bool> flag) {
        // An empty flag still installs a provider, one that answers nullopt; the nullptr set by
        // the constructor leaves no provider at all.
        NotificationClientMode::setProvider([flag] { return flag; });
    }

    std::shared_ptr<UNUserNotificationCenter> center = UNUserNotificationCenter::current();
    std::shared_ptr<CapturingOSLogSink> sink;
};

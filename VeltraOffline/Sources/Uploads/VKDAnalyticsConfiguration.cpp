#include "VeltraOffline/Sources/Uploads/VKDAnalyticsConfiguration.h"

#include <boost/json.hpp>

#include "Platform/Foundation/NumberText.h"
#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"

namespace json = boost::json;

namespace {

constexpr const char* configurationLogTag = "VKDAnalyticsConfiguration";
using Settings = VKDAnalyticsConfiguration::LogbookSettings;

void storeSettings(const Settings& settings) {
    PropertyList::Dictionary stored;
    for (const auto& [logbook, values] : settings) {
        PropertyList::Dictionary entries;
        for (const auto& [key, value] : values)
            entries.set(key, value);
        stored.set(logbook, std::move(entries));
    }
    UserDefaults::standard()->setObject(std::move(stored),
                                        VKDAnalyticsConfiguration::logbooksConfigurationKey);
}

// An object of objects of texts; nothing for any other JSON value.
std::optional<Settings> settingsFromJSON(const json::value& value) {
    const auto* logbooks = value.if_object();
    if (!logbooks)
        return std::nullopt;
    Settings settings;
    for (const auto& [logbook, entries] : *logbooks) {
        const auto* object = entries.if_object();
        if (!object)
            return std::nullopt;
        auto& values = settings[std::string(logbook)];
        for (const auto& [key, text] : *object) {
            if (!text.is_string())
                return std::nullopt;
            values[std::string(key)] = std::string(text.get_string());
        }
    }
    return settings;
}

std::optional<std::int64_t> integerVersion(const std::string& text) {
    return parseDecimal<std::int64_t>(text);
}

URL eventAlertsURL(const URL& serviceURL, const char* service) {
    return serviceURL.appendingPathComponent(VKDAnalyticsConfiguration::eventAlertsPath, true)
        .appendingPathComponent(service);
}

}  // namespace

VKDAnalyticsConfiguration::VKDAnalyticsConfiguration(std::optional<URL> serverEndpointUrl,
                                                     std::optional<std::int64_t> version,
                                                     std::string applicationName,
                                                     std::string userId,
                                                     LogbookSettings logbookSpecific)
    : serverEndpointUrl_(std::move(serverEndpointUrl)),
      version_(version),
      applicationName_(std::move(applicationName)),
      userId_(std::move(userId)),
      logbookSpecific_(std::move(logbookSpecific)) {
    storeSettings(logbookSpecific_);
}

VKDAnalyticsConfiguration::VKDAnalyticsConfiguration(Unstored, LogbookSettings logbookSpecific)
    : logbookSpecific_(std::move(logbookSpecific)) {}

std::shared_ptr<const VKDAnalyticsConfiguration> VKDAnalyticsConfiguration::initial() {
    return std::make_shared<const VKDAnalyticsConfiguration>(
        Unstored{}, storedLogbookSettings().value_or(Settings{}));
}

std::optional<Settings> VKDAnalyticsConfiguration::storedLogbookSettings() {
    const auto stored = UserDefaults::standard()->dictionaryForKey(logbooksConfigurationKey);
    if (!stored)
        return std::nullopt;
    Settings settings;
    for (const auto& [logbook, entries] : *stored) {
        const auto* values = entries.dictionaryValue();
        if (!values)
            return std::nullopt;
        for (const auto& [key, value] : *values) {
            const auto* text = value.stringValue();
            if (!text)
                return std::nullopt;
            settings[logbook][key] = *text;
        }
    }
    return settings;
}

void VKDAnalyticsConfiguration::fetch(
    const std::shared_ptr<VKTHTTPSession>& session,
    const std::shared_ptr<VKDPrivateDataStorage>& privateDataStorage, Completion completion) {
    std::string userId;
    if (const auto claims = VKTAuthenticationSession::defaultSession()->claims())
        userId = claims->value<std::string>(VKTAuthenticationClaims::Key::sub).value_or("");
    const auto& veltra = VKTVeltra::shared();
    const auto version = integerVersion(veltra->version().description());
    std::string applicationName;
    if (const auto preliminary = privateDataStorage->preliminaryData())
        applicationName = preliminary->defaultApplicationName.value_or("");
    auto previous = storedLogbookSettings();
    const auto serviceURL = veltra->serviceURL();
    if (!serviceURL) {
        VKTLogDebug(configurationLogTag,
                    "Server URL for Analytics configuration hasn't been provided, cannot obtain "
                    "configuration from the server.");
        return completion(std::make_shared<const VKDAnalyticsConfiguration>(
            std::nullopt, version, std::move(applicationName), std::move(userId),
            previous.value_or(Settings{})));
    }
    auto request = std::make_shared<VKTHTTPRequest>(
        VKTHTTPRequest::Method::get, eventAlertsURL(*serviceURL, configurationServiceName),
        requestTimeout);
    const URL endpoint = eventAlertsURL(*serviceURL, loggerServiceName);
    auto task = session->send<VKTHTTPResponse>(
        request, [endpoint, version, applicationName = std::move(applicationName),
                  userId = std::move(userId), previous = std::move(previous),
                  completion = std::move(completion)](
                     Result<std::shared_ptr<VKTHTTPResponse>> result) mutable {
            Settings settings = previous.value_or(Settings{});
            if (!result) {
                VKTLogDebug(configurationLogTag, [&] {
                    return "Fetching analytics configuration failed with error: " +
                           errorDescription(*result.error()) +
                           ". Restoring previous analytics configuration.";
                });
            } else if (const auto& body = result.value()->body()) {
                json::error_code error;
                const auto value = json::parse(
                    std::string_view(reinterpret_cast<const char*>(body->data()), body->size()),
                    error);
                if (!error)
                    settings = settingsFromJSON(value).value_or(Settings{});
            }
            completion(std::make_shared<const VKDAnalyticsConfiguration>(
                endpoint, version, std::move(applicationName), std::move(userId),
                std::move(settings)));
        });
    task->resume();
}

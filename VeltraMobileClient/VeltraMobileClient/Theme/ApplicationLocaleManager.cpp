/*
 * Keeps the locale, time zone, date patterns and number separators that the application formats
 * with. They start from the device settings and change when a portal configuration or an app
 * locale notification arrives. Each change first settles the identifiers, then derives the formats
 * from the resulting locale, and only then lays the portal's explicit formats over them; another
 * order would lose those formats. After an app locale notification, the end of the authentication
 * session puts everything back to the device settings.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <boost/json.hpp>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/IcuText.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

using icu_text::utf8;

icu::DateFormat::EStyle icuStyle(ApplicationLocaleManager::Style style) {
    switch (style) {
        case ApplicationLocaleManager::Style::none:
            return icu::DateFormat::kNone;
        case ApplicationLocaleManager::Style::shortStyle:
            return icu::DateFormat::kShort;
        case ApplicationLocaleManager::Style::medium:
            return icu::DateFormat::kMedium;
        case ApplicationLocaleManager::Style::longStyle:
            return icu::DateFormat::kLong;
        case ApplicationLocaleManager::Style::full:
            return icu::DateFormat::kFull;
    }
    // Reached only by a value outside the enumerators.
    return icu::DateFormat::kNone;
}

// ICU answers an identifier it does not know with its unknown zone, not with null, hence the
// comparison. "Europe/Paris" passes, while "Mars/Base" becomes the unknown zone and is refused.
bool isKnownTimeZone(const std::string& identifier) {
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    return zone && *zone != icu::TimeZone::getUnknown();
}

// A member of another type, such as a number or null, is treated like one left out.
std::optional<std::string> stringMember(const boost::json::object& object, const char* key) {
    const auto* value = object.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return std::string(value->get_string());
}

}  // namespace

std::shared_ptr<ApplicationLocaleManager> ApplicationLocaleManager::shared() {
    // Never destroyed: formatting on other threads may still ask while the process exits.
    static const NoDestructor<std::shared_ptr<ApplicationLocaleManager>> instance(
        make(NotificationCenter::defaultCenter()));
    return *instance;
}

std::shared_ptr<ApplicationLocaleManager> ApplicationLocaleManager::make(
    std::shared_ptr<NotificationCenter> center) {
    std::shared_ptr<ApplicationLocaleManager> manager(
        new ApplicationLocaleManager(std::move(center)));
    // Done after construction, because weak_from_this() gives an empty pointer until a shared
    // pointer owns the manager, and the observers would then never reach it.
    manager->startObserving();
    return manager;
}

ApplicationLocaleManager::ApplicationLocaleManager(std::shared_ptr<NotificationCenter> center)
    : center_(std::move(center)),
      timezone_(DeviceLocale::currentTimeZone()),
      locale_(DeviceLocale::currentLocale()) {
    deriveFormats();
}

void ApplicationLocaleManager::startObserving() {
    // The observers hold the manager weakly, so being registered does not keep it alive.
    const std::weak_ptr<ApplicationLocaleManager> weak = weak_from_this();
    portalObservation_ = center_->addObserver(portalConfigurationNotification, nullptr,
                                              [weak](const Notification& n) {
                                                  if (auto self = weak.lock())
                                                      self->didUpdatePortalConfiguration(n);
                                              });
    orvaneObservation_ =
        center_->addObserver(orvaneLocaleNotification, nullptr, [weak](const Notification& n) {
            if (auto self = weak.lock())
                self->didUpdateOrvaneAppLocale(n);
        });
}

// Accepts an identifier only if ICU can name its language and, when present, its region. "en_US"
// passes because "en" and "US" both have display names; "en" passes without a region; "xx_US"
// fails because the name of "xx" comes back as "xx".
bool ApplicationLocaleManager::isUsableLocaleIdentifier(const std::string& identifier) {
    const icu::Locale candidate(identifier.c_str());
    const std::string language = candidate.getLanguage();
    if (candidate.isBogus() || language.empty())
        return false;
    const icu::Locale device(DeviceLocale::currentLocale().c_str());
    // ICU gives back the code itself when it has no name for it.
    icu::UnicodeString name;
    icu::Locale(language.c_str()).getDisplayLanguage(device, name);
    if (name.isEmpty() || utf8(name) == language)
        return false;
    const std::string region = candidate.getCountry();
    if (region.empty())
        return true;
    name.remove();
    candidate.getDisplayCountry(device, name);
    return !name.isEmpty() && utf8(name) != region;
}

// Gives the ICU pattern behind a pair of styles; Style::none leaves that half out. For "en_US", a
// medium date without time gives "MMM d, y".
std::string ApplicationLocaleManager::dateFormatPattern(const std::string& locale, Style dateStyle,
                                                        Style timeStyle) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale(locale.c_str())));
    // Only a SimpleDateFormat can give its pattern. The cast also yields null when ICU made no
    // format, so both cases end in an empty string.
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get());
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return utf8(pattern);
}

// Remembers the identifier even when it is unusable, and falls back to the device locale in that
// case. The formats are not touched, so callers must run deriveFormats() afterwards.
void ApplicationLocaleManager::applyLocaleIdentifier(std::optional<std::string> identifier) {
    localeIdentifier_ = std::move(identifier);
    if (localeIdentifier_ && isUsableLocaleIdentifier(*localeIdentifier_))
        locale_.setValue(icu::Locale(localeIdentifier_->c_str()).getName());
    else
        locale_.setValue(DeviceLocale::currentLocale());
}

// Must follow each change of timeZoneIdentifier_; without a known identifier the device's zone at
// this moment is taken.
void ApplicationLocaleManager::applyTimeZoneIdentifier() {
    if (timeZoneIdentifier_ && isKnownTimeZone(*timeZoneIdentifier_))
        timezone_ = *timeZoneIdentifier_;
    else
        timezone_ = DeviceLocale::currentTimeZone();
}

// Overwrites all three patterns and both separators, including those a portal configuration set
// earlier.
void ApplicationLocaleManager::deriveFormats() {
    const std::string current = locale();
    preferredDateFormat_ = dateFormatPattern(current, Style::medium, Style::none);
    preferredDateTimeFormat_ = dateFormatPattern(current, Style::medium, Style::medium);
    preferredTimeFormat_ = dateFormatPattern(current, Style::none, Style::medium);
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu::Locale(current.c_str()), status);
    preferedDecimalSeparator_ =
        utf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    preferedGroupingSeparator_ =
        utf8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
}

void ApplicationLocaleManager::didUpdatePortalConfiguration(const Notification& notification) {
    const auto metadata = PortalMetadata::object(notification.userInfo);
    if (!metadata)
        return;
    // Without a "locale" object the notification changes nothing, not even the formats.
    const auto* localeValue = metadata->if_contains("locale");
    if (!localeValue || !localeValue->is_object())
        return;
    const auto& settings = localeValue->get_object();
    // A zone or identifier left out keeps the one in force from before, unlike the formats below.
    if (auto zone = stringMember(settings, "timeZone")) {
        timeZoneIdentifier_ = std::move(zone);
        applyTimeZoneIdentifier();
    }
    if (auto identifier = stringMember(settings, "identifier"))
        applyLocaleIdentifier(std::move(identifier));
    // Members left out fall back to the locale's own values.
    deriveFormats();
    const std::pair<const char*, std::string*> formats[] = {
        {"shortDateFormat", &preferredDateFormat_},
        {"shortDateTimeFormat", &preferredDateTimeFormat_},
        {"shortTimeFormat", &preferredTimeFormat_},
        {"decimalSeparator", &preferedDecimalSeparator_},
        {"groupingSeparator", &preferedGroupingSeparator_},
    };
    // For "identifier" "de_DE" and "shortTimeFormat" "HH:mm", the derived "HH:mm:ss" is replaced
    // by "HH:mm", while the decimal separator stays the locale's ",".
    for (const auto& [key, property] : formats) {
        if (auto text = stringMember(settings, key))
            *property = std::move(*text);
    }
}

void ApplicationLocaleManager::didUpdateOrvaneAppLocale(const Notification& notification) {
    const auto it = notification.userInfo.find(orvaneLocaleKey);
    if (it == notification.userInfo.end())
        return;
    // The pointer form of any_cast gives null for a value of another type where the reference form
    // would throw.
    const auto* identifier = std::any_cast<std::string>(&it->second);
    if (!identifier)
        return;
    // Only the locale and its formats follow this notification; the time zone stays as it was.
    applyLocaleIdentifier(*identifier);
    deriveFormats();
    const std::weak_ptr<ApplicationLocaleManager> weak = weak_from_this();
    // Registered only once an app locale has arrived, so before that the end of a session resets
    // nothing.
    sessionObservation_ =
        center_->addObserver(VKTAuthenticationSession::willBecomeInvalidNotification, nullptr,
                             [weak](const Notification& n) {
                                 if (auto self = weak.lock())
                                     self->willInvalidateAuthenticationSession(n);
                             });
    // The texts of the locale's language, when the application ships them; else the texts stay.
    const std::string language = icu::Locale(locale().c_str()).getLanguage();
    if (language.empty())
        return;
    if (const auto folder = Bundle::main()->pathForResource(language, "lproj"))
        if (auto bundle = Bundle::make(*folder))
            VKTSetLocalizationBundle(std::move(bundle));
}

void ApplicationLocaleManager::willInvalidateAuthenticationSession(const Notification&) {
    resetToDeviceSettings();
}

void ApplicationLocaleManager::resetToDeviceSettings() {
    VKTSetLocalizationBundle(Bundle::main());
    applyLocaleIdentifier(std::nullopt);
    // Cleared before the zone is applied again, as applyTimeZoneIdentifier() would otherwise
    // choose the portal's zone once more.
    timeZoneIdentifier_.reset();
    applyTimeZoneIdentifier();
    deriveFormats();
    // Ends the observation that led here, so later session ends do nothing until another app
    // locale arrives. The portal and app locale observations go on.
    sessionObservation_.invalidate();
}

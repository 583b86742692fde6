/*
 * Holds the values that formatting code reads: the locale sits in an Observable, while the time
 * zone, patterns and separators are plain strings. A locale change is therefore the one change
 * that can be observed here; whatever else depends on it has to be read again through the getters.
 * The class declares no lock of its own, so its users must order reads and updates among
 * themselves.
 */
#pragma once
// The application's locale, time zone, preferred patterns and separators: the device's settings
// until the portal's metadata or the engine say otherwise, and again after the session ends.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Observable.h"

// The constructor is private, so instances come from make() or shared() and belong to a
// shared_ptr, which enable_shared_from_this requires.
class ApplicationLocaleManager : public std::enable_shared_from_this<ApplicationLocaleManager> {
  public:
    // ApplicationSkinManager registers for the same notification through this constant, so
    // changing the text affects both classes.
    static constexpr const char* portalConfigurationNotification =
        "VKTPortalLayoutDidUpdatePortalConfigurationNotification";
    static constexpr const char* portalMetadataKey = "VKTPortalMetadataKey";
    static constexpr const char* orvaneLocaleNotification =
        "OrvaneNavigationViewPresenterDidUpdateApplicationLocaleIdentifier";
    static constexpr const char* orvaneLocaleKey = "O4ELocaleIdentifierKey";

    // Styles of ICU's scale.
    enum class Style { none, shortStyle, medium, longStyle, full };

    static std::shared_ptr<ApplicationLocaleManager> shared();
    // A manager observing `center`; shared() observes the default center.
    static std::shared_ptr<ApplicationLocaleManager> make(
        std::shared_ptr<NotificationCenter> center);

    // These two return copies, while the getters below return references into the manager: such a
    // reference dies with it and shows new contents after an update, so copy a value that must
    // outlast either.
    std::string timezone() const { return timezone_; }
    std::string locale() const { return locale_.value(); }
    const std::string& preferredDateFormat() const { return preferredDateFormat_; }
    const std::string& preferredDateTimeFormat() const { return preferredDateTimeFormat_; }
    const std::string& preferredTimeFormat() const { return preferredTimeFormat_; }
    const std::string& preferedDecimalSeparator() const { return preferedDecimalSeparator_; }
    const std::string& preferedGroupingSeparator() const { return preferedGroupingSeparator_; }
    // An unset identifier is a state of its own here, distinct from an empty string.
    const std::optional<std::string>& timeZoneIdentifier() const { return timeZoneIdentifier_; }
    const std::optional<std::string>& localeIdentifier() const { return localeIdentifier_; }

    // Called synchronously while a new locale is set.
    [[nodiscard]] ObservationToken observeLocale(Observable<std::string>::Handler handler,
                                                 ObservingOptions options = {}) {
        // The token must be kept by the caller, as the observation is tied to it.
        return locale_.observe(std::move(handler), options);
    }

    void didUpdatePortalConfiguration(const Notification& notification);
    void didUpdateOrvaneAppLocale(const Notification& notification);
    void willInvalidateAuthenticationSession(const Notification& notification);
    void resetToDeviceSettings();

    static bool isUsableLocaleIdentifier(const std::string& identifier);
    static std::string dateFormatPattern(const std::string& locale, Style dateStyle,
                                         Style timeStyle);

  private:
    // weak_from_this() yields nothing until a shared_ptr owns the object, so registrations that
    // need it cannot be made in here.
    explicit ApplicationLocaleManager(std::shared_ptr<NotificationCenter> center);
    void startObserving();
    void applyLocaleIdentifier(std::optional<std::string> identifier);
    void applyTimeZoneIdentifier();
    void deriveFormats();

    std::shared_ptr<NotificationCenter> center_;
    std::string timezone_;
    Observable<std::string> locale_;
    std::string preferredDateFormat_;
    std::string preferredDateTimeFormat_;
    std::string preferredTimeFormat_;
    std::string preferedDecimalSeparator_;
    std::string preferedGroupingSeparator_;
    std::optional<std::string> timeZoneIdentifier_;
    std::optional<std::string> localeIdentifier_;
    // Declared after the values and center_, so the tokens are destroyed before them.
    ObservationToken portalObservation_;
    ObservationToken orvaneObservation_;
    ObservationToken sessionObservation_;
};

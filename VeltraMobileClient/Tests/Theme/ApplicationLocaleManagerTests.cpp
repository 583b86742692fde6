/*
 * Drives one ApplicationLocaleManager through notifications posted on a center of its own and
 * reads the outcome back from its getters. Portal notifications carry page metadata with a locale
 * object, engine notifications carry a bare identifier, and the session-end notification returns
 * the manager to the device settings. The device is pinned to en_US and UTC before the manager is
 * made, so the expected texts don't depend on the host. Later tests follow the same notifications
 * into localized texts and into the formatters of an OrvaneFormatter.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <fstream>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/PortalMetadata.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

using Manager = ApplicationLocaleManager;

// The getters' values at one moment, so that two states compare with a single ==. The identifiers
// are kept apart from the effective values because they can differ: after "Mars/Olympus" the
// timezone is "UTC" while zoneIdentifier still holds "Mars/Olympus".
struct Snapshot {
    std::string timezone, locale, date, dateTime, time, decimal, grouping;
    std::optional<std::string> zoneIdentifier, localeIdentifier;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Manager& m) {
    // Aggregate initialization goes by position, so this order must match the member declarations.
    // The first seven are all strings, and a swapped pair would compile unnoticed.
    return {m.timezone(),
            m.locale(),
            m.preferredDateFormat(),
            m.preferredDateTimeFormat(),
            m.preferredTimeFormat(),
            m.preferedDecimalSeparator(),
            m.preferedGroupingSeparator(),
            m.timeZoneIdentifier(),
            m.localeIdentifier()};
}

class ApplicationLocaleManagerTest : public ::testing::Test {
  protected:
    ApplicationLocaleManagerTest() {
        // Must come before make, since the new manager starts from the device settings.
        DeviceLocale::setCurrent("en_US", "UTC");
        manager = Manager::make(center);
    }

    // The argument is spliced in as a raw JSON value, so a test can send an object or, with its
    // own quotes, a plain string. It has to be valid JSON, or the parser throws.
    void postPortalLocale(std::string_view localeJSON) {
        center->post(Manager::portalConfigurationNotification, nullptr,
                     PortalMetadata::userInfo(
                         pageDictionary("{\"locale\": " + std::string(localeJSON) + "}")));
    }

    void postEngineLocale(std::string identifier) {
        center->post(Manager::orvaneLocaleNotification, nullptr,
                     {{Manager::orvaneLocaleKey, std::move(identifier)}});
    }

    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<Manager> manager;
};

TEST_F(ApplicationLocaleManagerTest, StartsWithTheDeviceSettings) {
    EXPECT_EQ(manager->locale(), "en_US");
    EXPECT_EQ(manager->timezone(), "UTC");
    EXPECT_EQ(manager->preferredDateFormat(), "MMM d, y");
    // A narrow no-break space, not an ordinary one, stands before the AM/PM marker.
    EXPECT_EQ(manager->preferredTimeFormat(), "h:mm:ss\u202Fa");
    EXPECT_EQ(manager->preferedDecimalSeparator(), ".");
    EXPECT_EQ(manager->preferedGroupingSeparator(), ",");
    // An identifier exists only once one has been announced; the device's locale doesn't count as
    // one.
    EXPECT_EQ(manager->localeIdentifier(), std::nullopt);
}

TEST_F(ApplicationLocaleManagerTest, PortalIdentifierAloneGivesTheLocaleDefaults) {
    postPortalLocale(R"({"identifier":"de_DE"})");
    EXPECT_EQ(manager->locale(), "de_DE");
    EXPECT_EQ(manager->localeIdentifier(), "de_DE");
    EXPECT_EQ(manager->preferredDateFormat(), "dd.MM.y");
    EXPECT_EQ(manager->preferredTimeFormat(), "HH:mm:ss");
    EXPECT_EQ(manager->preferedDecimalSeparator(), ",");
    EXPECT_EQ(manager->preferedGroupingSeparator(), ".");
    // The zone is independent of the locale, so de_DE leaves the device's UTC in place.
    EXPECT_EQ(manager->timezone(), "UTC");
}

TEST_F(ApplicationLocaleManagerTest, PortalFormatsAreTakenAsTheyStandAndMissingOnesRederived) {
    postPortalLocale(R"({"identifier":"de_DE","decimalSeparator":"#"})");
    // With no identifier in this message de_DE stays, but "#" from the first message is not
    // carried over: the separator is derived again from de_DE.
    postPortalLocale(R"({"shortDateFormat":"dd/MM/yyyy"})");
    EXPECT_EQ(manager->preferredDateFormat(), "dd/MM/yyyy");
    EXPECT_EQ(manager->preferedDecimalSeparator(), ",");
    EXPECT_EQ(manager->locale(), "de_DE");
}

TEST_F(ApplicationLocaleManagerTest, BadPortalValuesFallBack) {
    postPortalLocale(R"({"timeZone":"Europe/Berlin"})");
    EXPECT_EQ(manager->timezone(), "Europe/Berlin");
    postPortalLocale(R"({"timeZone":"Mars/Olympus"})");
    // The fallback is UTC, the device's zone here, and not the Europe/Berlin set just before.
    EXPECT_EQ(manager->timezone(), "UTC");
    EXPECT_EQ(manager->timeZoneIdentifier(), "Mars/Olympus");
    postPortalLocale(R"({"identifier":"qq_QQ"})");
    EXPECT_EQ(manager->locale(), "en_US");
    EXPECT_EQ(manager->localeIdentifier(), "qq_QQ");

    // Metadata without a locale object changes nothing.
    const auto before = snapshot(*manager);
    // Three unusable shapes follow: a locale that is a string, metadata that is a number, and a
    // notification with no user info.
    postPortalLocale("\"de_DE\"");
    center->post(Manager::portalConfigurationNotification, nullptr,
                 {{Manager::portalMetadataKey, 42}});
    center->post(Manager::portalConfigurationNotification);
    EXPECT_EQ(snapshot(*manager), before);
}

TEST_F(ApplicationLocaleManagerTest, EngineLocaleRederivesAndSessionEndResets) {
    const auto fresh = snapshot(*manager);
    postPortalLocale(R"({"timeZone":"Europe/Berlin","shortTimeFormat":"HH.mm"})");
    postEngineLocale("fr_FR");
    EXPECT_EQ(manager->locale(), "fr_FR");
    // The portal's "HH.mm" doesn't survive an engine locale; the pattern is that of fr_FR.
    EXPECT_EQ(manager->preferredTimeFormat(), "HH:mm:ss");
    EXPECT_EQ(manager->preferedDecimalSeparator(), ",");

    center->post(VKTAuthenticationSession::willBecomeInvalidNotification);
    EXPECT_EQ(snapshot(*manager), fresh);

    // The session observation ends with the session: a later portal locale stays.
    postPortalLocale(R"({"identifier":"de_DE"})");
    center->post(VKTAuthenticationSession::willBecomeInvalidNotification);
    EXPECT_EQ(manager->locale(), "de_DE");
}

// A main bundle with English and German texts.
class LocalizedBundle {
  public:
    LocalizedBundle() {
        // An ofstream doesn't create missing folders, so these come first. Each stream below is a
        // temporary that closes with its statement, which leaves the files complete before the
        // variable points to them.
        std::filesystem::create_directories(folder.path() / "de.lproj");
        std::filesystem::create_directories(folder.path() / "en.lproj");
        std::ofstream(folder.path() / "en.lproj" / "Localizable.strings")
            << R"("qxGreeting" = "Hello";)";
        std::ofstream(folder.path() / "de.lproj" / "Localizable.strings")
            << R"("qxGreeting" = "Hallo";)";
        setenv("VELTRA_BUNDLE", folder.path().c_str(), 1);
    }
    ~LocalizedBundle() {
        // The variable goes before Bundle::main() is asked again, or that call would find the
        // temporary folder once more. The folder itself is deleted after this body, with the
        // members.
        unsetenv("VELTRA_BUNDLE");
        VKTSetLocalizationBundle(previous);
        Bundle::main();  // forgets the temporary folder
    }

  private:
    // Taken during construction, so the object must be made before the test installs another
    // bundle.
    std::shared_ptr<Bundle> previous = VKTLocalizationBundle();
    TemporaryDirectory folder{"localized-bundle"};
};

TEST_F(ApplicationLocaleManagerTest, EngineLocaleSwitchesTheTextsToItsLanguageUntilSessionEnd) {
    LocalizedBundle bundle;
    VKTSetLocalizationBundle(Bundle::main());
    EXPECT_EQ(VKTLocalizedString("qxGreeting"), "Hello");

    // There is no de_AT folder; the language part alone leads to de.lproj.
    postEngineLocale("de_AT");
    EXPECT_EQ(VKTLocalizedString("qxGreeting"), "Hallo");
    // A text the language's table lacks comes back as its key.
    EXPECT_EQ(VKTLocalizedString("qxFarewell"), "qxFarewell");

    // A language the application does not ship leaves the texts as they are.
    postEngineLocale("fr_FR");
    EXPECT_EQ(manager->locale(), "fr_FR");
    EXPECT_EQ(VKTLocalizedString("qxGreeting"), "Hallo");

    center->post(VKTAuthenticationSession::willBecomeInvalidNotification);
    EXPECT_EQ(VKTLocalizedString("qxGreeting"), "Hello");
}

TEST_F(ApplicationLocaleManagerTest, SharedDateFormattersFollowTheLocale) {
    OrvaneFormatter factory(manager);
    // Made for the locale of this moment and not updated later, so it still shows "1.5%" after the
    // switch, while the factory's next percentage text is "1,5%". The date formatter is shared and
    // does follow.
    auto madeBefore = factory.valueFormatter(OrvaneLabelFormat::Percentage);
    EXPECT_EQ(factory.formattedDisplayText("2026-03-14", OrvaneLabelFormat::Date), "3/14/26");
    postPortalLocale(R"({"identifier":"de_DE"})");
    EXPECT_EQ(factory.formattedDisplayText("2026-03-14", OrvaneLabelFormat::Date), "14.03.26");
    EXPECT_EQ(factory.formattedDisplayText("1.5", OrvaneLabelFormat::Percentage), "1,5%");
    EXPECT_EQ(madeBefore->displayTextFromModelText("1.5"), "1.5%");
}

}  // namespace

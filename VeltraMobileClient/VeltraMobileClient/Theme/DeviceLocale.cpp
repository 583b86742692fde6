#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"

#include "Platform/Foundation/NoDestructor.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace DeviceLocale {
namespace {

struct Settings {
    Settings() : locale(icu::Locale::getDefault().getName()) {
        icu::UnicodeString id;
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        zone->getID(id);
        id.toUTF8String(timeZone);
    }
    std::mutex mutex;
    std::string locale;
    std::string timeZone;
};

Settings& settings() {
    static NoDestructor<Settings> instance;
    return *instance;
}

}  // namespace

std::string currentLocale() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    return s.locale;
}

std::string currentTimeZone() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    return s.timeZone;
}

void setCurrent(std::string localeIdentifier, std::string timeZoneIdentifier) {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.locale = std::move(localeIdentifier);
    s.timeZone = std::move(timeZoneIdentifier);
}

}  // namespace DeviceLocale

/*
 * Keeps one process-wide pair of identifiers, filled from ICU's defaults on first access and
 * replaced by setCurrent(); the getters return copies taken under the same mutex.
 */
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"

#include "Platform/Foundation/Mutex.h"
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
        // createDefault() hands over ownership, hence the unique_ptr.
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        zone->getID(id);
        // toUTF8String() appends, which works as an assignment because timeZone is still empty.
        id.toUTF8String(timeZone);
    }
    veltra::Mutex mutex;
    std::string locale GUARDED_BY(mutex);
    std::string timeZone GUARDED_BY(mutex);
};

Settings& settings() {
    static NoDestructor<Settings> instance;
    return *instance;
}

}  // namespace

std::string currentLocale() {
    auto& s = settings();
    veltra::MutexLock lock(s.mutex);
    return s.locale;
}

std::string currentTimeZone() {
    auto& s = settings();
    veltra::MutexLock lock(s.mutex);
    return s.timeZone;
}

// Both values change under one lock, yet a reader calling the two getters in turn can still get
// the old locale with the new time zone.
void setCurrent(std::string localeIdentifier, std::string timeZoneIdentifier) {
    auto& s = settings();
    veltra::MutexLock lock(s.mutex);
    s.locale = std::move(localeIdentifier);
    s.timeZone = std::move(timeZoneIdentifier);
}

}  // namespace DeviceLocale

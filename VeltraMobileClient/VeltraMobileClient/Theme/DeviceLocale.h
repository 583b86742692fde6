#pragma once
// The device's own locale and time zone, the fallback of the application's settings. Tests set
// them so that outputs do not depend on the machine that runs them.

#include <string>

namespace DeviceLocale {

// ICU identifiers ("en_US", "Europe/Berlin"), read from the environment on first use.
std::string currentLocale();
std::string currentTimeZone();
void setCurrent(std::string localeIdentifier, std::string timeZoneIdentifier);

}  // namespace DeviceLocale

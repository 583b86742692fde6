#pragma once
// What the simulated device reports when the program starts: a scenario of the application
// bundle, else the machine's own battery when it has one. A scenario is JSON:
//
//   {"battery": {"level": 0.8, "state": "unplugged"}, "lowPowerMode": false,
//    "location": {"latitude": 52.37, "longitude": 4.89, "accuracy": 12},
//    "camera": {"type": "org.iso.QRCode", "text": "QX-1"}, "photos": 3,
//    "bluetooth": "poweredOn", "urlSchemes": ["https", "tel", "mailto", "comgooglemaps"],
//    "cardReader": {"connectionSeconds": 2,
//                   "card": {"number": "4111111111111111", "trackData": "...", "cvv": "737",
//                            "expiryMonth": "12", "expiryYear": "28", "holderName": "...",
//                            "brand": "Visa", "pin": ""}},
//    "motion": {"activities": [{"minutesAgo": 10, "walking": true, "confidence": "high"}]}}
//
// with the battery states "unknown", "unplugged", "charging" and "full"; the location is where
// the device stands, the camera looks at a printed code of a metadata object type, and the photo
// library holds that many photos (up to 20, "IMG_0001.JPG" on, each of its own colour); the
// radio's states are "unknown", "resetting", "unsupported", "unauthorized", "poweredOff" and
// "poweredOn", and the simulated card reader reads its card (a number of 12 to 19 digits, a PIN
// of none or 4 to 12 digits); the URL schemes are those the installed applications open (every
// scheme when none are given); the motion activities are the device's history (each kind true
// or false, the confidence "low", "medium" or "high", up to a week back). What is missing keeps the
// device's default; what is wrong is reported and keeps it too.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace DeviceScenario {

inline constexpr const char* fileName = "DeviceScenario.json";

// Applies the scenario; answers one text for each thing in it that could not be used.
std::vector<std::string> apply(std::string_view json);

// Applies the first battery under `root` (Linux's power-supply classes: "capacity" in percent,
// "status" as "Charging", "Discharging" or "Full", any other status is unknown); false when
// there is none.
bool applySystemPowerSupply(const std::filesystem::path& root = "/sys/class/power_supply");

}  // namespace DeviceScenario

/*
 * Puts the simulated device into a described state, taken either from a JSON text or from a
 * directory of power supply entries like the one Linux keeps. apply() parses the text once and
 * then handles each top-level key on its own: an absent key leaves its part of the device alone,
 * and a wrong one adds a sentence to the returned list while the other keys still take effect. The
 * larger parts go through helpers that append to that same list. applySystemPowerSupply() is
 * independent of the scenario but sets the same simulated battery, so whichever of the two runs
 * last decides it.
 */
#include "Platform/UIKit/DeviceScenario.h"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>

#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/MachineReadableCodes.h"
#include "Platform/CoreBluetooth/SimulatedBluetooth.h"
#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/CoreMotion/CMMotionDevice.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/UIKit/ImageCodecs.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIImage.h"

namespace json = boost::json;

namespace DeviceScenario {

namespace {

// The match is exact, case included. An unlisted name gives nullopt, which callers must keep apart
// from the listed state "unknown": the first is a problem to report, the second a valid choice.
std::optional<UIDevice::BatteryState> batteryState(std::string_view name) {
    static constexpr std::pair<std::string_view, UIDevice::BatteryState> states[] = {
        {"unknown", UIDevice::BatteryState::unknown},
        {"unplugged", UIDevice::BatteryState::unplugged},
        {"charging", UIDevice::BatteryState::charging},
        {"full", UIDevice::BatteryState::full},
    };
    for (const auto& [text, state] : states) {
        if (text == name)
            return state;
    }
    return std::nullopt;
}

std::optional<CBManagerState> radioState(std::string_view name) {
    static constexpr std::pair<std::string_view, CBManagerState> states[] = {
        {"unknown", CBManagerState::unknown},
        {"resetting", CBManagerState::resetting},
        {"unsupported", CBManagerState::unsupported},
        {"unauthorized", CBManagerState::unauthorized},
        {"poweredOff", CBManagerState::poweredOff},
        {"poweredOn", CBManagerState::poweredOn},
    };
    for (const auto& [text, state] : states) {
        if (text == name)
            return state;
    }
    return std::nullopt;
}

// Both bounds are inclusive. The length is checked first, so a text of the wrong length is refused
// without reading its characters.
bool isDigits(std::string_view text, std::size_t shortest, std::size_t longest) {
    return text.size() >= shortest && text.size() <= longest &&
           std::all_of(text.begin(), text.end(), isASCIIDigit);
}

// The card reader's script: its connection time and the card it reads. Nothing of it changes
// when any part is wrong.
void applyCardReader(const json::value& value, std::vector<std::string>& problems) {
    const auto* reader = value.if_object();
    if (!reader) {
        problems.emplace_back("\"cardReader\" is not an object.");
        return;
    }
    // Works on a copy of the script in force, so what the scenario doesn't mention keeps its
    // value: with only "connectionSeconds" given, the card stays as it was.
    auto script = PaymentDeviceSimulator::script();
    // The list may already hold problems of other keys, so success is judged by whether it grew
    // here, not by whether it is empty.
    const std::size_t before = problems.size();
    if (const auto* seconds = reader->if_contains("connectionSeconds")) {
        // A value that is not a number becomes -1, so the range check below refuses it with the
        // same message as a number out of range.
        const double number = seconds->is_number() ? seconds->to_number<double>() : -1.0;
        if (number >= 0 && number <= 600)
            script.connectionDelay =
                std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(number));
        else
            problems.emplace_back("\"cardReader.connectionSeconds\" is not from 0 to 600.");
    }
    if (const auto* card = reader->if_contains("card")) {
        const auto* fields = card->if_object();
        if (!fields)
            problems.emplace_back("\"cardReader.card\" is not an object.");
        // Pairs each JSON key with the member it fills; a new text field of the card needs only a
        // line here, plus a check below if its form matters.
        const std::pair<const char*, std::string TestCard::*> texts[] = {
            {"number", &TestCard::number},
            {"trackData", &TestCard::trackData},
            {"cvv", &TestCard::cvv},
            {"expiryMonth", &TestCard::expiryMonth},
            {"expiryYear", &TestCard::expiryYear},
            {"holderName", &TestCard::holderName},
            {"brand", &TestCard::brand},
            {"pin", &TestCard::pin},
        };
        for (const auto& [key, field] : texts) {
            // When "card" is not an object, each lookup gives null and the loop changes nothing;
            // the checks after it still run.
            const auto* text = fields ? fields->if_contains(key) : nullptr;
            if (!text)
                continue;
            if (!text->is_string())
                problems.push_back("\"cardReader.card." + std::string(key) + "\" is not a text.");
            else
                script.card.*field = std::string(text->get_string());
        }
        // Checks the merged card, not just what the scenario gave: a card object without a
        // "number" is judged by the number already in the script.
        if (!isDigits(script.card.number, 12, 19))
            problems.emplace_back("\"cardReader.card.number\" is not 12 to 19 digits.");
        // An empty PIN is accepted and skips the length check.
        if (!script.card.pin.empty() && !isDigits(script.card.pin, 4, 12))
            problems.emplace_back("\"cardReader.card.pin\" is not 4 to 12 digits.");
    }
    // The only place where the copy is put in force; until here the edits above touched nothing
    // shared.
    if (problems.size() == before)
        PaymentDeviceSimulator::setScript(std::move(script));
}

// The motion activities of the device's history: each some minutes before the scenario is
// applied. Nothing of it changes when any activity is wrong.
void applyMotion(const json::value& value, std::vector<std::string>& problems) {
    const auto* motion = value.if_object();
    const auto* activities = motion ? motion->if_contains("activities") : nullptr;
    // Three failures end in the same null: "motion" is not an object, it lacks the key, or the key
    // is not a list. An empty list is valid and replaces the history with an empty one.
    const auto* list = activities ? activities->if_array() : nullptr;
    if (!list) {
        problems.emplace_back("\"motion\" has no list of \"activities\".");
        return;
    }
    static constexpr std::pair<std::string_view, CMMotionActivityConfidence> confidences[] = {
        {"low", CMMotionActivityConfidence::low},
        {"medium", CMMotionActivityConfidence::medium},
        {"high", CMMotionActivityConfidence::high},
    };
    static constexpr std::pair<const char*, bool CMMotionActivity::*> flags[] = {
        {"stationary", &CMMotionActivity::stationary},
        {"walking", &CMMotionActivity::walking},
        {"running", &CMMotionActivity::running},
        {"automotive", &CMMotionActivity::automotive},
        {"cycling", &CMMotionActivity::cycling},
    };
    // Both clocks are read once, before the loop, so that all activities are measured back from
    // the same moment and keep their distances from each other.
    const auto now = Clock::current()->date();
    const double clockNow = CMMotionClockNow();
    std::vector<CMMotionActivity> history;
    for (const auto& item : *list) {
        const auto* fields = item.if_object();
        const auto* minutes = fields ? fields->if_contains("minutesAgo") : nullptr;
        const double ago = minutes && minutes->is_number() ? minutes->to_number<double>() : -1.0;
        // The limit is 10080 minutes, inclusive. Returning here drops the local `history`, so
        // activities already read from the list are discarded as well.
        if (ago < 0 || ago > 7 * 24 * 60) {
            problems.emplace_back("A motion activity has no \"minutesAgo\" from 0 to a week.");
            return;
        }
        CMMotionActivity activity;
        // Minutes may be fractional: 1.5 becomes 90 seconds before the cast to the system clock's
        // own unit.
        activity.startDate = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                       std::chrono::duration<double>(ago * 60));
        // The motion clock may have run for less time than the activity is old. With the clock at
        // 3600 s and an activity 90 minutes ago, 3600 - 5400 is negative and becomes 0, while
        // startDate still lies the full 90 minutes back.
        activity.timestamp = std::max(0.0, clockNow - ago * 60);
        for (const auto& [key, flag] : flags) {
            const auto* set = fields->if_contains(key);
            if (set && !set->is_bool()) {
                problems.push_back("\"" + std::string(key) +
                                   "\" of a motion activity is not true "
                                   "or false.");
                return;
            }
            // A missing flag counts as false. The flags are independent, so an activity may have
            // several set, or none.
            activity.*flag = set && set->as_bool();
        }
        if (const auto* confidence = fields->if_contains("confidence")) {
            const auto* name = confidence->if_string();
            // `name` is null when the value is not a text; the predicate then fails for each pair,
            // and the search ends as for an unlisted word. Without the key, the activity keeps its
            // default confidence.
            const auto known =
                std::find_if(std::begin(confidences), std::end(confidences),
                             [&](const auto& pair) { return name && pair.first == *name; });
            if (known == std::end(confidences)) {
                problems.emplace_back(
                    "\"confidence\" of a motion activity is none of low, medium and high.");
                return;
            }
            activity.confidence = known->second;
        }
        history.push_back(activity);
    }
    CMMotionDevice::setActivityHistory(std::move(history));
}

// Gives nullopt when the file cannot be opened or is empty. The line comes without its newline,
// and a last line lacking one is still read.
std::optional<std::string> firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

// The library's photo `number` (from 1): a sky of a colour of its own over a darker ground, with
// a white square whose place moves with the number, so that photos tell apart in a picker.
std::vector<std::uint8_t> libraryPhoto(int number) {
    constexpr std::size_t width = 2016, height = 1512;
    // 53 and 256 share no factor, so hues repeat only after 256 photos. Photo 1 gets 53; photo 5
    // gets 265 % 256 = 9.
    const auto hue = static_cast<std::uint8_t>(number * 53 % 256);
    const UIImagePixel sky{hue, static_cast<std::uint8_t>(255 - hue), 200, 255};
    const UIImagePixel ground{static_cast<std::uint8_t>(hue / 3), 90, 60, 255};
    UIImageBitmap bitmap{width, height, std::vector<UIImagePixel>(width * height)};
    // Five places across the width, multiplied before dividing to lose less to rounding. Photo 4
    // starts at 4 * 2016 / 5 = 1612 and, being 336 wide, ends at 1948, inside the picture; photo 5
    // is back at 0.
    const std::size_t squareX = (static_cast<std::size_t>(number) % 5) * width / 5;
    // The square spans rows 189 to 524 and the ground starts at row 907, so it lies wholly in the
    // sky.
    const std::size_t squareY = height / 8;
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const bool square =
                x >= squareX && x < squareX + width / 6 && y >= squareY && y < squareY + width / 6;
            bitmap.pixels[y * width + x] = square               ? UIImagePixel{250, 250, 250, 255}
                                           : y < height * 3 / 5 ? sky
                                                                : ground;
        }
    }
    return ImageCodecs::encodeJPEG(bitmap, 0.9, UIImageOrientation::up)
        .value_or(std::vector<std::uint8_t>{});
}

}  // namespace

std::vector<std::string> apply(std::string_view text) {
    std::vector<std::string> problems;
    json::error_code error;
    // With an error code given, malformed text is reported through `error` instead of an
    // exception.
    const auto parsed = json::parse(text, error);
    // The one failure that ends the call: nothing has been applied yet, and the list returned
    // holds just this sentence.
    if (error || !parsed.is_object())
        return {"The device scenario is not a JSON object."};
    const auto& scenario = parsed.as_object();

    auto& device = UIDevice::current();
    // These stand in for a battery field that is missing or refused: {"level": 0.4} gives 0.4 and
    // full. They reach the device only when the scenario has a "battery" key.
    float level = 1;
    auto state = UIDevice::BatteryState::full;
    if (const auto* battery = scenario.if_contains("battery")) {
        const auto* object = battery->if_object();
        if (!object)
            problems.emplace_back("\"battery\" is not an object.");
        if (const auto* value = object ? object->if_contains("level") : nullptr) {
            const auto number = value->is_number() ? value->to_number<double>() : -1.0;
            if (number >= 0 && number <= 1)
                level = static_cast<float>(number);
            else
                problems.emplace_back("\"battery.level\" is not a number from 0 to 1.");
        }
        if (const auto* value = object ? object->if_contains("state") : nullptr) {
            const auto* name = value->if_string();
            if (auto known = name ? batteryState(*name) : std::nullopt)
                state = *known;
            else
                problems.emplace_back(
                    "\"battery.state\" is none of unknown, unplugged, "
                    "charging and full.");
        }
        device.setSimulatedBattery(level, state);
    }
    if (const auto* location = scenario.if_contains("location")) {
        const auto* object = location->if_object();
        // Absent, not a number and out of range all give nullopt, as does a "location" that is not
        // an object, so the caller needs one test per value.
        const auto number = [&](const char* key, double low, double high) -> std::optional<double> {
            const auto* value = object ? object->if_contains(key) : nullptr;
            if (!value || !value->is_number())
                return std::nullopt;
            const double read = value->to_number<double>();
            return read >= low && read <= high ? std::optional(read) : std::nullopt;
        };
        const auto latitude = number("latitude", -90, 90);
        const auto longitude = number("longitude", -180, 180);
        if (latitude && longitude) {
            CLLocation fix;
            fix.coordinate = {*latitude, *longitude};
            // Accuracy is optional: when it is missing or outside 0 to 1e6, 10 is used and no
            // problem is reported.
            fix.horizontalAccuracy = number("accuracy", 0, 1e6).value_or(10);
            CLLocationManager::setStandingLocation(fix);
        } else {
            problems.emplace_back(
                "\"location\" has no \"latitude\" from -90 to 90 and \"longitude\" from -180 "
                "to 180.");
        }
    }
    if (const auto* camera = scenario.if_contains("camera")) {
        const auto* object = camera->if_object();
        const auto* type = object ? object->if_contains("type") : nullptr;
        const auto* code = object ? object->if_contains("text") : nullptr;
        // Both fields must be texts before a picture is asked for. A null picture and a device
        // without cameras share the message below; otherwise the first camera gets the scene.
        const auto picture = type && type->is_string() && code && code->is_string()
                                 ? MachineReadableCodes::picture(std::string(type->get_string()),
                                                                 std::string(code->get_string()))
                                 : nullptr;
        const auto cameras = AVCaptureDevice::cameras();
        if (picture && !cameras.empty())
            cameras.front()->setScene(picture);
        else
            problems.emplace_back(
                "\"camera\" has no code \"type\" and \"text\" that can be printed.");
    }
    if (const auto* photos = scenario.if_contains("photos")) {
        // Only a JSON integer counts: 3 is taken, while 3.0 is parsed as a double and refused
        // through the -1.
        const auto count = photos->is_int64() ? photos->as_int64() : -1;
        if (count >= 0 && count <= 20) {
            // Numbering starts at 1 on each call, giving IMG_0001.JPG onwards. A count of 0 is
            // valid and adds nothing. Each photo is drawn and encoded here, so the work grows with
            // the count.
            for (int number = 1; number <= count; ++number)
                PHPhotoLibrary::shared().addPhoto(libraryPhoto(number),
                                                  fmt::format("IMG_{:04}.JPG", number));
        } else {
            problems.emplace_back("\"photos\" is not a whole number from 0 to 20.");
        }
    }
    if (const auto* lowPower = scenario.if_contains("lowPowerMode")) {
        if (lowPower->is_bool())
            ProcessInfo::setLowPowerModeEnabled(lowPower->as_bool());
        else
            problems.emplace_back("\"lowPowerMode\" is not true or false.");
    }
    if (const auto* bluetooth = scenario.if_contains("bluetooth")) {
        const auto* name = bluetooth->if_string();
        // This `state` is the radio's and hides the battery's of the same name declared above.
        if (auto state = name ? radioState(*name) : std::nullopt)
            SimulatedBluetooth::shared().setState(*state);
        else
            problems.emplace_back(
                "\"bluetooth\" is none of unknown, resetting, unsupported, unauthorized, "
                "poweredOff and poweredOn.");
    }
    if (const auto* reader = scenario.if_contains("cardReader"))
        applyCardReader(*reader, problems);
    if (const auto* motion = scenario.if_contains("motion"))
        applyMotion(*motion, problems);
    if (const auto* schemes = scenario.if_contains("urlSchemes")) {
        const auto* list = schemes->if_array();
        std::set<std::string> openable;
        // The test also collects: all_of visits each item as long as all pass, so `openable` is
        // complete exactly when `valid` is true. After a bad item it may be half filled, and is
        // then not used. A null `list` stops before it is dereferenced.
        const bool valid = list && std::all_of(list->begin(), list->end(), [&](const auto& item) {
                               const auto* scheme = item.if_string();
                               if (!scheme || scheme->empty())
                                   return false;
                               openable.emplace(*scheme);
                               return true;
                           });
        // The set replaces the openable schemes as a whole, with duplicates merged; an empty list
        // is valid and passes an empty set.
        if (valid)
            UIApplication::shared()->setOpenableSchemes(std::move(openable));
        else
            problems.emplace_back("\"urlSchemes\" is not a list of URL schemes.");
    }
    return problems;
}

// Takes the first entry, by name, that is a battery with a capacity from 0 to 100, and returns
// true once it has set it; false means the simulated battery was left untouched.
bool applySystemPowerSupply(const std::filesystem::path& root) {
    std::error_code error;
    std::vector<std::filesystem::path> supplies;
    // A root that cannot be opened sets `error` and gives an empty range, so the function falls
    // through to false.
    for (const auto& entry : std::filesystem::directory_iterator(root, error))
        supplies.push_back(entry.path());
    // Directory order is unspecified; sorting makes the choice among several batteries repeatable,
    // BAT0 coming before BAT1.
    std::sort(supplies.begin(), supplies.end());
    for (const auto& supply : supplies) {
        // An entry without a readable "type" compares unequal too, as an empty optional does to
        // any text, and is passed over.
        if (firstLine(supply / "type") != "Battery")
            continue;
        const auto capacity = firstLine(supply / "capacity");
        int percent = -1;
        try {
            // stoi throws both for text without a leading number and for one too large for an int;
            // either way `percent` stays -1 and the next supply is tried.
            percent = capacity ? std::stoi(*capacity) : -1;
        } catch (const std::exception&) {
            // Not a number: not a battery this device can report.
        }
        if (percent < 0 || percent > 100)
            continue;
        // A missing status or any other word leaves the state unknown, but the level is still
        // reported.
        const auto status = firstLine(supply / "status").value_or("");
        auto state = UIDevice::BatteryState::unknown;
        if (status == "Charging")
            state = UIDevice::BatteryState::charging;
        else if (status == "Full")
            state = UIDevice::BatteryState::full;
        else if (status == "Discharging")
            state = UIDevice::BatteryState::unplugged;
        UIDevice::current().setSimulatedBattery(static_cast<float>(percent) / 100, state);
        return true;
    }
    return false;
}

}  // namespace DeviceScenario

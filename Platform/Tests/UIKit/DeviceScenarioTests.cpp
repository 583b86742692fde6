/*
 * Feeds JSON scenarios to DeviceScenario::apply, compares the list of problems it returns, and
 * reads the effects back through the simulated services an app would use: battery, radio, card
 * reader, motion, location, camera and photos. Those services are shared by the whole process, so
 * fixtures or the tests themselves put their state back. Answers that arrive later are awaited by
 * pumping the main queue or by latches before anything is checked. The last tests go past JSON:
 * one reads a battery from a directory of power supply files, the other follows the device's own
 * monitoring switch and its notifications.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/AVCaptureSession.h"
#include "Platform/CoreBluetooth/SimulatedBluetooth.h"
#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/CoreMotion/CMMotionDevice.h"
#include "Platform/CoreMotion/CMMotionServices.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/ProcessInfo.h"
#include "Platform/PaymentDevice/PaymentDeviceSimulator.h"
#include "Platform/Permissions/PHPhotoLibrary.h"
#include "Platform/Photos/PHAsset.h"
#include "Platform/UIKit/DeviceScenario.h"
#include "Platform/UIKit/UIDevice.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"

namespace {

using State = UIDevice::BatteryState;

// Works on the one shared device, so the destructor restores a full battery and normal power for
// the next test. Location, cameras and photos are not covered here; tests that touch them undo
// that themselves.
class DeviceScenarioTest : public ::testing::Test {
  protected:
    // Monitoring stays off while values are set, so that no announcement outlives its test.
    DeviceScenarioTest() = default;
    ~DeviceScenarioTest() override {
        // Off first, so that putting the battery back announces nothing.
        device.setBatteryMonitoringEnabled(false);
        device.setSimulatedBattery(1, State::full);
        ProcessInfo::setLowPowerModeEnabled(false);
    }

    // What the battery reads while monitoring is on.
    std::pair<float, State> battery() {
        // With monitoring off the device reads -1 and unknown, so it is switched on just for the
        // two reads. It always ends switched off, whatever it was before, which keeps later
        // battery changes silent.
        device.setBatteryMonitoringEnabled(true);
        std::pair<float, State> read{device.batteryLevel(), device.batteryState()};
        device.setBatteryMonitoringEnabled(false);
        return read;
    }

    UIDevice& device = UIDevice::current();
};

TEST_F(DeviceScenarioTest, AScenarioSetsTheBatteryAndLowPowerAndReportsWhatItCannotUse) {
    struct Case {
        std::string json;
        float level;
        State state;
        bool lowPower;
        std::vector<std::string> problems;
    };
    // Wrong fields are reported one by one, in the order level, state, low power, and leave the
    // starting values: level 1.5 with state "empty" still reads 1 and full. Text that does not
    // parse and JSON that is not an object share one message.
    const std::vector<Case> cases{
        {R"({"battery": {"level": 0.42, "state": "charging"}, "lowPowerMode": true})",
         0.42f,
         State::charging,
         true,
         {}},
        {R"({})", 1, State::full, false, {}},
        {R"({"battery": {"level": 1.5, "state": "empty"}, "lowPowerMode": "yes"})",
         1,
         State::full,
         false,
         {"\"battery.level\" is not a number from 0 to 1.",
          "\"battery.state\" is none of unknown, unplugged, charging and full.",
          "\"lowPowerMode\" is not true or false."}},
        {R"({"battery": 3})", 1, State::full, false, {"\"battery\" is not an object."}},
        {R"([1])", 1, State::full, false, {"The device scenario is not a JSON object."}},
        {"{", 1, State::full, false, {"The device scenario is not a JSON object."}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.json);
        // Without this reset the first case's 0.42, charging and low power would carry over into
        // the empty scenario, which changes nothing and expects 1 and full.
        device.setSimulatedBattery(1, State::full);
        ProcessInfo::setLowPowerModeEnabled(false);
        EXPECT_EQ(DeviceScenario::apply(entry.json), entry.problems);
        const auto [level, state] = battery();
        EXPECT_FLOAT_EQ(level, entry.level);
        EXPECT_EQ(state, entry.state);
        EXPECT_EQ(ProcessInfo::isLowPowerModeEnabled(), entry.lowPower);
    }
}

// The simulated card reader and the radio, whose state outlives a test: put back afterwards.
class DeviceScenarioReaderTest : public VeltraTest {
  protected:
    // Reset before the test as well as after it, so that a script left by an earlier test cannot
    // supply the defaults checked here.
    DeviceScenarioReaderTest() { PaymentDeviceSimulator::reset(); }
    ~DeviceScenarioReaderTest() override {
        PaymentDeviceSimulator::reset();
        SimulatedBluetooth::shared().setState(CBManagerState::poweredOn);
    }
};

TEST_F(DeviceScenarioReaderTest, AScenarioScriptsTheCardReaderAndTheRadio) {
    EXPECT_EQ(DeviceScenario::apply(R"({"bluetooth": "poweredOff", "cardReader": {
        "connectionSeconds": 0.5, "card": {"number": "5555555555554444", "holderName": "QX Scene",
        "pin": "1234"}}})"),
              std::vector<std::string>{});
    auto script = PaymentDeviceSimulator::script();
    EXPECT_EQ(script.connectionDelay, std::chrono::milliseconds(500));
    EXPECT_EQ(script.card.number, "5555555555554444");
    EXPECT_EQ(script.card.holderName, "QX Scene");
    EXPECT_EQ(script.card.pin, "1234");
    // The scenario names no brand, so the test card's own stays; it is not derived from the number
    // given.
    EXPECT_EQ(script.card.brand, TestCard::visa().brand);
    EXPECT_EQ(SimulatedBluetooth::shared().state(), CBManagerState::poweredOff);

    // Wrong parts are named, and neither the reader nor the radio changes.
    EXPECT_EQ(DeviceScenario::apply(R"({"bluetooth": "off", "cardReader": {
        "connectionSeconds": -1, "card": {"number": "41x1", "pin": "12", "brand": 7}}})"),
              (std::vector<std::string>{
                  "\"bluetooth\" is none of unknown, resetting, unsupported, unauthorized, "
                  "poweredOff and poweredOn.",
                  "\"cardReader.connectionSeconds\" is not from 0 to 600.",
                  "\"cardReader.card.brand\" is not a text.",
                  "\"cardReader.card.number\" is not 12 to 19 digits.",
                  "\"cardReader.card.pin\" is not 4 to 12 digits."}));
    // These are still the first scenario's values, so the two calls depend on their order. The
    // expected problems are compared in order too: the card's come as brand, number, pin, although
    // the JSON has the brand last.
    EXPECT_EQ(PaymentDeviceSimulator::script().card.number, "5555555555554444");
    EXPECT_EQ(PaymentDeviceSimulator::script().connectionDelay, std::chrono::milliseconds(500));
    EXPECT_EQ(SimulatedBluetooth::shared().state(), CBManagerState::poweredOff);
    EXPECT_EQ(DeviceScenario::apply(R"({"cardReader": []})"),
              std::vector<std::string>{"\"cardReader\" is not an object."});
}

// The device's motion history, which outlives a test: emptied afterwards.
class DeviceScenarioMotionTest : public VeltraTest {
  protected:
    ~DeviceScenarioMotionTest() override { CMMotionDevice::reset(); }

    // The activities of the last day, as the activity manager's query answers them.
    std::vector<CMMotionActivity> lastDay() {
        // The outer optional tells "not answered yet" from "answered with no activities"; an empty
        // vector alone could not end the wait below.
        std::optional<std::vector<CMMotionActivity>> found;
        const auto now = Clock::current()->date();
        CMMotionActivityManager::make()->queryActivityStarting(
            now - std::chrono::hours(24), now, nullptr,
            [&](std::optional<std::vector<CMMotionActivity>> activities, ErrorPtr) {
                // An answer without a list, as on an error, becomes an empty one, so the wait ends
                // in that case too.
                found = std::move(activities).value_or(std::vector<CMMotionActivity>{});
            });
        // The callback writes to a local by reference, so the queue is pumped here until it has
        // run.
        EXPECT_TRUE(pumpMainQueueUntil([&] { return found.has_value(); }));
        return found.value_or(std::vector<CMMotionActivity>{});
    }
};

TEST_F(DeviceScenarioMotionTest, AScenarioGivesTheDeviceItsActivitiesOfTheLastMinutes) {
    // Taken before the scenario is applied, so that the start dates can be compared exactly
    // further down.
    const auto before = Clock::current()->date();
    EXPECT_EQ(DeviceScenario::apply(R"({"motion": {"activities": [
        {"minutesAgo": 30, "stationary": true, "automotive": true, "confidence": "medium"},
        {"minutesAgo": 10, "walking": true, "confidence": "high"},
        {"minutesAgo": 3000, "running": true}]}})"),
              std::vector<std::string>{});
    const auto activities = lastDay();
    // 3000 minutes are 50 hours: within the week a scenario may reach back, so it raises no
    // problem, but outside the 24 hours queried. The assertion also guards the indexing below,
    // which expects the older activity first.
    ASSERT_EQ(activities.size(), 2u) << "two days back is not in the last day";
    // One activity may carry several kinds at once; kinds the scenario leaves out are false, as
    // the next line checks.
    EXPECT_TRUE(activities[0].stationary && activities[0].automotive);
    EXPECT_FALSE(activities[0].walking || activities[0].running || activities[0].cycling);
    EXPECT_EQ(activities[0].confidence, CMMotionActivityConfidence::medium);
    EXPECT_TRUE(activities[1].walking);
    EXPECT_EQ(activities[1].confidence, CMMotionActivityConfidence::high);
    // The virtual clock stands still: each starts exactly its minutes before now.
    EXPECT_EQ(activities[0].startDate, before - std::chrono::minutes(30));
    EXPECT_EQ(activities[1].startDate, before - std::chrono::minutes(10));

    // A wrong activity is named and the history stays as it was.
    struct Case {
        const char* json;
        const char* problem;
    };
    const Case cases[] = {
        {R"({"motion": []})", "\"motion\" has no list of \"activities\"."},
        {R"({"motion": {"activities": [{"walking": true}]}})",
         "A motion activity has no \"minutesAgo\" from 0 to a week."},
        {R"({"motion": {"activities": [{"minutesAgo": 1, "walking": 1}]}})",
         "\"walking\" of a motion activity is not true or false."},
        {R"({"motion": {"activities": [{"minutesAgo": 1, "confidence": "sure"}]}})",
         "\"confidence\" of a motion activity is none of low, medium and high."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.json);
        EXPECT_EQ(DeviceScenario::apply(entry.json), std::vector<std::string>{entry.problem});
        // The two from the valid scenario. A refused one that emptied the history would give 0,
        // and one that added its activity would give 3.
        EXPECT_EQ(lastDay().size(), 2u);
    }
}

// What the scenario puts before the camera and where it puts the device, seen by a running
// session and an updating location manager.
TEST_F(DeviceScenarioTest, AScenarioPlacesTheDeviceAndPutsACodeBeforeItsCamera) {
    // Latitude 91 is refused together with its valid longitude, under a single message for the
    // pair. The camera's problem is still reported after it, so one bad part does not stop the
    // check of the next.
    EXPECT_EQ(DeviceScenario::apply(R"({"location": {"latitude": 91, "longitude": 4},
                                        "camera": {"type": "face", "text": "x"}})"),
              (std::vector<std::string>{
                  "\"location\" has no \"latitude\" from -90 to 90 and \"longitude\" from "
                  "-180 to 180.",
                  "\"camera\" has no code \"type\" and \"text\" that can be printed."}));
    EXPECT_EQ(DeviceScenario::apply(R"({"location": {"latitude": 52.5, "longitude": 4.9},
                                        "camera": {"type": "org.iso.QRCode", "text": "QX-7"}})"),
              std::vector<std::string>{});

    // One object serves as delegate of both services and only collects what it is told, so the
    // checks can wait until enough has arrived.
    struct Heard : CLLocationManagerDelegate, AVCaptureMetadataOutputObjectsDelegate {
        void locationManagerDidUpdateLocations(CLLocationManager&,
                                               const std::vector<CLLocation>& fixes) override {
            locations.insert(locations.end(), fixes.begin(), fixes.end());
        }
        void metadataOutput(AVCaptureMetadataOutput&,
                            const std::vector<std::shared_ptr<const AVMetadataObject>>& objects,
                            AVCaptureConnection&) override {
            for (const auto& object : objects) {
                // Metadata objects that are not codes are skipped; a code without a text is kept
                // as an empty string and so still counts.
                if (auto* code =
                        dynamic_cast<const AVMetadataMachineReadableCodeObject*>(object.get()))
                    codes.push_back(code->stringValue().value_or(""));
            }
        }
        std::vector<CLLocation> locations;
        std::vector<std::string> codes;
    };
    auto heard = std::make_shared<Heard>();
    auto manager = CLLocationManager::make();
    manager->setDelegate(heard);
    manager->startUpdatingLocation();
    auto session = AVCaptureSession::make();
    session->addInput(AVCaptureDeviceInput::make(AVCaptureDevice::cameras().front()));
    auto output = AVCaptureMetadataOutput::make();
    // The output joins the session before its types are set: in AVFoundation the types an output
    // offers depend on the session it belongs to, and asking for one it does not offer fails.
    session->addOutput(output);
    output->setMetadataObjectTypes({AVMetadataObjectTypeQRCode});
    output->setMetadataObjectsDelegate(heard, DispatchQueue::main());
    session->startRunning();
    // Waiting for two sightings rather than one shows that the code is delivered repeatedly while
    // the session runs.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return heard->codes.size() >= 2; }))
        << "the camera keeps seeing the code";
    EXPECT_EQ(heard->codes[0], "QX-7");
    // Unlike the code, the place is reported once, since the device does not move. The scenario
    // gives no accuracy; the fix carries 10.
    ASSERT_EQ(heard->locations.size(), 1u);
    EXPECT_EQ(heard->locations[0].coordinate, (CLLocationCoordinate2D{52.5, 4.9}));
    EXPECT_EQ(heard->locations[0].horizontalAccuracy, 10);
    session->stopRunning();
    manager->stopUpdatingLocation();
    // The fixture restores only battery and power, so the standing location and the cameras are
    // put back here.
    CLLocationManager::setStandingLocation(std::nullopt);
    AVCaptureDevice::resetCameras();
}

TEST_F(DeviceScenarioTest, AScenarioFillsThePhotoLibraryWithPhotosThatTellApart) {
    auto& library = PHPhotoLibrary::shared();
    // Starts from an empty library, because the checks count its assets and expect file names
    // numbered from 1.
    library.reset();
    // One below the range, one above it, a fraction and a number written as text: the four share
    // one message, and the library must still be empty after them.
    for (const char* wrong :
         {R"({"photos": -1})", R"({"photos": 21})", R"({"photos": 2.5})", R"({"photos": "3"})"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(DeviceScenario::apply(wrong),
                  std::vector<std::string>{"\"photos\" is not a whole number from 0 to 20."});
    }
    EXPECT_TRUE(library.assets().empty());
    EXPECT_EQ(DeviceScenario::apply(R"({"photos": 3})"), std::vector<std::string>{});
    const auto assets = library.assets();
    ASSERT_EQ(assets.size(), 3u);
    // Equal pictures collapse into one entry, so a size of 3 at the end means that no two photos
    // have the same bytes.
    std::set<std::vector<std::uint8_t>> pictures;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        EXPECT_EQ(assets[i]->mediaType(), PHAssetMediaType::image);
        EXPECT_EQ(assets[i]->pixelWidth(), 2016u);
        EXPECT_EQ(assets[i]->pixelHeight(), 1512u);
        const auto resources = assets[i]->resources();
        // Calling front() on an empty list is undefined, so the test stops here if an asset has no
        // resource.
        ASSERT_FALSE(resources.empty());
        EXPECT_EQ(resources.front()->originalFilename(),
                  "IMG_000" + std::to_string(i + 1) + ".JPG");
        pictures.insert(*resources.front()->data());
    }
    EXPECT_EQ(pictures.size(), 3u);
    library.reset();
}

TEST_F(DeviceScenarioTest, TheMachinesFirstBatteryIsReadFromThePowerSupplyClasses) {
    TemporaryDirectory root("power-supply");
    // Lays out one supply as Linux does under its power_supply class: a directory with small text
    // files. An empty capacity writes no file, as for mains power. The streams are temporaries,
    // closed at the end of their statement, so the text is on disk before the directory is read.
    auto supply = [&](const std::string& name, const std::string& type, const std::string& capacity,
                      const std::string& status) {
        std::filesystem::create_directories(root.path() / name);
        std::ofstream(root.path() / name / "type") << type << "\n";
        if (!capacity.empty())
            std::ofstream(root.path() / name / "capacity") << capacity << "\n";
        std::ofstream(root.path() / name / "status") << status << "\n";
    };
    EXPECT_FALSE(DeviceScenario::applySystemPowerSupply(root.path() / "missing"));
    supply("AC", "Mains", "", "");
    supply("BAT0", "Battery", "garbled", "Charging");
    // Mains power is no battery and BAT0's capacity is not a number, so nothing is applied and the
    // answer is false, as for the missing directory.
    EXPECT_FALSE(DeviceScenario::applySystemPowerSupply(root.path()));
    supply("BAT1", "Battery", "37", "Discharging");
    // BAT0 is still there and still unreadable: the battery taken is the first usable one, not the
    // first by name. Its 37 percent becomes 0.37, and Discharging becomes unplugged.
    EXPECT_TRUE(DeviceScenario::applySystemPowerSupply(root.path()));
    EXPECT_EQ(battery(), std::make_pair(0.37f, State::unplugged));
}

TEST_F(DeviceScenarioTest, TheDeviceReadsNothingWhileMonitoringIsOffAndAnnouncesChangesWhileOn) {
    // Announced on a device thread: each change counts down its latch.
    TestLatch firstChanges(2), stateChange(1);
    // Atomic because the observers raise it on a device thread while the test reads it on its own.
    std::atomic<int> announced = 0;
    // The count after the increment picks the latch: announcements 1 and 2 go to the first, the
    // third to the second.
    auto count = [&](const Notification&) {
        (++announced <= 2 ? firstChanges : stateChange).countDown();
    };
    auto levelToken = NotificationCenter::defaultCenter()->addObserver(
        UIDevice::batteryLevelDidChangeNotification, &device, count);
    auto stateToken = NotificationCenter::defaultCenter()->addObserver(
        UIDevice::batteryStateDidChangeNotification, &device, count);
    device.setBatteryMonitoringEnabled(true);

    device.setSimulatedBattery(0.5f, State::unplugged);
    // From full at 1 to unplugged at 0.5 both level and state change, hence two announcements.
    // Waiting for both before the next change keeps them from being mixed up with its own.
    ASSERT_TRUE(firstChanges.wait());
    // The level stays at 0.5, so only the state is announced.
    device.setSimulatedBattery(0.5f, State::charging);
    ASSERT_TRUE(stateChange.wait());
    device.setSimulatedBattery(-0.5f, State::full);  // ignored
    EXPECT_FLOAT_EQ(device.batteryLevel(), 0.5f);

    device.setBatteryMonitoringEnabled(false);
    // The simulated values are kept but hidden: off, the device reads -1 and unknown instead of
    // 0.5 and charging.
    EXPECT_EQ(device.batteryLevel(), -1);
    EXPECT_EQ(device.batteryState(), State::unknown);
    // Unannounced while off; read once monitoring is on again.
    device.setSimulatedBattery(0.75f, State::full);
    device.setBatteryMonitoringEnabled(true);
    EXPECT_FLOAT_EQ(device.batteryLevel(), 0.75f);
    EXPECT_EQ(device.batteryState(), State::full);
    // Two from the first change and one from the second. The ignored level, the change made while
    // off and switching monitoring on add none.
    EXPECT_EQ(announced, 3);
}

}  // namespace

/*
 * Checks how coordinates are read from and written to text, how a geocoder's answer becomes an
 * address or a failure, and how the current location depends on the permission. The first tests
 * call plain functions and need no server. The others go through a fixture that points the
 * geocoder at a loopback gazetteer and grants the location permission. Service URL, standing
 * location and permission are set outside the fixture's own members, so a test sets what it relies
 * on before it makes a request.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackServer/GeocodingServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/CoreLocation/CLGeocoder.h"
#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"

namespace {

// Sets the coordinate alone; the other fields of the location keep their defaults.
CLLocation at(double latitude, double longitude) {
    CLLocation location;
    location.coordinate = {latitude, longitude};
    return location;
}

// Whole means that a piece must be a number from end to end, and fractions are allowed: "52.1x" is
// refused although it begins with one.
TEST(CoordinateTextTest, ParsesOnlyTwoWholeNumbersBetweenCommas) {
    const std::optional<CLLocationCoordinate2D> expected = CLLocationCoordinate2D{52.1, 4.3};
    struct Case {
        const char* text;
        std::optional<CLLocationCoordinate2D> coordinate;
    };
    // Empty pieces between commas are skipped, so ",52.1,,4.3," still leaves two, while "52,1,4,3"
    // leaves four and is refused. Spaces and tabs around a number are dropped, but a line break is
    // not. The range is not checked: "91,200" is read although no latitude reaches 91.
    const Case cases[] = {
        {"52.1,4.3", expected},
        {",52.1,,4.3,", expected},
        {" 52.1 ,\t4.3\t", expected},
        {"\t52.1, 4.3", expected},
        {"5.21e1,4.3", expected},
        {"91,200", CLLocationCoordinate2D{91, 200}},
        {"-33.9,-18.4", CLLocationCoordinate2D{-33.9, -18.4}},
        {"52.1", std::nullopt},
        {"52.1,4.3,7", std::nullopt},
        {"52.1;4.3", std::nullopt},
        {"52.1,north", std::nullopt},
        {"52.1x,4.3", std::nullopt},
        {"52.1\n,4.3", std::nullopt},
        {"52.1,\n4.3", std::nullopt},
        {"52,1,4,3", std::nullopt},
        {"", std::nullopt},
        {",,", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCoordinates(c.text), c.coordinate) << '"' << c.text << '"';
}

TEST(CoordinateTextTest, WritesTheShortestNumbersWithAFractionalZero) {
    // A whole number still gets its ".0", so 52 is written as "52.0".
    EXPECT_EQ(coordinateText(CLLocationCoordinate2D{52, 4}), "52.0,4.0");
    EXPECT_EQ(coordinateText(CLLocationCoordinate2D{52.3702, 4.8952}), "52.3702,4.8952");
    EXPECT_EQ(coordinateText(CLLocationCoordinate2D{-0.1, 0.0}), "-0.1,0.0");
    EXPECT_EQ(coordinateText(std::nullopt), "");
    // What is written reads back to the same coordinate.
    const CLLocationCoordinate2D odd{1.0 / 3, -2.0 / 7};
    EXPECT_EQ(parseCoordinates(coordinateText(odd)), odd);
}

TEST(GeocodeResultTest, TheFirstNamedPlacemarkGivesTheAddress) {
    const CLPlacemark damrak{"Damrak 1", "Amsterdam", at(52.3759, 4.8975)};
    const CLPlacemark pier{"Pier 7", std::nullopt, std::nullopt};
    const CLPlacemark unnamed{std::nullopt, "Amsterdam", std::nullopt};

    // Gives nothing both for a missing result and for a failure, so a test that expects an address
    // fails on either.
    auto address = [](const std::optional<LocationUtils::GeocodeResult>& result) {
        const auto* success =
            result ? std::get_if<LocationUtils::GeocodeSuccess>(&*result) : nullptr;
        return success ? std::optional<std::string>(success->address) : std::nullopt;
    };
    EXPECT_EQ(address(LocationUtils::geocodeResult({damrak, pier}, nullptr)),
              "Damrak 1, Amsterdam");
    EXPECT_EQ(address(LocationUtils::geocodeResult({pier}, nullptr)), "Pier 7");
    // Nothing at all: the completion is not called.
    EXPECT_FALSE(LocationUtils::geocodeResult({}, nullptr));
    // Only the first placemark counts: it has no name, so there is no result even though a named
    // one follows.
    EXPECT_FALSE(LocationUtils::geocodeResult({unnamed, damrak}, nullptr));
    // An error wins over any placemark that came with it.
    const auto failed = LocationUtils::geocodeResult({damrak}, makeCLError(CLError::network));
    ASSERT_TRUE(failed);
    const auto* failure = std::get_if<LocationUtils::GeocodeFailure>(&*failed);
    ASSERT_TRUE(failure);
    // The failure hands on the error it was given, with its code unchanged.
    EXPECT_EQ(failure->error->code(), static_cast<std::int64_t>(CLError::network));
}

class LocationUtilsTest : public VeltraTest {
  protected:
    LocationUtilsTest() {
        server.install(gazetteer);
        CLGeocoder::setServiceURL(URL::make(server.url(gazetteer->path())));
        PermissionCenter::shared().setStatus(Permission::location,
                                             PermissionStatus::authorizedWhenInUse);
    }
    // Lets go of held answers first, in case a test ended early, and then resets the static
    // settings, which would otherwise carry over into the next test.
    ~LocationUtilsTest() override {
        gazetteer->release();
        CLGeocoder::setServiceURL(std::nullopt);
        CLLocationManager::setStandingLocation(std::nullopt);
    }

    // The geocoding answer for a point, or nothing when the completion was not called.
    std::optional<LocationUtils::GeocodeResult> reverseGeocode(double latitude, double longitude) {
        std::optional<LocationUtils::GeocodeResult> result;
        // The completion writes into a local variable, so this method must not return while the
        // request is out. It waits until the geocoder is idle and then drains the queue, because
        // the completion may still be waiting there.
        utils->reverseGeocode(at(latitude, longitude),
                              [&result](LocationUtils::GeocodeResult answer) { result = answer; });
        EXPECT_TRUE(pumpMainQueueUntil([&] { return !utils->geocoder()->isGeocoding(); }));
        EXPECT_TRUE(drainMainQueue());
        return result;
    }

    std::shared_ptr<GeocodingServerModule> gazetteer = std::make_shared<GeocodingServerModule>();
    LocalServer server;
    std::shared_ptr<LocationUtils> utils = LocationUtils::make();
};
VELTRA_FIXTURE_STARTS_SERVERS(LocationUtilsTest);

// Returns -1 both for a success and for no answer at all, so a comparison with an expected error
// code fails in either case.
std::int64_t errorCode(const std::optional<LocationUtils::GeocodeResult>& result) {
    const auto* failure = result ? std::get_if<LocationUtils::GeocodeFailure>(&*result) : nullptr;
    return failure ? failure->error->code() : -1;
}

TEST_F(LocationUtilsTest, ReverseGeocodingNamesTheNearestPlaceOrFails) {
    // The point lies 0.0001 degrees off in both directions. The answer carries the place's own
    // coordinate, 52.3759 and 4.8975, and not the one that was asked for.
    const auto damrak = reverseGeocode(52.3760, 4.8976);
    ASSERT_TRUE(damrak && std::holds_alternative<LocationUtils::GeocodeSuccess>(*damrak));
    const auto& success = std::get<LocationUtils::GeocodeSuccess>(*damrak);
    EXPECT_EQ(success.address, "Damrak 1, Amsterdam");
    ASSERT_TRUE(success.placemark.location);
    EXPECT_EQ(success.placemark.location->coordinate, (CLLocationCoordinate2D{52.3759, 4.8975}));

    // This place has no city, so the address is the name alone, without a trailing comma.
    const auto pier = reverseGeocode(51.9, 4.3);
    ASSERT_TRUE(pier && std::holds_alternative<LocationUtils::GeocodeSuccess>(*pier));
    EXPECT_EQ(std::get<LocationUtils::GeocodeSuccess>(*pier).address, "Pier 7");

    // The open sea: the device's "found no result".
    EXPECT_EQ(errorCode(reverseGeocode(54.0, 3.0)),
              static_cast<std::int64_t>(CLError::geocodeFoundNoResult));
    gazetteer->setFailureStatus(503);
    EXPECT_EQ(errorCode(reverseGeocode(52.3760, 4.8976)),
              static_cast<std::int64_t>(CLError::network));
    // Nothing listens on this port, so the connection itself fails. That gives the same code as a
    // server that answers 503.
    CLGeocoder::setServiceURL(
        URL::make("http://127.0.0.1:" + std::to_string(LocalServer::unusedPort()) + "/geocoding"));
    EXPECT_EQ(errorCode(reverseGeocode(52.3760, 4.8976)),
              static_cast<std::int64_t>(CLError::network));
    // Five points were asked for, but the last request went to the unused port: two places, the
    // open sea and the 503 make four.
    EXPECT_EQ(gazetteer->reverseRequestCount(), 4u);
}

TEST_F(LocationUtilsTest, ANewGeocodingCancelsTheOneStillWaiting) {
    // Without the hold the first request could be answered before the second one starts, and there
    // would be nothing to cancel.
    gazetteer->hold();
    std::vector<std::int64_t> codes;
    auto geocoder = utils->geocoder();
    geocoder->reverseGeocodeLocation(at(52.3760, 4.8976), [&](auto, ErrorPtr error) {
        codes.push_back(error ? error->code() : 0);
    });
    // Makes sure that the first request is really under way, so the second has to cancel one that
    // has already been sent.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return gazetteer->reverseRequestCount() == 1; }));
    geocoder->reverseGeocodeLocation(at(52.3731, 4.8926), [&](auto placemarks, ErrorPtr error) {
        codes.push_back(error ? error->code() : 0);
        // Runs for the second request only, which should bring one placemark; the other branch
        // keeps the count right if it ends in an error.
        EXPECT_EQ(placemarks.size(), error ? 0u : 1u);
    });
    gazetteer->release();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return codes.size() == 2; }));
    // Zero stands for success. The order matters as well: the cancelled request reports before the
    // new one succeeds.
    EXPECT_EQ(codes,
              (std::vector<std::int64_t>{static_cast<std::int64_t>(CLError::geocodeCanceled), 0}));
}

TEST_F(LocationUtilsTest, CurrentLocationFollowsThePermission) {
    // Set before the first request, since this is the position that the location manager will
    // report.
    CLLocationManager::setStandingLocation(at(52.3731, 4.8926));
    std::vector<std::optional<CLLocation>> answers;
    auto record = [&answers](std::optional<CLLocation> location) { answers.push_back(location); };

    // A second request before the first is answered replaces it.
    utils->requestCurrentLocation(record);
    utils->requestCurrentLocation(record);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !answers.empty(); }));
    // Gives a second answer the chance to arrive before they are counted. Without the drain, a
    // late answer to the replaced request would go unnoticed here.
    ASSERT_TRUE(drainMainQueue());
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->coordinate, (CLLocationCoordinate2D{52.3731, 4.8926}));
    // One position is enough for a request, so updates stop once it has been delivered.
    EXPECT_FALSE(utils->locationManager()->isUpdatingLocation());

    // Nothing decided: the user is asked, and the answer decides.
    PermissionCenter::shared().setStatus(Permission::location, PermissionStatus::notDetermined);
    // Prepares what the user will choose when asked. The request itself only starts the wait,
    // which is why waitingForAuthorization() is true right after it.
    PermissionCenter::shared().setAnswer(Permission::location,
                                         PermissionStatus::authorizedWhenInUse);
    utils->requestCurrentLocation(record);
    EXPECT_TRUE(utils->waitingForAuthorization());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1]);
    EXPECT_FALSE(utils->waitingForAuthorization());

    // Refused: answered at once with none.
    PermissionCenter::shared().setStatus(Permission::location, PermissionStatus::denied);
    utils->requestCurrentLocation(record);
    // Checked without pumping the queue, so the completion must have run before
    // requestCurrentLocation() returned.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[2]);
}

}  // namespace

// navigator.geolocation of a real page, served by the geolocation script that the launched
// application's plug-in gives every web view, over the simulated location service and the
// virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "VeltraMobileSDK/Tests/DevicePlugins/DevicePluginsTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Makes geolocation calls in a real page, feeds simulated fixes, errors and clock steps to the
// native side, and compares the answers sent back. AnsweredWebView records each answer on its way
// to the page and still delivers it, so both the message and the page's callbacks can be checked.
// An answer reads [request id, success, position or error], with ids counted from 1 in each view.
// Where a test delivers a fix to a running request, it waits with updating(1) first, because the
// service has to be running to pass the fix on.
constexpr const char* timeoutAnswer =
    R"({"PERMISSION_DENIED":1,"POSITION_UNAVAILABLE":2,"TIMEOUT":3,"code":3,)"
    R"("message":"Location acquisition timed out"})";
// The same answer serves for services switched off, a refused prompt and a denied error during a
// watch. Answers are compared as text, so the order of the members counts.
constexpr const char* deniedAnswer =
    R"({"PERMISSION_DENIED":1,"POSITION_UNAVAILABLE":2,"TIMEOUT":3,"code":1,)"
    R"("message":"Location Services are disabled for this application"})";

// A web view that keeps the answers its geolocation script gives the page, in order.
class AnsweredWebView : public VKTWebView {
  public:
    using VKTWebView::evaluateJavaScript;
    using VKTWebView::VKTWebView;

    // Every script still goes on to the base class, recorded or not, so the page behaves as it
    // would in a plain web view.
    void evaluateJavaScript(const std::string& script, const WKFrameInfo& frame,
                            EvaluationHandler handler = {}) override {
        static constexpr std::string_view call = "window.navigator.geolocation.__recvMessage(";
        // Strips the call around the argument: the prefix in front and the two closing characters
        // ");" behind, so that "[1,true,{...}]" remains.
        if (script.starts_with(call))
            answers.push_back(script.substr(call.size(), script.size() - call.size() - 2));
        VKTWebView::evaluateJavaScript(script, frame, std::move(handler));
    }

    // Holds JavaScript source as it was sent. It is recorded before the page has run it, so a test
    // that needs the page's side drains the main queue as well.
    std::vector<std::string> answers;
};

class GeolocationBrowserTest : public PagePluginBrowserTest {
  protected:
    // Location is allowed from the start, so a request begins without a prompt; tests about
    // permission set another status themselves.
    GeolocationBrowserTest() {
        PermissionCenter::shared().reset();
        PermissionCenter::shared().setStatus(Permission::location,
                                             PermissionStatus::authorizedWhenInUse);
    }
    ~GeolocationBrowserTest() override {
        // The web views go first, so no request of theirs is still alive when the permission falls
        // back.
        views.clear();
        PermissionCenter::shared().reset();
    }

    // The page, with callbacks that record what they hear.
    AnsweredWebView& page() {
        auto& view = open<AnsweredWebView>();
        // ok and fail become globals that later scripts pass by name. They keep a short trace such
        // as "ok:52.52" or "error:1", which shows that the page itself heard the answer.
        runInPage(view,
                  "window.heard = [];"
                  "window.ok = p => window.heard.push('ok:' + p.coords.latitude);"
                  "window.fail = e => window.heard.push('error:' + e.code);");
        return view;
    }
    // The first `count` answers, as the page's JSON writes them, once the page received them.
    static std::vector<std::string> answers(AnsweredWebView& view, std::size_t count) {
        EXPECT_TRUE(pumpMainQueueUntil([&] { return view.answers.size() >= count; }));
        EXPECT_TRUE(drainMainQueue());
        // count is the total since the page was opened, not the number of new answers. Waiting for
        // at least that many and then checking for exactly that many, after a drain, also catches
        // an answer too many.
        EXPECT_EQ(view.answers.size(), count);
        std::vector<std::string> result;
        for (std::size_t i = 0; i < count && i < view.answers.size(); ++i)
            result.push_back(text(view, "JSON.stringify(" + view.answers[i] + ")"));
        return result;
    }
    // Counts the managers of the whole process and waits for the exact number: 0 means that the
    // service was really stopped and not merely ignored.
    static bool updating(std::size_t managers) {
        return pumpMainQueueUntil(
            [&] { return CLLocationManager::updatingManagerCount() == managers; });
    }
    // An accuracy of zero or less makes a fix that the script must not use. The timestamp is the
    // virtual clock's present time, from which the age of a cached fix is counted.
    CLLocation fix(double latitude, double accuracy = 5) {
        CLLocation location;
        location.coordinate = {latitude, 13.4};
        location.altitude = 34;
        location.horizontalAccuracy = accuracy;
        location.verticalAccuracy = 3;
        location.course = 90;
        location.speed = 1.5;
        location.timestamp = clock().date();
        return location;
    }
    // The JSON expected for fix(latitude) with default accuracy. It reads the clock when called,
    // so it must be called before the clock moves on from the moment of the fix.
    std::string position(double latitude) {
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock().date().time_since_epoch())
                .count();
        return R"({"coords":{"latitude":)" + fmt(latitude) +
               R"(,"longitude":13.4,"altitude":34,"accuracy":5,"altitudeAccuracy":3,)"
               R"("heading":90,"speed":1.5},"timestamp":)" +
               std::to_string(milliseconds) + "}";
    }
    // Stream output drops trailing zeros as JSON does: 40.0 gives "40" and 52.52 stays "52.52",
    // where std::to_string would give "52.520000".
    static std::string fmt(double number) {
        std::ostringstream out;
        out << number;
        return out.str();
    }
};

TEST_F(GeolocationBrowserTest, AOneShotRequestAsksPermissionWaitsForAValidFixAndEnds) {
    PermissionCenter::shared().setStatus(Permission::location, PermissionStatus::notDetermined);
    auto& view = page();
    runInPage(view, "navigator.geolocation.getCurrentPosition(ok, fail, {timeout: 5000});");
    ASSERT_TRUE(updating(1));
    EXPECT_EQ(PermissionCenter::shared().promptCount(Permission::location), 1u);

    // No valid fix: nothing is answered, and the request goes on.
    CLLocationManager::deliverLocations({fix(52.5, -1), fix(52.6, 0)});
    // Four of the five seconds allowed: the unusable fixes must neither answer the request nor end
    // it.
    clock().advance(4s);
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(view.answers.size(), 0u);
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 1u);

    // Two usable fixes in one delivery give a single answer with the later one, 52.52, and then
    // the service stops.
    CLLocationManager::deliverLocations({fix(52.5), fix(52.52)});
    EXPECT_EQ(answers(view, 1), std::vector<std::string>{"[1,true," + position(52.52) + "]"});
    EXPECT_TRUE(updating(0));
    EXPECT_EQ(text(view, "window.heard.join()"), "ok:52.52");
}

TEST_F(GeolocationBrowserTest, TheCacheAnswersWithinMaximumAgeAndTimeOutsRunOnTheClock) {
    auto& view = page();
    runInPage(view, "navigator.geolocation.getCurrentPosition(ok, fail);");
    ASSERT_TRUE(updating(1));
    CLLocationManager::deliverLocations({fix(48.1)});
    ASSERT_EQ(answers(view, 1).size(), 1u);
    ASSERT_TRUE(updating(0));
    // Built before the clock moves, since position() would otherwise carry the later time and not
    // that of the cached fix.
    const auto first = position(48.1);
    const auto cached = "true," + first + "]";

    clock().advance(10s);
    // The cached fix is now 10 s old. It serves request 2, which sets no maximumAge, and request
    // 3, which allows 20 s. Request 4 allows no age and request 5 only 5 s, and their timeouts of
    // 0 and -5 expire at once, without the service being started.
    runInPage(
        view,
        "navigator.geolocation.getCurrentPosition(ok, fail);"
        "navigator.geolocation.getCurrentPosition(ok, fail, {maximumAge: 20000});"
        "navigator.geolocation.getCurrentPosition(ok, fail, {maximumAge: 0, timeout: 0});"
        "navigator.geolocation.getCurrentPosition(ok, fail, {maximumAge: 5000, timeout: -5});");
    EXPECT_EQ(answers(view, 5),
              (std::vector<std::string>{"[1," + cached, "[2," + cached, "[3," + cached,
                                        std::string("[4,false,") + timeoutAnswer + "]",
                                        std::string("[5,false,") + timeoutAnswer + "]"}));
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);

    // A request that accepts no cached fix starts the service and times out on the clock.
    runInPage(view,
              "navigator.geolocation.getCurrentPosition(ok, fail, {maximumAge: 0,"
              " timeout: 2000, enableHighAccuracy: true});");
    ASSERT_TRUE(updating(1));
    // One millisecond short of the timeout nothing may be answered; the next one completes 2000 ms
    // and brings the error.
    clock().advance(1999ms);
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(view.answers.size(), 5u);
    clock().advance(1ms);
    EXPECT_EQ(answers(view, 6).back(), std::string("[6,false,") + timeoutAnswer + "]");
    EXPECT_TRUE(updating(0));
}

TEST_F(GeolocationBrowserTest, AWatchHearsEveryValidFixAndEveryErrorUntilCleared) {
    auto& view = page();
    runInPage(view, "window.watch = navigator.geolocation.watchPosition(ok, fail, null);");
    ASSERT_TRUE(updating(1));
    // A fix of someone standing still: zero course and speed and a negative vertical accuracy must
    // reach the page as null, while the altitude itself is kept.
    auto still = fix(40.0);
    still.course = 0;
    still.speed = 0;
    still.verticalAccuracy = -1;
    // A watch answers each usable fix of a delivery, here the first and the third, where a single
    // request would answer only with the last.
    CLLocationManager::deliverLocations({fix(40.1), fix(40.2, -3), still});
    // An error does not end a watch: the denied error after this one is still heard under the same
    // id 1.
    CLLocationManager::deliverError(makeCLError(CLError::network));
    CLLocationManager::deliverError(makeCLError(CLError::denied));
    const auto all = answers(view, 4);
    EXPECT_EQ(all[0], "[1,true," + position(40.1) + "]");
    const auto timestamp = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock().date().time_since_epoch())
            .count());
    EXPECT_EQ(all[1], R"([1,true,{"coords":{"latitude":40,"longitude":13.4,"altitude":34,)"
                      R"("accuracy":5,"altitudeAccuracy":null,"heading":null,"speed":null},)"
                      R"("timestamp":)" +
                          timestamp + "}]");
    // A network error becomes code 2 and carries the system's own description, unlike the denied
    // error below, which has a fixed message.
    EXPECT_EQ(all[2], R"([1,false,{"PERMISSION_DENIED":1,"POSITION_UNAVAILABLE":2,"TIMEOUT":3,)"
                      R"("code":2,"message":")" +
                          makeCLError(CLError::network)->localizedDescription() + R"("}])");
    EXPECT_EQ(all[3], std::string("[1,false,") + deniedAnswer + "]");

    // Clearing an unknown id must do no harm; clearing the real one stops the service, so the fix
    // delivered afterwards adds no fifth answer.
    runInPage(view,
              "navigator.geolocation.clearWatch(window.watch);"
              "navigator.geolocation.clearWatch(999);");
    ASSERT_TRUE(updating(0));
    CLLocationManager::deliverLocations({fix(41)});
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(view.answers.size(), 4u);
}

TEST_F(GeolocationBrowserTest, ServicesOffOrPermissionRefusedAnswerPermissionDenied) {
    auto& view = page();
    // The application's own permission is still granted here; the switch for the whole device is
    // enough to refuse.
    PermissionCenter::shared().setLocationServicesEnabled(false);
    runInPage(view, "navigator.geolocation.getCurrentPosition(ok, fail);");
    EXPECT_EQ(answers(view, 1).back(), std::string("[1,false,") + deniedAnswer + "]");

    PermissionCenter::shared().setLocationServicesEnabled(true);
    PermissionCenter::shared().setStatus(Permission::location, PermissionStatus::notDetermined);
    // Sets what the user will answer when prompted. The request must end with code 1 as soon as
    // the prompt is refused, not with a timeout after its second.
    PermissionCenter::shared().setAnswer(Permission::location, PermissionStatus::denied);
    runInPage(view, "navigator.geolocation.getCurrentPosition(ok, fail, {timeout: 1000});");
    EXPECT_EQ(answers(view, 2).back(), std::string("[2,false,") + deniedAnswer + "]");
    EXPECT_EQ(text(view, "window.heard.join()"), "error:1,error:1");
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);
}

// Positions go only to the pages that may use the bridge; the check had no test of its own.
TEST_F(GeolocationBrowserTest, APageOfAnotherOriginGetsNoPosition) {
    pages->pagesUnder("https://other.example", "<html><body>other</body></html>");
    // Opened directly and not through page(), which would load the usual origin; the script below
    // therefore sets up its own trace.
    auto& view = open<AnsweredWebView>("https://other.example/app/index.html");
    runInPage(view,
              "window.heard = [];"
              "navigator.geolocation.getCurrentPosition(p => window.heard.push('ok'),"
              " e => window.heard.push('error'));");
    // Waiting for the log line shows that the request did arrive and was refused, so the silence
    // checked below is not just a message still on its way. The port is written out even though
    // the address leaves it to the default.
    EXPECT_TRUE(logged(
        "Refused \"geolocation\" message from the main frame of https://other.example:443."));
    CLLocationManager::deliverLocations({fix(52.5)});
    clock().advance(10s);
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);
    // The page hears nothing at all, not even an error, although a fix was delivered and ten
    // seconds passed.
    EXPECT_TRUE(view.answers.empty());
    EXPECT_EQ(text(view, "window.heard.length"), "0");
}

// A watch went on after its page had left: the next document, of another origin too, heard every
// position, and could take them by replacing the receiving function.
TEST_F(GeolocationBrowserTest, AWatchEndsWithTheDocumentThatAsked) {
    // The next document puts its own function in place of the receiver to catch any answer meant
    // for the page before it. The try keeps its script going if the assignment is not allowed.
    pages->pagesUnder("https://other.example", R"(<html><body><script>
        window.taken = [];
        try { navigator.geolocation.__recvMessage = m => window.taken.push(m); } catch (e) {}
        </script></body></html>)");
    auto& view = page();
    runInPage(view, "navigator.geolocation.watchPosition(ok, fail);");
    ASSERT_TRUE(updating(1));
    ASSERT_TRUE(navigate(view, "https://other.example/app/index.html"));
    // The watch is still counted as running when the page changes; this delivery makes the native
    // side look for the document that asked and end the watch.
    CLLocationManager::deliverLocations({fix(52.5)});
    // It ends once its document is found gone.
    ASSERT_TRUE(updating(0));
    EXPECT_EQ(text(view, "JSON.stringify(window.taken)"), "[]");
}

}  // namespace

// Which pages the geolocation bridge answers: only the main frame of a document of the server's
// origin; a message of any other page is dropped before anything asks for a position.

#include <gtest/gtest.h>

#include "Platform/CoreLocation/CLLocationManager.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/GeolocationScript.h"
#include "VeltraMobileSDK/Tests/WebView/WebViewTestSupport.h"

namespace {

// Location granted, so that an answered request starts the device at once.
class GeolocationScriptTest : public WebViewTest {
  protected:
    // The grant goes into the process-wide permission center and must be in place before a test
    // sends its first message, since the script works with whatever status the center holds then.
    GeolocationScriptTest() {
        PermissionCenter::shared().setStatus(Permission::location,
                                             PermissionStatus::authorizedWhenInUse);
    }
    // Without the reset the grant would carry over into tests that run later in the same process.
    ~GeolocationScriptTest() override { PermissionCenter::shared().reset(); }
};

// Every case sends the same three messages and differs in the frame alone, so a different outcome
// can come from the frame check and nothing else.
TEST_F(GeolocationScriptTest, OnlyTheServersMainFrameIsAnswered) {
    struct Case {
        const char* name;
        WKFrameInfo frame;
        bool answered;
    };
    // An origin is scheme, host and port together, so a row that shares the host but changes the
    // port or the scheme counts as foreign. The subframe row keeps the origin and changes just the
    // frame's place.
    const Case cases[] = {
        {"the server's main frame", frameOf(), true},
        {"the server's page in a subframe", frameOf(trustedServer, false), false},
        {"another origin", frameOf("https://other.example"), false},
        {"the server's host on another port", frameOf("https://server.example:8443"), false},
        {"the server's host over http", frameOf("http://server.example"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case starts with an empty script list, so the count below belongs to
        // this case.
        auto webView = RecordingWebView::make({});
        auto script = std::make_shared<GeolocationScript>(webView);
        const auto& controller = webView->configuration()->userContentController();
        // One request that asks the device, one that the time-out answers at once.
        script->userContentController(
            controller,
            WKScriptMessage(PropertyList(PropertyList::Array{
                                PropertyList("watchPosition"), PropertyList(std::int64_t{1}),
                                PropertyList(PropertyList::Dictionary{})}),
                            GeolocationScript::handlerName, c.frame, {}));
        // A time-out of 0 has run out at once, so this request is answered without any position
        // from the device.
        script->userContentController(
            controller,
            WKScriptMessage(PropertyList(PropertyList::Array{
                                PropertyList("getCurrentPosition"), PropertyList(std::int64_t{2}),
                                PropertyList(PropertyList::Dictionary{
                                    {"timeout", PropertyList(std::int64_t{0})}})}),
                            GeolocationScript::handlerName, c.frame, {}));
        ASSERT_TRUE(fastForwardBy(std::chrono::seconds(1)));
        // The one script is the answer to the timed-out request; the watch has no position to
        // report yet. A refused page gets nothing at all, not even an error.
        EXPECT_EQ(webView->scripts.size(), c.answered ? 1u : 0u);
        // By now just the watch keeps a manager running. For a refused page the zero shows that
        // its message was dropped before the device was started.
        EXPECT_EQ(CLLocationManager::updatingManagerCount(), c.answered ? 1u : 0u);
        // The clear names id 1, the id the watch was started with. The manager count is static and
        // so shared by the cases: it has to be back at zero here, or the next case would count
        // this watch too.
        script->userContentController(
            controller,
            WKScriptMessage(PropertyList(PropertyList::Array{PropertyList("clearWatch"),
                                                             PropertyList(std::int64_t{1})}),
                            GeolocationScript::handlerName, c.frame, {}));
        ASSERT_TRUE(fastForwardBy(std::chrono::seconds(1)));
        EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);
    }
}

}  // namespace

/*
 * Checks the read-only view of a location: when its address becomes a link, when its map is shown,
 * and which navigation app a tap opens. Address and coordinates reach the view from its config and
 * later from change sources that the tests feed by hand; a shown change passes through a layout
 * delegate, which the tests count. Taps go to the link recognizer, and the result is read from an
 * alert or from the URLs that the shared application has opened. That application outlives a test,
 * so the schemes it can open are set before a tap and reset afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/MapKit/MKLocalSearch.h"
#include "Platform/MapKit/MKMapView.h"
#include "Platform/UIKit/DeviceScenario.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationMap.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/MapLinkHandler.h"
#include "VeltraMobileSDK/Sources/Core/VKTTopmostController.h"

namespace {

using TextHandler = PropertyChangedSource<std::string>::Handler;

// A list around the value: runs each change and counts them.
class CountingLayout final : public LayoutUpdateDelegate {
  public:
    // Runs the changes before it returns, so a test can look at the view right after feeding a
    // value. A delegate that only counted would leave the view as it was.
    void performLayoutUpdate(const std::function<void()>& changes) override {
        ++updates;
        changes();
    }
    int updates = 0;
};

// A source the test feeds by hand.
std::shared_ptr<PropertyChangedSource<std::string>> handFed(TextHandler& feed) {
    // Keeps the handler that the view subscribes with in the caller's variable, and calling that
    // variable then plays the part of a change. It is captured by reference, so it must be
    // declared before the view and outlive it, and it stays empty until the view subscribes.
    return std::make_shared<PropertyChangedSource<std::string>>(
        [&feed](TextHandler handler) { feed = std::move(handler); });
}

class LocationValueViewTest : public VeltraTest, private form_test::WithClientResources {
  protected:
    LocationValueViewTest() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Opening every scheme again undoes what a test has set on the shared application. The drain
    // then runs what a tap may have left on the main queue.
    ~LocationValueViewTest() override {
        UIApplication::shared()->setOpenableSchemes(std::nullopt);
        drainMainQueue();
    }
    // Pins the leading, trailing and top edges but neither bottom nor height, so the view's height
    // follows from its content, which is what the tests measure.
    std::shared_ptr<LocationValueView> show(LocationValueViewConfig config) {
        auto view = LocationValueView::make(std::move(config), layout);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->view()->addSubview(view);
        view->leadingAnchor().constraintEqualTo(root->view()->leadingAnchor())->setActive(true);
        view->trailingAnchor().constraintEqualTo(root->view()->trailingAnchor())->setActive(true);
        view->topAnchor().constraintEqualTo(root->view()->topAnchor(), 100)->setActive(true);
        window->layoutIfNeeded();
        return view;
    }
    // Gives null when the topmost controller is not an alert, so it also serves to check that none
    // is shown.
    std::shared_ptr<UIAlertController> shownAlert() {
        return std::dynamic_pointer_cast<UIAlertController>(topmostController(root));
    }
    // The application's list only grows and is shared by the tests, so a test notes its size
    // before a tap and looks at what came after.
    std::vector<std::string> openedSince(std::size_t before) const {
        std::vector<std::string> texts;
        const auto opened = UIApplication::shared()->openedURLs();
        for (std::size_t i = before; i < opened.size(); ++i)
            texts.push_back(opened[i].absoluteString());
        return texts;
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    // The tests hold the delegate themselves and can take it away from a view that is still shown.
    std::shared_ptr<CountingLayout> layout = std::make_shared<CountingLayout>();
};

TEST_F(LocationValueViewTest, TheAddressIsALinkAndTheMapShowsWhenThePlaceIsKnown) {
    struct Case {
        const char* address;
        const char* coordinates;
        bool showsMap;
        bool link;
        bool map;
    };
    // A link needs both an address and a known place, a map needs the place and showsMap. The
    // place comes from the coordinates or, as in the second row, from an address that itself reads
    // as coordinates. The third row has a place but no address text to link, so only its map is
    // shown.
    const Case cases[] = {
        {"Damrak 1", "52.37,4.89", true, true, true},
        {"52.37, 4.89", "", true, true, true},
        {"", "52.37,4.89", true, false, true},
        {"Damrak 1", "", true, false, false},
        {"Damrak 1", "north", true, false, false},
        {"Damrak 1", "52.37,4.89", false, true, false},
    };
    for (const auto& c : cases) {
        // Names the row in the message of a failed check, since all rows run through the same
        // lines.
        SCOPED_TRACE(std::string(c.address) + " | " + c.coordinates);
        auto view = show({c.address, c.coordinates, c.showsMap, std::nullopt, nullptr});
        EXPECT_EQ(view->isLink(), c.link);
        EXPECT_EQ(view->linkRecognizer()->isEnabled(), c.link);
        EXPECT_EQ(view->addressView()->linkRange().has_value(), c.link);
        const auto& mapView = view->map()->mapView();
        EXPECT_EQ(mapView->frame().size.height, c.map ? LocationValueView::mapHeight : 0);
        const auto& address = view->addressView()->frame();
        const CGFloat addressBottom = address.origin.y + address.size.height;
        // With a map there are 8 points above and 8 below it. Without one both gaps go as well, so
        // the view ends where the address ends.
        EXPECT_EQ(view->frame().size.height,
                  c.map ? addressBottom + 8 + LocationValueView::mapHeight + 8 : addressBottom);
        if (c.map) {
            ASSERT_EQ(mapView->annotations().size(), 1u);
            EXPECT_EQ(mapView->annotations()[0]->title(), std::string(c.address));
            EXPECT_EQ(mapView->annotations()[0]->coordinate(),
                      (CLLocationCoordinate2D{52.37, 4.89}));
        }
        EXPECT_FALSE(view->map()->isEditable);
        // A value that can't be edited has no use for the button that jumps to the current
        // location, so it stays invisible.
        EXPECT_EQ(view->map()->currentLocationButton()->alpha(), 0);
        // Takes the view out before the next row adds its own at the same place in the same root
        // view.
        view->removeFromSuperview();
    }
}

TEST_F(LocationValueViewTest, NewAddressesAndCoordinatesRelayTheListAround) {
    TextHandler feedAddress, feedCoordinates;
    auto view = show({"Damrak 1", "52.37,4.89", true,
                      FieldChangeSources{handFed(feedAddress), nullptr}, handFed(feedCoordinates)});
    // Both handlers are filled once show() has returned, so the view subscribes while it is being
    // made. Calling an empty handler would throw.
    ASSERT_TRUE(feedAddress && feedCoordinates);
    feedAddress("Dam 1");
    // One new address makes one layout update, although it changes both the address text and the
    // title of the marker.
    EXPECT_EQ(layout->updates, 1);
    EXPECT_EQ(view->addressView()->text(), "Dam 1");
    EXPECT_EQ(view->map()->mapView()->annotations()[0]->title(), "Dam 1");

    // Neither text names a place any more: no link, no map.
    feedCoordinates("somewhere");
    // The update changes what the layout should be; the frames read below follow only after this
    // pass.
    window->layoutIfNeeded();
    EXPECT_EQ(layout->updates, 2);
    EXPECT_FALSE(view->isLink());
    EXPECT_EQ(view->map()->mapView()->frame().size.height, 0);

    // Without a list the change is kept but not shown.
    layout.reset();
    feedCoordinates("51.9,4.4");
    EXPECT_EQ(view->coordinate(), (CLLocationCoordinate2D{51.9, 4.4}));
    // The view already knows the new coordinate, yet the recognizer is still off from the step
    // before, because nothing has run the update that would switch it on.
    EXPECT_FALSE(view->linkRecognizer()->isEnabled());
}

TEST_F(LocationValueViewTest, ATapOffersTheNavigationAppsTheDeviceHas) {
    auto view = show({"Damrak 1", "52.37,4.89", true, std::nullopt, nullptr});
    const auto& application = UIApplication::shared();

    // Both: the user chooses.
    application->setOpenableSchemes(std::set<std::string>{"https", "comgooglemaps"});
    auto before = application->openedURLs().size();
    ASSERT_TRUE(view->linkRecognizer()->tap());
    // Waits until the presentation has finished and not merely begun, so the tap below meets an
    // alert that is ready for it.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return shownAlert() && !shownAlert()->isBeingPresented(); }));
    auto alert = shownAlert();
    EXPECT_EQ(alert->title(), "Selection");
    EXPECT_EQ(alert->message(), "Select Navigation App");
    std::vector<std::string> titles;
    for (const auto& action : alert->actions())
        titles.push_back(action->title().value_or(""));
    EXPECT_EQ(titles, (std::vector<std::string>{"Apple Maps", "Google Maps", "Cancel"}));
    EXPECT_TRUE(alert->tapAction("Google Maps"));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(openedSince(before), (std::vector<std::string>{"comgooglemaps:?center=52.37,4.89"}));

    // One: it opens at once, without asking.
    application->setOpenableSchemes(std::set<std::string>{"https"});
    // Counted anew, so the URL opened by the first choice is not taken for the result of this tap.
    before = application->openedURLs().size();
    ASSERT_TRUE(view->linkRecognizer()->tap());
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(shownAlert(), nullptr);
    // The link carries the coordinates twice, as position and as query; the address text does not
    // appear in it.
    EXPECT_EQ(openedSince(before), (std::vector<std::string>{std::string(MKMapItem::mapsWebLink) +
                                                             "?ll=52.37,4.89&q=52.37,4.89"}));

    // None: nothing happens.
    application->setOpenableSchemes(std::set<std::string>{"tel"});
    before = application->openedURLs().size();
    ASSERT_TRUE(view->linkRecognizer()->tap());
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_TRUE(openedSince(before).empty());
}

TEST_F(LocationValueViewTest, AnAppGoneBetweenTheAlertAndTheChoiceOpensNothing) {
    // The map is turned off here, which shows that the link works without it.
    auto view = show({"Damrak 1", "52.37,4.89", false, std::nullopt, nullptr});
    const auto& application = UIApplication::shared();
    application->setOpenableSchemes(std::set<std::string>{"https", "comgooglemaps"});
    const auto before = application->openedURLs().size();
    ASSERT_TRUE(view->linkRecognizer()->tap());
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return shownAlert() && !shownAlert()->isBeingPresented(); }));
    // The alert still lists both apps, because it was filled while they could be opened. What
    // counts is whether the scheme can be opened at the moment of the choice.
    application->setOpenableSchemes(std::set<std::string>{});
    EXPECT_TRUE(shownAlert()->tapAction("Apple Maps"));
    ASSERT_TRUE(drainMainQueue());
    EXPECT_TRUE(openedSince(before).empty());
}

TEST(DeviceScenarioSchemesTest, TheScenarioSetsTheSchemesTheDeviceOpens) {
    const auto& application = UIApplication::shared();
    // An empty list means that the scenario had no errors. Schemes are compared without regard to
    // case, so "HTTPS" lets an https URL through.
    EXPECT_TRUE(DeviceScenario::apply(R"({"urlSchemes": ["HTTPS", "tel"]})").empty());
    EXPECT_TRUE(application->canOpenURL(*URL::make("https://qx.example/")));
    EXPECT_TRUE(application->canOpenURL(*URL::make("tel:123")));
    EXPECT_FALSE(application->canOpenURL(*URL::make("comgooglemaps://")));
    // A query is recorded even when the answer is no.
    EXPECT_EQ(application->canOpenURLQueries().back().absoluteString(), "comgooglemaps://");
    // A wrong list is reported and changes nothing.
    EXPECT_EQ(DeviceScenario::apply(R"({"urlSchemes": ["sms", 3]})"),
              (std::vector<std::string>{"\"urlSchemes\" is not a list of URL schemes."}));
    // "sms" is a valid entry, but the 3 beside it makes the whole list invalid, so none of it is
    // taken over.
    EXPECT_FALSE(application->canOpenURL(*URL::make("sms:123")));
    // With no list set the application opens any scheme, sms included. This also keeps the
    // scenario's list from reaching other tests.
    application->setOpenableSchemes(std::nullopt);
    EXPECT_TRUE(application->canOpenURL(*URL::make("sms:123")));
}

}  // namespace

/*
 * Drives a location row from the widget's state to the preview map, and from the user's actions
 * back to the intents the widget receives. The fixture builds the row through the form screen,
 * with geocoding answered by a gazetteer on a loopback server. Tests press on the map, or open the
 * picker and let the drawer pop it, then compare the commits in order. Results arrive
 * asynchronously: the main queue delivers map and geocoding answers and the engine's queue
 * delivers intents, so both are drained before the checks that depend on them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer/GeocodingServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Orvane/ViewModels/DelegateSpecs.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/CoreLocation/CLGeocoder.h"
#include "Platform/MapKit/MKMapView.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TouchDriver.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationSearch.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationUtils.h"

namespace {

using namespace form_test;
namespace view = orvane::view;

// Location rows made by the form screen's own factory, in a window, with the device's geocoder
// asking the test's gazetteer; every intent their widgets receive is spied.
class FormLocationCellTest : public VeltraTest {
  protected:
    // The gazetteer is installed before its path is turned into the service URL. That URL and the
    // permission status are kept outside the fixture, so they apply to every geocoder and
    // permission check in the process.
    FormLocationCellTest() {
        server.install(gazetteer);
        CLGeocoder::setServiceURL(URL::make(server.url(gazetteer->path())));
        PermissionCenter::shared().setStatus(Permission::location,
                                             PermissionStatus::authorizedWhenInUse);
        window->setRootViewController(form.screen);
        window->makeKeyAndVisible();
        form.screen->view()->setFrame(window->bounds());
    }
    // Takes back the static settings, which would otherwise reach the next test. The queue is
    // drained last, while the fixture's members still exist, because they are destroyed only after
    // this body ends.
    ~FormLocationCellTest() override {
        gazetteer->release();
        CLGeocoder::setServiceURL(std::nullopt);
        MKMapView::setLoadingError(nullptr);
        drainMainQueue();
    }

    // Returns the laid-out row, or null when the factory makes another kind of cell. ASSERT cannot
    // be used in a function that returns a value, so each caller checks for null itself. Sets
    // `widget`, which publish() needs.
    std::shared_ptr<FormLocationCell> show(std::string value, std::string coordinates,
                                           bool showMap = true, bool readOnly = false) {
        // The row's whole state is set before the widget exists, so the cell's first update
        // already sees it.
        auto tree =
            engine.spiedField<view::LocationState>(1, value, [&](view::LocationState& state) {
                state.label = "Meeting point";
                state.coordinates = coordinates;
                state.showMap = showMap;
                state.readOnly = readOnly;
            });
        // The engine's own delegate keeps the chosen coordinates in the state.
        auto located = std::make_shared<orvane::widgets::WidgetTree>(*tree);
        // The delegate is added to a copy, and the tree that spiedField returned keeps its own
        // list of delegates.
        located->delegates.push_back(view::delegates::location());
        tree = located;
        widget = engine.makeWidget<view::LocationWidget>(tree);
        auto cell = std::dynamic_pointer_cast<FormLocationCell>(
            form.screen->cellFactory()->createCell(widget));
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return nullptr;
        cell->setFrame(CGRect::make(0, 0, 390, 320));
        form.screen->view()->addSubview(cell);
        // First the engine and then the main queue, so updates that the engine posts to the views
        // have run before the layout below.
        engine.drain();
        drainMainQueue();
        cell->layoutIfNeeded();
        return cell;
    }
    void publish(const std::function<void(view::LocationState&)>& change) {
        // The change is made on a copy, so the state object the widget holds stays as it was until
        // the new one is published.
        auto state = std::make_shared<view::LocationState>(*widget->state());
        change(*state);
        engine.publish(widget, state);
        drainMainQueue();
    }
    // The focus, set value, set coordinates and unfocus intents, in order.
    std::vector<std::string> commits() const {
        std::vector<std::string> found;
        // A name has to match at the very start of the intent, so "Unfocus(propagate=true)" does
        // not count as "Focus". None of the four names begins with another, so an intent is taken
        // at most once.
        for (const auto& intent : *engine.intents)
            for (const char* name : {"Focus", "SetValue", "SetCoordinates", "Unfocus"})
                if (intent.rfind(name, 0) == 0)
                    found.push_back(intent);
        return found;
    }
    // A long press on the preview where `coordinate` lies; the geocoding's answer drained.
    void longPress(FormLocationCell& cell, CLLocationCoordinate2D coordinate) {
        // The coordinate is converted to a point of the visible region, so the caller first moves
        // the map to where it wants to press.
        const auto& mapView = cell.map()->mapView();
        for (const auto& recognizer : mapView->gestureRecognizers()) {
            if (auto press = std::dynamic_pointer_cast<UILongPressGestureRecognizer>(recognizer)) {
                ASSERT_TRUE(press->longPress(mapView->convertToPoint(coordinate)));
            }
        }
        // The answer comes from the server, so the test waits for the geocoder to finish, lets the
        // main queue deliver the result, and then lets the engine process the intents it caused.
        ASSERT_TRUE(
            pumpMainQueueUntil([&] { return !cell.map()->utils()->geocoder()->isGeocoding(); }));
        ASSERT_TRUE(drainMainQueue());
        engine.drain();
    }

    // Members are destroyed in reverse order, so the gazetteer, declared first, outlives the
    // server it is installed in.
    std::shared_ptr<GeocodingServerModule> gazetteer = std::make_shared<GeocodingServerModule>();
    LocalServer server;
    FormEngine engine;
    FormScreenInDrawer form;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    // Null until show() has run.
    std::shared_ptr<view::LocationWidget> widget;
};
VELTRA_FIXTURE_STARTS_SERVERS(FormLocationCellTest);

TEST_F(FormLocationCellTest, TheMarkerFollowsTheCoordinatesAndLeavesWithThem) {
    auto cell = show("Damrak 1", "52.1,4.3");
    ASSERT_NE(cell, nullptr);
    const auto& mapView = cell->map()->mapView();
    // One marker, titled with the field's value and placed at the parsed coordinates: "52.1,4.3"
    // becomes latitude 52.1 and longitude 4.3.
    ASSERT_EQ(mapView->annotations().size(), 1u);
    EXPECT_EQ(mapView->annotations()[0]->title(), "Damrak 1");
    EXPECT_EQ(mapView->annotations()[0]->coordinate(), (CLLocationCoordinate2D{52.1, 4.3}));
    EXPECT_EQ(mapView->frame().size.height, FormLocationCell::mapHeight);
    ASSERT_TRUE(cell->map()->defaultRegion());
    EXPECT_EQ(*cell->map()->defaultRegion(), MKMapView::worldRegion());

    // Text that does not parse is no place: the marker goes and the first region returns.
    publish([](view::LocationState& state) { state.coordinates = "52.1;4.3"; });
    // The semicolon in place of the comma is what makes the text unreadable as coordinates.
    EXPECT_TRUE(mapView->annotations().empty());
    EXPECT_EQ(mapView->region(), MKMapView::worldRegion());
    // The row is editable and still has its address, so losing the marker does not bring up the
    // empty panel.
    EXPECT_EQ(cell->emptyView()->superview(), nullptr);
}

TEST_F(FormLocationCellTest, ALongPressOnThePreviewSendsTheGeocodedAddressAndItsCoordinates) {
    auto cell = show("", "");
    ASSERT_NE(cell, nullptr);
    // A small region around the place, set without animation so that the conversion of the pressed
    // point already uses it.
    cell->map()->mapView()->setRegion({{52.3759, 4.8975}, {0.01, 0.01}}, false);
    longPress(*cell, {52.3760, 4.8976});
    EXPECT_EQ(cell->textField()->text(), "Damrak 1, Amsterdam");
    // The coordinates sent are those of the place found, 52.3759,4.8975, and not the pressed
    // 52.3760,4.8976. Address and coordinates are two commits, each within its own focus and
    // unfocus.
    EXPECT_EQ(commits(),
              (std::vector<std::string>{
                  "Focus", "SetValue(value=Damrak 1, Amsterdam)", "Unfocus(propagate=true)",
                  "Focus", "SetCoordinates(coordinates=52.3759,4.8975, propagate=true)",
                  "Unfocus(propagate=true)"}));
    const auto& annotations = cell->map()->mapView()->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(annotations[0]->title(), "Damrak 1, Amsterdam");
    EXPECT_EQ(cell->map()->errorView(), nullptr);
}

TEST_F(FormLocationCellTest, AFailedOrEmptyGeocodingShowsTheErrorViewUntilOnline) {
    auto cell = show("", "");
    ASSERT_NE(cell, nullptr);
    const auto& map = cell->map();
    map->mapView()->setRegion({{52.3759, 4.8975}, {0.01, 0.01}}, false);

    // The server answers with an error status, which the row treats as a failing network.
    gazetteer->setFailureStatus(503);
    longPress(*cell, {52.3760, 4.8976});
    ASSERT_NE(map->errorView(), nullptr);
    EXPECT_EQ(map->errorView()->superview(), map->mapView());
    EXPECT_EQ(LocationErrorView::message(map->errorView()->error()),
              "There's no network connection. Make sure that you're connected to a Wi-Fi or "
              "mobile network and try again");
    // A failed lookup sends no intent at all, so the widget's value stays as it was.
    EXPECT_TRUE(commits().empty());
    // A second failure while it is shown changes nothing.
    const auto shown = map->errorView();
    longPress(*cell, {52.3760, 4.8976});
    // The same object is expected, not merely an equal one: the second failure must not put
    // another view over the first.
    EXPECT_EQ(map->errorView(), shown);
    map->networkStatusChanged(VKTNetworkStatusChangeEvent::offline);
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(map->errorView(), shown);
    // Only the change to online removes the error; the offline event before it left the view in
    // place.
    map->networkStatusChanged(VKTNetworkStatusChangeEvent::online);
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(map->errorView(), nullptr);
    // The test's own pointer keeps the view alive, so its removal from the map can be checked
    // after the map has dropped it.
    EXPECT_EQ(shown->superview(), nullptr);

    // The open sea: no place there.
    gazetteer->setFailureStatus(std::nullopt);
    // The region moves along with the coordinate, as the press is made at a point of the visible
    // map.
    map->mapView()->setRegion({{54.0, 3.0}, {0.01, 0.01}}, false);
    longPress(*cell, {54.0, 3.0});
    ASSERT_NE(map->errorView(), nullptr);
    // A successful answer without a place gets the general message, not the one about the network.
    EXPECT_EQ(LocationErrorView::message(map->errorView()->error()),
              "There's been an error. Try again or contact your administrator for more "
              "information");
    EXPECT_TRUE(commits().empty());
}

TEST_F(FormLocationCellTest, TheMapServiceFailingCoversTheMapUntilItLoads) {
    // Set before the row is made, so that the map's first load already fails.
    MKMapView::setLoadingError(std::make_shared<const Error>("MKErrorDomain", 1));
    auto cell = show("Damrak 1", "52.1,4.3");
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->map()->errorView(), nullptr);
    MKMapView::setLoadingError(nullptr);
    // Clearing the error alone does not load the map again; the reload succeeds, and its result
    // takes the cover away.
    cell->map()->mapView()->reloadMap();
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(cell->map()->errorView(), nullptr);
}

TEST_F(FormLocationCellTest, ThePickerCommitsTheConfirmedAddressWhenTheDrawerPopsIt) {
    auto cell = show("Dam 1", "52.3731,4.8926");
    ASSERT_NE(cell, nullptr);
    SharedDrawerShown shown;
    const auto& drawer = DrawerViewController::shared();
    form.screen->setDrawerViewController(drawer);
    cell->showMap();
    engine.drain();
    ASSERT_TRUE(drainMainQueue());
    auto picker = cell->locationController();
    ASSERT_NE(picker, nullptr);
    // The drawer shows the very controller that the cell holds, which starts with the row's label,
    // address and coordinates.
    EXPECT_EQ(SharedDrawerShown::child<FormLocationController>(), picker);
    EXPECT_EQ(picker->title(), "Meeting point");
    EXPECT_EQ(picker->address(), "Dam 1");
    EXPECT_EQ(picker->coordinates(), (CLLocationCoordinate2D{52.3731, 4.8926}));
    // Opening the picker sends the focus only. The value follows when the drawer goes back.
    EXPECT_EQ(commits(), (std::vector<std::string>{"Focus"}));

    // Closing the drawer without its back action sends nothing.
    engine.intents->clear();
    cell->drawerStateWillChange(*drawer, DrawerViewController::State::expanded,
                                DrawerViewController::State::dismissed);
    engine.drain();
    EXPECT_TRUE(commits().empty());

    // An address typed and confirmed in the bar carries no coordinates.
    const auto& field = picker->searchBar()->searchTextField();
    field->setText("Coolsingel 40");
    picker->searchButtonClicked();
    EXPECT_EQ(picker->address(), "Coolsingel 40");
    // The old coordinates belong to "Dam 1". Keeping them would put the new address at the old
    // place.
    EXPECT_FALSE(picker->coordinates());
    // Calls the cell's drawer callback directly, without a real pop. The cell reads the picker's
    // address and coordinates at this moment.
    cell->drawerWillPopChild(*drawer);
    engine.drain();
    // One focus and unfocus surround both values here, unlike the two pairs of a long press. The
    // empty coordinates are sent too, which clears the earlier ones in the widget.
    EXPECT_EQ(commits(), (std::vector<std::string>{"Focus", "SetValue(value=Coolsingel 40)",
                                                   "SetCoordinates(coordinates=, propagate=true)",
                                                   "Unfocus(propagate=true)"}));
    EXPECT_EQ(cell->textField()->text(), "Coolsingel 40");
}

TEST_F(FormLocationCellTest, AReadOnlyFieldWithoutValueShowsTheEmptyPanelAndTakesNoTaps) {
    auto cell = show("", "", true, true);
    ASSERT_NE(cell, nullptr);
    // An empty read-only row covers its map container with the empty panel.
    EXPECT_EQ(cell->emptyView()->superview(), cell->mapContainerView());
    EXPECT_FALSE(cell->map()->isEditable);
    EXPECT_EQ(cell->map()->currentLocationButton()->alpha(), 0);
    // On a read-only row this call opens nothing, so no picker exists after the queue has run.
    cell->showMap();
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(cell->locationController(), nullptr);

    // The copied state keeps readOnly, so the panel leaves because of the new value and
    // coordinates and not because the row became editable.
    publish([](view::LocationState& state) {
        state.value = "Damrak 1";
        state.coordinates = "52.3759,4.8975";
    });
    EXPECT_EQ(cell->emptyView()->superview(), nullptr);
    EXPECT_EQ(cell->map()->mapView()->annotations().size(), 1u);
}

TEST_F(FormLocationCellTest, OneFingerTapOnTheFieldOpensOnePicker) {
    auto cell = show("Dam 1", "52.3731,4.8926");
    ASSERT_NE(cell, nullptr);
    SharedDrawerShown shown;
    form.screen->setDrawerViewController(DrawerViewController::shared());
    // The tap looks for its target in the laid-out window, so the frames have to be settled first.
    window->layoutIfNeeded();
    ASSERT_TRUE(TouchDriver::tap(*window, "vka_form_location_tap_area"));
    engine.drain();
    ASSERT_TRUE(drainMainQueue());
    ASSERT_NE(cell->locationController(), nullptr);
    EXPECT_EQ(SharedDrawerShown::child<FormLocationController>(), cell->locationController());
    // A single focus shows that one touch was handled once, although it lands on a tap area laid
    // over the field.
    EXPECT_EQ(commits(), (std::vector<std::string>{"Focus"}));
}

TEST_F(FormLocationCellTest, AChosenSuggestionReachesTheWidgetWhenTheDrawerGoesBack) {
    auto cell = show("", "");
    ASSERT_NE(cell, nullptr);
    SharedDrawerShown shown;
    const auto& drawer = DrawerViewController::shared();
    form.screen->setDrawerViewController(drawer);
    cell->showMap();
    engine.drain();
    ASSERT_TRUE(drainMainQueue());
    auto picker = cell->locationController();
    ASSERT_NE(picker, nullptr);
    const auto& search = picker->search();
    // The drawer of this fixture is in no window: the bar's typing is told as the bar tells it.
    picker->searchBar()->searchTextField()->setText("cool");
    // Editing begins with the text already in the field, and this starts the search for "cool".
    search->searchBarTextDidBeginEditing();
    // Suggestions come back asynchronously, and the wait ends only at exactly one result.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return search->searchResults().size() == 1; }));
    search->tableView()->tapRow(0);
    // Choosing a row does not give the coordinates at once; they arrive later, so the picker is
    // polled until it has them.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return picker->coordinates().has_value(); }));
    EXPECT_EQ(picker->map()->mapView()->annotations().size(), 1u);

    engine.intents->clear();
    // A real pop, so this also covers the way from the drawer to the cell's callback that an
    // earlier test calls by hand.
    drawer->popChild();
    engine.drain();
    ASSERT_TRUE(drainMainQueue());
    // Unlike a typed address, a chosen suggestion brings its coordinates, so the second intent is
    // not empty.
    EXPECT_EQ(commits(), (std::vector<std::string>{
                             "Focus", "SetValue(value=Coolsingel 40)",
                             "SetCoordinates(coordinates=51.9225,4.4792, propagate=true)",
                             "Unfocus(propagate=true)"}));
    EXPECT_EQ(cell->textField()->text(), "Coolsingel 40");
    // The engine keeps the place, and the preview shows it.
    EXPECT_EQ(widget->state()->coordinates, "51.9225,4.4792");
    const auto& annotations = cell->map()->mapView()->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    // The marker is drawn from the published state, so this closes the circle from picker to
    // widget and back to the preview.
    EXPECT_EQ(annotations[0]->coordinate(), (CLLocationCoordinate2D{51.9225, 4.4792}));
}

}  // namespace

/*
 * Drives the search bar of a location picker and checks the suggestions, the pin, the address and
 * the error views that follow, with a loopback gazetteer answering the requests. Typed text goes
 * from the field to a completer, its answers fill the table, and a tapped row starts a second
 * search whose answer moves the marker on the map. The fixture owns the gazetteer, the picker and
 * its window, and the tests steer timing by holding and releasing the gazetteer's answers.
 * Requests are answered asynchronously, so a test has to pump or drain the main queue before it
 * looks at their effect.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer/GeocodingServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/CoreLocation/CLGeocoder.h"
#include "Platform/MapKit/MKLocalSearch.h"
#include "Platform/MapKit/MKMapView.h"
#include "Platform/Permissions/PermissionCenter.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationSearch.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/LocationMap.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTNetworkMonitor.h"

namespace {

// Told as soon as the network monitor knows the network's state.
class NetworkStateWitness : public VKTNetworkStatusChangeListener {
  public:
    // The event is not looked at: whether the report says online or something else, its arrival is
    // what the fixture waits for. The flag is atomic, so it can be read from the waiting loop
    // whichever thread tells the listener.
    void networkStatusChanged(VKTNetworkStatusChangeEvent) override { told = true; }
    std::atomic<bool> told{false};
};

// Expected both when the completer fails with 503 and when the search of a chosen suggestion fails
// with 500: the user reads the same text for either.
constexpr const char* generalErrorText =
    "There's been an error. Try again or contact your administrator for more information";

// The picker on its own in a window, its search asking the test's gazetteer.
class FormLocationSearchTest : public VeltraTest, private form_test::WithClientResources {
  protected:
    // The members, the picker among them, are built before this body runs, so the picker exists
    // before the service URL is set. That is early enough as long as nothing is typed: the
    // gazetteer is asked only once there is text.
    FormLocationSearchTest() {
        server.install(gazetteer);
        CLGeocoder::setServiceURL(URL::make(server.url(gazetteer->path())));
        PermissionCenter::shared().setStatus(Permission::location,
                                             PermissionStatus::authorizedWhenInUse);
        window->setRootViewController(picker);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        // A monitor that the picker started reports "online" a moment later, and the picker
        // restarts what has been typed by then: the tests begin once that report is behind them.
        // Listeners are told in the order added, so the picker has been told before the witness.
        auto witness = std::make_shared<NetworkStateWitness>();
        VKTNetworkMonitor::shared()->add(witness);
        EXPECT_TRUE(pumpMainQueueUntil([&] { return witness->told.load(); }));
        // The witness may be told while work queued by the same report still waits on the main
        // queue. Draining runs that work now, so it can't restart a query in the middle of a test.
        EXPECT_TRUE(drainMainQueue());
        VKTNetworkMonitor::shared()->remove(witness);
    }
    // A failed assertion can leave a test while the gazetteer still holds its answers, so they are
    // let go here, before the server is destroyed. The service URL is static and would otherwise
    // point later tests at a server that is gone.
    ~FormLocationSearchTest() override {
        gazetteer->release();
        CLGeocoder::setServiceURL(std::nullopt);
        drainMainQueue();
    }

    // Reads through the picker on each call, so a test that replaces the picker gets the search
    // and the field of the new one.
    const std::shared_ptr<FormLocationSearch>& search() const { return picker->search(); }
    const std::shared_ptr<UISearchTextField>& field() const {
        return picker->searchBar()->searchTextField();
    }
    // Waits until neither the completer nor a resolving search is out.
    void settle() {
        // No completer counts as settled too: there is none while the bar is empty, and waiting
        // for one would run into the timeout.
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            const auto& completer = search()->searchCompleter();
            return !completer || !completer->isSearching();
        }));
        ASSERT_TRUE(drainMainQueue());
    }
    // Inserts one character at a time, as a keyboard does, so that each is a text change of its
    // own. The queue is pumped only after the last one, so "dam" settles once, on the answer for
    // the whole word. The text is added to what the field already holds: "dam" and then "r" asks
    // for "damr".
    void type(const std::string& text) {
        for (const char c : text)
            field()->insertText(std::string(1, c));
        settle();
    }
    // Joins title and subtitle with a slash, so a suggestion without a subtitle ends in the bare
    // separator, as in "Pier 7 / ".
    std::vector<std::string> titles() const {
        std::vector<std::string> found;
        for (const auto& result : search()->searchResults())
            found.push_back(result.title + " / " + result.subtitle);
        return found;
    }
    // Uses the same form as titles(), so the two can be compared directly to show that the table
    // draws what the search holds. Cells of another class are left out, which makes the lists
    // differ in length.
    std::vector<std::string> rowTitles() const {
        std::vector<std::string> found;
        for (const auto& cell : search()->tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<FormLocationSearchCell>(cell);
            if (row)
                found.push_back(row->titleLabel()->text().value_or("") + " / " +
                                row->detailLabel()->text().value_or(""));
        }
        return found;
    }
    // Taps the suggestion row and waits for its search to answer.
    void choose(std::size_t row) {
        search()->tableView()->tapRow(row);
        // Needs the test to store the query count in sent first. Left at zero, the queries sent
        // while typing would already satisfy the condition and the wait would end before the tap's
        // own search went out.
        ASSERT_TRUE(pumpMainQueueUntil([&] { return gazetteer->searchQueries().size() > sent; }));
        ASSERT_TRUE(drainMainQueue());
    }

    std::shared_ptr<GeocodingServerModule> gazetteer = std::make_shared<GeocodingServerModule>();
    // Members are destroyed in reverse order: the fixture lets go of the window and the picker
    // first, then stops the server, and drops its hold on the gazetteer last.
    LocalServer server;
    std::shared_ptr<FormLocationController> picker = FormLocationController::make("", std::nullopt);
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::size_t sent = 0;
};
VELTRA_FIXTURE_STARTS_SERVERS(FormLocationSearchTest);

TEST_F(FormLocationSearchTest, BeginningToEditAnEmptyBarFadesTheListInWithNoResults) {
    // The table is part of the picker's view from the start and merely transparent, so showing and
    // hiding it is a change of alpha and not of the view tree.
    EXPECT_EQ(search()->tableView()->alpha(), 0);
    EXPECT_EQ(search()->tableView()->superview(), picker->view());
    ASSERT_TRUE(field()->becomeFirstResponder());
    EXPECT_EQ(search()->tableView()->alpha(), 1);
    EXPECT_EQ(search()->overlay()->alpha(), 1);
    EXPECT_TRUE(picker->searchBar()->showsCancelButton());
    // An empty bar has nothing to complete, so no completer is made and, as the last line of the
    // test checks, no request goes out.
    EXPECT_EQ(search()->searchCompleter(), nullptr);
    auto empty = std::dynamic_pointer_cast<EmptyListControllerView>(search()->emptyListView());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->superview(), search()->overlay());
    EXPECT_EQ(empty->messageLabel()->text(), "No search results found");
    window->layoutIfNeeded();

    field()->resignFirstResponder();
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(search()->tableView()->alpha(), 0);
    EXPECT_EQ(search()->overlay()->alpha(), 0);
    EXPECT_FALSE(picker->searchBar()->showsCancelButton());
    EXPECT_TRUE(gazetteer->searchQueries().empty());
}

TEST_F(FormLocationSearchTest, TypingListsSuggestionsAndAChosenOneMovesThePinWhenItsSearchAnswers) {
    ASSERT_TRUE(field()->becomeFirstResponder());
    type("dam");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Dam 1 / Amsterdam", "Damrak 1 / Amsterdam"}));
    EXPECT_EQ(rowTitles(), titles());
    EXPECT_EQ(search()->emptyListView(), nullptr);
    type("r");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Damrak 1 / Amsterdam"}));
    // The query is the whole text of the bar and not just the letter added last.
    EXPECT_EQ(gazetteer->searchQueries().back(), "damr");

    // The title is the address at once; the marker and the coordinates follow the search.
    sent = gazetteer->searchQueries().size();
    // Holding the answer keeps the time between tap and answer open, so that the half-finished
    // state can be checked: address set, coordinates and marker still missing.
    gazetteer->hold();
    search()->tableView()->tapRow(0);
    EXPECT_EQ(field()->text(), "Damrak 1");
    EXPECT_FALSE(field()->isFirstResponder());
    EXPECT_EQ(picker->address(), "Damrak 1");
    EXPECT_FALSE(picker->coordinates());
    EXPECT_TRUE(picker->map()->mapView()->annotations().empty());
    gazetteer->release();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return picker->coordinates().has_value(); }));
    // The second search asks for title and subtitle joined by a space, which tells this Damrak 1
    // from one in another city. The address stays the title alone.
    EXPECT_EQ(gazetteer->searchQueries().back(), "Damrak 1 Amsterdam");
    EXPECT_EQ(picker->coordinates(), (CLLocationCoordinate2D{52.3759, 4.8975}));
    const auto& mapView = picker->map()->mapView();
    ASSERT_EQ(mapView->annotations().size(), 1u);
    EXPECT_EQ(mapView->annotations()[0]->title(), "Damrak 1");
    EXPECT_TRUE(mapView->lastRegionChangeWasAnimated());
    EXPECT_EQ(picker->address(), "Damrak 1");
    // The list fades out and lets its suggestions go.
    EXPECT_EQ(search()->tableView()->alpha(), 0);
    EXPECT_TRUE(search()->searchResults().empty());
}

TEST_F(FormLocationSearchTest, AnAnswerToAnOlderQueryIsDropped) {
    ASSERT_TRUE(field()->becomeFirstResponder());
    gazetteer->hold();
    field()->insertText("d");
    // Deleting the letter before its request has reached the gazetteer would leave no late answer
    // to drop, so the test first waits until the request is there.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return gazetteer->searchQueries().size() == 1; }));
    // Emptied while the gazetteer still thinks: the next query starts afresh.
    field()->deleteBackward();
    EXPECT_EQ(search()->searchCompleter(), nullptr);
    EXPECT_NE(search()->emptyListView(), nullptr);
    field()->insertText("p");
    gazetteer->release();
    settle();
    // Both answers are let go together. Had the one for "d" been taken, the list would not hold
    // just the place that matches "p".
    EXPECT_EQ(titles(), (std::vector<std::string>{"Pier 7 / "}));
    EXPECT_EQ(gazetteer->searchQueries().back(), "p");
}

TEST_F(FormLocationSearchTest, AnAnswerForAPickerThatWentIsDropped) {
    ASSERT_TRUE(field()->becomeFirstResponder());
    type("cool");
    ASSERT_EQ(search()->searchResults().size(), 1u);
    const auto before = gazetteer->searchQueries().size();
    gazetteer->hold();
    search()->tableView()->tapRow(0);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return gazetteer->searchQueries().size() > before; }));
    // A weak pointer watches the search without keeping it alive. A plain copy would make the
    // check below fail by itself.
    std::weak_ptr<FormLocationSearch> gone = search();
    // The window and the fixture each hold the picker, so both must let go before it can be
    // destroyed.
    window->setRootViewController(UIViewController::make());
    picker.reset();
    ASSERT_TRUE(drainMainQueue());
    // The search dies while its request is still out, so a waiting request must not own it.
    // Releasing the answer afterwards checks that it finds no one and does no harm.
    EXPECT_TRUE(gone.expired());
    gazetteer->release();
    ASSERT_TRUE(drainMainQueue());
}

TEST_F(FormLocationSearchTest, ACompleterFailureShowsOneErrorViewUntilOnlineRestartsTheQuery) {
    ASSERT_TRUE(field()->becomeFirstResponder());
    type("dam");
    ASSERT_EQ(search()->searchResults().size(), 2u);
    gazetteer->setFailureStatus(503);
    type("r");
    EXPECT_TRUE(search()->searchResults().empty());
    EXPECT_TRUE(search()->tableView()->visibleCells().empty());
    // A copy and not a reference: it keeps the view alive after the search has dropped it, so its
    // superview can still be asked for at the end.
    const auto shown = search()->errorView();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->superview(), search()->overlay());
    EXPECT_EQ(LocationErrorView::message(shown->error()), generalErrorText);
    // A second failure neither stacks nor replaces it.
    type("a");
    // Compares pointers, so a new view with the same message would fail here.
    EXPECT_EQ(search()->errorView(), shown);

    gazetteer->setFailureStatus(std::nullopt);
    const auto before = gazetteer->searchQueries().size();
    // Tells the search directly instead of going through the shared monitor, so no other listener
    // is involved and the moment is fixed.
    search()->networkStatusChanged(VKTNetworkStatusChangeEvent::online);
    ASSERT_TRUE(drainMainQueue());
    settle();
    EXPECT_EQ(search()->errorView(), nullptr);
    EXPECT_EQ(shown->superview(), nullptr);
    // Going online repeats the current text "damra" once, and not each of the queries that failed.
    EXPECT_EQ(gazetteer->searchQueries().size(), before + 1);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Damrak 1 / Amsterdam"}));
}

TEST_F(FormLocationSearchTest, AFailedSearchOfASuggestionShowsTheMapsErrorAndKeepsTheAddress) {
    ASSERT_TRUE(field()->becomeFirstResponder());
    type("cool");
    ASSERT_EQ(search()->searchResults().size(), 1u);
    // Set only after the suggestions have arrived, so that the completer succeeds and just the
    // search of the chosen row fails.
    gazetteer->setFailureStatus(500);
    sent = gazetteer->searchQueries().size();
    choose(0);
    // This error belongs to the map and not to the list's overlay, since the list is already
    // closing when the chosen place can't be found.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return picker->map()->errorView() != nullptr; }));
    EXPECT_EQ(LocationErrorView::message(picker->map()->errorView()->error()), generalErrorText);
    EXPECT_EQ(picker->address(), "Coolsingel 40");
    EXPECT_FALSE(picker->coordinates());
    EXPECT_TRUE(picker->map()->mapView()->annotations().empty());
}

TEST_F(FormLocationSearchTest, TheCancelButtonConfirmsTheTypedTextAndClearsTheMarker) {
    // Starts from a known place, because the fixture's own picker has no marker that cancelling
    // could clear. The window must be given the new picker as well, or the field would sit in no
    // window and could not take the focus.
    picker = FormLocationController::make("Dam 1", CLLocationCoordinate2D{52.3731, 4.8926});
    window->setRootViewController(picker);
    window->layoutIfNeeded();
    ASSERT_EQ(picker->map()->mapView()->annotations().size(), 1u);
    ASSERT_TRUE(field()->becomeFirstResponder());
    // Empties the bar first, since typing adds to the text already there.
    field()->setText("");
    type("Somewhere 5");
    search()->searchBarCancelButtonClicked();
    EXPECT_FALSE(field()->isFirstResponder());
    EXPECT_EQ(picker->address(), "Somewhere 5");
    // The typed text names no resolved place, so the old coordinates must go with the old address.
    // Keeping them would pair "Somewhere 5" with the position of Dam 1.
    EXPECT_FALSE(picker->coordinates());
    EXPECT_TRUE(picker->map()->mapView()->annotations().empty());
}

TEST_F(FormLocationSearchTest, TheKeyboardRaisesTheEmptyViewByHalfItsHeightAboveTheSafeArea) {
    ASSERT_TRUE(field()->becomeFirstResponder());
    const auto& table = search()->tableView();
    window->layoutIfNeeded();
    const auto middle = [](const UIView& view) {
        return view.frame().origin.y + view.frame().size.height / 2;
    };
    // Measures the resting position with the keyboard height set to zero, so the check below
    // depends on the difference alone and not on the window's size.
    search()->keyboardHeightDidChange(0);
    window->layoutIfNeeded();
    const CGFloat centred = middle(*search()->emptyListView());
    search()->keyboardHeightDidChange(300);
    window->layoutIfNeeded();
    // An area that loses 300 points at its bottom has its middle 300 / 2 = 150 points higher. The
    // table keeps its frame and takes the full 300 as an inset, so its last rows can be scrolled
    // clear of the keyboard.
    EXPECT_DOUBLE_EQ(middle(*search()->emptyListView()), centred - 150);
    EXPECT_EQ(table->contentInset().bottom, 300);
    EXPECT_EQ(table->scrollIndicatorInsets().bottom, 300);
}

TEST_F(FormLocationSearchTest, TheSuggestionsListDraws) {
    // Declared before the first assertion, so that it also covers a test that returns early.
    TestPictures::PictureOnFailure guard(*window, "location-suggestions");
    ASSERT_TRUE(field()->becomeFirstResponder());
    type("dam");
    ASSERT_EQ(search()->searchResults().size(), 2u);
    window->layoutIfNeeded();
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*picker->view()),
        "VeltraMobileClient/Tests/Location/Pictures/location-suggestions.png", {16, 0.003}));
}

using FormLocationSearchDeathTest = FormLocationSearchTest;
// The same fixture under a second name: GoogleTest runs suites whose name ends in DeathTest before
// the others, while few threads have been started, because a death test may fork the process.
VELTRA_FIXTURE_STARTS_SERVERS(FormLocationSearchDeathTest);

TEST_F(FormLocationSearchDeathTest, ACellOfAnotherClassStopsTheProcess) {
    const auto& table = search()->tableView();
    // Registers a plain cell under the search's own identifier, so dequeuing succeeds but yields a
    // class that the search can't use for a suggestion.
    table->registerCell<UITableViewCell>(FormLocationSearch::cellReuseIdendifier);
    // The statement runs in a child process, so the fixture here goes on unchanged. The text is
    // matched against what the child writes to standard error.
    EXPECT_DEATH(search()->cellForRow(*table, 0),
                 "Can not dequeue reusable cell in FormLocationSearch");
}

}  // namespace

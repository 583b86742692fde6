// Every screen the native layout offers, walked into and back out of by taps alone, as a person
// finds the way: each case of Home and its tabs, the Work tab and a case of it, each page of the
// More menu, the case search, a case it found and the search ended by Escape, the Create sheet, the
// form it opens in the drawer, the log-off question and the login screen it leads to. Back is the
// back button the bar shows or the screen's own close control; a screen without one, or one that
// shows an error, ends the leg.

#include "Tour/Tour.h"

namespace {

// Taps the way back the bar in front shows, then waits until `leaving` is gone.
void tapBack(const TourScreen& screen, const boost::json::object& leaving,
             std::source_location where = std::source_location::current()) {
    const auto views = screen.views(where);
    const auto back = backButtonInTree(views.tree());
    require(back.has_value(), "a dead end: the bar shows no way back", where);
    screen.tapAt(*back, where);
    screen.waitForGone(leaving, 30, where);
}

// Leaves a page of the More menu by the tab bar, for Home.
void backHome(const TourScreen& screen,
              std::source_location where = std::source_location::current()) {
    screen.tapText("Home", where);
    screen.waitFor({{"text", "Home"}, {"selected", true}}, 30, where);
}

}  // namespace

TEST_F(Tour, EveryNativeScreenAndBack) {
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    ASSERT_NO_FATAL_FAILURE(startClient());
    const auto& s = screen();

    std::vector<Step> steps{
        {.name = "native-home",
         .run = [] {},
         .shows = {{{"text", "Home"}, {"selected", true}},
                   viewText("Claim nine"),
                   viewText("Roof repair"),
                   viewText("Water damage")}},
    };
    // Each case of Home opens as itself, and its back button leads to Home again.
    struct Case {
        const char* name;
        const char* step;
        const char* back;
    };
    for (const auto& [name, step, back] :
         {Case{"Roof repair", "roof-repair", "roof-repair-back"},
          Case{"Water damage", "water-damage", "water-damage-back"}}) {
        steps.push_back({.name = step,
                         .run = [&s, name] { s.tapText(name); },
                         .shows = {viewText(name), viewText("Summary"), viewText("History")}});
        steps.push_back(
            {.name = back,
             .run = [&s] { tapBack(s, viewText("Summary")); },
             .shows = {{{"text", "Home"}, {"selected", true}}, viewText("Claim nine")}});
    }
    const std::vector<Step> rest{
        // The claim, its tabs, and back.
        {.name = "claim",
         .run = [&] { s.tapText("Claim nine"); },
         .shows = {viewText("Claim nine"), viewText("Summary"), viewText("Details"),
                   viewText("History"), viewText("Notes")}},
        {.name = "claim-history",
         .run = [&] { s.tapText("History"); },
         // The history's heading, a page of the demo application in the tab.
         .shows = {viewKind("WKWebView")},
         .colours = {portalHeader}},
        {.name = "claim-notes",
         .run = [&] { s.tapText("Notes"); },
         .shows = {viewText("Call the owner before the visit")}},
        {.name = "claim-details",
         .run = [&] { s.tapText("Details"); },
         .shows = {viewText("Summary")}},
        {.name = "claim-back",
         .run = [&] { tapBack(s, viewText("Summary")); },
         .shows = {{{"text", "Home"}, {"selected", true}}, viewText("Roof repair")}},
        {.name = "work-tab",
         .run = [&] { s.tapText("Work"); },
         .shows = {{{"text", "Work"}, {"selected", true}}, viewText("Roof repair")}},
        {.name = "work-case",
         .run = [&] { s.tapText("Roof repair"); },
         .shows = {viewText("Roof repair"), viewText("Summary")}},
        {.name = "work-case-back",
         .run = [&] { tapBack(s, viewText("Summary")); },
         .shows = {{{"text", "Work"}, {"selected", true}}, viewText("Water damage")}},
        // Each page of the More menu, and Home again by the tab bar.
        {.name = "more-menu",
         .run = [&] { s.tapText("More"); },
         .shows = {viewText("Reports"), viewText("Team"), viewText("Settings"),
                   viewText("Search")}},
        {.name = "more-reports",
         .run = [&] { s.tapText("Reports"); },
         .shows = {{{"text", "More"}, {"selected", true}}, viewText("Claims opened")}},
        {.name = "more-team",
         .run =
             [&] {
                 backHome(s);
                 s.tapText("More");
                 s.tapText("Team");
             },
         .shows = {{{"text", "More"}, {"selected", true}}, viewText("Grace Hopper")}},
        {.name = "more-settings",
         .run =
             [&] {
                 backHome(s);
                 s.tapText("More");
                 s.tapText("Settings");
             },
         .shows = {{{"text", "More"}, {"selected", true}}, viewText("Notifications")}},
        {.name = "more-search",
         .run =
             [&] {
                 backHome(s);
                 s.tapText("More");
                 s.tapText("Search");
                 s.waitFor(viewId("vka_case_search_field"));
                 s.tap(viewId("vka_case_search_field"));
                 s.type("Claim");
             },
         .shows = {viewText("Claim for the qxorder window"), viewText("Cancel")}},
        {.name = "search-result",
         .run = [&] { s.tapText("Claim for the qxorder window"); },
         .shows = {viewText("Claim nine"), viewText("Summary")}},
        // Back on the search as it was: its field in front, where a finger reaches it, and its
        // result, which opens the case again.
        {.name = "search-result-back",
         .run =
             [&] {
                 tapBack(s, viewText("Summary"));
                 s.tap(viewId("vka_case_search_field"));
             },
         .shows = {viewId("vka_case_search_field"), viewText("Claim for the qxorder window")}},
        {.name = "search-result-again",
         .run = [&] { s.tapText("Claim for the qxorder window"); },
         .shows = {viewText("Claim nine"), viewText("Summary")}},
        // The search ends by Escape: the typing first, then the search.
        {.name = "search-escaped",
         .run =
             [&] {
                 tapBack(s, viewText("Summary"));
                 s.tap(viewId("vka_case_search_field"));
                 s.key("escape");
                 s.key("escape");
                 s.waitForGone(viewText("Cancel"));
             },
         .shows = {viewId("vka_case_search_field"), {{"text", "More"}, {"selected", true}}}},
        {.name = "search-again-back",
         .run = [&] { backHome(s); },
         .shows = {{{"text", "Home"}, {"selected", true}}, viewText("Claim nine")}},
        // The Create sheet, closed by its Cancel; then its form in the drawer, closed by the
        // drawer's close button.
        {.name = "create-sheet",
         .run = [&] { s.tapText("Create"); },
         .shows = {viewText("Order"), viewText("Cancel")}},
        {.name = "create-sheet-cancelled",
         .run =
             [&] {
                 s.tapText("Cancel");
                 s.waitForGone(viewText("Order"));
             },
         .shows = {{{"text", "Home"}, {"selected", true}}, viewText("Claim nine")}},
        {.name = "create-form",
         .run =
             [&] {
                 s.tapText("Create");
                 s.waitFor(viewText("Order"));
                 s.tapText("Order");
             },
         .shows = {viewText("New Order (O-1001) - Review"), viewId("vka_drawer_close_button")}},
        // The created case's form asks before it goes.
        {.name = "create-form-close",
         .run = [&] { s.tap(viewId("vka_drawer_close_button")); },
         .shows = {viewText("Unsaved changes"), viewText("Discard")}},
        {.name = "create-form-discarded",
         .run =
             [&] {
                 s.tapText("Discard");
                 s.waitForGone(viewId("vka_drawer_close_button"));
             },
         .shows = {{{"text", "Home"}, {"selected", true}}, viewText("Claim nine")}},
        // The log-off question, answered Cancel.
        {.name = "log-off-question",
         .run = [&] { s.tapText("Log off"); },
         .shows = {viewText("Are you sure you want to log off?"), viewText("Cancel")}},
        {.name = "log-off-cancelled",
         .run =
             [&] {
                 s.tapText("Cancel");
                 s.waitForGone(viewText("Are you sure you want to log off?"));
             },
         .shows = {{{"text", "Home"}, {"selected", true}}, viewText("Claim nine")}},
        // The log-off question, answered Log off: the login screen, its button in sight.
        {.name = "logged-off",
         .run =
             [&] {
                 s.tapText("Log off");
                 s.waitFor(viewText("Are you sure you want to log off?"));
                 s.tapText("Log off");
             },
         .shows = {viewId("vka_login_button"), viewText("Log in again")}},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    walk(steps);
    finish();
}

// A case worked through under the native layout: opened from Home's list, its assignment's form
// filled in field by field (texts, numbers, a date, a line item added, options, a check box,
// parts from a table and a file, a user picked, an address typed, a field an expression shows
// with its additional information, a data page's option, a tag from a multiselect, and rich
// text from its editor), submitted, the server's validation errors shown on their fields, fixed
// and submitted again to the server's confirmation; then the case found by the search, opened by
// its URL, its creator's details shown, its deferred Notes loaded, the case followed, and its
// child case opened from the link of the child's assignment.

#include <fmt/format.h>

#include "Tour/Tour.h"

namespace {

using namespace std::chrono_literals;

// The part of the window where the drawer's form shows its fields.
constexpr double formTop = 240, formBottom = 790;

// Scrolls the form until the field of `kind` under the label shows, and taps it (unless `tap`
// is false). With no `kind`, the view showing the label itself. The form may still be settling
// (a keyboard going away), so it looks again, the device's clock moved on between looks.
void tapField(const TourScreen& screen, const std::string& label,
              const std::string& kind = "FormTextField", bool tap = true,
              std::source_location where = std::source_location::current()) {
    // Whatever is focused first lets go: a focused field keeps the form scrolled to it. With
    // nothing focused the key is refused, which is as good.
    (void)screen.tryKey("return");
    // The device's clock moves on past the keyboard's going away and the scroll it brings.
    screen.sleep(1, where);
    const auto what = kind.empty() ? "view" : kind;
    waitUntil(
        fmt::format("the form showing the {} of \"{}\"", what, label),
        [&] {
            const auto views = screen.views(where);
            const auto frame = kind.empty() ? views.last("text", label) : views.after(label, kind);
            require(frame.has_value(), fmt::format("no {} showing \"{}\"", what, label), where);
            const double top = frame->origin.y, bottom = top + frame->size.height;
            if (top >= formTop && bottom <= formBottom) {
                if (tap)
                    screen.tapAt(*frame, where);
                return true;
            }
            screen.scroll({{"id", "vka_form_scrollview"}, {"dy", top - (formTop + formBottom) / 2}},
                          where);
            return false;
        },
        30s, [&] { screen.sleep(1, where); }, where);
}

void typeInto(const TourScreen& screen, const std::string& label, const std::string& text,
              const std::string& kind = "FormTextField",
              std::source_location where = std::source_location::current()) {
    tapField(screen, label, kind, true, where);
    screen.type(text, where);
    // Done: a focused field would keep the form scrolled to it. Return ends a one-line field;
    // a text area takes it as a new line, so its editing ends with Escape.
    screen.key(kind == "FormTextArea" ? "escape" : "return", where);
}

// Turns the wheel of the picker board a little and takes its choice.
void pickOnTheBoard(const TourScreen& screen) {
    const auto board = screen.located(viewId("vka_picker_board"));
    const auto& frame = board.at("frame").as_array();
    const double middle = frame[1].to_number<double>() + frame[3].to_number<double>() / 2;
    screen.command({{"action", "swipe"}, {"x", 195}, {"y", middle}, {"dy", -80}});
    screen.tapText("Select");
    screen.waitForGone(viewId("vka_picker_board"));
}

// Scrolls the case screen by `dy` at a time until the view showing `text` is in sight between
// the header and the tab bar.
void scrollTheCaseTo(const TourScreen& screen, const std::string& text, double dy) {
    waitUntil(
        fmt::format("the case showing \"{}\"", text),
        [&] {
            const auto frame = screen.views().last("text", text);
            return frame && frame->origin.y >= 150 && frame->origin.y + frame->size.height <= 760;
        },
        30s,
        [&] {
            screen.scroll({{"x", 195}, {"y", 600}, {"dy", dy}});
        });
}

// Ticks the check box of the table's row showing `row`.
void tickRow(const TourScreen& screen, const std::string& row) {
    const auto box = screen.views().before(row, "CheckboxView");
    require(box.has_value(), "no check box on the row of \"" + row + "\"");
    screen.tapAt(*box);
}

// What the form's rich-text field under "Description" draws.
std::vector<std::uint32_t> descriptionOnTheForm(const TourScreen& screen) {
    const auto field = screen.views().after("Description", "RichTextView");
    require(field.has_value(), "no rich-text field under \"Description\"");
    return coloursIn(screen.picture(), *field);
}

}  // namespace

TEST_F(Tour, TheCaseWorkedThrough) {
    ASSERT_NO_FATAL_FAILURE(editConfiguration({nativeLayout}));
    ASSERT_NO_FATAL_FAILURE(startClient());
    const boost::json::object reviewTitle{{"id", "vka_drawer_title_label"}, {"text", "Review"}};
    const auto& s = screen();
    std::vector<std::uint32_t> description;

    walk({
        {.name = "home-list",
         .run = [] {},
         .shows = {viewText("Claim nine"), viewText("Roof repair")}},
        {.name = "case-from-list",
         .run = [&] { s.tapText("Claim nine"); },
         .shows = {viewText("Summary"), viewText("Go")}},
        // The claim's own review, named after its assignment.
        {.name = "assignment-form",
         .run = [&] { s.tapText("Go"); },
         .shows = {reviewTitle, viewText("Email")}},
        {.name = "texts-typed",
         .run =
             [&] {
                 typeInto(s, "Name *", " King");
                 // Not an address: the server will refuse it.
                 typeInto(s, "Email", "ada");
                 typeInto(s, "Website", "qx.example.org");
             },
         .shows = {viewText("qx.example.org")}},
        {.name = "numbers-typed",
         .run =
             [&] {
                 // 1200, more than the server allows.
                 typeInto(s, "Count", "00");
                 typeInto(s, "Price", "19.99");
                 typeInto(s, "Share", "15");
             },
         .shows = {viewText("1200")}},
        {.name = "date-picked",
         .run =
             [&] {
                 tapField(s, "Due date");
                 pickOnTheBoard(s);
                 s.waitForGone(viewText("12/24/26"));
             },
         .shows = {viewText("Due date")}},
        {.name = "text-area-typed",
         .run = [&] { typeInto(s, "Notes", "Leave at the door", "FormTextArea"); },
         .shows = {viewText("Leave at the door")}},
        {.name = "options-picked",
         .run =
             [&] {
                 tapField(s, "Urgent", "FormSwitch");
                 tapField(s, "Size");
                 pickOnTheBoard(s);
                 s.waitForGone(viewText("Medium"));
                 tapField(s, "Colour", "CheckboxView");
             },
         .shows = {viewText("Colour")}},
        {.name = "city-choices",
         .run = [&] { tapField(s, "City"); },
         .shows = {viewId("vka_autocomplete_search"), viewText("Berlin")}},
        {.name = "city-picked",
         .run =
             [&] {
                 s.tapText("Berlin");
                 s.waitForGone(viewId("vka_autocomplete_search"));
             },
         .shows = {viewText("Berlin")}},
        {.name = "attachment-menu",
         .run = [&] { tapField(s, "Scan", "FormSelectAttachment"); },
         .shows = {viewText("Select Photo")}},
        {.name = "photos",
         .run = [&] { s.tapText("Select Photo"); },
         .shows = {viewId("IMG_0002.JPG")}},
        {.name = "file-attached",
         .run =
             [&] {
                 s.tap(viewId("IMG_0002.JPG"));
                 s.waitForGone(viewText("Photos"));
                 // The form lays itself out anew while the photo goes up: the row may move out
                 // of sight again.
                 waitUntil("the attached photo's row", [&] {
                     tapField(s, "Scan", "FormAttachment", false);
                     return s.showsWithin(viewText("JPG file"), 1);
                 });
             },
         .shows = {viewText("JPG file")}},
        {.name = "line-item-added",
         .run =
             [&] {
                 // The two lines of the case, and a third one added under them.
                 tapField(s, "Add item", "");
                 s.waitFor(viewText("3/3"));
                 EXPECT_EQ(s.views().count("id", "vka_embedded_list_delete_record"), 3u);
                 tapField(s, "Add item", "", false);
             },
         .shows = {viewText("3/3"), viewText("Add item")}},
        {.name = "parts-table",
         .run =
             [&] {
                 tapField(s, "Parts", "RecordListValueView.LinkButton");
                 s.waitFor(viewText("Search parts"));
                 // The table lists its rows once a filter holds something: the parts of one
                 // maker, the case's own "Hinge" among them, ticked.
                 const auto filter = s.views().after("Maker", "FormTextField");
                 require(filter.has_value(), "no filter field under \"Maker\"");
                 s.tapAt(*filter);
                 s.type("Qz Forge");
                 s.key("return");
                 s.tapText("Search");
             },
         .shows = {viewText("Search parts"), viewText("Hinge"), viewText("Spring"),
                   viewText("2 result(s) (1 selected)")}},
        {.name = "part-picked",
         .run =
             [&] {
                 tickRow(s, "Spring");
                 // "Spring" joins the case's own "Hinge".
                 s.waitFor(viewText("2 result(s) (2 selected)"));
                 s.tapText("Selected");
                 // Only the ticked rows stay under the table's counters (the case under the
                 // drawer lists the same parts, so their names cannot tell); the unticked row
                 // fades out on the device's clock.
                 waitUntil(
                     "two rows under the table's counters",
                     [&] {
                         return s.views().countAfter("2 result(s) (2 selected)", "CheckboxView") ==
                                2;
                     },
                     30s, [&] { s.sleep(0.1); });
             },
         .shows = {viewText("Spring"), viewText("Hinge")}},
        {.name = "part-in-the-form",
         .run =
             [&] {
                 s.tap(viewId("vka_drawer_back_button"));
                 s.waitForGone(viewText("Search parts"));
             },
         .shows = {reviewTitle, viewText("2 result(s) (2 selected)")}},
        {.name = "owner-choices",
         .run = [&] { tapField(s, "Owner"); },
         .shows = {viewId("vka_autocomplete_search"), viewText("Grace Hopper")}},
        {.name = "owner-picked",
         .run =
             [&] {
                 s.tapText("Grace Hopper");
                 s.waitForGone(viewId("vka_autocomplete_search"));
             },
         .shows = {viewText("Grace Hopper")}},
        {.name = "address-typed",
         .run =
             [&] {
                 typeInto(s, "Address line", "Damrak 1");
                 typeInto(s, "Town", "Amsterdam");
             },
         .shows = {viewText("Damrak 1")}},
        {.name = "gift-message-shown",
         .run =
             [&] {
                 s.waitForGone(viewText("Gift message"));
                 tapField(s, "Gift", "FormSwitch");
             },
         .shows = {viewText("Gift message")}},
        {.name = "additional-info",
         .run = [&] { tapField(s, "Gift message", ""); },
         .shows = {viewText("Additional info"), viewId("vka_form_additional_info_close")}},
        {.name = "shelf-picked",
         .run =
             [&] {
                 s.tap(viewId("vka_form_additional_info_close"));
                 s.waitForGone(viewText("Additional info"));
                 tapField(s, "Shelf");
                 pickOnTheBoard(s);
             },
         .shows = {viewText("Aisle one")}},
        {.name = "tags-and-creator",
         .run = [&] { tapField(s, "Created by", "", false); },
         .shows = {viewText("Created by"), viewText("Tags")}},
        {.name = "tags-table",
         .run = [&] { tapField(s, "Tags", "RecordListValueView.LinkButton"); },
         .shows = {viewText("Fragile")}},
        {.name = "tag-picked",
         .run =
             [&] {
                 tickRow(s, "Fragile");
                 s.waitFor(viewText("2 result(s) (1 selected)"));
                 s.tap(viewId("vka_drawer_back_button"));
             },
         .shows = {reviewTitle, viewText("Fragile")}},
        {.name = "rich-text-editor",
         .run =
             [&] {
                 tapField(s, "Description", "RichTextView", false);
                 description = descriptionOnTheForm(s);
                 s.tap(viewId("vka_rte_show_editor"));
                 s.waitFor({{"id", "vka_drawer_title_label"}, {"text", "Description"}});
                 // The editor's page (over the form's own) takes the typing once it has loaded
                 // (its spinner gone) and a tap put the caret in it, which the page tells a
                 // moment later.
                 waitUntil("the editor's page loaded",
                           [&] { return s.views().count("kind", "UIActivityIndicatorView") == 0; });
                 waitUntil("the editor taking the typing", [&] {
                     s.tapLast("id", "vka_rte_control");
                     return s.driver().type(" Ring twice").status == 200;
                 });
             },
         .shows = {{{"id", "vka_drawer_title_label"}, {"text", "Description"}},
                   viewId("vka_drawer_back_button")}},
        // Back on the claim's review, whose own page draws the edited text a moment later (the
        // submit shows that it holds it).
        {.name = "rich-text-back",
         .run =
             [&] {
                 s.tap(viewId("vka_drawer_back_button"));
                 s.waitForGone({{"id", "vka_drawer_title_label"}, {"text", "Description"}});
                 tapField(s, "Description", "RichTextView", false);
                 waitUntil("the form's page drawing the edited description",
                           [&] { return descriptionOnTheForm(s) != description; });
             },
         .shows = {reviewTitle, viewId("vka_drawer_close_button"), viewText("Description"),
                   viewId("vka_rte_control")}},
        {.name = "validation-errors",
         .run =
             [&] {
                 s.tapText("Submit");
                 // The submit carried what the rich-text editor took.
                 waitForServer("Ring twice");
             },
         // Each under its own field.
         .shows = {viewText("Fix the form"), viewText("Email: Enter an address with an @"),
                   viewText("Count: Enter at most 100")}},
        {.name = "errors-fixed",
         .run =
             [&] {
                 typeInto(s, "Email", "@qx.example.org");
                 tapField(s, "Count");
                 for (int i = 0; i < 2; ++i)
                     s.key("backspace");
                 s.key("return");
                 // A changed field lets its server error go.
                 s.waitForGone(viewText("Count: Enter at most 100"));
             },
         .shows = {viewText("ada@qx.example.org"), viewText("12")}},
        {.name = "submitted",
         .run =
             [&] {
                 s.tapText("Submit");
                 s.waitFor(viewText("Thank you! Claim Q-9 is on its way."));
                 s.waitForGone(reviewTitle);
                 // Until the note has slid in above the tab bar (it takes under a second of the
                 // device's clock, and stays five).
                 waitUntil(
                     "the note above the tab bar",
                     [&] {
                         const auto views = s.views();
                         const auto toast = views.first("id", "vka_toast_view");
                         const auto bar = views.first("kind", "UITabBar");
                         return toast && bar &&
                                toast->origin.y + toast->size.height <= bar->origin.y;
                     },
                     30s, [&] { s.sleep(0.1); });
             },
         .shows = {viewText("Thank you! Claim Q-9 is on its way."), viewId("vka_toast_view")}},
        {.name = "case-search",
         .run =
             [&] {
                 s.tapText("More");
                 s.waitFor(viewText("Search"));
                 s.tapText("Search");
                 s.waitFor(viewId("vka_case_search_field"));
                 s.tap(viewId("vka_case_search_field"));
                 s.type("Q-9");
             },
         .shows = {viewText("Claim for the qxorder window")}},
        {.name = "case-from-search",
         .run = [&] { s.tapText("Claim for the qxorder window"); },
         .shows = {viewText("Summary")}},
        {.name = "case-view",
         .run =
             [&] {
                 s.control({{"name", "openURL"},
                            {"url", serverOrigin() + "/kxweb/KXAuth/app/DemoApp/case/Q-9"}});
             },
         .shows = {viewText("Summary"), viewText("Claim nine"), viewText("Details"),
                   viewText("History"), viewText("Notes")}},
        {.name = "case-operator-details",
         .run =
             [&] {
                 // Who created the claim and when, under its Details; a tap shows the user's
                 // details.
                 const std::string creator = "Grace Hopper \u00B7 12/1/26, 9:30\u202FAM";
                 scrollTheCaseTo(s, creator, 200);
                 s.tapText(creator);
             },
         .shows = {viewId("vka_user_detail_Controller"), viewText("Planner"),
                   viewText("grace@qx.example.org")}},
        {.name = "notes-tab",
         .run =
             [&] {
                 s.tap(viewId("vka_drawer_close_button"));
                 s.waitForGone(viewId("vka_user_detail_Controller"));
                 scrollTheCaseTo(s, "Notes", -200);
                 s.tapText("Notes");
             },
         // The tab's deferred section, from the server.
         .shows = {viewText("Call the owner before the visit"), viewText("Written by")}},
        {.name = "case-followed",
         .run =
             [&] {
                 // The header's star, left of its menu of actions without an icon.
                 std::optional<CGRect> star;
                 for (const auto& item : s.views().ofKind("UIBarButtonItem")) {
                     if (item.origin.x > 195 && (!star || item.origin.x < star->origin.x))
                         star = item;
                 }
                 require(star.has_value(), "no icon on the case's header");
                 s.tapAt(*star);
                 // The server hears the demo's user follow the claim.
                 waitForServer(
                     "Demo case API: POST /kxweb/KXAuth/app/DemoApp/api/application/v2/cases/"
                     "ORG-APP-WORK Q-9/followers");
             },
         .shows = {viewText("Claim nine"), viewText("Notes")}},
        {.name = "child-case-from-its-link",
         .run =
             [&] {
                 // The fix's row names its own case S-3 by a link, under the header once the
                 // Notes were scrolled to.
                 scrollTheCaseTo(s, "Fix", -200);
                 s.waitFor({{"link", "S-3"}});
                 s.tap({{"link", "S-3"}});
             },
         .shows = {viewText("Hinge fix"), viewText("Assignments (1)"), viewText("Go")}},
    });
    finish();
}

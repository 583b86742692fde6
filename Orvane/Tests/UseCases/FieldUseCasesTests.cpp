// The use cases of single fields, over widgets of the harness: validation per kind, the options of
// a selectable field, a field's state refreshed from a page of case content, and the first rows
// of a table selection.

#include <gtest/gtest.h>

#include "Orvane/Metadata/FieldElements.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/UseCases/SelectableOptions.h"
#include "Orvane/Widgets/Model/WidgetQueries.h"
#include "Orvane/Widgets/View/Intent.h"

namespace orvane {
namespace {

using testing::TreeHarness;
using view::FieldStateError;

// Drives the use cases of single fields on small widget trees and JSON content built in memory.
// `parsedPage` turns JSON text into the content that option parsing, refreshes and table selection
// read, while `required` and `leaf` make a field state and the widget around it. Validation works
// on a live widget, so what is queued on the harness's dispatchers must run before the widget's
// state is read; option parsing and refreshing are static calls that need no harness. A refresh
// returns the state to show and writes ids and click handlers into the internal state passed to
// it.
PageRef parsedPage(const std::string& json) {
    return *parsePageElement(json)->page();
}

// `change` runs last, so a case can undo any default set here, such as turning `required` back to
// false.
template <class S>
std::shared_ptr<S> required(std::string value, std::function<void(S&)> change = {}) {
    auto state = std::make_shared<S>();
    state->name = "qxField";
    state->label = "Field";
    state->value = std::move(value);
    state->required = true;
    if (change)
        change(*state);
    return state;
}

// A field widget of `state` with the field delegates.
WidgetPtr leaf(TreeHarness& harness, view::WidgetStatePtr state,
               view::WidgetInternalState internal = {}) {
    auto tree = std::make_shared<widgets::WidgetTree>();
    tree->id = harness.nextId();
    tree->state = std::move(state);
    // A caller may give internal state with just an attachment part, as one validation case does.
    // The field part is then added, and one already given is kept.
    if (!internal.field)
        internal.field = view::FieldSubState{};
    tree->internalState = std::move(internal);
    tree->delegates = {view::delegates::fieldSetProperties(), view::delegates::field()};
    return view::buildWidgetTree(*harness.injector, *tree);
}

// The state is held in a local, so it stays alive while `stateAs` works on its raw pointer. The
// widget must hold a field state.
FieldStateError errorOf(const WidgetPtr& widget) {
    view::WidgetStatePtr state = widget->state();
    return view::stateAs<view::FieldState>(state.get())->error;
}

TEST(FieldValidation, EachKindHoldsAValueItsOwnWay) {
    TreeHarness harness;
    using Attachment = view::AttachmentState;
    // Has the file id of an upload, UP-1, but no attachment id.
    view::WidgetInternalState uploaded;
    uploaded.attachment = view::AttachmentSubState{"", "UP-1", ""};
    // Marks the attachment as failed but leaves `filePath` empty, which sets these cases apart
    // from the failed upload of a local file.
    const auto failed = [](Attachment& a) { a.status = Attachment::Error{}; };
    struct Case {
        std::string what;
        view::WidgetStatePtr state;
        view::WidgetInternalState internal;
        // The expectation for both the returned result and the error left on the widget.
        bool passes;
    };
    // An empty value passes where the user cannot fill it in: hidden, disabled or read-only. A
    // value that is not empty can still fail: spaces count as nothing, and a checkbox needs
    // "true". An attachment that is uploading passes even without a value. A failed one passes
    // with an upload's file id or without a local path.
    const std::vector<Case> cases = {
        {"text with spaces only", required<view::TextState>("   "), {}, false},
        {"text", required<view::TextState>("x"), {}, true},
        {"hidden", required<view::TextState>("", [](auto& s) { s.visible = false; }), {}, true},
        {"disabled", required<view::TextState>("", [](auto& s) { s.disabled = true; }), {}, true},
        {"read-only", required<view::TextState>("", [](auto& s) { s.readOnly = true; }), {}, true},
        {"not required",
         required<view::TextState>("", [](auto& s) { s.required = false; }),
         {},
         true},
        {"checkbox not ticked", required<view::CheckboxState>("false"), {}, false},
        {"checkbox ticked", required<view::CheckboxState>("true"), {}, true},
        {"phone without its code",
         required<view::PhoneState>("123", [](auto& s) { s.domesticNumber = "123"; }),
         {},
         false},
        {"phone",
         required<view::PhoneState>("+31123",
                                    [](auto& s) {
                                        // The value must equal the two parts joined: "+31" and
                                        // "123" give "+31123".
                                        s.countryCode = "+31";
                                        s.domesticNumber = "123";
                                    }),
         {},
         true},
        {"phone whose value differs",
         required<view::PhoneState>("+31999",
                                    [](auto& s) {
                                        // Both parts are filled in, but they join to "+31123"
                                        // while the value says "+31999", so the field fails.
                                        s.countryCode = "+31";
                                        s.domesticNumber = "123";
                                    }),
         {},
         false},
        {"phone without a code shown",
         required<view::PhoneState>("123",
                                    [](auto& s) {
                                        // With no country code shown, none is asked for, and the
                                        // domestic number alone matches the value.
                                        s.domesticNumber = "123";
                                        s.showCountryCode = false;
                                    }),
         {},
         true},
        {"attachment uploading",
         required<Attachment>("", [](auto& s) { s.status = Attachment::Uploading{40}; }),
         {},
         true},
        {"attachment downloading",
         required<Attachment>("a.pdf", [](auto& s) { s.status = Attachment::Downloading{40}; }),
         {},
         true},
        {"attachment ready without a file", required<Attachment>(""), {}, false},
        {"attachment ready", required<Attachment>("a.pdf"), {}, true},
        {"a failed attachment the server holds by its upload",
         required<Attachment>("a.pdf", failed), uploaded, true},
        {"a failed attachment the server already had",
         required<Attachment>("a.pdf", failed),
         {},
         true},
        {"a failed upload of a local file",
         required<Attachment>("a.pdf",
                              [](auto& a) {
                                  // There is a local path and no file id from an upload, so the
                                  // name in the value is not enough to pass.
                                  a.status = Attachment::Error{};
                                  a.filePath = "/tmp/a.pdf";
                              }),
         {},
         false},
        {"an editable table without a selection",
         required<view::SimpleTableSelectState>(""),
         {},
         false},
        {"a read-only table",
         required<view::SimpleTableSelectState>(
             "", [](auto& s) { s.renderMode = view::RecordListState::RenderMode::READ_ONLY; }),
         {},
         true},
    };
    std::shared_ptr<ValidateWidgets> validate = harness.useCases()->common().validateWidgets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WidgetPtr widget = leaf(harness, c.state, c.internal);
        // An earlier error is cleared by a pass.
        widget->viewModel()->onIntent(
            std::make_shared<view::widget::field::SetError>(FieldStateError::required()));
        // The error has to be in the state before validation starts. If it were still queued, it
        // could arrive afterwards and hide the outcome.
        harness.dispatchers->drain();
        std::vector<ValidateWidgets::ValidationResult> results = validate->invoke({widget});
        // Lets whatever validation queued reach the widget before `errorOf` reads it.
        harness.dispatchers->drain();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].error.isNone(), c.passes);
        EXPECT_EQ(errorOf(widget).isNone(), c.passes);
        // One harness serves all cases, so each widget is torn down before the next is made.
        widget->viewModel()->onDestroy();
    }
    // No widgets give an empty list of results, not a failure.
    EXPECT_TRUE(validate->invoke({}).empty());
}

// The test does not mark the list itself as required, and its row is selected, so the failure
// stems from the empty cell inside the row. It must show both in the list's result and on the
// cell.
TEST(FieldValidation, AListWithRowsIsCheckedForItsRows) {
    TreeHarness harness;
    auto emptyCell = harness.field<view::TextState>("Items[0].Name");
    // The state is read as const, so the cell gets an altered copy in place of the original.
    auto cell =
        std::make_shared<view::TextState>(static_cast<const view::TextState&>(*emptyCell->state));
    cell->required = true;
    emptyCell->state = cell;
    auto row = harness.container<view::RegionState>({emptyCell}, {view::delegates::container()});
    auto list = std::make_shared<view::MultiRecordListState>();
    list->name = "Items";
    list->selectedRecords = {row->id};
    // Built by hand because `leaf` takes no children, with the same field part and delegates that
    // `leaf` would give.
    auto tree = std::make_shared<widgets::WidgetTree>();
    tree->id = harness.nextId();
    tree->state = list;
    tree->internalState.field = view::FieldSubState{};
    tree->delegates = {view::delegates::fieldSetProperties(), view::delegates::field()};
    tree->children = std::vector<widgets::WidgetTreeRef>{row};
    WidgetPtr widget = harness.open(tree);
    auto results = harness.useCases()->common().validateWidgets()->invoke({widget});
    harness.dispatchers->drain();
    // One widget passed in gives one result, so the cell's failure is reported under the list and
    // not as an entry of its own.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].error.isNone());
    EXPECT_FALSE(errorOf(testing::named(widget, "Items[0].Name")).isNone());
}

TEST(SelectableOptions, EachRowIsAnOptionWithItsFormats) {
    FetchMetadata::Result metadata;
    // The fourth entry refines the type: Due is a DateTime but is shown as a date. At has none and
    // gets the time format from its type.
    metadata.fields = {{"Due", "Due", "DateTime", "Date only"},
                       {"Amount", "Amount", "Integer", "Decimal"},
                       {"At", "At", "TimeOfDay"}};
    struct Case {
        std::string what;
        widgets::DataSourceKeys keys;
        std::string row;
        view::SelectableOption option;
    };
    // Of two secondary keys the first counts: At gives "a", and the absent Amount leaves no trace.
    // A missing label becomes two dashes in the Plain format, although Amount has a format in the
    // metadata. Without secondary keys there is no secondary text, while a named but missing one
    // gives dashes. Keys become text, so 7 turns into "7".
    const std::vector<Case> cases = {
        {"both texts",
         {"Code", "Due", {"At", "Amount"}},
         R"({"Code": "c", "Due": "d", "At": "a"})",
         {"c", "d", std::string("a"), LabelFormat::Date, LabelFormat::Time}},
        {"a missing text",
         {"Code", "Amount", {}},
         R"({"Code": true})",
         {"true", "\u2014\u2014", std::nullopt, LabelFormat::Plain, LabelFormat::Plain}},
        {"a missing secondary and an unknown field",
         {"Code", "Label", {"Other"}},
         R"({"Code": 7, "Label": "l"})",
         {"7", "l", std::string("\u2014\u2014"), LabelFormat::Plain, LabelFormat::Plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<view::SelectableOption> options =
            ParseSelectableOptionImpl::parse(c.keys, metadata, {parsedPage(c.row)});
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0], c.option);
    }
    // A missing label is replaced by dashes, but a missing key fails, since it is what identifies
    // the option. The message is checked as well as the type, and it names the configured key
    // field, Code. ADD_FAILURE is reached if nothing is thrown.
    try {
        ParseSelectableOptionImpl::parse({"Code", "Label", {}}, metadata,
                                         {parsedPage(R"({"Label": "l"})")});
        ADD_FAILURE() << "an option without its key";
    } catch (const IllegalStateException& e) {
        EXPECT_STREQ(e.what(),
                     "Code was not found, some data is missing or the configuration is wrong");
    }
}

TEST(RefreshFromPage, EachKindReadsItsPartOfTheContent) {
    // The content holds an Items list and also keys that merely look like indexes into it, so the
    // lookup of a name has to cope with both.
    const PageRef content = parsedPage(R"({
        "Customer": {"Email": "a@example.com"},
        "Items": [{"Name": "first"}, {"Name": "second"}],
        "Items[5]": {"Name": "literal"},
        "Items[0]": "one segment",
        "Count": 5.0,
        "Phone": "+31201234567",
        "Home": {"Street": "Main St 1", "LatLon": "52.1,4.3"},
        "qyReceipt": {"qyCount": "1", "qxResults": [{"qyAttachName": "r.pdf", "qzInsKey": "LINK-ATT 7"}]},
        "Parent": {"qzInsKey": "QX-WORK Q-1", "Title": "The parent", "qyGUID": "G-1"}})");
    struct Case {
        std::string name;
        std::string expected;  // empty: the same record back
    };
    // Indexes count from 0, so Items[1].Name is "second". The list has two entries, yet
    // Items[5].Name is found through the literal key "Items[5]". Count keeps its spelling, 5.0 and
    // not 5. Items[7].Name has neither an entry nor such a key, so it finds nothing, like the
    // unknown name.
    for (const Case& c : {Case{"Customer.Email", "a@example.com"}, Case{"Items[1].Name", "second"},
                          Case{"Items[5].Name", "literal"}, Case{"Items[0]", "one segment"},
                          Case{"Count", "5.0"}, Case{"Items[7].Name", ""}, Case{"Nowhere", ""}}) {
        SCOPED_TRACE(c.name);
        auto state = std::make_shared<view::TextState>();
        state->name = c.name;
        view::WidgetInternalState internal;
        view::WidgetStatePtr refreshed = RefreshFromPageImpl::refresh(internal, state, content);
        if (c.expected.empty()) {
            // Pointers are compared here: a miss must hand back the very same object, not an equal
            // copy.
            EXPECT_EQ(refreshed, state);
        } else {
            EXPECT_EQ(static_cast<const view::TextState&>(*refreshed).value, c.expected);
        }
    }
    // Overlong indexes are refused.
    auto indexed = std::make_shared<view::TextState>();
    // Index 7 merely finds nothing, but 99999999999 does not fit in a 32-bit integer and raises an
    // error.
    indexed->name = "Items[99999999999].Name";
    view::WidgetInternalState none;
    EXPECT_THROW(RefreshFromPageImpl::refresh(none, indexed, content), NumberFormatException);

    // A phone's parts follow its new value.
    auto phone = std::make_shared<view::PhoneState>();
    phone->name = "Phone";
    // The old code and number both differ from the new ones, so a part that was left alone would
    // show.
    phone->countryCode = "+44";
    phone->domesticNumber = "1";
    auto refreshedPhone = std::static_pointer_cast<const view::PhoneState>(
        RefreshFromPageImpl::refresh(none, phone, content));
    EXPECT_EQ(refreshedPhone->value, "+31201234567");
    EXPECT_EQ(refreshedPhone->countryCode, "+31");
    EXPECT_EQ(refreshedPhone->domesticNumber, "201234567");

    auto location = std::make_shared<view::LocationState>();
    // The name leads to an object in the content, and the two field names are looked up inside it:
    // Street gives the value and LatLon the coordinates.
    location->name = "Home";
    location->addressFieldName = "Street";
    location->latLonFieldName = "LatLon";
    auto place = std::static_pointer_cast<const view::LocationState>(
        RefreshFromPageImpl::refresh(none, location, content));
    EXPECT_EQ(place->value, "Main St 1");
    EXPECT_EQ(place->coordinates, "52.1,4.3");
}

TEST(RefreshFromPage, AttachmentsAndLinksKeepTheirIdsInTheViewModel) {
    auto attachment = std::make_shared<view::AttachmentState>();
    attachment->name = "qyReceipt";
    attachment->value = "old.pdf";
    attachment->filePath = "/tmp/old.pdf";
    // The refresh changes this in place: the ids end up here, while the file name and status are
    // in the returned state.
    view::WidgetInternalState internal;
    internal.attachment = view::AttachmentSubState{"", "UP-1", "LINK-ATT 1"};
    auto refreshed = std::static_pointer_cast<
        const view::AttachmentState>(RefreshFromPageImpl::refresh(
        internal, attachment,
        parsedPage(
            R"({"qyReceipt": {"qyCount": "1", "qxResults": [{"qyAttachName": "r.pdf", "qzInsKey": "LINK-ATT 7"}]}})")));
    // The file in the content replaces the local one. Its name and attachment id are taken over,
    // and the path and the upload's file id are emptied, so nothing still points to old.pdf.
    EXPECT_EQ(refreshed->value, "r.pdf");
    EXPECT_EQ(refreshed->filePath, "");
    EXPECT_TRUE(std::holds_alternative<view::AttachmentState::Ready>(refreshed->status));
    EXPECT_EQ(internal.attachment->attachmentId, "LINK-ATT 7");
    EXPECT_EQ(internal.attachment->fileId, "");
    // A count of none empties it; a count that is no number fails; content without it keeps it.
    refreshed = std::static_pointer_cast<const view::AttachmentState>(RefreshFromPageImpl::refresh(
        internal, attachment, parsedPage(R"({"qyReceipt": {"qyCount": "0"}})")));
    // Each refresh here starts from the original `attachment`, whose value is still "old.pdf", so
    // the empty value is due to the count of "0".
    EXPECT_EQ(refreshed->value, "");
    EXPECT_EQ(internal.attachment->attachmentId, "");
    EXPECT_THROW(RefreshFromPageImpl::refresh(internal, attachment,
                                              parsedPage(R"({"qyReceipt": {"qyCount": "abc"}})")),
                 NumberFormatException);
    // The count of "0" emptied the id, so it is put back to give the next refresh something to
    // keep.
    internal.attachment->attachmentId = "LINK-ATT 1";
    refreshed = std::static_pointer_cast<const view::AttachmentState>(
        RefreshFromPageImpl::refresh(internal, attachment, parsedPage(R"({"Other": 1})")));
    EXPECT_EQ(refreshed->value, "old.pdf");
    EXPECT_EQ(internal.attachment->attachmentId, "LINK-ATT 1");

    struct Link {
        std::optional<std::string> referenceType;
        std::string linked;
        std::string previewKey;
        bool clickable;
    };
    // The key is qzInsKey unless the content also has qyGUID, in which case G-1 wins. The
    // reference type "data" keeps the key but takes away the click.
    for (const Link& c :
         {Link{std::nullopt, R"({"qzInsKey": "QX-WORK Q-1", "Title": "T"})", "QX-WORK Q-1", true},
          Link{"data", R"({"qzInsKey": "QX-WORK Q-1", "Title": "T"})", "QX-WORK Q-1", false},
          Link{std::nullopt, R"({"qzInsKey": "QX-WORK Q-1", "qyGUID": "G-1", "Title": "T"})", "G-1",
               true}}) {
        auto link = std::make_shared<view::SemanticLinkState>();
        view::WidgetInternalState linkState;
        // The click handler is read from the field part afterwards, so that part is put in place
        // before the refresh.
        linkState.field = view::FieldSubState{};
        // The path to the text, Parent.Title, is given here; the test sets no name on the link's
        // state.
        linkState.semanticLink = view::SemanticLinkSubState{"", "Parent.Title", c.referenceType};
        auto shown =
            std::static_pointer_cast<const view::SemanticLinkState>(RefreshFromPageImpl::refresh(
                linkState, link, parsedPage(R"({"Parent": )" + c.linked + "}")));
        EXPECT_EQ(shown->text, "T");
        EXPECT_EQ(shown->clickable, c.clickable);
        EXPECT_EQ(linkState.semanticLink->previewKey, c.previewKey);
        // The handler must be there exactly when the link is shown as clickable, so the two cannot
        // drift apart.
        EXPECT_EQ(linkState.field->clickIntent != nullptr, c.clickable);
    }
}

TEST(TableSelection, TheCasesSelectionNamesRowsByTheTextOfTheirKeys) {
    TreeHarness harness;
    ZTCaseResponse response = testing::formResponse("[]");
    auto table = std::make_shared<view::SimpleTableSelectState>();
    table->name = "qxParts";
    auto tree = std::make_shared<widgets::WidgetTree>();
    tree->id = harness.nextId();
    tree->state = table;
    tree->internalState.recordList =
        view::RecordListSubState{{views::ElementRef(std::make_shared<views::TextInput>())},
                                 response,
                                 "D_qxParts",
                                 "Qx-Part"};
    // The selection held by the case, in its own order: the number 5, a key found in no record,
    // and the text "1".
    tree->internalState.simpleTableSelect = view::SimpleTableSelectSubState{
        {parsedPage(R"({"Part": 5})"), parsedPage(R"({"Part": "nope"})"),
         parsedPage(R"({"Part": "1"})")},
        {"Part"},
        {},
        {}};
    WidgetPtr widget = harness.open(tree);
    auto parse = harness.useCases()->widget().parseInitialSimpleTableSelectRecords();
    // The first and last records differ by the text of their keys, "5.0" against "5", which is
    // what the match goes by.
    const std::vector<PageRef> records = {parsedPage(R"({"Part": 5.0})"),
                                          parsedPage(R"({"Part": "1"})"),
                                          parsedPage(R"({"Part": "5"})")};
    ParseInitialSimpleTableSelectRecords::Result result =
        harness.run(parse->invoke(widget->viewModel(), records));
    // The selection does not filter the records: all three come back, chosen or not.
    EXPECT_EQ(result.records.size(), 3u);
    // 5 names the text "5", not the number 5.0.
    EXPECT_EQ(result.selectedIndexes, (std::vector<std::int32_t>{2, 1}));
    // The entry that names no record keeps its place, as the server's list does.
    EXPECT_EQ(matchCaseSelection(*tree->internalState.simpleTableSelect, records),
              (std::vector<std::int32_t>{2, -1, 1}));
    // The ids are kept per key field, one text per record in record order, so the selected indexes
    // 2 and 1 lead to "5" and "1".
    EXPECT_EQ(*result.allRecordIds.get("Part"), (std::vector<std::string>{"5.0", "1", "5"}));
    // A record without a key fails, even one no selection compares.
    EXPECT_THROW(harness.run(parse->invoke(widget->viewModel(), {parsedPage(R"({"Other": 1})")})),
                 IllegalArgumentException);
}

}  // namespace
}  // namespace orvane

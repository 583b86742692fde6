// The submit body of a form: where values land, the list edits as page instructions, the
// attachment entries, and the PATCH that reaches the server.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "Orvane/CaseClient/FormRequestBuilder.h"
#include "Orvane/Tests/CaseClient/CaseClientFixture.h"
#include "Orvane/Tests/Model/Fixtures.h"

namespace orvane::testing {
namespace {

FormField text(std::string name, std::string value, std::optional<std::string> initial = {}) {
    FormField field;
    field.name = std::move(name);
    field.initialValue = std::move(initial);
    field.kind = FormField::Text{std::move(value)};
    return field;
}

FormField attachment(std::string name, FormField::Attachment state) {
    FormField field;
    field.name = std::move(name);
    field.kind = std::move(state);
    return field;
}

FormField table(std::string name, std::vector<std::int32_t> initial,
                std::vector<std::int32_t> selected, bool multiselect = true) {
    FormField field;
    field.name = std::move(name);
    field.kind = FormField::TableSelect{
        multiselect,        false,      std::move(selected),
        std::move(initial), {"qyCode"}, {{"qyCode", {"R0", "R1", "R2", "R3"}}}};
    return field;
}

FormField recordList(std::string name, std::string initial, std::string current,
                     std::vector<FormField::RecordList::Row> rows) {
    FormField field;
    field.name = std::move(name);
    field.kind = std::make_shared<const FormField::RecordList>(
        FormField::RecordList{std::move(initial), std::move(current), std::move(rows)});
    return field;
}

std::string contentOf(const std::vector<FormField>& fields,
                      const std::map<std::string, std::string>& params = {}) {
    return buildFormRequest(fields, params).content->toString();
}

// A form with every case of the builder: nested content, list rows by index, body parameters,
// a multi-select table, a record list with a nested one, attachments, hidden and read-only fields.
std::vector<FormField> fixtureForm() {
    FormField hidden = text("qxHidden", "never");
    hidden.visible = false;
    FormField readOnly = text("qxReadOnly", "shown only on refresh");
    readOnly.readOnly = true;
    FormField location;
    location.name = "qxPlace";
    location.kind = FormField::Location{"qyAddress", "qyLatLon", "Main \"St\" 1", "52.1,4.3"};

    FormField parts =
        recordList("qxItems.qyParts", "", "p1", {{"p1", {text("qxItems.qyParts.qzNo", "7")}}});
    std::vector<FormField::RecordList::Row> rows{
        {"a", {text("qxItems.qyName", "first", "first")}},
        {"c", {text("qxItems.qyName", "third, edited", "third"), std::move(parts)}},
        {"d", {text("qxItems.qyName", "new")}},
    };
    return {
        text("qxOrder.qyNote", "She said \"hi\"\\\nbye – ünïcødé"),
        text("qxOrder.qyRef", "R-1"),
        text("qxLines[1].qyAmount", "20"),
        text("qxLines[0].qyAmount", "10"),
        std::move(location),
        hidden,
        readOnly,
        text("qyApprovalResult", "field wins"),
        table("qxTags", {0, 2}, {2, 3}),
        recordList("qxItems", "a, b, c", "a, c, d", std::move(rows)),
        attachment("qxReceipt", {"scan.pdf", "F-9", "Receipt", "LINK-1"}),
        attachment("qxPhoto", {"", "", "", "LINK-2"}),
        attachment("qxUntouched", {"kept.png", "", "", "LINK-3"}),
    };
}

TEST(FormRequestBuilderTest, RowsLandAtTheirIndexPaddedWithEmptyPages) {
    EXPECT_EQ(contentOf({text("L[1].X", "x"), text("L[0].Y", "y")}),
              R"({"L":[{"Y":"y"},{"X":"x"}]})");
    EXPECT_EQ(contentOf({text("L[1].X", "x")}), R"({"L":[{},{"X":"x"}]})");
    EXPECT_EQ(contentOf({text("L[0].Y", "y"), text("L[2].X", "x")}),
              R"({"L":[{"Y":"y"},{},{"X":"x"}]})");
    EXPECT_EQ(contentOf({text("A.B", "b"), text("A.C", "c")}), R"({"A":{"B":"b","C":"c"}})");
    // Text after the bracket is no part of the index.
    EXPECT_EQ(contentOf({text("L[0]x.Y", "y")}), R"({"L":[{"Y":"y"}]})");
}

// An index no row of the form can have is refused at once, not padded to (five million empty
// pages took seconds and hundreds of megabytes).
TEST(FormRequestBuilderTest, AnIndexFarBeyondTheListIsRefused) {
    for (const char* name : {"L[2].X", "L[5000000].X"}) {
        SCOPED_TRACE(name);
        try {
            buildFormRequest({text(name, "x")}, {});
            ADD_FAILURE() << "padded";
        } catch (const IllegalArgumentException& e) {
            EXPECT_NE(e.message()->find("of \"L\": the list has 0 rows"), std::string::npos)
                << *e.message();
        }
    }
}

TEST(FormRequestBuilderTest, ARowOfSomethingThatIsNotAListFailsClearly) {
    try {
        buildFormRequest({text("L[0].X", "x")}, {{"L", "text"}});
        ADD_FAILURE() << "the value was dropped silently";
    } catch (const IllegalStateException& e) {
        EXPECT_NE(e.message()->find("\"L\": the entry there is not a list"), std::string::npos);
    }
    EXPECT_THROW(buildFormRequest({text("L[99999999999].X", "x")}, {}), NumberFormatException);
}

TEST(FormRequestBuilderTest, ValuesAreStoredAsTyped) {
    FormField rich = text("qxRich", "<b>\"a\"</b>");
    std::get<FormField::Text>(rich.kind).richText = true;
    EXPECT_EQ(contentOf({text("qxNote", "a \"b\" \\ c\nd"), rich}),
              R"({"qxNote":"a \"b\" \\ c\nd","qxRich":"<b>\"a\"</b>"})");
}

TEST(FormRequestBuilderTest, MultiSelectAndRecordListEdits) {
    const auto request = buildFormRequest({table("T", {0, 2}, {2, 3})}, {});
    ASSERT_EQ(request.pageInstructions.size(), 2u);
    EXPECT_EQ(request.pageInstructions[0]->toString(),
              R"({"instruction":"DELETE","target":"T","listIndex":1})");
    EXPECT_EQ(request.pageInstructions[1]->toString(),
              R"({"instruction":"INSERT","target":"T","listIndex":2,"content":{"qyCode":"R3"}})");
    EXPECT_TRUE(buildFormRequest({table("T", {0, 2}, {0, 2})}, {}).pageInstructions.empty());

    FormField broken = table("T", {}, {3});
    std::get<FormField::TableSelect>(broken.kind).allRecordIds["qyCode"].resize(2);
    EXPECT_THROW(buildFormRequest({broken}, {}), IllegalArgumentException);

    // A single-select table writes the record only when it was not selected at first.
    EXPECT_EQ(contentOf({table(".qxPick", {1}, {1}, false)}), R"({"qxPick":{}})");
    EXPECT_EQ(contentOf({table(".qxPick", {1}, {2}, false)}), R"({"qxPick":{"qyCode":"R2"}})");
}

// The case's selection [X, R0, R2], of which X names no loaded record: dropping R0 deletes the
// server's second entry (list indexes count from 1), not X, and R3 goes after what stays.
TEST(FormRequestBuilderTest, AnEntryThatNamesNoLoadedRecordKeepsItsPlaceInTheServersList) {
    FormField field = table("T", {0, 2}, {2, 3});
    std::get<FormField::TableSelect>(field.kind).initialSelectionMatches = {-1, 0, 2};
    const auto request = buildFormRequest({field}, {});
    ASSERT_EQ(request.pageInstructions.size(), 2u);
    EXPECT_EQ(request.pageInstructions[0]->toString(),
              R"({"instruction":"DELETE","target":"T","listIndex":2})");
    EXPECT_EQ(request.pageInstructions[1]->toString(),
              R"({"instruction":"INSERT","target":"T","listIndex":3,"content":{"qyCode":"R3"}})");
}

TEST(FormRequestBuilderTest, EmptyFormAndAttachmentListPresence) {
    const auto empty = buildFormRequest({}, {});
    EXPECT_EQ(empty.content->toString(), "{}");
    EXPECT_FALSE(empty.attachments);
    EXPECT_TRUE(empty.pageInstructions.empty());
    const auto untouched =
        buildFormRequest({attachment("qxFile", {"kept.png", "", "", "LINK-1"})}, {});
    ASSERT_TRUE(untouched.attachments);
    EXPECT_TRUE(untouched.attachments->empty());
}

class FormSubmitIntegrationTest : public CaseClientTest {};

TEST_F(FormSubmitIntegrationTest, SubmittingTheFixtureFormPatchesTheGoldenBody) {
    const std::string etag = caseApi->currentETag();
    const auto body = buildFormRequest(fixtureForm(), {{"qyApprovalResult", "Approved"}});
    const auto answer = test::awaitTask(client->call2([body, etag](std::shared_ptr<ZT> zt) {
        return zt->assignments()->id("A-1")->actions()->id("Review")->patch(
            std::make_shared<OutcomeParameter>(ZTViewType::FORM, "Done"), body,
            std::make_shared<IfMatchContainer>(etag));
    }));
    ASSERT_TRUE(answer.isSuccess());
    const auto patches = requests("PATCH", "/assignments/A-1/actions/Review");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].header("If-Match"), etag);
    EXPECT_EQ(patches[0].query, "viewType=form&outcome=Done");
    const auto golden = test::readFile(test::sourceDirectory("Orvane/Tests/CaseClient/fixtures") /
                                       "form_submit.expected.json");
    EXPECT_EQ(boost::json::parse(patches[0].body), boost::json::parse(golden)) << patches[0].body;
}

TEST_F(FormSubmitIntegrationTest, TheServerDecodesWhatTheUserTyped) {
    const std::string typed[] = {"quote \" inside", "back\\slash \\n not a newline",
                                 "line one\nline two\ttab", "ünïcødé – ✓ 𝄞", "\"\\\"\\\\\""};
    for (const std::string& value : typed) {
        const auto body = buildFormRequest({text("qxOrder.qyNote", value)}, {});
        const std::string etag = caseApi->currentETag();
        const auto answer = test::awaitTask(client->call2([body, etag](std::shared_ptr<ZT> zt) {
            return zt->assignments()->id("A-1")->actions()->id("Review")->patch(
                std::make_shared<OutcomeParameter>(ZTViewType::FORM, std::nullopt), body,
                std::make_shared<IfMatchContainer>(etag));
        }));
        ASSERT_TRUE(answer.isSuccess());
        const auto sent = requests("PATCH", "/assignments/A-1/actions/Review").back();
        const auto decoded = boost::json::parse(sent.body);
        EXPECT_EQ(decoded.at("content").at("qxOrder").at("qyNote").as_string(), value);
    }
}

}  // namespace
}  // namespace orvane::testing

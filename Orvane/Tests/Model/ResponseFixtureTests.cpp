/*
 * Tests the response records against whole JSON fixtures on disk. One table-driven test decodes
 * each fixture, encodes it and compares the result with the expected file, then does the same with
 * the output to show that the encoding is stable. The remaining tests decode single fixtures and
 * check individual fields, which catches a value that lands in the wrong member yet still encodes
 * correctly. Reading goes through readFixture, which needs the source tree to be reachable at run
 * time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Orvane/Model/Response/Responses.h"
#include "Orvane/Tests/Model/Fixtures.h"

namespace orvane {
namespace {

using test::readFixture;

// The codec parameter defaults to the one for T and is used for both directions, so a type with
// several wire forms can be tested with a chosen one.
template <class T, class C = Codec<T>>
std::string reencode(std::string_view text) {
    return encodeJson<T, C>(decodeJson<T, C>(text));
}

// Pairs a fixture's base name with the round trip for its type. Erasing the type in a
// std::function lets one table hold many record types.
struct FixtureCase {
    const char* name;
    std::function<std::string(std::string_view)> roundTrip;
};

// Each fixture decodes into its record and encodes back to the exact expected compact JSON.
TEST(ResponseFixtures, DecodeAndEncodeToTheExpectedCompactJson) {
    // A name stands for two files: channel means channel.json as input and channel.expected.json
    // as output. Adding a case therefore needs both files.
    const FixtureCase cases[] = {
        {"case_full", reencode<ZTCaseResponse>},
        {"case_empty_data", reencode<ZTCaseResponse>},
        {"case_data_pages", reencode<ZTCaseResponse>},
        {"page_fields_array", reencode<ZTCaseResponse>},
        {"assignment_next", reencode<ZTCaseResponse>},
        {"channel", reencode<ZTChannelResponse>},
        {"channel_object_routes", reencode<ZTChannelResponse>},
        {"environment_info", reencode<ZTEnvironmentInfoResponse>},
        {"portal", reencode<ZTPortalResponse>},
        {"data_views", reencode<ZTDataViewsResponse>},
        {"data_views_null_data", reencode<ZTDataViewsResponse>},
        {"data_views_metadata", reencode<ZTDataViewsMetadataResponse>},
        {"data_views_count", reencode<ZTDataViewsCountResponse>},
        {"error_422", reencode<ZTErrorResponse>},
        {"error_409", reencode<ZTErrorResponse>},
        {"object_followers_post", reencode<std::vector<ZTAddObjectFollowerResponse>>},
        {"case_followers_post", reencode<ZTFollowersPostResponse>},
        {"followers_get", reencode<ZTFollowersGetResponse>},
        {"recents", reencode<ZTRecentResponse>},
        {"case_attachments", reencode<ZTCaseAttachmentsGetResponse>},
        {"attachment_upload", reencode<ZTAttachmentResponse>},
        {"case_type", reencode<ZTCaseTypeResponse>},
        {"case_stages", reencode<ZTCaseStagesResponse>},
    };
    for (const auto& c : cases) {
        const std::string input = readFixture(std::string(c.name) + ".json");
        const std::string expected = readFixture(std::string(c.name) + ".expected.json");
        std::string encoded;
        // An exception is turned into a failure that names the fixture, and the loop goes on, so
        // one broken record doesn't hide the results of the others.
        try {
            encoded = c.roundTrip(input);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
            continue;
        }
        EXPECT_EQ(encoded, expected) << c.name;
        // What was written reads back to the same text.
        EXPECT_EQ(c.roundTrip(encoded), expected) << c.name;
    }
}

TEST(ResponseFixtures, CaseResponseFields) {
    // Walks one large response from the outside in: case info, assignments, processes, stages,
    // content, data pages and UI resources.
    const auto response = decodeJson<ZTCaseResponse>(readFixture("case_full.json"));
    EXPECT_EQ(response.id, "ASSIGN-WORKLIST O-1001!REVIEW_FLOW");
    EXPECT_EQ(response.confirmationNote, "Thank you");
    // ASSERT ends the test here if the value is absent. EXPECT would carry on and dereference an
    // empty optional in the next line.
    ASSERT_TRUE(response.nextAssignmentInfo);
    EXPECT_EQ(response.nextAssignmentInfo->id, "ASSIGN-WORKLIST O-1001!NEXT");

    const CaseInfo& info = response.data.caseInfo;
    EXPECT_EQ(info.id, "O-1001");
    EXPECT_EQ(info.stage, "PRIM0");
    // Urgency is compared as a decimal rather than a double, so 10.5 is matched without binary
    // rounding.
    EXPECT_EQ(info.urgency, YDecimal("10.5"));
    // The expected time is parsed from its extended form, so the check compares points in time and
    // not spellings.
    EXPECT_EQ(info.createTime, YDateTimeFormatter::ISO_8601().parse("2023-08-15T10:15:30.123Z"));
    EXPECT_EQ(info.errorMessage, std::nullopt);
    ASSERT_TRUE(info.sla);
    EXPECT_EQ(info.sla->deadline, "20230820T000000.000 GMT");  // kept as text
    ASSERT_TRUE(info.associations);
    EXPECT_TRUE(info.associations->follows);

    ASSERT_TRUE(info.assignments);
    ASSERT_EQ(info.assignments->size(), 1u);
    const Assignment& assignment = info.assignments->front();
    EXPECT_TRUE(assignment.canPerform);
    EXPECT_EQ(assignment.urgency, std::nullopt);  // "" reads as null
    EXPECT_EQ(assignment.context, "");
    ASSERT_EQ(assignment.actions.size(), 1u);
    EXPECT_EQ(assignment.actions.front().type, "FlowAction");
    // Lookup in these maps gives a pointer, which is why the result is followed with an arrow and
    // elsewhere compared with nullptr.
    EXPECT_EQ(assignment.links.get("open")->rel, "self");
    ASSERT_TRUE(assignment.assigneeInfo);
    EXPECT_EQ(assignment.assigneeInfo->type, "worklist");

    ASSERT_TRUE(info.availableProcesses);
    const Process& process = info.availableProcesses->front();
    EXPECT_EQ(process.visitedStatus, VisitedStatus::active);
    // The links are present but empty, which is a different state from absent, so both are
    // checked.
    ASSERT_TRUE(process.links);
    EXPECT_TRUE(process.links->empty());
    EXPECT_EQ(process.steps->front().visitedStatus, VisitedStatus::completed);

    ASSERT_TRUE(info.stages);
    ASSERT_EQ(info.stages->size(), 2u);
    const Stage& create = info.stages->front();
    EXPECT_EQ(create.transitionType, "create");
    EXPECT_EQ(create.visitedStatus, VisitedStatus::active);
    EXPECT_EQ(create.completedTime, std::nullopt);
    // A status is decoded at each level of the tree, from stage through sequence to process, so
    // the nested ones need their own check.
    EXPECT_EQ(create.processSequences->front().processes.front().visitedStatus,
              VisitedStatus::future);
    EXPECT_EQ(info.childCases->front().name, "Child");

    ASSERT_TRUE(info.content);
    // Content is a free-form page instead of a fixed record, so its values are looked up by key
    // and converted on request.
    const SerializablePage& content = *info.content;
    EXPECT_EQ(content.getString("qyID"), "O-1001");
    // 3000000000 is above the signed 32-bit limit, and 1e5 keeps its exponent form, so numbers
    // must reach the page without being rewritten.
    EXPECT_EQ(content.getString("Quantity"), "3000000000");
    EXPECT_EQ(content.getString("Ratio"), "1e5");
    EXPECT_EQ(*content.get("Price")->doubleValue(), 2.5);
    EXPECT_EQ(*content.get("Count")->integer(), -7);
    EXPECT_TRUE(content.getBoolean("Flag"));
    // A key that is left out of the page must not appear in it as an empty entry.
    EXPECT_FALSE(content.containsKey("Note"));
    EXPECT_EQ(content.getPage("Customer")->getList("Tags")->size(), 3u);

    const Data& data = response.data;
    // The three entries are the pages beside the case info. The case info has its own member and
    // isn't counted, so looking it up by name gives null.
    EXPECT_EQ(data.size(), 3u);
    EXPECT_EQ(data.get("caseInfo"), nullptr);
    ASSERT_NE(data.get("D_Products"), nullptr);
    // Two dereferences are needed: one for the result of page(), one for the page handle inside
    // it.
    EXPECT_EQ((*data.get("D_Products")->page())->getList("qxResults")->size(), 1u);
    EXPECT_TRUE(*data.get("D_Flags")->boolean());
    EXPECT_NE(data.get("D_Labels")->list(), nullptr);

    ASSERT_TRUE(response.uiResources);
    const UIResources& ui = *response.uiResources;
    // Components form a set, so this comparison doesn't depend on the order in which they are
    // listed.
    EXPECT_EQ(ui.components, (OrderedSet<std::string>{"View", "TextInput", "Currency"}));
    ASSERT_TRUE(ui.root);
    EXPECT_EQ(ui.root->config.name, "Review");
    EXPECT_EQ(ui.root->config.context, std::nullopt);
    // The context data is a generic page as well, so its copy of the case info is reached by key
    // and not through CaseInfo.
    EXPECT_EQ(ui.contextData->getPage("caseInfo")->getPage("content")->getString("qyID"), "O-1001");
    EXPECT_EQ(ui.actionButtons.get("main")->front().jsAction, "finishAssignment");
    const ActionButton& previous = ui.actionButtons.get("secondary")->front();
    EXPECT_EQ(previous.link.get("open")->type, "PATCH");
    // The member has a trailing underscore because template is a C++ keyword.
    EXPECT_EQ(ui.navigation->template_, "Standard");
    // A navigation step keeps its status as plain text, so an unknown word such as "whatever"
    // survives. The stages above use the VisitedStatus enum instead.
    EXPECT_EQ(ui.navigation->steps.back().visitedStatus, "whatever");
    EXPECT_EQ(ui.navigation->steps.back().allowJump, std::nullopt);

    ASSERT_TRUE(ui.resources);
    const Resources& resources = *ui.resources;
    // A view is kept as raw JSON. Reading ratio as number text shows that the trailing zero of
    // 1.50 is not lost.
    EXPECT_EQ(resources.views.get("Review")
                  ->asObject()
                  .find("config")
                  ->asObject()
                  .find("ratio")
                  ->numberText(),
              "1.50");
    ASSERT_EQ(resources.fields.get("Price")->size(), 1u);  // the single-object form
    // The explicit comparison with false matters: an empty optional would not equal it, so this
    // proves that the value was really sent.
    EXPECT_EQ(resources.fields.get("Price")->front().isQueryable, false);
    ASSERT_EQ(resources.fields.get("Customer")->size(), 2u);
    EXPECT_EQ(resources.fields.get("Customer")->back().maxLength, 64);
    // A datasource is another free-form page, read by key.
    EXPECT_EQ(resources.fields.get("Product")->front().datasource->getString("name"), "D_Products");
    const DataPageMeta& products = *resources.datapages.get("D_Products");
    EXPECT_EQ(products.rdFields, (std::vector<std::string>{"Name", "Cost"}));  // object form
    EXPECT_TRUE(products.isSearchable);
    EXPECT_EQ(products.parameters.front()->getString("name"), "category");
    EXPECT_EQ(resources.paragraphs.get("Terms")->front().content, "<p>Terms &amp; conditions</p>");
}

TEST(ResponseFixtures, SameTextDecodesToEqualResponses) {
    // Pages in these hold lists; they compare by content.
    const std::string portal = readFixture("portal.json");
    EXPECT_EQ(decodeJson<ZTPortalResponse>(portal), decodeJson<ZTPortalResponse>(portal));
    // Equal records must have equal hashes, even though each decode builds its own pages.
    EXPECT_EQ(rec::hashCode(decodeJson<ZTPortalResponse>(portal)),
              rec::hashCode(decodeJson<ZTPortalResponse>(portal)));
    const std::string full = readFixture("case_full.json");
    const auto a = decodeJson<ZTCaseResponse>(full);
    const auto b = decodeJson<ZTCaseResponse>(full);
    EXPECT_EQ(a, b);
    EXPECT_EQ(rec::hashCode(a), rec::hashCode(b));
    // Changes one field deep inside a copy, which must be enough to make the whole responses
    // unequal.
    auto changed = b;
    changed.data.caseInfo.stage = "PRIM1";
    EXPECT_NE(a, changed);
    // The commas around the text pin the whole value, so PRIM01 would not match.
    EXPECT_NE(rec::toString(a).find(", stage=PRIM0, "), std::string::npos);
}

TEST(ResponseFixtures, ChannelFields) {
    const auto channel = decodeJson<ZTChannelResponse>(readFixture("channel.json"));
    // The item count is asserted first because the lines below index up to items[3].
    ASSERT_EQ(channel.primaryNavigationItems.size(), 4u);
    const auto& items = channel.primaryNavigationItems;
    // The discriminator in each item's JSON selects the alternative held by kind, so the three
    // types are checked by position.
    EXPECT_TRUE(
        std::holds_alternative<ZTChannelResponse::NavigationItem::MobileView>(items[0].kind));
    EXPECT_TRUE(std::holds_alternative<ZTChannelResponse::NavigationItem::WebView>(items[1].kind));
    EXPECT_TRUE(std::holds_alternative<ZTChannelResponse::NavigationItem::Action>(items[2].kind));
    EXPECT_EQ(*items[0].className(), "Data-Portal");
    // An action has no class name, so the accessor gives a null pointer. For the view item above
    // it points to the text.
    EXPECT_EQ(items[2].className(), nullptr);
    EXPECT_EQ(items[3].streamName(), "LogOff");
    EXPECT_EQ(items[1].label(), "Reports");
    EXPECT_EQ(items[1].image(), "chart");
    EXPECT_EQ(channel.createCaseItems[0].flowType, "qyStartCase");
    EXPECT_EQ(channel.createCaseItems[1].flowType, std::nullopt);

    const auto& table = channel.routingTable;
    EXPECT_EQ(table.applicationName, "OrderApp");
    EXPECT_EQ(table.applicationAlias, "orders");
    EXPECT_EQ(table.routesMeta.get("caseWideActions")->restApi.endpointPath,
              "/cases/{caseID}/actions/{actionID}");
    // Routes keep the order of the JSON, so the first one can be checked through begin().
    EXPECT_EQ(table.routes.begin()->first, "/case/{workID}");
    // The braces are part of the value: placeholders are stored as they come and not filled in.
    EXPECT_EQ(table.routes.get("/case/{workID}")->payload->getString("workID"), "{workID}");
    EXPECT_TRUE(table.routes.get("/home")->payload->isEmpty());

    // The string form and the object form give the same table.
    const auto objectForm =
        decodeJson<ZTChannelResponse>(readFixture("channel_object_routes.json"));
    // Only the two maps are compared, one decoded from text holding JSON and one from a nested
    // object.
    EXPECT_EQ(objectForm.routingTable.routes, table.routes);
    EXPECT_EQ(objectForm.routingTable.routesMeta, table.routesMeta);
}

TEST(ResponseFixtures, EnvironmentInformationFields) {
    const auto env = decodeJson<ZTEnvironmentInfoResponse>(readFixture("environment_info.json"));
    EXPECT_EQ(env.locale, "en-US");
    EXPECT_EQ(env.timezone, "Europe/Amsterdam");
    EXPECT_EQ(env.theme.definition, std::nullopt);
    // The name operator is reserved in C++, hence the underscore. The text form below still prints
    // the type as Operator.
    EXPECT_EQ(env.environmentInfo.operator_.identifier, "op@example.com");
    EXPECT_EQ(env.environmentInfo.operator_.imageInsKey, "DATA-CONTENT IMG");
    EXPECT_EQ(env.routingInfo.portalName, "WebPortal");
    EXPECT_FALSE(env.routingInfo.isDefaultPortal);
    EXPECT_EQ(rec::toString(env.environmentInfo.operator_),
              "Operator(identifier=op@example.com, imageInsKey=DATA-CONTENT IMG, name=Operator)");
    auto changed = env;
    changed.environmentInfo.operator_.name = "Other";
    EXPECT_NE(changed, env);
    // Decodes the file again to show that editing the copy left env itself unchanged.
    EXPECT_EQ(env, decodeJson<ZTEnvironmentInfoResponse>(readFixture("environment_info.json")));
}

TEST(ResponseFixtures, DataViewFields) {
    const auto rows = decodeJson<ZTDataViewsResponse>(readFixture("data_views.json"));
    ASSERT_EQ(rows.data().size(), 2u);
    // 9999999999 doesn't fit in 32 bits, so the row must keep its digits.
    EXPECT_EQ(rows.data()[0]->getString("Big"), "9999999999");
    EXPECT_EQ(rows.resultCount, 2);
    EXPECT_EQ(rows.hasMoreResults, false);
    EXPECT_EQ(rows.fetchDateTime.toString(), "2024-03-05T10:15:30.000Z");

    const auto empty = decodeJson<ZTDataViewsResponse>(readFixture("data_views_null_data.json"));
    EXPECT_TRUE(empty.data().empty());
    // The accessor data() hides the difference between null and an empty list, while the raw
    // member _data keeps it. Callers that care must look at the member.
    EXPECT_EQ(empty._data, std::nullopt);
    auto emptyList = empty;
    emptyList._data = std::vector<PageRef>{};
    EXPECT_NE(emptyList, empty);  // null against []

    const auto metadata =
        decodeJson<ZTDataViewsMetadataResponse>(readFixture("data_views_metadata.json"));
    EXPECT_TRUE(metadata.isQueryable);
    EXPECT_EQ(metadata.fields[0].category, "");
    EXPECT_EQ(metadata.fields[1].fieldType, std::nullopt);
    EXPECT_FALSE(metadata.parameters[0].required);

    const auto count = decodeJson<ZTDataViewsCountResponse>(readFixture("data_views_count.json"));
    // The count response keeps its time as the text received, whereas the rows response above
    // parses it into a date-time.
    EXPECT_EQ(count.fetchDateTime, "20240305T101530.000 GMT");
    EXPECT_EQ(count.resultCount, 120);
}

TEST(ResponseFixtures, ErrorBodies) {
    const auto error = decodeJson<ZTErrorResponse>(readFixture("error_422.json"));
    EXPECT_EQ(error.localizedValue, "Validation failed: Errors Detected.");
    ASSERT_EQ(error.errorDetails.size(), 2u);
    EXPECT_EQ(error.errorDetails[0].erroneousInputOutputFieldInPage, ".Price");
    EXPECT_EQ(error.errorDetails[0].id, std::nullopt);  // "ID" is not "id"
    EXPECT_EQ(error.stackTrace, std::nullopt);

    // This reply is a bare JSON array, so the vector itself is the type to decode. The case form
    // below wraps its list in a results member.
    const auto results = decodeJson<std::vector<ZTAddObjectFollowerResponse>>(
        readFixture("object_followers_post.json"));
    ASSERT_EQ(results.size(), 2u);
    // A result carries an error of its own, so one request can succeed for one user and fail for
    // another.
    ASSERT_TRUE(results[1].error);
    EXPECT_EQ(results[1].error->causes.front().description, "Unknown user");
    const auto caseForm =
        decodeJson<ZTFollowersPostResponse>(readFixture("case_followers_post.json"));
    EXPECT_EQ(caseForm.results.front().error->errorDetails.front().localizedValue,
              "Operator u3 not found");
}

}  // namespace
}  // namespace orvane

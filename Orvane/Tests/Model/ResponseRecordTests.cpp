/*
 * Tests the response records with small inline JSON, case by case, where the rules for keys and
 * values are easiest to see. Three tables drive most of it: one for missing required keys, one for
 * what encoding writes or leaves out, and one for input that must be refused and the exception
 * that reports it. Type-erased decoders and round trips let a single loop run a table over many
 * record types. The later tests cover data pages, text forms, equality, builders, and the
 * date-time and decimal serializers.
 */
#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "Orvane/Model/Response/Responses.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
namespace {

using Decoder = std::function<void(std::string_view)>;

// Wraps the decode of one type in a plain callable so that tables can mix types. The result is
// dropped, since these tables care only about what is thrown.
template <class T>
Decoder decoderOf() {
    return [](std::string_view text) { (void)decodeJson<T>(text); };
}

// Decoding followed by encoding with the default codec. Whatever differs between input and output
// shows a rule of the record, such as a dropped default or a normalised value.
template <class T>
std::string roundTrip(std::string_view text) {
    return encodeJson(decodeJson<T>(text));
}

// One object with keys left out, and the exact error it must cause.
struct MissingFieldCase {
    Decoder decode;
    const char* json;
    // Listed in the order the record declares its fields, not in alphabetical or input order.
    // Step, for example, expects ID, visited_status, name.
    std::vector<std::string> missing;
    // The name of the record that lacks the key, which may be nested inside the decoded type. A
    // follower without an ID is reported as ZTFollowersGetResponse.Person, not as the response
    // around it.
    const char* serialName;
};

// A missing required key fails once, naming every missing key of the object and its serial name.
TEST(ResponseRecords, MissingRequiredKeysAreNamedTogether) {
    // A key set to null counts as present: AssigneeInfo with a null ID misses only type. Key names
    // are case-sensitive, so NavigationStep with "id" still lacks ID. Property names don't count
    // either, so Operator given identifier, imageInsKey and name misses all three of its real
    // keys. A navigation item is reported under its discriminator value, here action. The routing
    // table arrives as JSON inside a JSON string, and the missing key is still found in the inner
    // text.
    const MissingFieldCase cases[] = {
        {decoderOf<Assignment>(), "{}", {"ID"}, "com.veltra.nzt.response.Assignment"},
        {decoderOf<AssigneeInfo>(),
         R"({"ID":null})",
         {"type"},
         "com.veltra.nzt.response.AssigneeInfo"},
        {decoderOf<Action>(),
         R"({"ID":"a","type":"t"})",
         {"name"},
         "com.veltra.nzt.response.Action"},
        {decoderOf<Stage>(),
         R"({"ID":"s","name":"n","type":"t"})",
         {"visited_status"},
         "com.veltra.nzt.response.Stage"},
        {decoderOf<Step>(), "{}", {"ID", "visited_status", "name"}, "com.veltra.nzt.response.Step"},
        {decoderOf<NextAssignmentInfo>(),
         R"({"context":""})",
         {"ID"},
         "com.veltra.nzt.response.NextAssignmentInfo"},
        {decoderOf<ZTCaseStagesResponse>(),
         "{}",
         {"stages"},
         "com.veltra.nzt.response.ZTCaseStagesResponse"},
        {decoderOf<Resources>(),
         R"({"fields":{}})",
         {"views"},
         "com.veltra.nzt.response.Resources"},
        {decoderOf<Field>(), R"({"classID":"C"})", {"type"}, "com.veltra.nzt.response.Field"},
        {decoderOf<DataPageMeta>(),
         "{}",
         {"mode", "structure"},
         "com.veltra.nzt.response.DataPageMeta"},
        {decoderOf<ViewReference>(),
         R"({"config":{"name":"n","context":null,"type":"view"}})",
         {"type"},
         "com.veltra.nzt.response.ViewReference"},
        {decoderOf<ViewReferenceConfig>(),
         R"({"name":"n","type":"view"})",
         {"context"},
         "com.veltra.nzt.response.ViewReferenceConfig"},
        {decoderOf<Navigation>(),
         R"({"steps":[]})",
         {"template"},
         "com.veltra.nzt.response.Navigation"},
        {decoderOf<NavigationStep>(),
         R"({"allow_jump":true,"name":"n","actionID":"a","visited_status":"x","id":"lower"})",
         {"ID"},
         "com.veltra.nzt.response.NavigationStep"},
        {decoderOf<ZTChannelResponse::NavigationItem>(),
         R"({"qxType":"action","qyLabel":"l","qyStreamName":"s"})",
         {"qyImage"},
         "action"},
        {[](std::string_view text) {
             (void)decodeJson<ZTChannelResponse::RoutingTable,
                              ZTChannelResponse::RoutingTable::UnstringifySerializer>(text);
         },
         R"("{\"routesMeta\":{},\"routes\":{},\"appName\":\"a\",\"more\":1}")",
         {"appAlias"},
         "com.veltra.nzt.response.ZTChannelResponse.RoutingTable"},
        {decoderOf<ZTCaseTypeResponse>(),
         "{}",
         {"allowedFieldsForRecordCreation", "pluralName", "name"},
         "com.veltra.nzt.response.ZTCaseTypeResponse"},
        {decoderOf<AllowedFieldsForRecordCreation>(),
         R"({"id":"x","name":"n","type":"t"})",
         {"ID"},
         "com.veltra.nzt.response.AllowedFieldsForRecordCreation"},
        {decoderOf<ZTEnvironmentInfoResponse>(),
         R"({"locale":"l","timezone":"t","routingInfo":{"routesMeta":{},"routes":{}},)"
         R"("environmentInfo":{"qxOperator":{"qyUserIdentifier":"i","qyImageInsKey":"k","qyUserName":"n"}}})",
         {"theme"},
         "com.veltra.nzt.response.ZTEnvironmentInfoResponse"},
        {decoderOf<ZTEnvironmentInfoResponse::EnvironmentInfo>(),
         "{}",
         {"qxOperator"},
         "com.veltra.nzt.response.ZTEnvironmentInfoResponse.EnvironmentInfo"},
        {decoderOf<ZTEnvironmentInfoResponse::Operator>(),
         R"({"identifier":"i","imageInsKey":"k","name":"n"})",
         {"qyUserIdentifier", "qyImageInsKey", "qyUserName"},
         "com.veltra.nzt.response.ZTEnvironmentInfoResponse.Operator"},
        {decoderOf<RoutingInfo::RestAPIDetail>(),
         R"({"endpointPath":"e","requestType":"GET"})",
         {"endPoint", "reqType"},
         "com.veltra.nzt.response.RoutingInfo.RestAPIDetail"},
        {decoderOf<RoutingInfo::RouteMeta>(),
         R"({"urlPattern":"u"})",
         {"restApi"},
         "com.veltra.nzt.response.RoutingInfo.RouteMeta"},
        {decoderOf<ZTRecentResponse>(),
         "{}",
         {"recents"},
         "com.veltra.nzt.response.ZTRecentResponse"},
        {decoderOf<Recent>(),
         R"({"resourceType":"t","name":"n","resourceClass":"c","resourceKey":"k"})",
         {"resourceID"},
         "com.veltra.nzt.response.Recent"},
        {decoderOf<Attachment>(),
         R"({"ID":"a","category":"c","createTime":"20240305T101530.000 GMT","createdBy":"b",)"
         R"("fileName":"f","name":"n","thumbnail":"t","type":"FILE"})",
         {"extension", "mimeType"},
         "com.veltra.nzt.response.Attachment"},
        {decoderOf<ZTFollowersGetResponse>(),
         R"({"followers":[{"id":"u","name":"n"}]})",
         {"ID"},
         "com.veltra.nzt.response.ZTFollowersGetResponse.Person"},
        {decoderOf<std::vector<ZTAddObjectFollowerResponse>>(),
         R"([{"ID":"u","status":"s","error":{"id":"e","description":"d","originator":"o","status":"s"}}])",
         {"schemaVersion"},
         "com.veltra.nzt.response.ZTMessageResponse"},
        {decoderOf<ZTDataViewsResponse>(),
         R"({"fetchDateTime":"2024-03-05T10:15:30Z"})",
         {"data"},
         "com.veltra.nzt.response.ZTDataViewsResponse"},
        {decoderOf<ZTDataViewsCountResponse>(),
         R"({"fetchDateTime":"x","resultCount":1})",
         {"hasMoreResults"},
         "com.veltra.nzt.response.ZTDataViewsCountResponse"},
        {decoderOf<ZTDataViewsMetadataResponse>(),
         R"({"classID":"c","structure":"s"})",
         {"className", "isQueryable"},
         "com.veltra.nzt.response.ZTDataViewsMetadataResponse"},
        {decoderOf<ZTMessageResponse>(),
         R"({"schemaVersion":"1","id":"i","description":"d","status":"s"})",
         {"originator"},
         "com.veltra.nzt.response.ZTMessageResponse"},
    };
    // Exactly one outcome is right: a MissingFieldException with the listed details. A successful
    // decode and any other standard exception each add a failure, and the loop continues with the
    // next case.
    for (const auto& c : cases) {
        try {
            c.decode(c.json);
            ADD_FAILURE() << "decoded " << c.json;
        } catch (const MissingFieldException& e) {
            // The whole vector is compared, so an extra, absent or reordered key fails the case.
            EXPECT_EQ(e.missingFields(), c.missing) << c.json;
            EXPECT_EQ(e.serialName(), c.serialName) << c.json;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.json << ": " << e.what();
        }
    }
}

// Input and expected output of one round trip. The two texts are equal when nothing is dropped or
// normalised.
struct WrittenCase {
    std::function<std::string(std::string_view)> roundTrip;
    const char* json;
    // Compared as exact text, so both the order of keys and the absence of spaces are part of the
    // expectation.
    const char* written;
};

// What the encoding rules leave out, and what they always write.
TEST(ResponseRecords, WritesKeysByTheirRules) {
    // A field that equals its default is dropped, a required one is written even when null, and
    // Associations writes follows even when false. What counts as default depends on the field:
    // Assignment drops canPerform false, but Field keeps isQueryable false because its default is
    // no value. In the same way, attachments are dropped when null and kept when the list is
    // empty. Some inputs are normalised: SUCCESS becomes completed, Current becomes active,
    // repeated components collapse, a single field object becomes a list of one, and rdFields
    // given as an object becomes a plain list.
    const WrittenCase cases[] = {
        {roundTrip<ZTCaseResponse>, "{}", "{}"},
        {roundTrip<ZTCaseResponse>, R"({"data":{"caseInfo":{}},"ID":null})", "{}"},
        {roundTrip<ZTCaseResponse>, R"({"data":{"caseInfo":{"stageID":"S"},"P":{"a":1}}})",
         R"({"data":{"caseInfo":{"stageID":"S"},"P":{"a":1}}})"},
        {roundTrip<Link>, "{}", "{}"},
        {roundTrip<Link>, R"({"href":"","rel":"r"})", R"({"rel":"r"})"},
        {roundTrip<Associations>, "{}", R"({"follows":false})"},
        {roundTrip<SLA>, R"({"deadline":"20230820T000000.000 GMT"})",
         R"({"deadline":"20230820T000000.000 GMT"})"},
        {roundTrip<Assignment>, R"({"ID":"a","canPerform":false,"isMultiStep":true,"actions":[]})",
         R"({"ID":"a","isMultiStep":true})"},
        {roundTrip<AssigneeInfo>, R"({"ID":null,"type":null})", R"({"ID":null,"type":null})"},
        {roundTrip<Action>, R"({"ID":"a","name":"n","type":"t"})",
         R"({"ID":"a","name":"n","type":"t"})"},
        {roundTrip<Process>, R"({"ID":"p","name":"n","links":{},"visitedStatus":"active"})",
         R"({"ID":"p","links":{},"name":"n"})"},
        {roundTrip<Stage>, R"({"ID":"s","name":"n","type":"t","visited_status":"SUCCESS"})",
         R"({"ID":"s","name":"n","type":"t","visited_status":"completed"})"},
        {roundTrip<Stage>, R"({"ID":"s","name":"n","type":"t","visited_status":"Current"})",
         R"({"ID":"s","name":"n","type":"t","visited_status":"active"})"},
        {roundTrip<Stage>, R"({"ID":"s","name":"n","type":"t","visited_status":""})",
         R"({"ID":"s","name":"n","type":"t","visited_status":"future"})"},
        {roundTrip<Stage>, R"({"ID":"s","name":"n","type":"t","visited_status":"pending"})",
         R"({"ID":"s","name":"n","type":"t","visited_status":"future"})"},
        {roundTrip<ChildCase>, R"({"ID":"c","name":"lower"})", R"({"ID":"c"})"},
        {roundTrip<NextAssignmentInfo>, R"({"context":"c","ID":null})",
         R"({"context":"c","ID":null})"},
        {roundTrip<UIResources>, "{}", "{}"},
        {roundTrip<UIResources>, R"({"components":["a","b","a"]})", R"({"components":["a","b"]})"},
        {roundTrip<Resources>, R"({"views":{}})", R"({"views":{}})"},
        {roundTrip<Resources>, R"({"views":{},"fields":{"F":{"classID":"c","type":"t"}}})",
         R"({"views":{},"fields":{"F":[{"classID":"c","type":"t"}]}})"},
        {roundTrip<DataPageMeta>,
         R"({"mode":"m","structure":"s","rdFields":{"fields":["a"]},"isSearchable":false})",
         R"({"mode":"m","structure":"s","rdFields":["a"]})"},
        {roundTrip<Field>, R"({"classID":"c","type":"t","isQueryable":false})",
         R"({"classID":"c","type":"t","isQueryable":false})"},
        {roundTrip<ViewReference>,
         R"({"type":"reference","config":{"type":"view","context":null,"name":"V"}})",
         R"({"config":{"name":"V","context":null,"type":"view"},"type":"reference"})"},
        {roundTrip<ActionButton>, R"({"jsAction":"j","name":"n","actionID":"a","link":{}})",
         R"({"jsAction":"j","name":"n","actionID":"a"})"},
        {roundTrip<ActionButton>,
         R"({"jsAction":"j","name":"n","actionID":"a","link":{"open":{},"z":{"rel":"r"}}})",
         R"({"jsAction":"j","name":"n","actionID":"a","link":{"open":{},"z":{"rel":"r"}}})"},
        {roundTrip<UILink>, R"({"href":""})", "{}"},
        {roundTrip<Navigation>, R"({"template":null})", R"({"template":null})"},
        {roundTrip<NavigationStep>,
         R"({"allow_jump":null,"name":null,"actionID":null,"visited_status":"odd","ID":null,"links":{}})",
         R"({"allow_jump":null,"name":null,"actionID":null,"visited_status":"odd","ID":null})"},
        {roundTrip<ZTPortalResponse>, "{}", "{}"},
        {roundTrip<ZTCaseTypeResponse>,
         R"({"allowedFieldsForRecordCreation":null,"pluralName":null,"name":null})",
         R"({"allowedFieldsForRecordCreation":null,"pluralName":null,"name":null})"},
        {roundTrip<ZTEnvironmentInfoResponse::Theme>, R"({"definition":null})", "{}"},
        {roundTrip<RoutingInfo>, R"({"routesMeta":{},"routes":{},"isDefaultPortal":false})",
         R"({"routesMeta":{},"routes":{}})"},
        {roundTrip<RoutingInfo>, R"({"routesMeta":{},"routes":{},"isDefaultPortal":true})",
         R"({"routesMeta":{},"routes":{},"isDefaultPortal":true})"},
        {roundTrip<RoutingInfo::RestAPIDetail>, R"({"endPoint":"e","reqType":"GET"})",
         R"({"endPoint":"e","reqType":"GET"})"},
        {roundTrip<RoutingInfo::RouteMeta>,
         R"({"urlPattern":null,"restApi":{"endPoint":"e","reqType":"r"}})",
         R"({"restApi":{"endPoint":"e","reqType":"r"}})"},
        {roundTrip<RoutingInfo::Route>, R"({"routeKey":"k","payload":{}})", R"({"routeKey":"k"})"},
        {roundTrip<ZTRecentResponse>, R"({"recents":[]})", R"({"recents":[]})"},
        {roundTrip<ZTAttachmentResponse>, R"({"id":"lower"})", "{}"},
        {roundTrip<ZTCaseAttachmentsGetResponse>, "{}", "{}"},
        {roundTrip<ZTCaseAttachmentsGetResponse>, R"({"attachments":null})", "{}"},
        {roundTrip<ZTCaseAttachmentsGetResponse>, R"({"attachments":[]})", R"({"attachments":[]})"},
        {roundTrip<ZTFollowersGetResponse>, "{}", "{}"},
        {roundTrip<ZTFollowersPostResponse>, R"({"results":[]})", "{}"},
        {roundTrip<std::vector<ZTAddObjectFollowerResponse>>, "[]", "[]"},
        {roundTrip<ZTDataViewsMetadataResponse::Parameter>,
         R"({"name":"n","dataType":"d","required":false})",
         R"({"name":"n","dataType":"d","required":false})"},
        {roundTrip<ZTErrorResponse>, R"({"errorDetails":[]})", "{}"},
        {roundTrip<ZTMessageResponse>,
         R"({"schemaVersion":"1","id":"i","description":"d","originator":"o","status":"s","causes":[{"schemaVersion":"1","id":"j","description":"d","originator":"o","status":"s","causes":[{"schemaVersion":"1","id":"k","description":"d","originator":"o","status":"s"}]}]})",
         R"({"schemaVersion":"1","id":"i","description":"d","originator":"o","status":"s","causes":[{"schemaVersion":"1","id":"j","description":"d","originator":"o","status":"s","causes":[{"schemaVersion":"1","id":"k","description":"d","originator":"o","status":"s"}]}]})"},
    };
    for (const auto& c : cases) {
        try {
            // The JSON is streamed into the message because the cases have no names of their own.
            EXPECT_EQ(c.roundTrip(c.json), c.written) << c.json;
        } catch (const std::exception& e) {
            // Catching here keeps one bad case from ending the test before the remaining ones have
            // run.
            ADD_FAILURE() << c.json << ": " << e.what();
        }
    }
}

// Input that must be refused, with a test for the type of the exception and for the start of its
// message.
struct FailureCase {
    Decoder decode;
    const char* json;
    // A predicate instead of a type, since a table row can't hold a type as a value. It is filled
    // by kind<E>().
    std::function<bool(const std::exception&)> isExpected;
    // Only the beginning is compared, so details that follow it, such as a path or a position, may
    // change freely.
    const char* messageStart;
};

// Builds the check for one exception class. The cast is done on a pointer, so a mismatch gives
// null instead of throwing, and classes derived from E are accepted as well.
template <class E>
std::function<bool(const std::exception&)> kind() {
    return [](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

TEST(ResponseRecords, RefusesWhatTheServerMustNotSend) {
    // The exception type tells which layer refused the input. A wrong JSON kind or a null in a
    // field that can't hold one gives JsonDecodingException. Later conversions report in their own
    // way: a null data page gives NullValueException, a list in place of the content page
    // TypeCastException, and the urgency "abc" NumberFormatException. Dates need the exact suffix
    // of a space and GMT, so a lowercase gmt, a missing space and UTC all fail. A navigation item
    // with an unknown or absent discriminator gives PolymorphismException.
    const FailureCase cases[] = {
        {decoderOf<ZTCaseResponse>(), R"({"data":null})", kind<JsonDecodingException>(), ""},
        {decoderOf<ZTCaseResponse>(), R"({"data":{"caseInfo":null}})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<ZTCaseResponse>(), R"({"data":{"caseInfo":[]}})", kind<JsonDecodingException>(),
         ""},
        {decoderOf<ZTCaseResponse>(), R"({"data":{"P":null}})", kind<NullValueException>(), ""},
        {decoderOf<ZTCaseResponse>(), R"({"data":[]})", kind<JsonDecodingException>(), ""},
        {decoderOf<ZTCaseResponse>(), R"({"data":{"caseInfo":{"content":[]}}})",
         kind<TypeCastException>(), ""},
        {decoderOf<ZTCaseResponse>(), R"({"data":{"caseInfo":{"urgency":"abc"}}})",
         kind<NumberFormatException>(), "Could not create Decimal from \"abc\""},
        {decoderOf<ZTCaseResponse>(),
         R"({"data":{"caseInfo":{"createTime":"20230815T101530 gmt"}}})",
         kind<DateTimeFormatException>(), ""},
        {decoderOf<ZTCaseResponse>(),
         R"({"data":{"caseInfo":{"createTime":"20230815T101530GMT"}}})",
         kind<DateTimeFormatException>(), ""},
        {decoderOf<ZTCaseResponse>(),
         R"({"data":{"caseInfo":{"createTime":"20230815T101530 UTC"}}})",
         kind<DateTimeFormatException>(), ""},
        {decoderOf<ZTCaseResponse>(), R"({"data":{"caseInfo":{"createTime":{}}}})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<Attachment>(),
         R"({"ID":"a","category":"c","createTime":"","createdBy":"b","extension":"e","fileName":"f","mimeType":"m","name":"n","thumbnail":"t","type":"FILE"})",
         kind<DateTimeFormatException>(), ""},
        {decoderOf<Stage>(), R"({"ID":null,"name":"n","type":"t","visited_status":"x"})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<Stage>(), R"({"ID":"s","name":"n","type":"t","visited_status":null})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<ProcessSequence>(), R"({"processes":null})", kind<JsonDecodingException>(), ""},
        {decoderOf<Assignment>(), R"({"ID":"a","canPerform":null})", kind<JsonDecodingException>(),
         ""},
        {decoderOf<Resources>(), R"({"views":{},"fields":{"F":"text"}})",
         kind<SerializationException>(), "Unexptected type of element JsonLiteral"},
        {decoderOf<Resources>(), R"({"views":{},"fields":{"F":null}})",
         kind<SerializationException>(), "Unexptected type of element JsonNull"},
        {decoderOf<Resources>(), R"({"views":{},"fields":{"F":5}})", kind<SerializationException>(),
         "Unexptected type of element "},
        {decoderOf<Resources>(), R"({"views":null})", kind<JsonDecodingException>(), ""},
        {decoderOf<DataPageMeta>(), R"({"mode":"m","structure":"s","rdFields":5})",
         kind<SerializationException>(), "Unexpected format: 5"},
        {decoderOf<DataPageMeta>(), R"({"mode":"m","structure":"s","rdFields":{"names":[]}})",
         kind<NoSuchElementException>(), ""},
        {decoderOf<DataPageMeta>(), R"({"mode":"m","structure":"s","rdFields":{"fields":[1]}})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<DataPageMeta>(), R"({"mode":"m","structure":"s","isSearchable":null})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<UIResources>(), R"({"components":null})", kind<JsonDecodingException>(), ""},
        {decoderOf<ZTChannelResponse::NavigationItem>(),
         R"({"qxType":"MobileView","qyLabel":"l","qyClassName":"c","qyStreamName":"s","qyImage":"i"})",
         kind<PolymorphismException>(), ""},
        {decoderOf<ZTChannelResponse::NavigationItem>(),
         R"({"qyLabel":"l","qyClassName":"c","qyStreamName":"s","qyImage":"i"})",
         kind<PolymorphismException>(), ""},
        {decoderOf<ZTChannelResponse>(),
         R"({"qyCreateCaseItems":[],"qyPrimaryNavigationItems":[],"qyRoutes":[]})",
         kind<SerializationException>(), "Unexptected type of element JsonArray"},
        {decoderOf<ZTChannelResponse>(),
         R"({"qyCreateCaseItems":[],"qyPrimaryNavigationItems":[],"qyRoutes":"{routesMeta:{}}"})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<ZTChannelResponse>(),
         R"({"qyCreateCaseItems":[],"qyPrimaryNavigationItems":[],"qyRoutes":12})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<ZTEnvironmentInfoResponse>(),
         R"({"theme":{},"locale":"l","timezone":"t","routingInfo":{"routesMeta":{}},"environmentInfo":{"qxOperator":{"qyUserIdentifier":"i","qyImageInsKey":"k","qyUserName":"n"}}})",
         kind<MissingFieldException>(), ""},
        {decoderOf<ZTFollowersGetResponse>(), R"({"followers":null})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<std::vector<ZTAddObjectFollowerResponse>>(), R"({"ID":"u","status":"s"})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<ZTDataViewsResponse>(), R"({"fetchDateTime":"bad","data":[]})",
         kind<DateTimeFormatException>(), ""},
        {decoderOf<ZTDataViewsResponse>(),
         R"({"fetchDateTime":"2024-03-05T10:15:30Z","data":[null]})", kind<NullValueException>(),
         ""},
        {decoderOf<ZTDataViewsMetadataResponse>(),
         R"({"classID":"c","className":"n","structure":"s","isQueryable":null})",
         kind<JsonDecodingException>(), ""},
        {decoderOf<ZTErrorResponse>(), R"({"errorDetails":null})", kind<JsonDecodingException>(),
         ""},
        {decoderOf<ZTErrorResponse>(), R"({"localizedValue":{}})", kind<JsonDecodingException>(),
         ""},
    };
    // Each case must throw. Reaching the line after the decode is itself a failure, and it names
    // the JSON that was wrongly accepted.
    for (const auto& c : cases) {
        try {
            c.decode(c.json);
            ADD_FAILURE() << "decoded " << c.json;
        } catch (const std::exception& e) {
            // Type and message are checked separately, so a failure shows which of the two was
            // wrong.
            EXPECT_TRUE(c.isExpected(e)) << c.json << ": " << e.what();
            // Searching backwards from position 0 can match only at the start, which makes rfind a
            // prefix test.
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u)
                << c.json << ": " << e.what();
        }
    }
}

TEST(ResponseRecords, DataKeepsCaseInfoApartFromItsPages) {
    const auto response = decodeJson<ZTCaseResponse>(
        R"({"data":{"caseInfo":{"ID":"C-1"},"Page":{"a":1},"Flag":true}})");
    // Page and Flag are counted and caseInfo isn't, although all three are members of the same
    // JSON object.
    EXPECT_EQ(response.data.size(), 2u);
    EXPECT_EQ(response.data.get("caseInfo"), nullptr);
    // The first entry is Page, so iteration skips the case info as well.
    EXPECT_EQ(response.data.begin()->first, "Page");
    EXPECT_TRUE(*response.data.get("Flag")->boolean());
    EXPECT_EQ(response.data.caseInfo.id, "C-1");

    const auto noCaseInfo = decodeJson<ZTCaseResponse>(R"({"data":{"Page":{}}})");
    // Data without a caseInfo member is accepted and gets a default CaseInfo, so readers never
    // need to test whether it is there.
    EXPECT_EQ(noCaseInfo.data.caseInfo, CaseInfo{});
    // Once data is written at all, caseInfo is written first, even when it is empty and was not in
    // the input. Data that equals its default as a whole is left out instead, as the table of
    // written keys shows.
    EXPECT_EQ(encodeJson(noCaseInfo), R"({"data":{"caseInfo":{},"Page":{}}})");

    // A page built under the name "caseInfo" takes the first member when written.
    Data built;
    // Other is appended first but comes out second, because the place of caseInfo at the front is
    // fixed. The text replaces the built-in case info in the output and isn't added as a second
    // member with the same name.
    built.dataPages.append("Other", IntPrimitive{1});
    built.dataPages.append("caseInfo", StringPrimitive("replaced"));
    EXPECT_EQ(encodeJson(built), R"({"caseInfo":"replaced","Other":1})");
}

TEST(ResponseRecords, TextFormsUsePropertyNames) {
    // The key stageID fills the property stage, so this record shows whether the text form prints
    // keys or property names.
    const auto response = decodeJson<ZTCaseResponse>(R"({"data":{"caseInfo":{"stageID":"S1"}}})");
    const std::string text = rec::toString(response);
    // Matches only the beginning, since the full text lists each field of the response and would
    // break with every new one.
    EXPECT_EQ(text.rfind("ZTCaseResponse(data=Data(caseInfo=CaseInfo(assignments=null, ", 0), 0u);
    EXPECT_NE(text.find(", stage=S1, "), std::string::npos);
    // The closing bracket after dataPages={} shows that the pages print as part of Data and that
    // id belongs to the outer record.
    EXPECT_NE(text.find(", dataPages={}), id=null, "), std::string::npos);
    EXPECT_EQ(
        rec::toString(decodeJson<Recent>(
            R"({"resourceType":"t","name":"n","resourceClass":"c","resourceKey":"k","resourceID":"i"})")),
        "Recent(resourceType=t, name=n, resourceClass=c, resourceKey=k, resourceID=i, links={})");
    // Positional initialisation ties this line to the order in which Link declares its members:
    // href, rel, title, type.
    EXPECT_EQ(rec::toString(Link{"h", "r", "t", "GET"}), "Link(href=h, rel=r, title=t, type=GET)");
    EXPECT_EQ(rec::toString(ZTEnvironmentInfoResponse::Theme{}), "Theme(definition=null)");
    EXPECT_EQ(rec::toString(decodeJson<Step>(R"({"ID":"s","visited_status":"past","name":"n"})")),
              "Step(id=s, visitedStatus=past, name=n, sla=null)");
    // A default step prints null for its unset values but {} for links, which is an empty map and
    // not an absent one.
    EXPECT_EQ(
        rec::toString(NavigationStep{}),
        "NavigationStep(allowJump=null, name=null, actionID=null, visitedStatus=null, id=null, "
        "links={})");
    // A default response has the epoch, 1970-01-01T00:00:00.000Z, as its fetch time, so a printed
    // 1970 date can mean that no time was ever set.
    EXPECT_EQ(rec::toString(ZTDataViewsResponse{})
                  .rfind("ZTDataViewsResponse(fetchDateTime="
                         "1970-01-01T00:00:00.000Z, resultCount=null, _data=null",
                         0),
              0u);
}

TEST(ResponseRecords, ValueEqualityAndHash) {
    ZTErrorDetails a;
    a.message = "m";
    ZTErrorDetails b = a;
    EXPECT_EQ(a, b);
    // The hash is taken while the two are still equal. After the change below, nothing is claimed
    // about the hashes, since unequal values may share one.
    EXPECT_EQ(rec::hashCode(a), rec::hashCode(b));
    b.id = "";
    EXPECT_NE(a, b);  // null against an empty text

    // The two buttons differ only in their last member, which holds no value in one and a string
    // in the other.
    ActionButton withNull{"j", "n", "a", {}, std::nullopt};
    ActionButton withEmpty{"j", "n", "a", {}, std::string()};
    EXPECT_NE(withNull, withEmpty);

    // A record with one field has the hash of that field, because the fold starts from the first
    // field's hash with no seed. The two types therefore hash alike here although they are
    // unrelated, so a hash alone can't tell types apart.
    EXPECT_EQ(rec::hashCode(ZTEnvironmentInfoResponse::EnvironmentInfo{{"i", "k", "n"}}),
              rec::hashCode(ZTEnvironmentInfoResponse::Operator{"i", "k", "n"}));
    // A date and a date-time are distinct types: no cross-type equality at all.
    static_assert(!std::equality_comparable_with<YDate, YDateTime>);
}

TEST(ResponseRecords, ConstructorsWithDefaults) {
    // The type members have initial values, so a reference built in code is ready to write.
    // Decoding is stricter: the missing-key table shows that a ViewReference without type is
    // refused.
    EXPECT_EQ(ViewReference{}.type, "reference");
    EXPECT_EQ(ViewReferenceConfig{}.type, "view");
    // A plain UIResources has no context data and encodes to {}. This factory sets an empty page,
    // which is a value and not the default, so context_data is written.
    UIResources local = UIResources::withEmptyContext();
    ASSERT_TRUE(local.contextData);
    EXPECT_EQ(encodeJson(local), R"({"context_data":{}})");
    // The payload of a default route can be followed straight away, since it points to an empty
    // page and not to null.
    EXPECT_EQ(RoutingInfo::Route{}.payload->size(), 0u);
}

TEST(ResourceBuilders, ComposeResourcesInMemory) {
    // The same builder is used for the whole test and is built twice, so an early build must not
    // use up or freeze its state.
    ResourcesBuilder builder;
    // Views are required in Resources, so the key is written even though nothing was added.
    EXPECT_EQ(encodeJson(builder.build()), R"({"views":{}})");
    builder.views([](ViewsBuilder& v) { v.view("First", parseJson(R"({"a":1})")); });
    // Runs a second views block on the same builder to see whether it adds to the first or
    // replaces it.
    builder.views([](ViewsBuilder& v) {
        v.view("V", parseJson(R"({"a":1})"));
        v.view("V", parseJson(R"({"a":2})"));
    });
    // Adds the same name twice. For views the later entry wins, but a field name collects a list
    // of definitions.
    builder.fields([](FieldsBuilder& f) {
        Field first;
        first.classID = "A";
        first.type = "Text";
        Field second = first;
        second.classID = "B";
        f.field("F", first);
        f.field("F", second);
    });
    Resources resources = builder.build();
    // One view is left: the second block replaced the first, so the view named First is gone.
    EXPECT_EQ(resources.views.size(), 1u);
    // Within a single block the later call for V wins, so a is 2 and not 1.
    EXPECT_EQ(resources.views.get("V")->toString(), R"({"a":2})");
    ASSERT_EQ(resources.fields.get("F")->size(), 2u);
    // The last element is the one added last, so the list keeps the order of the calls.
    EXPECT_EQ(resources.fields.get("F")->back().classID, "B");
    EXPECT_TRUE(resources.paragraphs.empty());

    // Adding a twice still gives two components, because the result is a set.
    ComponentsBuilder components;
    components.component("a");
    components.component("b");
    components.component("a");
    EXPECT_EQ(components.build().size(), 2u);
}

// A date-time as the server may send it, and the single form in which it is written back.
struct GmtCase {
    const char* received;
    const char* written;
};

TEST(DateTimeSerializer, ReadsTheServerFormsAndWritesTheExtendedForm) {
    // The forms differ in separators, in fractional seconds and in how the zone is given, but the
    // output is always in UTC with three decimals. An offset is converted and not just dropped:
    // 10:15:30 at +0100 becomes 09:15:30Z. Seconds without a fraction gain .000.
    const GmtCase cases[] = {
        {"20230815T101530.123 GMT", "2023-08-15T10:15:30.123Z"},
        {"20230815T101530 GMT", "2023-08-15T10:15:30.000Z"},
        {"2023-08-15T10:15:30.123Z", "2023-08-15T10:15:30.123Z"},
        {"2023-08-15T10:15:30.123 GMT", "2023-08-15T10:15:30.123Z"},
        {"20230815T101530+0100", "2023-08-15T09:15:30.000Z"},
    };
    for (const auto& c : cases) {
        // The serializer reads a JSON value, so the bare date text is wrapped in quotes to make it
        // a JSON string.
        const std::string json = std::string("\"") + c.received + "\"";
        // The extra parentheses around the call are needed: without them the preprocessor would
        // split the macro argument at the comma between the template arguments.
        EXPECT_EQ((encodeJson<YDateTime, DateTimeSerializer::Required>(
                      decodeJson<YDateTime, DateTimeSerializer::Required>(json))),
                  std::string("\"") + c.written + "\"")
            << c.received;
    }
    // Both occurrences are replaced: the text then has two zones and still fails to parse.
    EXPECT_EQ(DateTimeSerializer::converter().serializer(
                  DateTimeSerializer::converter().deserializer("20230815T101530 GMT")),
              "2023-08-15T10:15:30.000Z");
    // The text goes straight to the converter here, without JSON around it, so the failure comes
    // from the date parser alone.
    EXPECT_THROW(DateTimeSerializer::converter().deserializer("20230815T101530 GMT GMT"),
                 DateTimeFormatException);
    EXPECT_THROW((decodeJson<YDateTime, DateTimeSerializer::Required>(R"("")")),
                 DateTimeFormatException);
    EXPECT_EQ((decodeJson<std::optional<YDateTime>, DateTimeSerializer::Optional>(R"("")")),
              std::nullopt);
    // JSON null means no value for the Optional form. The Required form has no way to express
    // absence, which is why the two are separate codecs.
    EXPECT_EQ((decodeJson<std::optional<YDateTime>, DateTimeSerializer::Optional>("null")),
              std::nullopt);
    // The codec itself writes null. Whether the key of an empty date appears in an object is
    // decided by the record's field rules, not here.
    EXPECT_EQ((encodeJson<std::optional<YDateTime>, DateTimeSerializer::Optional>(std::nullopt)),
              "null");
    // Without quotes, 20230815 is a JSON number. It is refused for its kind before any date
    // parsing, hence the decoding exception and not the date one.
    EXPECT_THROW((decodeJson<YDateTime, DateTimeSerializer::Required>("20230815")),
                 JsonDecodingException);
}

TEST(DecimalSerializer, ReadsTextRoundedAndWritesPlainText) {
    using Optional = DecimalSerializer::Optional;
    // The exponent form 1.5E3 is read as 1500 and written without an exponent. The result is still
    // a JSON string, so a reader that expects text can take it back.
    EXPECT_EQ((encodeJson<std::optional<YDecimal>, Optional>(
                  decodeJson<std::optional<YDecimal>, Optional>(R"("1.5E3")"))),
              R"("1500")");
    EXPECT_EQ((decodeJson<std::optional<YDecimal>, Optional>(R"("")")), std::nullopt);
    EXPECT_EQ((decodeJson<std::optional<YDecimal>, Optional>("null")), std::nullopt);
    // A bare number is refused even though its digits would make a valid decimal, because the
    // value must arrive as text.
    EXPECT_THROW((decodeJson<std::optional<YDecimal>, Optional>("12")), JsonDecodingException);
}

}  // namespace
}  // namespace orvane

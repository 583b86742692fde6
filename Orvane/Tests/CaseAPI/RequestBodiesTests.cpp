/*
 * Checks the JSON that case API request bodies are written to and read from, mostly by comparing
 * encoded text with a literal, so that member order and left-out members both count. The page()
 * helper supplies the pages these bodies carry, and patchJson() the text of a patch request, whose
 * attachments are either a Set or a Delete. The remaining bodies go through one table for writing
 * and a few decodes with absent, unknown or wrongly typed members. Equality and hash codes are
 * covered too, because a query has to work as a key in a hashed set.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/CaseAPI/ZTAssignmentPatchRequest.h"
#include "Orvane/Model/SerializationException.h"

namespace orvane {
namespace {

using Attachment = ZTAssignmentPatchRequest::Attachment;
using Query = DataViewsRequest::Query;
using Filter = Query::Filter;

// Goes through the builder, so the result is a built page, which does not equal a plain page with
// the same entries. An empty list gives a page that encodes as {}.
PageRef page(std::initializer_list<std::pair<const char*, const char*>> entries) {
    return serializablePage([&](SerializablePageBuilder& b) {
        for (const auto& [name, value] : entries)
            b.scalar(name, value);
    });
}

std::string patchJson(const ZTAssignmentPatchRequest& request) {
    return encodeJson(request);
}

TEST(ZTAssignmentPatchRequest, WritesItsMembersInOrderLeavingOutTheUnset) {
    struct Row {
        ZTAssignmentPatchRequest request;
        const char* json;
    };
    // An unset optional is left out, but an attachments list that is set and empty is written as
    // []. The page instructions are no optional, so there an empty list means left out. A missing
    // category in a Set is written as "", while a missing key in a Delete drops qzInsKey
    // altogether.
    const Row rows[] = {
        {ZTAssignmentPatchRequest(page({{"Name", "Ann"}})), R"({"content":{"Name":"Ann"}})"},
        {ZTAssignmentPatchRequest(SerializablePage::make()), R"({"content":{}})"},
        {ZTAssignmentPatchRequest(page({}), std::vector<Attachment>{}),
         R"({"content":{},"attachments":[]})"},
        {ZTAssignmentPatchRequest(page({}), std::nullopt, {page({{"instruction", "DELETE"}})}, true,
                                  "Work-"),
         R"({"content":{},"pageInstructions":[{"instruction":"DELETE"}],"contextData":true,)"
         R"("interestPage":"Work-"})"},
        {ZTAssignmentPatchRequest(
             page({}), std::vector<Attachment>{Attachment::Delete{"Docs", "LINK-1"},
                                               Attachment::Set{"Docs", std::nullopt, "tmp-7"}}),
         R"({"content":{},"attachments":[)"
         R"({"type":"File","attachmentFieldName":"Docs","delete":true,"qzInsKey":"LINK-1"},)"
         R"({"type":"File","attachmentFieldName":"Docs","category":"","ID":"tmp-7"}]})"},
        {ZTAssignmentPatchRequest(
             page({}), std::vector<Attachment>{Attachment::Delete{"Docs", std::nullopt}}),
         R"({"content":{},"attachments":[{"type":"File","attachmentFieldName":"Docs","delete":true}]})"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(patchJson(row.request), row.json);
    }
}

TEST(ZTAssignmentPatchRequest, ReadsBackWhatItWrites) {
    // One attachment of either kind, and contextData set to false, so that a reader confusing
    // false with unset would be caught.
    ZTAssignmentPatchRequest request(
        page({{"a", "1"}}),
        std::vector<Attachment>{Attachment::Set{"Docs", "Evidence", "tmp-7"},
                                Attachment::Delete{"Docs", std::nullopt}},
        {page({{"x", "y"}})}, false, "I");
    const auto decoded = decodeJson<ZTAssignmentPatchRequest>(patchJson(request));
    EXPECT_EQ(patchJson(decoded), patchJson(request));
    ASSERT_TRUE(decoded.attachments);
    // std::get throws when the other kind is held, so this also proves that the first entry came
    // back as a Set.
    EXPECT_EQ(std::get<Attachment::Set>((*decoded.attachments)[0].kind()).category, "Evidence");
    EXPECT_EQ(std::get<Attachment::Delete>((*decoded.attachments)[1].kind()).qzInsKey,
              std::nullopt);
    EXPECT_EQ(decoded.contextData, false);
    EXPECT_EQ(decoded.interestPage, "I");
}

TEST(ZTAssignmentPatchRequest, ReadingFillsWhatIsAbsent) {
    const auto decoded = decodeJson<ZTAssignmentPatchRequest>(R"({"other":1})");
    // Absent content becomes an empty page that can't be changed, not a null pointer, so callers
    // may dereference it.
    EXPECT_TRUE(decoded.content->isEmpty());
    EXPECT_FALSE(decoded.content->isMutable());
    EXPECT_EQ(decoded.attachments, std::nullopt);
    EXPECT_TRUE(decoded.pageInstructions.empty());
    EXPECT_EQ(decoded.contextData, std::nullopt);
    EXPECT_EQ(decoded.interestPage, std::nullopt);

    // Scalars are read leniently across types: the text "true" gives the boolean true, and the
    // number 7 gives the text "7".
    const auto quoted =
        decodeJson<ZTAssignmentPatchRequest>(R"({"contextData":"true","interestPage":7})");
    EXPECT_EQ(quoted.contextData, true);
    EXPECT_EQ(quoted.interestPage, "7");
}

TEST(ZTAssignmentPatchRequest, AttachmentPagesReadByTheirEntries) {
    // Wraps one attachment object in an otherwise empty body, so the cases below differ in that
    // object alone.
    auto read = [](const std::string& attachment) {
        return decodeJson<ZTAssignmentPatchRequest>(R"({"attachments":[)" + attachment + "]}");
    };
    const auto set = read(R"({"type":"File","attachmentFieldName":"D","ID":"9"})");
    EXPECT_EQ(std::get<Attachment::Set>((*set.attachments)[0].kind()),
              (Attachment::Set{"D", "", "9"}))
        << "a Set without category reads the empty text";
    // The value of delete decides the kind, not its presence: with false the entry is still a Set.
    const auto notDeleted =
        read(R"({"type":"File","attachmentFieldName":"D","delete":false,"ID":"9"})");
    EXPECT_TRUE(std::holds_alternative<Attachment::Set>((*notDeleted.attachments)[0].kind()));

    // Caught by hand because the message is compared as well as the type; a read that succeeds
    // runs into FAIL().
    try {
        read(R"({"type":"Link","attachmentFieldName":"D","ID":"9"})");
        FAIL();
    } catch (const SerializationException& e) {
        EXPECT_STREQ(e.what(), "Unexpected attachment type");
    }
    EXPECT_ANY_THROW(read(R"({"type":"File","attachmentFieldName":"D","delete":false})"))
        << "a Set needs its ID";
    EXPECT_ANY_THROW(read(R"({"type":"File","attachmentFieldName":"D","delete":"yes"})"));
    EXPECT_ANY_THROW(read(R"({"attachmentFieldName":"D","ID":"9"})"));
}

TEST(ZTAssignmentPatchRequest, MalformedBodiesFail) {
    // Null is not the same as absent: content and contextData may both be missing, yet an explicit
    // null fails. The text "yes" fails too, although "true" is accepted.
    for (const char* json :
         {R"([])", R"({"content":[]})", R"({"content":null})", R"({"attachments":{}})",
          R"({"pageInstructions":[1]})", R"({"contextData":"yes"})", R"({"contextData":null})",
          R"({"interestPage":{}})"}) {
        EXPECT_ANY_THROW(decodeJson<ZTAssignmentPatchRequest>(json)) << json;
    }
}

TEST(ZTAssignmentPatchRequest, ValueRecord) {
    // The two pages are built separately, so equality has to come from their entries and not from
    // a shared pointer.
    ZTAssignmentPatchRequest a(page({{"a", "1"}}));
    ZTAssignmentPatchRequest b(page({{"a", "1"}}));
    EXPECT_EQ(a, b);
    EXPECT_EQ(rec::hashCode(a), rec::hashCode(b));
    // The text form shows an unset category as null, whereas the JSON form writes it as "".
    EXPECT_EQ(Attachment(Attachment::Set{"D", std::nullopt, "9"}).toString(),
              "Set(attachmentFieldName=D, category=null, id=9)");
}

TEST(RequestBodies, StandardRecordsLeaveOutDefaults) {
    struct Row {
        std::string json;
        const char* expected;
    };
    // These three are built outside the table because the rows encode them alone or nested in a
    // larger body.
    const Query distinctOnly(true);
    const Filter logicOnly("1 AND 2");
    // The empty logic text is a default and is dropped, but a built page counts as set even when
    // it is empty, so filterConditions is written as {}. In logicOnly the untouched conditions are
    // left out.
    const Filter builtEmpty("", MutableSerializablePage::make()->asPage());
    // Defaults are dropped member by member: distinctResultsOnly disappears when false, as do
    // empty select and sortBy lists. Required members stay whatever their value, so Paging{0, 0}
    // writes both zeros, and an empty AddAttachmentRequest still writes its list.
    const Row rows[] = {
        {encodeJson(DataViewsRequest{}), "{}"},
        {encodeJson(DataViewsRequest({}, DataViewsRequest::Paging{0, 0})),
         R"({"paging":{"pageNumber":0,"pageSize":0}})"},
        {encodeJson(DataViewsRequest({}, std::nullopt, distinctOnly)),
         R"({"query":{"distinctResultsOnly":true}})"},
        {encodeJson(logicOnly), R"({"logic":"1 AND 2"})"},
        {encodeJson(builtEmpty), R"({"filterConditions":{}})"},
        {encodeJson(Query(false, {}, {}, builtEmpty)), R"({"filter":{"filterConditions":{}}})"},
        {encodeJson(DataViewsRequest({page({{"opname", "u"}})}, DataViewsRequest::Paging{1, 50},
                                     Query(false, {{"Name"}}, {{"Name", "ASC"}}))),
         R"({"dataViewParameters":[{"opname":"u"}],"paging":{"pageNumber":1,"pageSize":50},)"
         R"("query":{"select":[{"field":"Name"}],"sortBy":[{"field":"Name","type":"ASC"}]}})"},
        {encodeJson(ZTAttachmentMetadata("File")), R"({"type":"File"})"},
        {encodeJson(ZTAttachmentMetadata("URL", "Doc", "a-1", "n", "https://x")),
         R"({"type":"URL","category":"Doc","ID":"a-1","name":"n","url":"https://x"})"},
        {encodeJson(AddAttachmentRequest{}), R"({"attachments":[]})"},
        {encodeJson(AddFollowerRequest("u-1")), R"({"users":[{"ID":"u-1"}]})"},
        {encodeJson(CreateCaseRequest{"Work-Claim", SerializablePage::make()}),
         R"({"caseTypeID":"Work-Claim","content":{}})"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.json, row.expected);
    }
}

TEST(RequestBodies, ReadDefaultsAndRequireTheRequired) {
    // An unknown member is skipped, which leaves a request equal to one made with no arguments.
    const auto request = decodeJson<DataViewsRequest>(R"({"unknown":true})");
    EXPECT_EQ(request, DataViewsRequest{});
    EXPECT_EQ(decodeJson<CreateCaseRequest>(R"({"content":{"a":"b"},"caseTypeID":"T"})").caseTypeID,
              "T");
    try {
        decodeJson<DataViewsRequest::Paging>("{}");
        FAIL();
    } catch (const MissingFieldException& e) {
        // Both absent members are reported by one exception, in the order of their declaration,
        // instead of stopping at the first.
        EXPECT_EQ(e.missingFields(), (std::vector<std::string>{"pageNumber", "pageSize"}));
        EXPECT_EQ(e.serialName(),
                  "com.veltra.nzt.dataviews.ZTDataViewsWithId.DataViewsRequest.Paging");
    }
    // Content is required here, unlike in the patch request, where its absence gives an empty
    // page.
    EXPECT_THROW(decodeJson<CreateCaseRequest>(R"({"caseTypeID":"T"})"), MissingFieldException);
    // Numbers are read strictly: the quoted "1" is refused as a page number.
    EXPECT_ANY_THROW(decodeJson<DataViewsRequest>(R"({"paging":{"pageNumber":"1","pageSize":2}})"));
}

TEST(RequestBodies, QueryAndPagingAreCacheKeys) {
    const Query a(true, {{"A"}}, {{"A", "DESC"}}, Filter("1", page({{"1", "x"}})));
    const Query b(true, {{"A"}}, {{"A", "DESC"}}, Filter("1", page({{"1", "x"}})));
    EXPECT_EQ(a, b);
    EXPECT_EQ(rec::hashCode(a), rec::hashCode(b));
    // The lookup with b succeeds only if its hash and its equality both agree with a, which was
    // built separately.
    std::unordered_set<Query, Hasher> cache{a};
    EXPECT_TRUE(cache.contains(b));

    // Holds the same entry, "1" with "x", as the filter of a, so the way the page was made is the
    // sole difference.
    const Query plain(true, {{"A"}}, {{"A", "DESC"}},
                      Filter("1", SerializablePage::make({{"1", StringPrimitive("x")}})));
    EXPECT_NE(a, plain) << "a built page never equals a plain one";
    EXPECT_EQ(rec::toString(DataViewsRequest::Paging{1, 20}), "Paging(pageNumber=1, pageSize=20)");
}

}  // namespace
}  // namespace orvane

/*
 * Builds a fixed set of offline case data and writes it out as synchronization stream text. make()
 * fills two lists, stored items addressed by type and handle, and custom tables with their rows,
 * using the JSON helpers of the unnamed namespace. The pieces refer to each other by key, class
 * and table name, so a renamed key has to change everywhere it occurs. A caller may replace single
 * items with setItem() before stream() or appendTo() turns the lists into text. The data is the
 * same on each run, as it uses no clock and no random source.
 */
#include "LoopbackServer/OfflineCaseFixture.h"

#include <openssl/sha.h>

#include <array>
#include <fstream>
#include <sstream>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/JSONString.h"

namespace {

using S = SynchronizationStream;

// Milliseconds throughout. The 64-bit type is needed because the date below is about 1.7 trillion,
// far past the range of a 32-bit integer.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kMarch1st2024 = 1'709'251'200'000;  // 2024-03-01T00:00:00Z

// Reads a file below the fixtures directory named by the build's macro, in binary mode so that
// line ends stay as they are. A file that cannot be opened raises no error here: the result is
// then an empty string.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(VELTRA_LOOPBACK_SERVER_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A column of a custom table and its definition for the engine.
struct Column {
    std::string name;
    std::string storeType;  // createTable type
    std::string dataType;   // the engine's DataType
    // Decides whether the engine hears of the column. With an empty property the column is still
    // created and filled, but ctipOf() leaves it out of the mapping.
    std::string property;   // ".qyLineID"; empty for columns no property names
    bool isKey = false;
};

// Appends one complete JSON object text per column, not a joined array. These are the columns as
// the store creates them, so those without a property are included.
void appendColumnsJSON(const std::vector<Column>& columns, std::vector<std::string>& out) {
    for (const auto& column : columns) {
        out.push_back("{\"name\":" + jsonString(column.name) +
                      ",\"type\":" + jsonString(column.storeType) +
                      ",\"isKey\":" + (column.isKey ? "true" : "false") + "}");
    }
}

// Builds the mapping from the properties of a class to the columns of its table. `extraColumns` is
// ready-made JSON for properties that have no column of their own; it goes in unescaped and must
// be well formed.
std::string ctipOf(const std::string& table, const std::string& className,
                   const std::vector<Column>& columns, const std::string& extraColumns = {}) {
    std::string all;
    for (const auto& column : columns) {
        if (column.property.empty())
            continue;
        // The comma is put before each entry but the first, so skipped columns leave no gap in the
        // array.
        all += (all.empty() ? "" : ",") + std::string("{\"name\":") + jsonString(column.name) +
               ",\"type\":" + jsonString(column.dataType) +
               ",\"isKey\":" + (column.isKey ? "true" : "false") +
               ",\"isOptimized\":true,\"propertyReference\":" + jsonString(column.property) +
               ",\"propertyType\":" + jsonString(column.dataType) + "}";
    }
    // The comma here is unconditional: a table that passes extra columns needs at least one column
    // with a property, or the array would begin with a comma.
    if (!extraColumns.empty())
        all += "," + extraColumns;
    return "{\"classMapTable\":{\"allColumns\":[" + all + "],\"tableName\":" + jsonString(table) +
           ",\"className\":" + jsonString(className) + "},\"qyUnused\":1}";
}

// Derives both descriptions of a table, the creation columns and the engine's mapping, from one
// column list so that they cannot drift apart. Rows are left empty for the caller to add.
OfflineFixtureTable table(const std::string& name, const std::string& className,
                          const std::vector<Column>& columns,
                          const std::string& extraColumns = {}) {
    OfflineFixtureTable result;
    result.name = name;
    appendColumnsJSON(columns, result.columnsJSON);
    result.ctip = ctipOf(name, className, columns, extraColumns);
    return result;
}

// Hashes the bytes of the text and gives 128 lowercase hex digits, two for each of the 64 digest
// bytes.
std::string sha512Hex(const std::string& text) {
    std::array<unsigned char, SHA512_DIGEST_LENGTH> digest{};
    SHA512(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : digest) {
        // High half first, so a byte of 0xA7 becomes "a7" and 0x05 keeps its leading zero as "05".
        out += hex[byte >> 4];
        out += hex[byte & 0x0F];
    }
    return out;
}

// The two metadata arguments are JSON texts themselves and are stored as JSON strings, not as
// nested objects. A reader has to parse the rule first and then each of these strings again.
std::string viewRule(const std::string& insName, const std::string& ruleName,
                     const std::string& viewMetadata, const std::string& contextMetadata) {
    return "{\"qxInsName\":" + jsonString(insName) + ",\"qyRuleName\":" + jsonString(ruleName) +
           ",\"qxViewMetadata\":" + jsonString(viewMetadata) +
           ",\"qxContextMetadata\":" + jsonString(contextMetadata) + "}";
}

// One condition of a data page's filter or join. `label` is the name by which the filter logic
// expression refers to it, and an operand such as "Param.status" stands for a parameter of the
// page, while ".qyStatus" is a property.
std::string reportFilter(const std::string& label, const std::string& left, const std::string& op,
                         const std::string& right, bool caseInsensitive = false,
                         bool useNullIfEmpty = false) {
    return "{\"isAssociation\":false,\"leftOperand\":" + jsonString(left) +
           ",\"isLeftOperandAFunction\":false,\"isRightOperandAFunction\":false,\"dataType\":\"\","
           "\"rightOperand\":" +
           jsonString(right) + ",\"operation\":" + jsonString(op) +
           ",\"label\":" + jsonString(label) +
           ",\"associationClassName\":\"\",\"associationName\":\"\","
           "\"useNullIfEmpty\":" +
           (useNullIfEmpty ? "true" : "false") +
           ",\"caseInsensitive\":" + (caseInsensitive ? "true" : "false") + "}";
}

// An optional parameter carries no "required" key at all, instead of one that says false.
std::string parameter(const std::string& name, const std::string& type, bool required) {
    return "{\"name\":" + jsonString(name) + ",\"type\":" + jsonString(type) +
           ",\"defaultValue\":\"\"" + (required ? ",\"required\":true" : "") + "}";
}

// The rule of a data page that reads order lines and joins the product of each. Three sets of
// names must agree: the filter labels with the filter logic, the "Param." operands with the
// declared parameters, and the prefix P with the join.
std::string orderLinesDataPage() {
    const std::string fields =
        R"([{"isAssociation":false,"name":".qyLineID","isFunction":false},
            {"isAssociation":false,"name":".qyQuantity","isFunction":false},
            {"isAssociation":false,"name":".qyShipped","isFunction":false},
            {"isAssociation":false,"name":".qyCreated","isFunction":false},
            {"isAssociation":false,"name":".qyDelivery","isFunction":false},
            {"isAssociation":false,"name":".qySlot","isFunction":false},
            {"isAssociation":false,"name":".qyPrice","isFunction":false},
            {"isAssociation":false,"name":".qyNote","isFunction":false},
            {"isAssociation":true,"name":"P.qyName","isFunction":false}])";
    // Filter A is the one that asks for a comparison without regard to case, so that a status of
    // "open" can find "Open". D tests the joined product's category and not the line's own data.
    const std::string filters = "[" + reportFilter("A", ".qyStatus", "=", "Param.status", true) +
                                "," + reportFilter("B", ".qyCreated", ">=", "Param.since") + "," +
                                reportFilter("C", ".qyShipped", "=", "Param.shipped") + "," +
                                reportFilter("D", "P.qyCategory", "CONTAINS", "Param.category") +
                                "," + reportFilter("E", ".qyDelivery", "<=", "Param.deliveredBy") +
                                "]";
    // Ties a line's .qyProductKey to the product's .qyKey, the property that the key column of
    // qxProducts is mapped to below. As a LEFT join it keeps lines without a matching product,
    // with no product values.
    const std::string join =
        "{\"filters\":[" + reportFilter("J1", "P.qyKey", "=", ".qyProductKey") +
        "],\"filterLogic\":\"J1\",\"type\":\"LEFT\",\"className\":\"QX-Data-Product\","
        "\"prefix\":\"P\",\"implementationClassName\":\"QX-Data-Product\"}";
    const std::string parameters =
        "[" + parameter("status", "Text", true) + "," + parameter("since", "DateTime", false) +
        "," + parameter("shipped", "TrueFalse", false) + "," +
        parameter("category", "Text", false) + "," + parameter("deliveredBy", "Date", false) + "]";
    // The parentheses matter: AND binds tighter than OR, so without them B would pair with A, and
    // C with D and E.
    return "{\"name\":\"D_qxOrderLines\",\"qyVersion\":3,\"sources\":[{\"useImplementationClass\":"
           "false,"
           "\"associations\":[],\"fields\":" +
           fields + ",\"filters\":" + filters + ",\"joins\":[" + join +
           "],\"implementationClassName\":\"QX-Data-OrderLine\","
           "\"filterLogic\":\"A AND (B OR C) AND D AND E\",\"dataTransformName\":\"\","
           "\"dataSourceParameters\":[],\"usesParametersPage\":false,\"declaredParameters\":" +
           parameters + ",\"qyRuleName\":\"D_qxOrderLines\"}]}";
}

// `fields` and `parameters` are finished JSON arrays and go in as they are. The name also goes
// unescaped into the link, so it must hold no quotes or backslashes.
std::string metadata(const std::string& name, const std::string& classID, const std::string& fields,
                     const std::string& parameters) {
    return "{\"classID\":" + jsonString(classID) +
           ",\"className\":\"Fixture\",\"structure\":\"list\"," +
           "\"isQueryable\":true,\"isSearchable\":false,\"name\":" + jsonString(name) +
           ",\"linksInternal\":{\"self\":{\"href\":\"/data_views/" + name +
           "\",\"rel\":\"self\",\"title\":\"Self\",\"type\":\"GET\"}},\"fields\":" + fields +
           ",\"parameters\":" + parameters + "}";
}

std::string field(const std::string& id, const std::string& dataType) {
    return "{\"fieldID\":" + jsonString(id) + ",\"name\":" + jsonString(id) +
           ",\"dataType\":" + jsonString(dataType) + ",\"category\":\"\"}";
}

}  // namespace

// Computes the lines from their number alone, so a test can work out the expected result of a
// query. make() calls it to fill the table, which keeps the rows and the values a test compares
// with in step.
std::vector<OfflineFixtureOrderLine> OfflineCaseFixture::orderLines() {
    std::vector<OfflineFixtureOrderLine> lines;
    for (int i = 1; i <= orderLineCount; ++i) {
        OfflineFixtureOrderLine line;
        line.number = i;
        char id[16];
        // Three digits with leading zeros, "L-001", so that ordering the identifiers as text gives
        // the same order as the numbers, up to 999.
        std::snprintf(id, sizeof id, "L-%03d", i);
        line.lineID = id;
        line.status = i % 8 == 0 ? "Closed" : "Open";
        line.shipped = i % 2 == 1;
        line.createdMillis = kMarch1st2024 + i * kHour;
        line.deliveryMillis = kMarch1st2024 + (9 + i % 5) * kDay;
        line.slotMillis = 8 * kHour + i * 60'000;
        // Multiples of 1.25 are exact in binary floating point, so sums and comparisons of prices
        // have no rounding error.
        line.price = i * 1.25;
        line.productKey = "P-" + std::to_string(i % 3 + 1);
        line.category = i % 3 == 2 ? "Toys" : "Tools";
        lines.push_back(line);
    }
    return lines;
}

// The current state of the case, stored in the stream column of its table row. The assignment key
// in it leads to the assignment item, and the flow entry whose key is "none" stands for a flow
// without one.
std::string OfflineCaseFixture::workItemJSON() {
    return R"({"qxObjClass":"QX-Order-Work","qzInsKey":"QX-ORDER-WORK O-1","qyID":"O-1",
"qyLabel":"Order O-1","qyStatusWork":"Open","qxUrgencyWork":"10","qxCurrentStage":"QYINTAKE",
"qxCurrentStageLabel":"Intake","qxCreateOperator":"qx.agent",
"qxCreateDateTime":"20240301T090000.000 GMT","qxUpdateOperator":"qx.agent",
"qxUpdateDateTime":"20240302T100000.000 GMT","qxSaveDateTime":"20240302T100000.000 GMT",
"qySLAGoal":"20240305T120000.000 GMT","qyCustomerName":"Ada","qyTotal":"125.50",
"qyDueDate":"20240310","qyInternalNote":"not shown",
"qxFlow":{"qzInternalCaseFlow":{"qxAssignmentKey":"none"},
"QyOrderFlow":{"qxAssignmentKey":"ASSIGN-WORKLIST QX-ORDER-WORK O-1!QYORDERFLOW",
"qyLastFlowStepLabel":"Enter details","qyFlowType":"QyOrderFlow","qxRouteTo":"qx.agent",
"qxRouteToUserName":"QX Agent","qyInstructions":"Fill in the order"}}})";
}

// Names the snapshot for one parameter value. The value is hashed as given and the upper-casing
// comes after, hex digits included, so "NO" and "no" lead to different handles.
std::string OfflineCaseFixture::regionsSnapshotHandle(const std::string& country) {
    return asciiUppercase(std::string(regionsView) + "_" + sha512Hex(country));
}

OfflineCaseFixture OfflineCaseFixture::make() {
    OfflineCaseFixture f;
    // Appends without looking for an item of the same type and handle, unlike setItem(). It takes
    // no binary flag, which is why the attachment's file is added by hand further down.
    auto item = [&](std::string type, std::string handle, std::string content) {
        f.items.push_back(
            OfflineFixtureItem{std::move(type), std::move(handle), std::move(content)});
    };
    // The table names here must be those of the three tables built at the end. The 5 among the
    // descendants of the product class is deliberately no string, so a reader of the list meets an
    // entry of another type.
    item("CLASS-MAP", "CLASS-MAP", R"({
"QX-ORDER-WORK":{"tableName":"qxOrderWork","implementationClassName":"QX-Order-Work",
                 "concreteDescendants":["QX-Order-Work"]},
"QX-DATA-ORDERLINE":{"tableName":"qxOrderLines","implementationClassName":"QX-Data-OrderLine",
                     "concreteDescendants":["QX-Data-OrderLine"]},
"QX-DATA-PRODUCT":{"tableName":"qxProducts","implementationClassName":"QX-Data-Product",
                   "concreteDescendants":["QX-Data-Product", 5]}})");
    // The stale copy in the item store: the class table's row wins.
    item("WORKITEM", caseKey, R"({"qxObjClass":"QX-Order-Work","qzInsKey":"QX-ORDER-WORK O-1",
"qyID":"O-1","qyLabel":"Stale copy","qxSaveDateTime":"20200101T000000.000 GMT"})");
    // The case stands at Assignment2, a shape of the flow below. The flow is named here with
    // spaces and a "#" version suffix, while the flow's own handle joins class and name with "!"
    // and has no version. The last action is a plain string among objects.
    item("ASSIGN-", assignmentKey, R"({"qxFlowName":"QyOrderFlow",
"qzInsKey":"ASSIGN-WORKLIST QX-ORDER-WORK O-1!QYORDERFLOW","qxRefObjectKey":"QX-ORDER-WORK O-1",
"qyDefaultTaskStatus":"QyEnterDetails",
"qxFlowInsKey":"RULE-OBJ-FLOW QX-ORDER-WORK QYORDERFLOW #20240301","qxTaskName":"Assignment2",
"qxUrgencyAssign":"10","qyAssignActions":[
 {"qyActionType":"FlowAction","qyActionName":"QyEnterDetails","qyActionLabel":"Enter details"},
 {"qyActionType":"LocalCase","qyActionName":"QyAddNote","qyActionLabel":"Add note"},
 "not a page"]})");
    // The tasks form one chain: Start1, Assignment1, Decision1, Assignment2, Assignment3, End1. Of
    // its three assignments the case is at the second, so there is one step before it, one after
    // it and a decision that is no step for the user.
    item("RULE-OBJ-FLOW", "RULE-OBJ-FLOW QX-ORDER-WORK!QYORDERFLOW", R"({"qyCategory":"ScreenFlow",
"qyModelProcess":{"qyShapes":{
 "Start1":{"qxSubscript":"Start1","qxObjClass":"Data-MO-Event-Start"},
 "Assignment1":{"qxSubscript":"Assignment1","qxObjClass":"Data-MO-Activity-Assignment-WorkAction"},
 "Decision1":{"qxSubscript":"Decision1","qxObjClass":"Data-MO-Gateway-Decision"},
 "Assignment2":{"qxSubscript":"Assignment2","qxObjClass":"Data-MO-Activity-Assignment-WorkAction"},
 "Assignment3":{"qxSubscript":"Assignment3","qxObjClass":"Data-MO-Activity-Assignment-WorkAction"},
 "End1":{"qxSubscript":"End1","qxObjClass":"Data-MO-Event-End"}}},
"qyFromTasks":[{"qyFromTaskName":"Start1","qyToTasks":{"Assignment1":{}}},
 {"qyFromTaskName":"Assignment1","qyToTasks":{"Decision1":{}}},
 {"qyFromTaskName":"Decision1","qyToTasks":{"Assignment2":{}}},
 {"qyFromTaskName":"Assignment2","qyToTasks":{"Assignment3":{}}},
 {"qyFromTaskName":"Assignment3","qyToTasks":{"End1":{}}}]})");
    // The link from an action to its view: the assignment's QyEnterDetails action leads to this
    // handle, and the reference in it to the view rule that follows.
    item("flowactionrule", "QX-ORDER-WORK!QYENTERDETAILS",
         R"({"qyViewReference":"QyEnterDetails"})");
    // The class inside the metadata, QX-Other, differs from the class in the handle. The context
    // lists a view by name and another through a property, ".qyNextView", which has no value in
    // the case's data.
    item("RULE-UI-VIEW", "QX-ORDER-WORK!QYENTERDETAILS",
         viewRule("QX-ORDER-WORK!QYENTERDETAILS", "QyEnterDetails",
                  R"({"type":"View","name":"QyEnterDetails","classID":"QX-Other","children":[
{"type":"Region","children":[{"type":"TextInput","config":{"value":"@P .qyCustomerName"}},
{"type":"Currency","config":{"value":"@P .qyTotal"}},
{"type":"reference","config":{"name":"QyCustomerDetails"}}]}]})",
                  R"({"$views":[{"name":"QyCustomerDetails"},{"name":".qyNextView"}]})"));
    item("RULE-UI-VIEW", "QX-ORDER-WORK!QYCUSTOMERDETAILS",
         viewRule("QX-ORDER-WORK!QYCUSTOMERDETAILS", "QyCustomerDetails",
                  R"({"type":"View","name":"QyCustomerDetails","children":[
{"type":"Date","config":{"value":"@P .qyDueDate"}}]})",
                  R"({"$views":[]})"));
    item("RULE-UI-VIEW", "QX-ORDER-WORK!QYDETAILS",
         viewRule("QX-ORDER-WORK!QYDETAILS", "qyDetails",
                  R"({"type":"View","name":"qyDetails","children":[
{"type":"reference","config":{"name":"QyCustomerDetails"}}]})",
                  R"({"$views":[{"name":"QyCustomerDetails"}]})"));
    item("RULE-UI-VIEW", "QX-ORDER-WORK!QYCASESUMMARY",
         viewRule("QX-ORDER-WORK!QYCASESUMMARY", "qyCaseSummary",
                  R"({"type":"View","name":"qyCaseSummary","children":[
{"type":"TextInput","config":{"value":"@P .qyCustomerName"}}]})",
                  R"({"$views":[]})"));
    item("RULE-OBJ-CASETYPE", "QX-ORDER-WORK!QYDEFAULT", R"({"qyLabel":"Order"})");
    // Each property has a list of definitions, one per class. For qyTotal the first belongs to
    // QX-Other and says Integer; the case's own class comes second with Decimal, so the entry has
    // to be chosen by class and not by position.
    item("CASETYPE-PROPERTIES-METADATA", "QX-ORDER-WORK", R"({
"qyCustomerName":[{"classID":"QX-ORDER-WORK","type":"Text","label":"Customer","maxLength":"64"}],
"qyTotal":[{"classID":"QX-Other","type":"Integer"},{"classID":"QX-ORDER-WORK","type":"Decimal","label":"Total"}],
"qyDueDate":[{"classID":"QX-ORDER-WORK","type":"Date","label":"Due","displayAs":"calendar"}],
"qyInternalNote":[{"classID":"QX-ORDER-WORK","type":"unknown"}]})");
    item(
        "DATA-WORKATTACH-FILE-ORVANE-INFO", attachmentId,
        R"({"qxAttachName":"invoice.txt","qxLinkedRefTo":"DATA-WORKATTACH-FILE QX-ORDER-WORK O-1 NOTE1"})");
    // Built directly because of the last member, the binary flag, which makes appendTo() send the
    // content through binaryItem().
    f.items.push_back(
        OfflineFixtureItem{"DATA-WORKATTACH-FILE", attachmentFileHandle, "SW52b2ljZSBPLTEK", true});
    // The dependency list holds a null and names "Text" twice, so a reader meets both a missing
    // entry and a duplicate.
    item("RULE-UI-VIEW", "QX-DATA-PORTAL!QYHOME",
         R"({"qxViewMetadata":"{\"type\":\"View\",\"name\":\"QyHome\",\"qyPortal\":\"old\"}",
"qxDependencies":"{\"components\":[null,\"Text\",\"View\",\"Text\"]}"})");
    // The content comes from a file on disk; if that file is not found, the item is still added,
    // with empty content.
    item("RUDU-REDIZIV-ODAVIV", channelId, readFixture("caseapi/channel.json"));

    // The data page over two custom tables.
    item("DATA-PAGE-RULE", "D_QXORDERLINES", orderLinesDataPage());
    item("PAGE-LIST-DATAVIEW-METADATA", "D_QXORDERLINES",
         metadata(orderLinesView, "QX-Data-OrderLine",
                  "[" + field("qyLineID", "Text") + "," + field("qyQuantity", "Integer") + "]",
                  R"([{"name":"status","dataType":"Text","required":false}])"));

    // Stored records with a report definition.
    std::string customers;
    const std::array<const char*, 5> cities{"Oslo", "Bergen", "Tromso", "Bergen", "Oslo"};
    // The city index starts at 1, so Customer 1 is in Bergen and Customer 5 in Oslo: ten customers
    // each in Oslo and Bergen, five in Tromso. Joining days run from 1 to 25 January 2023, and the
    // extra "0" keeps the date at eight digits. Scores are written as strings.
    for (int i = 1; i <= 25; ++i) {
        customers += (customers.empty() ? "" : ",") +
                     std::string(
                         "{\"qxObjClass\":\"QX-Data-Customer\","
                         "\"qyName\":\"Customer ") +
                     std::to_string(i) + "\",\"qyCity\":\"" + cities[i % 5] + "\",\"qyScore\":\"" +
                     std::to_string(i % 7) + "\",\"qyJoined\":\"202301" + (i < 10 ? "0" : "") +
                     std::to_string(i) + "\"}";
    }
    // A second copy of one customer.
    customers +=
        R"(,{"qxObjClass":"QX-Data-Customer","qyName":"Customer 21","qyCity":"Bergen","qyScore":"0","qyJoined":"20230121"})";
    // 26 records, of which 25 are distinct: the added copy repeats the values the loop gives
    // Customer 21 (21 % 5 = 1, Bergen; 21 % 7 = 0).
    item("PAGE-LIST-DATAVIEW", "D_QXCUSTOMERS", "{\"records\":[" + customers + "]}");
    item("PAGE-LIST-DATAVIEW-METADATA", "D_QXCUSTOMERS",
         metadata(customersView, "QX-Data-Customer",
                  "[" + field("qyName", "Text") + "," + field("qyCity", "Text") + "," +
                      field("qyScore", "Integer") + "," + field("qyJoined", "Date") + "]",
                  R"([{"name":"excludedCity","dataType":"Text","required":false}])"));
    // With Bergen excluded, 15 of the 26 records remain, as the copy goes too. The function flags
    // are the strings "false" here, whereas reportFilter() writes real booleans.
    item("DATAVIEW-REPORT-DEFINITION", "D_QXCUSTOMERS", R"({"qyFilterLogic":"1","qyFilter":[
{"qyLogicLabel":"1","qyDataType":"Text","qyFilterName":".qyCity","qyFilterOperation":"!=",
 "qyFilterValue":"Param.excludedCity","qyIsLeftOperandAFunction":"false",
 "qyIsRightOperandAFunction":"false"}]})");

    // A snapshot per parameter set.
    item("PAGE-LIST-DATAVIEW-METADATA", "D_QXREGIONS",
         metadata(regionsView, "QX-Data-Region",
                  "[" + field("qyName", "Text") + "," + field("qyOpened", "Date") + "]",
                  R"([{"name":"country","dataType":"Text","required":false}])"));
    // There is a snapshot for the country "NO" and for no other value. Its records also carry
    // qyCode, which the metadata above does not list as a field.
    item("PAGE-LIST-DATAVIEW-SNAPSHOT", regionsSnapshotHandle("NO"), R"({"records":[
{"qxObjClass":"QX-Data-Region","qyName":"Nord","qyCode":"N","qyOpened":"20200401"},
{"qxObjClass":"QX-Data-Region","qyName":"Sor","qyCode":"S","qyOpened":"20210401"}]})");

    // The custom tables.
    auto work = table("qxOrderWork", "QX-Order-Work",
                      {{"qzInsKey", "text", "Text", ".qzInsKey", true},
                       {"qxobjclass", "text", "Text", "", false},
                       {"qyID", "text", "Text", ".qyID", false},
                       {"qzPVStream", "text", "Text", "", false}});
    // The values follow the order of the table's columns. The last one holds the whole case as
    // JSON, as most of its properties have no column.
    work.rows.push_back({caseKey, caseClass, "O-1", workItemJSON()});
    f.tables.push_back(std::move(work));

    auto products = table("qxProducts", "QX-Data-Product",
                          {{"qzInsKey", "text", "Text", ".qyKey", true},
                           {"qxobjclass", "text", "Text", "", false},
                           {"qyName", "text", "Text", ".qyName", false},
                           {"qyCategory", "text", "Text", ".qyCategory", false}});
    // Keys and categories must match what orderLines() computes, or the expected category of a
    // line would differ from the joined one.
    products.rows = {{"P-1", "QX-Data-Product", "Widget", "Tools"},
                     {"P-2", "QX-Data-Product", "Gadget", "Tools"},
                     {"P-3", "QX-Data-Product", "Gizmo", "Toys"}};
    f.tables.push_back(std::move(products));

    // The key column has no property here, so the engine's mapping omits it. qyNote is the reverse
    // case: a property marked as not optimized, without a column, whose value sits in the JSON of
    // qzPVStream. The data types "text" and "BOOLEAN" differ in letter case from the names used
    // elsewhere.
    auto lines = table(
        "qxOrderLines", "QX-Data-OrderLine",
        {{"qzInsKey", "text", "Text", "", true},
         {"qxobjclass", "text", "Text", "", false},
         {"qyLineID", "text", "Text", ".qyLineID", false},
         {"qyStatus", "text", "text", ".qyStatus", false},
         {"qyQuantity", "number", "Number", ".qyQuantity", false},
         {"qyShipped", "boolean", "BOOLEAN", ".qyShipped", false},
         {"qyCreated", "datetime", "DateTime", ".qyCreated", false},
         {"qyDelivery", "date", "Date", ".qyDelivery", false},
         {"qySlot", "time", "Time", ".qySlot", false},
         {"qyPrice", "real", "Real", ".qyPrice", false},
         {"qyProductKey", "text", "Text", ".qyProductKey", false},
         {"qzPVStream", "text", "Text", "", false}},
        R"({"type":"Text","isKey":false,"isOptimized":false,"propertyReference":".qyNote","propertyType":"Text"})");
    for (const auto& line : orderLines()) {
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", line.price);
        // Twelve values for twelve columns, in the same order. All are text: the flag as "1" or
        // "0", and date, date-time and time as decimal milliseconds.
        lines.rows.push_back({"QX-DATA-ORDERLINE " + line.lineID, "QX-Data-OrderLine", line.lineID,
                              line.status, std::to_string(line.number), line.shipped ? "1" : "0",
                              std::to_string(line.createdMillis),
                              std::to_string(line.deliveryMillis), std::to_string(line.slotMillis),
                              price, line.productKey,
                              "{\"qyNote\":\"Line " + std::to_string(line.number) + "\"}"});
    }
    f.tables.push_back(std::move(lines));
    return f;
}

// Replaces the content of the first item with this type and handle, or appends a new item. A
// replaced item keeps its place in the stream and its binary flag, so new content for a binary
// item must have the form binaryItem() takes. Both names are compared exactly, letter case
// included.
void OfflineCaseFixture::setItem(const std::string& type, const std::string& handle,
                                 std::string content) {
    for (auto& item : items) {
        if (item.type == type && item.handle == handle) {
            item.content = std::move(content);
            return;
        }
    }
    items.push_back(OfflineFixtureItem{type, handle, std::move(content)});
}

// A complete stream: the announced number of commands first, then the data. What make() builds has
// 22 items and three tables with a creation and a batch each, 28 commands in all. The count must
// agree with what appendTo() writes, so a change to one needs the other.
std::string OfflineCaseFixture::stream() const {
    SynchronizationStream stream;
    // Every item, table creation and batch counts as one storage command.
    stream.fullSync(storageCommands());
    appendTo(stream);
    return stream.text();
}

// Writes the data without the opening full-sync command, so it can also extend a stream the caller
// has begun; the caller then accounts for the number of commands. It changes nothing in the
// fixture and can be called again.
void OfflineCaseFixture::appendTo(SynchronizationStream& stream) const {
    for (const auto& item : items) {
        if (item.binary) {
            stream.binaryItem(item.type, item.handle, item.content);
        } else {
            stream.item(item.type, item.handle, item.content);
        }
    }
    for (const auto& custom : tables) {
        // The table has to exist before its batch, so creation comes first. A table without rows
        // still gets a batch, with empty records.
        stream.createTable(custom.name, custom.columnsJSON);
        std::string records;
        for (const auto& row : custom.rows) {
            // Each row is the letter U followed by its encoded values, with no column names.
            // Nothing checks the number of values, so a row with one too few would shift the
            // meaning of what follows.
            records += "U";
            for (const auto& value : row)
                records += S::value(value);
        }
        stream.batchCUD(custom.name, records, custom.ctip);
    }
}

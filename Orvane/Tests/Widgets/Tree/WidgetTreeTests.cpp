/*
 * Turns JSON case responses into widget trees and checks the trees, the log lines written on the
 * way and the data lookups underneath. buildTree decodes a fixture and passes it to buildTreeOf,
 * which visits it under a stub environment and returns the tree with its log. The golden tests
 * compare a text dump of the whole tree, while the binding tests pick out nodes and evaluate their
 * recorded expressions again with changed arguments. The VisitorData tests leave the visitor out
 * and work straight on a decoded case, covering the context stack, path walking and annotation
 * resolving. Each test loads its own response, so none depends on the order of the others.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Model/Record.h"
#include "Orvane/Model/Response/CaseResponse.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Tests/Model/Fixtures.h"
#include "Orvane/Tests/UseCases/TreeHarness.h"
#include "Orvane/Widgets/Model/ScreenStates.h"
#include "Orvane/Widgets/Tree/AnnotatedStringResolver.h"
#include "Orvane/Widgets/Tree/VisitorData.h"
#include "Orvane/Widgets/Tree/WidgetVisitor.h"

namespace orvane::widgets {
namespace {

std::filesystem::path fixtures() {
    return test::sourceDirectory("Orvane/Tests/Widgets/Tree/fixtures");
}

// Decodes anew on every call, so no two tests share a response.
std::shared_ptr<const ZTCaseResponse> loadResponse(const std::string& name) {
    return std::make_shared<const ZTCaseResponse>(
        decodeJson<ZTCaseResponse>(test::readFile(fixtures() / name)));
}

struct LogLine {
    LogLevel level;
    std::string tag;
    std::string message;
};

// The tree together with a copy of the log lines written while it was built.
struct Built {
    WidgetTreeRef tree;
    std::vector<LogLine> log;
};

// The log sits behind a shared pointer because the callback is stored in the environment and may
// outlive this call's locals. The visitor is local, so the returned tree has to stand without it.
Built buildTreeOf(std::shared_ptr<const ZTCaseResponse> response) {
    auto log = std::make_shared<std::vector<LogLine>>();
    WidgetEnvironment environment;
    // The id is pasted in unescaped, so expected addresses contain the space of an id such as
    // QX-APP-WORK-CLAIM Q-9.
    environment.caseUrl = [](const std::string& id) {
        return "https://server.example/case?id=" + id;
    };
    environment.resolveEnvProperty = [](std::string_view name) {
        return "env:" + std::string(name);
    };
    environment.log = [log](LogLevel level, std::string_view tag, std::string_view message) {
        log->push_back({level, std::string(tag), std::string(message)});
    };
    auto visitor = WidgetVisitor::build(environment, std::move(response));
    WidgetTreeRef tree = visitor->visitRoot();
    // The log is copied after the visit. Lines written later would not show up in the result.
    return {tree, *log};
}

Built buildTree(const std::string& name) {
    return buildTreeOf(loadResponse(name));
}

// Compares with fixtures/<name>.golden.txt; VELTRA_UPDATE_GOLDEN=1 rewrites the file instead.
void expectGolden(const std::string& name, const std::string& dump) {
    std::filesystem::path path = fixtures() / (name + ".golden.txt");
    // Only the presence of the variable counts, so a value of 0 also rewrites the file. In that
    // mode nothing is compared, and a second run without it is needed to check the result.
    if (std::getenv("VELTRA_UPDATE_GOLDEN")) {
        std::ofstream(path) << dump;
        return;
    }
    EXPECT_EQ(dump, test::readFile(path)) << "actual dump:\n" << dump;
}

// Returns the first match in flatten order, or null when no node has the name. Nodes without a
// name are passed over. The pointer looks into the given tree, so the Built value must stay alive
// while it is used.
const WidgetTree* findByName(const WidgetTree& root, std::string_view name) {
    for (const WidgetTree* tree : flatten(root)) {
        if (tree->name() && *tree->name() == name)
            return tree;
    }
    return nullptr;
}

// A field of the tree's state in its text form.
std::string field(const WidgetTree& tree, std::string_view key) {
    // An unknown key counts as a test failure here, so a misspelt name cannot pass as an empty
    // value.
    for (const auto& [name, text] : tree.state->fieldTexts()) {
        if (name == key)
            return text;
    }
    ADD_FAILURE() << tree.state->recordName() << " has no field " << key;
    return {};
}

std::string_view kind(const WidgetTree& tree) {
    return tree.state->recordName();
}

// Only for trees whose state is a labeled widget, since the cast result is used directly. The
// reference belongs to the tree.
const std::string& label(const WidgetTree& tree) {
    return view::stateAs<view::LabeledWidgetState>(tree.state.get())->label;
}

TEST(WidgetTreeGolden, FormCaseMatchesItsDump) {
    Built built = buildTree("case_form.json");
    expectGolden("case_form", dumpWidgetTree(*built.tree));
}

TEST(WidgetTreeGolden, ChoicesCaseMatchesItsDump) {
    Built built = buildTree("case_choices.json");
    expectGolden("case_choices", dumpWidgetTree(*built.tree));
    // The dump alone would accept an unsupported widget once it was written to the golden file, so
    // each node is checked as well. The failure text gives the type that was not handled.
    for (const WidgetTree* tree : flatten(*built.tree))
        EXPECT_NE(kind(*tree), "UnsupportedState") << field(*tree, "type");
}

TEST(WidgetTreeGolden, SelfReferencingViewsStopAtTheUnsupportedLeaf) {
    Built built = buildTree("case_self_reference.json");
    expectGolden("case_self_reference", dumpWidgetTree(*built.tree));
    int cycles = 0;
    // Both level and text are tested, so other errors in the log do not count as cycles.
    for (const LogLine& line : built.log) {
        if (line.level == LogLevel::Error &&
            line.message.find("references itself") != std::string::npos)
            ++cycles;
    }
    EXPECT_EQ(cycles, 2);  // qyLoop -> qyLoop, qyPing -> qyPong -> qyPing
    // Each cycle must also leave one leaf of type Reference in the tree. That leaf is where the
    // recursion ends.
    int references = 0;
    for (const WidgetTree* tree : flatten(*built.tree)) {
        if (kind(*tree) == "UnsupportedState" && field(*tree, "type") == "Reference")
            ++references;
    }
    EXPECT_EQ(references, 2);
}

TEST(WidgetTreeGolden, CaseViewWithTabsTodoAndDeferredLoads) {
    Built built = buildTree("case_view.json");
    expectGolden("case_view", dumpWidgetTree(*built.tree));
    const WidgetTree& root = *built.tree;
    EXPECT_EQ(kind(root), "CaseViewState");
    EXPECT_EQ(field(root, "header"), "Claim");  // the subheader's text
    EXPECT_EQ(field(root, "subheader"), "Claim nine");
    EXPECT_EQ(field(root, "allowEdit"), "true");
    // All tabs are held in one text, so each expectation searches for a part of it and prints the
    // whole on failure.
    const std::string tabs = field(root, "tabs");
    EXPECT_NE(tabs.find("Tab(title=Details, url=https://server.example/case?id=QX-APP-WORK-CLAIM "
                        "Q-9&view=qyDetailsTab&noPortal=true"),
              std::string::npos)
        << tabs;
    EXPECT_NE(tabs.find("Tab(title=History"), std::string::npos) << tabs;
    EXPECT_NE(tabs.find("view=qyUtilities&noPortal=true"), std::string::npos) << tabs;
}

// The server's compact SLA deadline reaches the to-do in the model's ISO form, which the
// screens' date-time formatter reads; other texts pass as they are.
TEST(WidgetTreeTodo, TheDeadlineTakesTheModelsDateTimeForm) {
    // The deadline exactly as the fixture file holds it. It is the marker that each case replaces.
    const std::string served = "20240301T000000.000 GMT";
    struct Case {
        std::string deadline;
        std::optional<std::string> expected;
    };
    // Compact dates with milliseconds are rewritten in full, while a dashed date only has " GMT"
    // replaced by Z. The compact date without milliseconds does not fit the first form, so it
    // keeps its digits and just changes its ending. Free text stays as it is, and an empty text
    // becomes no deadline.
    const std::vector<Case> cases = {
        {"20240301T000000.000 GMT", "2024-03-01T00:00:00.000Z"},
        {"20231231T235959.999 GMT", "2023-12-31T23:59:59.999Z"},
        {"2024-03-01T10:15:30.123 GMT", "2024-03-01T10:15:30.123Z"},
        {"2024-03-01T10:15:30.123Z", "2024-03-01T10:15:30.123Z"},
        {"20240301T000000 GMT", "20240301T000000Z"},
        {"qx not a date", "qx not a date"},
        {"", std::nullopt},
    };
    std::string fixture = test::readFile(fixtures() / "case_view.json");
    const std::size_t at = fixture.find(served);
    // Fatal, because replacing at npos would throw for every case.
    ASSERT_NE(at, std::string::npos);
    for (const Case& c : cases) {
        // Each case starts from a new copy, so the position found once stays right even though the
        // replacements differ in length.
        std::string text = fixture;
        text.replace(at, served.size(), c.deadline);
        Built built =
            buildTreeOf(std::make_shared<const ZTCaseResponse>(decodeJson<ZTCaseResponse>(text)));
        const view::TodoState* todo = nullptr;
        for (const WidgetTree* tree : flatten(*built.tree)) {
            if (auto* found = dynamic_cast<const view::TodoState*>(tree->state.get()))
                todo = found;
        }
        ASSERT_NE(todo, nullptr) << c.deadline;
        // The size is checked before indexing. The second assignment holds the replaced deadline
        // and the first has an empty one in every case.
        ASSERT_EQ(todo->assignments.size(), 2u) << c.deadline;
        EXPECT_EQ(todo->assignments[1].deadline, c.expected) << c.deadline;
        EXPECT_EQ(todo->assignments[0].deadline, std::nullopt) << "an empty deadline is none";
    }
}

TEST(WidgetTreeBindings, RecordedVisibilityFlipsWithAChangedArgument) {
    Built built = buildTree("case_form.json");
    const WidgetTree* name = findByName(*built.tree, "qyName");
    ASSERT_NE(name, nullptr);
    // The recorded expression keeps the argument values seen during the visit. Calling result()
    // uses them as they are, and a map overrides only the names it contains.
    const auto& visible = name->expressions.at(PropertyName::VISIBLE);
    EXPECT_EQ(field(*name, "visible"), "true");
    EXPECT_TRUE(visible->result());
    // Age 12 alone makes it false, and so does an empty qyName on the next line. With 18 and "Bo"
    // it holds, so both parts of the condition are needed.
    EXPECT_FALSE(visible->result({{"Age", "12"}}));
    EXPECT_FALSE(visible->result({{"qyName", ""}}));
    EXPECT_TRUE(visible->result({{"Age", "18"}, {"qyName", "Bo"}}));
}

TEST(WidgetTreeBindings, WhenConditionsAndExpressionsOfEmbeddedRows) {
    Built built = buildTree("case_form.json");
    // The item view is shown for a page inside Items[1]: its when-rule key and context path say so.
    const WidgetTree* item = findByName(*built.tree, "Items[1].Detail.Name");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->whenConditions.at(PropertyName::VISIBLE), "Items[1].Detail.isMinor");
    EXPECT_EQ(field(*item, "visible"), "true");
    // The reference's label names the view; its fields keep their own.
    EXPECT_EQ(label(*item), "Item");
    const WidgetTree* view = findByName(*built.tree, "qyItemView");
    ASSERT_NE(view, nullptr);
    // The view and the field inside it are separate nodes, so both labels are checked to show that
    // neither overwrites the other.
    EXPECT_EQ(label(*view), "Second item");
    EXPECT_EQ(view->internalState.classId, "Qx-Data-Item");  // the variant chosen
    const auto& disabled = item->expressions.at(PropertyName::DISABLED);
    EXPECT_EQ(disabled->contextPath(), "Items[1].Detail");
    EXPECT_TRUE(disabled->result());  // Price 7 > 5
    // The argument is named Price, relative to the expression's context path, not
    // Items[1].Detail.Price. With 3 the comparison 3 > 5 fails.
    EXPECT_FALSE(disabled->result({{"Price", "3"}}));
}

TEST(WidgetTreeBindings, RecordListRowsBindTheirOwnRow) {
    Built built = buildTree("case_form.json");
    const WidgetTree* list = findByName(*built.tree, "Items");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isNode());
    EXPECT_EQ(list->children->size(), 2u);  // one row region per row; the hidden column dropped
    // The second row keeps two cells.
    EXPECT_EQ((*list->children)[1]->children->size(), 2u);
    const WidgetTree* name = findByName(*built.tree, "Items[1].Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->whenConditions.at(PropertyName::VISIBLE), "Items[1].isMinor");
    // One column definition gives different results per row. isMinor is true on Items[1] and false
    // on Items[0], so the same name field is shown in the second row and hidden in the first.
    EXPECT_EQ(field(*name, "visible"), "true");
    EXPECT_EQ(field(*findByName(*built.tree, "Items[0].Name"), "visible"), "false");
    const WidgetTree* price = findByName(*built.tree, "Items[1].Price");
    ASSERT_NE(price, nullptr);
    const auto& readOnly = price->expressions.at(PropertyName::READ_ONLY);
    EXPECT_EQ(readOnly->contextPath(), "Items[1]");
    EXPECT_TRUE(readOnly->result());
    // Overriding Price with 4 changes the result for this row's expression only, as each row
    // records its own arguments.
    EXPECT_FALSE(readOnly->result({{"Price", "4"}}));
    // Rules about the list as a whole are recorded on the list node, not on its rows.
    EXPECT_TRUE(list->expressions.contains(PropertyName::ALLOW_ADD));
}

TEST(WidgetTreeBindings, FieldRules) {
    Built built = buildTree("case_form.json");
    const WidgetTree* score = findByName(*built.tree, "Score");
    ASSERT_NE(score, nullptr);
    // A declarative field is calculated, so it must come out read-only as well.
    EXPECT_TRUE(score->declarative);
    EXPECT_EQ(field(*score, "readOnly"), "true");
    const WidgetTree* created = findByName(*built.tree, "qxCreateTime");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(field(*created, "readOnly"), "true");  // an internal property
    const WidgetTree* age = findByName(*built.tree, "Age");
    ASSERT_NE(age, nullptr);
    // The field sits directly on the case content, so the rule's key has no path in front, unlike
    // Items[1].isMinor in the rows.
    EXPECT_EQ(age->whenConditions.at(PropertyName::REQUIRED), "isAdult");
    // A quote in additional information is text, not a JSON error.
    EXPECT_EQ(field(*age, "additionalInformation"), "Years \"completed\" at intake");
    const WidgetTree* flag = findByName(*built.tree, "Flag");
    ASSERT_NE(flag, nullptr);
    // The boolean reaches the state as the text "false", not as an empty value.
    EXPECT_EQ(field(*flag, "value"), "false");
    const WidgetTree* status = findByName(*built.tree, "qyStatusWork");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(kind(*status), "StatusState");
}

// "Heading 1" to "Heading 4" give the four headings, compared exactly; any other text a paragraph.
TEST(WidgetTreeBindings, TextContentHeadingsByTheirExactText) {
    const std::pair<const char*, const char*> cases[] = {
        {"Heading 1", "PRIMARY_HEADING"},
        {"Heading 2", "SECONDARY_HEADING"},
        {"Heading 3", "TERTIARY_HEADING"},
        {"Heading 4", "QUATERNARY_HEADING"},
        {"heading 1", "PARAGRAPH"},
        {"Heading 5", "PARAGRAPH"},
        {"Heading1", "PARAGRAPH"},
        {" Heading 1", "PARAGRAPH"},
        {"", "PARAGRAPH"},
    };
    for (const auto& [displayAs, style] : cases) {
        // Adds the tried text to any failure in this round, which would otherwise not show which
        // row of the table broke.
        SCOPED_TRACE(displayAs);
        // The text is serialized as JSON, which supplies its quotes and any escapes, so the empty
        // text also gives a valid element.
        const std::string element = R"([{"type": "TextContent", "config": {"content": "@L Read",
            "displayAs": )" + boost::json::serialize(boost::json::value(displayAs)) +
                                    "}}]";
        Built built = buildTreeOf(
            std::make_shared<const ZTCaseResponse>(orvane::testing::formResponse(element)));
        // Stays null when the form yields no text content, and the check after the loop then stops
        // the test before it is used.
        const WidgetTree* text = nullptr;
        for (const WidgetTree* tree : flatten(*built.tree))
            if (kind(*tree) == "TextContentState")
                text = tree;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(field(*text, "displayAs"), style);
    }
}

TEST(WidgetIds, CounterStartsAtOneAndIsSharedByChildVisitors) {
    WidgetEnvironment environment;
    environment.hostId = ViewId::root(4, NavigationItemId{2});
    auto visitor = WidgetVisitor::build(environment, loadResponse("case_form.json"));
    view::IdRef first = visitor->nextId();
    // The child visitor continues the parent's count and gives 2, not a second 1, so ids stay
    // unique across one tree.
    view::IdRef second = visitor->childVisitor()->nextId();
    EXPECT_EQ(first.toString(), "1");
    EXPECT_EQ(second.toString(), "2");
    // The id also carries the host passed in through the environment, even when a child visitor
    // made it.
    EXPECT_EQ(second.as<view::WidgetId>()->hostId().id(), environment.hostId);
}

// Works on the decoded case without a visitor. Each test gets its own data, which matters because
// the tests push contexts onto it.
class VisitorDataTest : public ::testing::Test {
  protected:
    VisitorData data{loadResponse("case_form.json")};
};

TEST_F(VisitorDataTest, WhenConditionsAreFlattenedByPath) {
    const auto& when = data.whenConditions();
    EXPECT_EQ(when.at("isAdult"), true);
    // Rules of embedded pages are stored under their full path, so one rule name can hold a
    // different value for each row.
    EXPECT_EQ(when.at("Items[0].isMinor"), false);
    EXPECT_EQ(when.at("Items[1].isMinor"), true);
    EXPECT_EQ(when.at("Items[1].Detail.isMinor"), true);
    EXPECT_FALSE(when.contains("qyHasNote"));  // not a boolean
}

TEST_F(VisitorDataTest, PushedPagesBuildTheFullPathAndRestore) {
    // The content page is the root of all paths, so pushing it leaves the full path empty.
    data.withContext(std::optional<std::string>("caseInfo.content"), false, [&] {
        EXPECT_EQ(data.fullPath(), "");
        // A leading dot makes the path relative to the current page, and the dot itself is dropped
        // from the result.
        data.withContext(std::optional<std::string>(".Customer"), false, [&] {
            EXPECT_EQ(data.path(), "Customer");
            EXPECT_EQ(data.fullPath(), "Customer");
            EXPECT_EQ(data.currentClassId(), "Qx-Data-Customer");
            // The field is joined to the pushed page's path: .ID under Customer gives Customer.ID.
            EXPECT_EQ(data.withContextPath(".ID"), "Customer.ID");
        });
        // A path starting at caseInfo.content is taken from the root, not from the current page.
        // The true argument makes the context mutable for the length of the callback.
        data.withContext(std::optional<std::string>("caseInfo.content.Items[1].Detail"), true, [&] {
            EXPECT_TRUE(data.isMutable());
            EXPECT_EQ(data.currentClassId(), "Qx-Data-Item");
            EXPECT_EQ(scalarText(walkPath(data.currentPage(), "Name")), "Second detail");
        });
        // The last segment is a plain name: no such page, so the root context answers.
        data.withContext(std::optional<std::string>("caseInfo.content.Items[1]"), false,
                         [&] { EXPECT_EQ(data.currentClassId(), "Qx-App-Work-Claim"); });
    });
    // Leaving the callbacks pops the pushed pages, so both the path and the mutable flag are back
    // at their starting values.
    EXPECT_EQ(data.fullPath(), "");
    EXPECT_FALSE(data.isMutable());
    // An absent context is accepted and leaves the path empty.
    data.withContext(std::optional<std::string>(), false, [&] { EXPECT_EQ(data.path(), ""); });
}

TEST_F(VisitorDataTest, IndexedSegmentsNeverReadOutsideTheList) {
    PageRef content = data.caseInfo().content;
    // Indexes start at zero, so Items[1] is the second row. An index past the end or below zero
    // gives no value and does not throw.
    EXPECT_EQ(scalarText(walkPath(content, "Items[1].Name")), "Second");
    EXPECT_FALSE(walkPath(content, "Items[2].Name"));
    EXPECT_FALSE(walkPath(content, "Items[99999].Name"));
    EXPECT_FALSE(walkPath(content, "Items[-1].Name"));
    // 2147483648 is one more than the largest signed 32-bit number, so reading the index itself
    // fails with an exception. 99999 above is a readable number that is merely out of range.
    EXPECT_THROW(walkPath(content, "Items[2147483648].Name"), NumberFormatException);
    // The last segment is a plain name.
    EXPECT_FALSE(walkPath(content, "Items[1]"));
    // Given the list's name without an index, the lookup answers with the class of its items.
    EXPECT_EQ(getClassIdByReference(content, "Items"), "Qx-Data-Item");
}

TEST_F(VisitorDataTest, FieldLookupMatchesClassIgnoringCase) {
    EXPECT_NE(data.field("Age", std::string("qx-app-work-claim")), nullptr);
    // Without a class the field is found by name alone, whereas a class that does not match gives
    // null even for a known name.
    EXPECT_NE(data.field("Age", std::nullopt), nullptr);
    EXPECT_EQ(data.field("Age", std::string("Qx-Other")), nullptr);
    EXPECT_EQ(data.field("Nothing", std::nullopt), nullptr);
}

TEST_F(VisitorDataTest, DataPageParametersNameTheInstanceByCrc32) {
    AnnotatedStringResolver resolver(data);
    // The reference names the field, and the answer describes the data page behind it: its name,
    // key and label columns, parameters and first rows.
    AnnotatedStringResult result = resolver.resolve(views::AssociatedValue(".qyCountry"));
    const DataPageDefinition* page = result.get<DataPageDefinition>();
    ASSERT_NE(page, nullptr) << result.toString();
    EXPECT_EQ(page->name, "D_qyCountries");
    EXPECT_EQ(page->valueKey, "Code");
    EXPECT_EQ(page->labelKey, "Label");
    ASSERT_EQ(page->parameters.size(), 2u);
    // The referenced parameter keeps both its path and the current value 42, while the static one
    // holds just its text. Parameter order matters, because the instance name is computed from the
    // values in that order.
    EXPECT_EQ(std::get<ReferencedParameter>(page->parameters[0]),
              (ReferencedParameter{"customer", "Customer.ID", "42", false}));
    EXPECT_EQ(std::get<StaticParameter>(page->parameters[1]), (StaticParameter{"region", "EU"}));
    // The rows are present only when the instance name computed from the parameters matches one in
    // the response.
    ASSERT_TRUE(page->initialContent);
    ASSERT_EQ(page->initialContent->size(), 2u);
    EXPECT_EQ((*page->initialContent)[1]->getString("Label"), "Belgium");
    // crc32("42~^|^~EU") = 77f3dbf
    const Field* field = data.field("qyCountry", std::nullopt);
    ASSERT_NE(field, nullptr);
    // The suffix is an underscore and the checksum in lowercase hex. It has seven digits here, so
    // the leading zero is not written.
    EXPECT_EQ(getDataPageSuffix(*field->datasource, data), "_77f3dbf");
}

TEST_F(VisitorDataTest, ResolvesPropertiesWhenRulesAndFilteredLists) {
    AnnotatedStringResolver resolver(data);
    // Numbers are resolved to text, so 2.5 and 20 both come back as String results.
    EXPECT_EQ(resolver.resolve(views::PropertyReference(".Score")).toString(), "String(value=2.5)");
    EXPECT_EQ(resolver.resolve(views::PropertyReference(".Age")).toString(), "String(value=20)");
    EXPECT_EQ(resolver.resolve(views::PropertyReference(".Nothing")).toString(), "Empty");
    EXPECT_EQ(resolver.resolve(views::WhenReference("isAdult")).toString(),
              "WhenCondition(value=WhenCondition(name=isAdult, value=true))");
    // The brackets decide which rows count: a condition keeps the matching ones, here just Second,
    // and empty brackets keep them all. A path with no brackets selects nothing.
    EXPECT_EQ(resolver.resolve(views::FilteredList(".Items[.Price > 5].Name")).toString(),
              "StringList(value=[Second])");
    EXPECT_EQ(resolver.resolve(views::FilteredList(".Items[].Name")).toString(),
              "StringList(value=[First, Second])");
    EXPECT_EQ(resolver.resolve(views::FilteredList(".Items.Name")).toString(),
              "StringList(value=[])");
    // A missing property resolves without an error, and the exception comes only when the result
    // is read as text. The message names the kind that was found.
    try {
        (void)resolver.resolve(views::PropertyReference(".Nothing")).string();
        ADD_FAILURE() << "Empty read as text";
    } catch (const IllegalStateException& e) {
        EXPECT_STREQ(e.what(), "Result expected to be String (actual: Empty)");
    }
    EXPECT_NO_THROW(resolver.resolve(views::DirectValue("x")).string());
}

}  // namespace
}  // namespace orvane::widgets

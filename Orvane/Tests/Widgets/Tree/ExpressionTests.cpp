/*
 * Compiles condition texts into expression trees and evaluates them against named text arguments.
 * Most of the work is table-driven: each case gives a text, its arguments and one outcome, where
 * an outcome is either a boolean or the kind of exception raised, and a case may also fix the
 * shape of the tree. The single tests after the tables cover default arguments, context paths,
 * size limits, text forms and equality, and two name patterns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Widgets/Tree/Expression.h"
#include "TestSupport/ParamName.h"

namespace orvane::widgets {
namespace {

// The results of a case folded into one value, so that a table row can expect an error as easily
// as true or false.
enum class Outcome { True, False, Corrupted, UnknownOperation, TypeError, Missing, NumberFormat };

// The text also supplies the name of the generated test. Arguments are given as text, as they are
// for the evaluation itself, and the types come from their content.
struct ExpressionCase {
    std::string text;
    ExpressionArguments arguments;
    Outcome outcome;
    std::string tree = {};  // the compiled tree's text form, when the case is about grouping
};

// Used by the test framework to print the parameter of a failing case. The texts go through
// readableText, since some hold tabs or characters outside ASCII.
std::ostream& operator<<(std::ostream& os, const ExpressionCase& c) {
    os << veltra::testing::readableText(c.text);
    for (const auto& [name, value] : c.arguments)
        os << ", " << veltra::testing::readableText(name) << " = "
           << veltra::testing::readableText(value);
    return os;
}

// Compiling and evaluating share one try block, so the outcome does not tell which of the two
// steps failed. An exception of a type not listed leaves the function and fails the test.
Outcome outcomeOf(const ExpressionCase& c) {
    try {
        // C++ takes the first handler that matches, so the one for NumberFormatException has to
        // stay ahead of a handler for any base class of it.
        return toExpression(c.text)->result(c.arguments) ? Outcome::True : Outcome::False;
    } catch (const NumberFormatException&) {
        return Outcome::NumberFormat;
    } catch (const IllegalArgumentException& e) {
        // Two outcomes share one exception type and can be told apart only by the message, so
        // rewording either message changes the result here.
        std::string message = e.what();
        if (message == "Expression tree is corrupted")
            return Outcome::Corrupted;
        // Does not stop the function: with an unexpected message the test fails, and the outcome
        // returned is still UnknownOperation.
        EXPECT_TRUE(message.starts_with("Unknown operation ")) << message;
        return Outcome::UnknownOperation;
    } catch (const TypeCastException&) {
        return Outcome::TypeError;
    } catch (const NoSuchElementException&) {
        return Outcome::Missing;
    }
}

class Expressions : public ::testing::TestWithParam<ExpressionCase> {};

// The tree is compared only where a case gives one, and it is compiled afresh for that. Such a
// case can therefore expect a failed evaluation and still check the grouping, as the one with the
// missing Name does.
TEST_P(Expressions, CompileAndEvaluate) {
    const ExpressionCase& c = GetParam();
    EXPECT_EQ(outcomeOf(c), c.outcome);
    if (!c.tree.empty()) {
        EXPECT_EQ(toExpression(c.text)->treeText(), c.tree);
    }
}

using O = Outcome;
using A = ExpressionArguments;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Precedence, Expressions, ::testing::Values(
    ExpressionCase{".Age >= 18 AND .Country == 'NL' OR .Override", {{"Age", "20"}, {"Country", "NL"}, {"Override", "false"}}, O::True,
        "Operation(left=Operation(left=Operation(left=Argument(key=Age), right=Simple(value=18), operation=>=), "
        "right=Operation(left=Argument(key=Country), right=Simple(value=NL), operation===), operation=AND), "
        "right=Argument(key=Override), operation=OR)"},
    ExpressionCase{".Age >= 18 AND .Country == 'NL' OR .Override", {{"Age", "12"}, {"Country", "NL"}, {"Override", "true"}}, O::True},
    ExpressionCase{".Age >= 18 AND .Country == 'NL' OR .Override", {{"Age", "12"}, {"Country", "NL"}, {"Override", "false"}}, O::False},
    // "==" binds tighter than "!=": (A == B) != C, and a boolean against a text is false.
    ExpressionCase{".A == .B != .C", {{"A", "x"}, {"B", "x"}, {"C", "y"}}, O::False,
        "Operation(left=Operation(left=Argument(key=A), right=Argument(key=B), operation===), right=Argument(key=C), operation=!=)"},
    ExpressionCase{".A == .B != .C", {{"A", "x"}, {"B", "x"}, {"C", "false"}}, O::True},
    // Text operators bind looser than comparisons.
    ExpressionCase{".A CONTAINS .B == .C", {{"A", "xtruex"}, {"B", "1"}, {"C", "1"}}, O::True,
        "Operation(left=Argument(key=A), right=Operation(left=Argument(key=B), right=Argument(key=C), operation===), operation=CONTAINS)"},
    ExpressionCase{"(.A OR .B) AND .C", {{"A", "false"}, {"B", "true"}, {"C", "true"}}, O::True},
    ExpressionCase{".A OR .B AND .C", {{"A", "true"}, {"B", "false"}, {"C", "false"}}, O::True},
    ExpressionCase{"(.A OR .B) AND .C", {{"A", "true"}, {"B", "false"}, {"C", "false"}}, O::False},
    ExpressionCase{"((.A OR (.B)) AND (.C))", {{"A", "true"}, {"B", "false"}, {"C", "true"}}, O::True},
    ExpressionCase{"!(.A AND .B)", {{"A", "true"}, {"B", "false"}}, O::True},
    // "==" binds tighter than "<": 1 < (2 == true), a number against a boolean.
    ExpressionCase{"1 < 2 == true", {}, O::False,
        "Operation(left=Simple(value=1), right=Operation(left=Simple(value=2), right=Simple(value=true), operation===), operation=<)"},
    ExpressionCase{"3 > 2 > 1", {}, O::False},  // (3 > 2) > 1: a boolean against a number
    ExpressionCase{"true OR false AND false", {}, O::True},
    ExpressionCase{"false AND true OR true", {}, O::True}),
veltra::testing::paramNameBy(&ExpressionCase::text));

// The word and symbol forms stand for the same operators. In another letter case the words do not
// split the text, so ".A Or .B" is a single argument whose key is "A Or .B"; its value "true"
// passes as a boolean, while the "x" of the second such case does not.
INSTANTIATE_TEST_SUITE_P(Aliases, Expressions, ::testing::Values(
    ExpressionCase{".Status = 'Open'", {{"Status", "Open"}}, O::True},
    ExpressionCase{".Status == 'Open'", {{"Status", "Open"}}, O::True},
    ExpressionCase{".A && .B", {{"A", "true"}, {"B", "true"}}, O::True},
    ExpressionCase{".A and .B", {{"A", "true"}, {"B", "false"}}, O::False},
    ExpressionCase{".A || .B", {{"A", "false"}, {"B", "true"}}, O::True},
    ExpressionCase{".A or .B", {{"A", "false"}, {"B", "false"}}, O::False},
    // Aliases are matched in their own letter case only.
    ExpressionCase{".A Or .B", {{"A Or .B", "true"}}, O::True},
    ExpressionCase{".A AnD .B", {{"A AnD .B", "x"}}, O::TypeError}),
veltra::testing::paramNameBy(&ExpressionCase::text));

// An operator is recognised only between blanks, and a tab does not count as one. In "true AND AND
// true" the right operator takes the shared blank, which leaves the text "true AND" on the left; a
// text joined to a boolean by AND is false. Texts with nothing but blanks, or a pair of brackets
// around one, have no tree to evaluate.
INSTANTIATE_TEST_SUITE_P(Blanks, Expressions, ::testing::Values(
    // Without blanks around it an operator is part of the operand.
    ExpressionCase{".Status=='Open'", {{"Status=='Open'", "x"}}, O::TypeError},
    ExpressionCase{"'a'=='a'", {}, O::NumberFormat},
    ExpressionCase{"  .A   ==   x  ", {{"A", "x"}}, O::True},
    // Operators side by side share a blank: only the right one splits.
    ExpressionCase{"true AND AND true", {}, O::False,
        "Operation(left=Simple(value=true AND), right=Simple(value=true), operation=AND)"},
    ExpressionCase{"a b == a b", {}, O::True},  // bare words with blanks are one text
    ExpressionCase{"New York == 'New York'", {}, O::True},
    ExpressionCase{"\t.A == x", {{"A", "x"}}, O::True},
    ExpressionCase{".A\t==\tx", {{"A\t==\tx", "true"}}, O::True},  // a tab is no blank
    ExpressionCase{"", {}, O::Corrupted},
    ExpressionCase{"   ", {}, O::Corrupted},
    ExpressionCase{"( )", {}, O::Corrupted}),
veltra::testing::paramNameBy(&ExpressionCase::text));

// Quoted text is set aside before brackets and operators are read, so "(x" or "a AND b" inside
// quotes changes nothing in the structure. Once a literal or a bracket group is closed, only an
// operator may follow; "'a'5" is refused when read as an operand.
INSTANTIATE_TEST_SUITE_P(Literals, Expressions, ::testing::Values(
    ExpressionCase{".Name == 'it\\'s'", {{"Name", "it's"}}, O::True},
    ExpressionCase{".Note CONTAINS '(x)'", {{"Note", "a (x) b"}}, O::True},
    ExpressionCase{".Note CONTAINS '(x'", {{"Note", "a (x b"}}, O::True},
    ExpressionCase{".Note == 'a AND b'", {{"Note", "a AND b"}}, O::True},
    ExpressionCase{".Note == ''", {{"Note", ""}}, O::True},
    // A literal equal to a bracket group stays a literal.
    ExpressionCase{"(.A == x) AND .B == '(.A == x)'", {{"A", "x"}, {"B", "(.A == x)"}}, O::True},
    // Text that looks like an internal placeholder is ordinary text.
    ExpressionCase{"'a' == ___SUBTREE__VALUE___0", {}, O::False},
    ExpressionCase{"___SUBTREE__VALUE___7 == ___SUBTREE__VALUE___7", {}, O::True},
    // A literal directly followed by more text is malformed.
    ExpressionCase{"'a'5 == 'a'", {}, O::NumberFormat},
    ExpressionCase{"(.A)x == 1", {{"A", "true"}}, O::NumberFormat},
    // An unclosed quote is an ordinary character.
    ExpressionCase{".A == 'abc", {{"A", "'abc"}}, O::True},
    // An escaped quote closes the literal when no other quote does.
    ExpressionCase{".A == 'a\\'", {{"A", "a\\"}}, O::True}),
veltra::testing::paramNameBy(&ExpressionCase::text));

// The check follows JavaScript-like rules: an empty text and 0 count as null, false does not. In
// "!.Name IS_NULL" with "true", the negation gives false first, and false is not null, so the
// result is False. IS_NOT_NULL is the negated check, and an argument that was not passed at all is
// an error and not a null.
INSTANTIATE_TEST_SUITE_P(NullChecks, Expressions, ::testing::Values(
    ExpressionCase{".Name IS_NULL", {{"Name", ""}}, O::True},
    ExpressionCase{".Name IS_NULL", {{"Name", "0"}}, O::True},
    ExpressionCase{".Name IS_NULL", {{"Name", "false"}}, O::False},
    ExpressionCase{".Name IS_NULL", {{"Name", "x"}}, O::False},
    ExpressionCase{".Name IS_NOT_NULL", {{"Name", ""}}, O::False},
    ExpressionCase{".Name IS_NOT_NULL", {{"Name", "x"}}, O::True},
    ExpressionCase{".Name IS_NULL ''", {{"Name", ""}}, O::True},
    ExpressionCase{".Name IS_NOT_NULL ''", {{"Name", "x"}}, O::True},
    ExpressionCase{".Name IS_NOT_NULL '' AND .B", {{"Name", "x"}, {"B", "true"}}, O::True},
    ExpressionCase{".NameIS_NULL", {{"Name", ""}}, O::True},  // no blank needed
    // The suffix is read before the "!": IS_NULL of the negation.
    ExpressionCase{"!.Name IS_NULL", {{"Name", "true"}}, O::False},
    ExpressionCase{".Name IS_NOT_NULL", {}, O::Missing,
        "Negated(value=IsJsNull(expressionValue=Argument(key=Name)))"}),
veltra::testing::paramNameBy(&ExpressionCase::text));

// Operands are typed by content before they are compared. "250" against 100 is a comparison of
// numbers, and so is "99.5", which as text would sort after "100". A boolean against a number is
// false for "==" and for "!=" alike, so one is not the opposite of the other there. List entries
// lose the blanks around them but the value looked up does not: "B" is found in 'A, B ,C' and " B"
// is not. Text operators respect letter case.
INSTANTIATE_TEST_SUITE_P(Typing, Expressions, ::testing::Values(
    ExpressionCase{".Amount > 100", {{"Amount", "250"}}, O::True},
    ExpressionCase{".Amount > 100", {{"Amount", "99.5"}}, O::False},
    ExpressionCase{".Amount > 100", {{"Amount", ""}}, O::False},
    ExpressionCase{".Count == 0", {{"Count", "0"}}, O::True},
    ExpressionCase{".Rate == 0.05", {{"Rate", "0.05"}}, O::True},
    ExpressionCase{".Rate > 0.05", {{"Rate", "1"}}, O::True},  // texts: "1" after "0.05"
    ExpressionCase{".N == 007", {{"N", "7"}}, O::False},         // 007 is text
    ExpressionCase{".N == 1e5", {{"N", "100000"}}, O::False},    // 1e5 is text
    ExpressionCase{".N == +1", {{"N", "1"}}, O::False},
    ExpressionCase{".N == 1.2.3", {{"N", "1.2.3"}}, O::True},    // text on both sides
    ExpressionCase{".N == 10.25", {{"N", "10.250"}}, O::True},
    ExpressionCase{".N < -3", {{"N", "-4"}}, O::True},
    ExpressionCase{"'5' == 5", {}, O::True},
    ExpressionCase{"'TRUE' == true", {}, O::True},
    ExpressionCase{".Flag == true", {{"Flag", "TRUE"}}, O::True},
    ExpressionCase{".Flag == 1", {{"Flag", "true"}}, O::False},     // boolean vs number
    ExpressionCase{".Flag != 1", {{"Flag", "true"}}, O::False},
    ExpressionCase{"b > a", {}, O::True},
    ExpressionCase{"B > a", {}, O::False},
    ExpressionCase{"\xef\xbd\x81 > \xf0\x9f\x98\x80", {}, O::True},  // UTF-16 order: U+FF41 after a surrogate
    ExpressionCase{"10 > 9", {}, O::True},
    ExpressionCase{"10 > 9a", {}, O::False},  // "10" against the text "9a"
    ExpressionCase{"5.5 CONTAINS '.5'", {}, O::True},
    ExpressionCase{".Count CONTAINS 5", {{"Count", "15"}}, O::True},
    ExpressionCase{"5.0 ENDS_WITH 5", {}, O::True},  // the number 5 is written "5"
    ExpressionCase{".Title STARTS_WITH 'Mr'", {{"Title", "mr x"}}, O::False},
    ExpressionCase{".Title NOT_STARTS_WITH 'Mr'", {{"Title", "mr x"}}, O::True},
    ExpressionCase{".Title ENDS_WITH 'x' AND .Title NOT_ENDS_WITH 'y'", {{"Title", "x"}}, O::True},
    ExpressionCase{".Title NOT_CONTAINS 'z'", {{"Title", "x"}}, O::True},
    ExpressionCase{".Code IS_IN_LIST 'A, B ,C'", {{"Code", "B"}}, O::True},
    ExpressionCase{".Code IS_IN_LIST 'A, B ,C'", {{"Code", " B"}}, O::False},
    ExpressionCase{".Code IS_NOT_IN_LIST 'A,B'", {{"Code", "C"}}, O::True},
    ExpressionCase{"true IS_IN_LIST 'true,x'", {}, O::True}),
veltra::testing::paramNameBy(&ExpressionCase::text));

// The whole expression has to end in a boolean, so "5" alone or a plain name fails on its type.
// AND and OR over two numbers, two texts or a text and a number have no meaning and raise an
// error, while a boolean paired with a number gives false.
INSTANTIATE_TEST_SUITE_P(Errors, Expressions, ::testing::Values(
    ExpressionCase{"!.Active", {{"Active", "true"}}, O::False},
    ExpressionCase{"!.Active", {{"Active", "yes"}}, O::TypeError},
    ExpressionCase{".Name", {{"Name", "x"}}, O::TypeError},
    ExpressionCase{"5", {}, O::TypeError},
    ExpressionCase{"1 AND 2", {}, O::UnknownOperation},
    ExpressionCase{"a OR b", {}, O::UnknownOperation},
    ExpressionCase{"a OR 2", {}, O::UnknownOperation},
    ExpressionCase{"true AND 2", {}, O::False},  // a boolean with a number is false, never an error
    ExpressionCase{".Missing == 1", {}, O::Missing},
    ExpressionCase{"() == ()", {}, O::True},      // an empty group is text
    ExpressionCase{"(.A == 1", {{"A", "1"}}, O::False},  // an unclosed group is text
    ExpressionCase{"'x'(.A)", {{"A", "true"}}, O::NumberFormat}),
veltra::testing::paramNameBy(&ExpressionCase::text));
// clang-format on

TEST(ExpressionArguments, NamesDefaultsAndOverrides) {
    // Filled by the callback below and checked before the first evaluation, which shows that the
    // defaults are asked for without waiting for a result.
    std::set<std::string> seen;
    // The callback receives the argument names found in the text and returns their default values.
    // The context path is given separately and does not alter the names.
    auto expression = toExpression(".A == .B OR (.A > .C)", "Items[1]", [&](const auto& names) {
        seen = names;
        return ExpressionArguments{{"A", "5"}, {"B", "5"}, {"C", "9"}};
    });
    EXPECT_EQ(expression->argumentNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C"}));
    EXPECT_EQ(expression->contextPath(), "Items[1]");
    // With the defaults, A and B are both 5, so the left side of the OR already holds.
    EXPECT_TRUE(expression->result());
    // One argument overridden, the others from the defaults.
    EXPECT_FALSE(expression->result({{"B", "6"}}));
    // B is now 6, so the equality fails, but 5 > 1 makes the right side true. With C left at its
    // default of 9 both sides fail, as in the check before. Overrides last for one call only.
    EXPECT_TRUE(expression->result({{"B", "6"}, {"C", "1"}}));
    // The path can be replaced on a compiled expression, for instance when its row moves from
    // index 1 to 2.
    expression->updateContextPath("Items[2]");
    EXPECT_EQ(expression->contextPath(), "Items[2]");
}

TEST(ExpressionArguments, KeysKeepDotsAndBrackets) {
    // Only the leading dot marks an argument. Later dots and an index such as [1] stay in the key,
    // so the caller must pass the same full path.
    auto expression = toExpression(".Customer.Name == x AND .Items[1].isMinor");
    EXPECT_EQ(expression->argumentNames(),
              (std::vector<std::string>{"Customer.Name", "Items[1].isMinor"}));
    EXPECT_TRUE(expression->result({{"Customer.Name", "x"}, {"Items[1].isMinor", "true"}}));
}

TEST(ExpressionLimits, LongAndDeepTextsFailCleanly) {
    // Each round adds 11 characters to the first 7, so the loop ends at 10248, just past 10 *
    // 1024. The shape is a flat chain, which leaves the length as the reason for the refusal.
    std::string longText = ".A == 1";
    while (longText.size() < 10 * 1024)
        longText += " OR .A == 1";
    EXPECT_THROW(toExpression(longText), IllegalArgumentException);

    // Only about 400 characters long, so this is refused for its depth and not its length. The
    // repeated negation below reaches the same depth without brackets.
    std::string deep = std::string(200, '(') + ".A" + std::string(200, ')');
    EXPECT_THROW(toExpression(deep), IllegalArgumentException);
    std::string negations = std::string(200, '!') + "true";
    EXPECT_THROW(toExpression(negations), IllegalArgumentException);

    // Within the limits the same shapes compile.
    std::string nested = std::string(20, '(') + ".A" + std::string(20, ')');
    EXPECT_TRUE(toExpression(nested)->result({{"A", "true"}}));
    std::string chain = ".A == 1";
    // A chain of 300 ORs compiles although 200 nested brackets do not. Only the last comparison
    // matches the value 299, so the result depends on the far end of the chain.
    for (int i = 0; i < 300; ++i)
        chain += " OR .A == " + std::to_string(i);
    EXPECT_TRUE(toExpression(chain)->result({{"A", "299"}}));
}

TEST(ExpressionText, RecordFormsAndEquality) {
    // The callback returns no defaults, which must equal an expression compiled without a
    // callback.
    auto a = toExpression("!.A IS_NULL", "", [](const auto&) { return ExpressionArguments{}; });
    // The check for null is the outer node and the negation the inner one, because the suffix is
    // read first.
    EXPECT_EQ(a->treeText(), "IsJsNull(expressionValue=Negated(value=Argument(key=A)))");
    EXPECT_EQ(a->toString(),
              "ExpressionImpl(contextPath=, argumentNames=[A], defaultValues={}, "
              "value=IsJsNull(expressionValue=Negated(value=Argument(key=A))))");
    auto b = toExpression("!.A IS_NULL");
    EXPECT_EQ(*a, *b);
    // The context path belongs to the value: the same text under another path is a different
    // expression.
    b->updateContextPath("X");
    EXPECT_NE(*a, *b);
}

// Both patterns look at the last segment of a dotted name. The first needs the segment to match to
// its end, so "qyIDs" fails; the second goes by how the segment begins, so "qxCustomer.Name" fails
// because its last segment is "Name".
TEST(NamePatterns, SystemPropertyNames) {
    EXPECT_TRUE(matchesIdGuidPattern("qyID"));
    EXPECT_TRUE(matchesIdGuidPattern("Customer.qyGUID"));
    EXPECT_FALSE(matchesIdGuidPattern("qyIDs"));
    EXPECT_TRUE(matchesQxQzPattern("qxCreateTime"));
    EXPECT_TRUE(matchesQxQzPattern("Customer.qzStatus"));
    EXPECT_FALSE(matchesQxQzPattern("qxCustomer.Name"));
    EXPECT_FALSE(matchesQxQzPattern("Name"));
}

}  // namespace
}  // namespace orvane::widgets

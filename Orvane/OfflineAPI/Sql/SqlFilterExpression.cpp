/*
 * Turns a parsed filter tree into SQL condition text in two passes. The visitor first walks the
 * tree, finds each label's filter and right-hand value, and collapses groups whose filters dropped
 * out, before any text exists. build() then renders what is left from left to right, and each "?"
 * it writes appends one value to the parameter list of the shared ReportDefinitionQueryBuilder.
 * Position in that list is all that ties a value to its "?", so rendering order must equal text
 * order and an expression must be built only once.
 */
#include "Orvane/OfflineAPI/Sql/SqlFilterExpression.h"

#include "Orvane/DataKernel/YDate.h"
#include "Orvane/Model/Json.h"
#include "Orvane/OfflineAPI/Sql/QueryBuilder.h"
#include "Orvane/OfflineAPI/Sql/SqlNodes.h"
#include "Orvane/OfflineAPI/Utils/DateTimeText.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane::offline::sql {
namespace {

// Matched with its exact case: "Param.Owner" names the parameter "Owner", while "param.Owner" is
// taken as a joined column or a literal.
constexpr std::string_view kParamPrefix = "Param.";

// Stands for a dropped filter, so the visitor can return a real object and a parent group asks
// isEmpty() instead of testing a pointer.
class EmptySqlFilterExpression final : public SqlFilterExpression {
  public:
    std::string build() override { return {}; }
    bool isEmpty() const override { return true; }
};

bool isParameterOperand(std::string_view operand) {
    return operand.starts_with(kParamPrefix);
}

// Used for names in error messages only; names in SQL go through quotedIdentifier.
std::string quotedText(const std::string& text) {
    return "\"" + text + "\"";
}

// A main-class ("." first) or joined ("prefix.") operand split into its alias and reference.
struct OperandPlace {
    std::string alias;
    // Keeps its leading point, because the column definitions are looked up by that form.
    std::string reference;
};

// Splits at the first point only: "J1.Address.City" gives alias "J1" and reference
// ".Address.City". Text without a point becomes the alias with the bare reference ".".
OperandPlace joinedPlace(const std::string& operand) {
    const std::size_t point = operand.find('.');
    if (point == std::string::npos)
        return {operand, "."};
    return {operand.substr(0, point), "." + operand.substr(point + 1)};
}

// Booleans are compared as "1" and "0". Any letter case of true and false is accepted; other text,
// including "1" and the empty text, throws.
std::string booleanValue(const std::string& value) {
    const std::string upper = asciiUppercase(value);
    if (upper == "TRUE")
        return "1";
    if (upper == "FALSE")
        return "0";
    throw QueryBuilderException("Unsupported operand: " + value + " for type: Boolean");
}

std::int64_t epochMillis(const YDateTime& time) {
    return time.epochMilliseconds();
}

// Converts a parameter's text to the unit its column is compared in. Dates and times become a
// count of milliseconds, which build() divides by 1000 in the SQL just as it does for the column;
// TEXT, NUMBER and REAL pass through as they are.
std::string parameterValue(DataType type, const std::string& value) {
    switch (type) {
        case DataType::BOOLEAN:
            return booleanValue(value);
        case DataType::DATETIME: {
            std::string text;
            for (std::size_t at = 0; at < value.size();) {
                // Rewrites the zone suffix for the ISO parser: "2024-01-31T10:15:00 GMT" becomes
                // "2024-01-31T10:15:00Z". Near the end substr returns fewer than four characters,
                // which simply do not match.
                if (std::string_view(value).substr(at, 4) == " GMT") {
                    text += 'Z';
                    at += 4;
                } else {
                    text += value[at++];
                }
            }
            return std::to_string(epochMillis(YDateTimeFormatter::ISO_8601().parse(text)));
        }
        // A date is first turned into a date-time, so DATE and DATETIME values share the same
        // millisecond unit.
        case DataType::DATE:
            return std::to_string(
                epochMillis(YDateTime::from(YDateFormatter::ISO_8601().parse(value))));
        // The time reader works on page elements, so the normalized text is wrapped in one. The
        // result counts from midnight: one o'clock gives 3600000, which TIME(3600000/1000,
        // 'unixepoch') shows as 01:00:00.
        case DataType::TIME: {
            SerializablePageElement element{StringPrimitive(parseTimeString(value))};
            auto time = getTimeOrNull(&element);
            if (!time)
                throw IllegalArgumentException("Text '" + value +
                                               "' could not be parsed as a time");
            return std::to_string(
                std::chrono::duration_cast<std::chrono::milliseconds>(time->sinceMidnight).count());
        }
        default:
            return value;
    }
}

// Checks a literal and rewrites it in plain number form, or returns nothing when it cannot be
// read. NUMBER goes through a 64-bit integer and REAL through a double.
std::optional<std::string> numberLiteral(DataType type, const std::string& literal) {
    if (type == DataType::NUMBER) {
        std::string_view digits = literal;
        // The plus sign is dropped before parsing, so "+42" is bound as "42".
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        const auto value = parseDecimal<std::int64_t>(digits);
        if (!value)
            return std::nullopt;
        return std::to_string(*value);
    }
    SerializablePageElement element{StringPrimitive(literal)};
    auto value = getDoubleOrNull(&element);
    if (!value)
        return std::nullopt;
    return doubleToText(*value);
}

bool isComparison(std::string_view op) {
    return op == "=" || op == "!=" || op == ">" || op == ">=" || op == "<" || op == "<=";
}

// The opening of the SQLite function that turns milliseconds into date or time text; the caller
// must close it with "/1000, 'unixepoch')". For DATE, 86400000 becomes 1970-01-02. A null result
// means the column is compared as stored.
const char* functionOf(DataType type) {
    switch (type) {
        case DataType::DATETIME:
            return "DATETIME(";
        case DataType::DATE:
            return "DATE(";
        case DataType::TIME:
            return "TIME(";
        default:
            return nullptr;
    }
}

}  // namespace

// One instance serves every dropped filter, which works because it holds no state and renders
// nothing. NoDestructor keeps it alive through program exit.
SqlFilterExpressionPtr SqlFilterExpression::empty() {
    static const NoDestructor<SqlFilterExpressionPtr> instance(
        std::make_shared<EmptySqlFilterExpression>());
    return *instance;
}

// visit() creates this node only when both sides hold a condition, so neither half is empty text.
// The parentheses preserve the tree's grouping whatever precedence SQL gives the operators.
std::string BuildableSqlFilterExpression::build() {
    // Left before right: the values must stand in the order of their "?".
    std::string left = left_->build();
    std::string right = right_->build();
    return "(" + left + " " + toString(logicOperator_) + " " + right + ")";
}

// Resolves the tree bottom-up. For A AND (B OR C), dropping B leaves A AND C, and dropping both B
// and C leaves A alone.
SqlFilterExpressionPtr SqlFilterNodeVisitor::visit(const FilterNode& node) {
    if (const auto* label = node.label()) {
        auto filter = filters_.find(label->name);
        if (filter == filters_.end()) {
            throw QueryBuilderException("Not found filter definition for filter label " +
                                        quotedText(label->name));
        }
        auto value = rightOperandValue(filter->second);
        // With useNullIfEmpty the filter is kept without a value, and build() then renders it as a
        // NULL test instead of leaving the condition out.
        if (value || filter->second.useNullIfEmpty)
            return std::make_shared<BuildableSqlFilterNode>(ctx_, std::move(value), filter->second);
        return SqlFilterExpression::empty();
    }
    const auto& expression = *node.expression();
    auto left = expression.left->accept(*this);
    auto right = expression.right->accept(*this);
    // If both sides dropped out, the right one returned here is itself empty, so the emptiness
    // travels up to the parent group.
    if (left->isEmpty())
        return right;
    if (right->isEmpty())
        return left;
    return std::make_shared<BuildableSqlFilterExpression>(expression.logicOperator, std::move(left),
                                                          std::move(right));
}

// Returns the operand's own text unless it names a parameter, so a column reference such as
// ".Status" comes back unchanged and build() tells it apart later. A parameter must be declared by
// the report even if a page supplies its value.
std::optional<std::string> SqlFilterNodeVisitor::rightOperandValue(
    const ReportFilter& filter) const {
    if (!isParameterOperand(filter.rightOperand))
        return filter.rightOperand;
    const std::string name = filter.rightOperand.substr(kParamPrefix.size());
    const Parameter* declared = nullptr;
    for (const Parameter& parameter : ctx_.reportDefinition().declaredParameters) {
        if (parameter.name == name) {
            declared = &parameter;
            break;
        }
    }
    if (!declared) {
        throw QueryBuilderException("Not found parameter declaration for parameter " +
                                    quotedText(name));
    }
    // The first page that has the name decides. An element there that is not a string ends the
    // search and counts as no value, without looking at later pages; an empty string is a value.
    for (const PageRef& page : ctx_.parameterList()) {
        if (const SerializablePageElement* element = page->get(name)) {
            if (const std::string* text = element->string())
                return *text;
            break;
        }
    }
    // Only an optional parameter may go without a value; the nullopt tells visit() to drop the
    // filter or test for NULL.
    if (declared->required)
        throw QueryBuilderException("Not found value for required parameter " + quotedText(name));
    return std::nullopt;
}

// Renders one condition. The left operand's column definition fixes the type, the type fixes how
// the right operand is converted and which operators are allowed, and anything that does not fit
// throws. A condition holds at most one "?", and its value is appended once on the way.
std::string BuildableSqlFilterNode::build() {
    const ReportFilter& filter = reportFilter_;
    if (filter.isLeftOperandAFunction || filter.isRightOperandAFunction)
        throw QueryBuilderException("Not supported function in any operand definition");
    const std::string& left = filter.leftOperand;
    const bool rightIsParameter = isParameterOperand(filter.rightOperand);

    // The comparison's type, from the left operand's column definition.
    const bool leftIsMain = !left.empty() && left.front() == '.';
    // A main-class operand such as ".Status" is already in lookup form and keeps its whole text as
    // the reference; a joined one is split, and its alias leads to the table below.
    OperandPlace place = leftIsMain ? OperandPlace{ctx_.mainTableAlias(), left} : joinedPlace(left);
    std::string table = ctx_.mainTableName();
    if (!leftIsMain) {
        auto definition = ctx_.aliasToTableDef().find(place.alias);
        if (definition == ctx_.aliasToTableDef().end())
            throw QueryBuilderException("Could not find table definition for alias: " +
                                        place.alias);
        table = definition->second.tableName;
    }
    const ColumnDefinitions& columns = ctx_.getPropertyToColumnDefinitionMap(table);
    auto column = columns.find(place.reference);
    if (column == columns.end())
        throw QueryBuilderException("Could not find left operand type: " + left);
    const DataType type = dataTypeFrom(column->second.type);

    // The left operand's column.
    if (!leftIsMain && left.find('.') == std::string::npos)
        throw QueryBuilderException("Unsupported left operand " + left);
    // A definition can carry a type without a column name; such a property has nothing to compare
    // in SQL.
    if (!column->second.name) {
        throw QueryBuilderException("Could not find columnName for property: " +
                                    (leftIsMain ? left : place.reference));
    }
    std::string leftText = quotedIdentifier(place.alias, "alias") + "." +
                           quotedIdentifier(*column->second.name, "column");
    const std::string op = asciiUppercase(filter.operation);
    const bool nullTest = op == "IS NULL" || op == "IS NOT NULL";
    // Leaves before the right operand is handled, since this text has no "?" and an appended value
    // would shift all later ones. An "=" filter kept without a value renders as "(column IS
    // NULL)".
    if (!rightOperandValue_ || nullTest) {
        return "(" + leftText + (nullTest && rightOperandValue_ ? " " + op : " IS NULL") + ")";
    }
    // The right operand gets the same LOWER below; wrapping one side alone would make mixed-case
    // text miss.
    if (type == DataType::TEXT && filter.caseInsensitive) {
        leftText = "LOWER(" + leftText + ")";
    } else if (const char* function = functionOf(type)) {
        leftText = function + leftText + "/1000, 'unixepoch')";
    }

    // The right operand: a main-class column, a parameter's value, a joined column or a literal.
    const std::string& right = filter.rightOperand;
    const std::string& value = *rightOperandValue_;
    // Tells the type switch below whether a value still has to be appended: a column needs none, a
    // placeholder's is appended here, and a literal's is left to the switch, which checks it by
    // type.
    enum class Kind { column, placeholder, literal } kind = Kind::literal;
    std::string operand = "?";
    // A leading point always means a main-class column, so an unknown property throws instead of
    // being compared as text.
    if (!right.empty() && right.front() == '.') {
        const ColumnDefinitions& main = ctx_.getPropertyToColumnDefinitionMap(ctx_.mainTableName());
        auto definition = main.find(right);
        if (definition == main.end())
            throw QueryBuilderException("Could not find definition for property: " + right);
        if (!definition->second.name)
            throw QueryBuilderException("Could not find columnName for property: " + right);
        kind = Kind::column;
        operand = quotedIdentifier(ctx_.mainTableAlias(), "alias") + "." +
                  quotedIdentifier(*definition->second.name, "column");
    } else if (rightIsParameter) {
        kind = Kind::placeholder;
        // Converted by the left column's type, so a parameter compared with a BOOLEAN column must
        // read true or false.
        ctx_.parameterValueList().push_back(parameterValue(type, value));
    } else if (const std::size_t point = right.find('.'); point != std::string::npos) {
        OperandPlace joined = joinedPlace(right);
        auto definition = ctx_.aliasToTableDef().find(joined.alias);
        // Here an unknown alias or column is no error: the operand stays a literal. That lets
        // "3.14" through as a number, since no table has the alias "3".
        if (definition != ctx_.aliasToTableDef().end()) {
            const ColumnDefinitions& other =
                ctx_.getPropertyToColumnDefinitionMap(definition->second.tableName);
            auto joinedColumn = other.find(joined.reference);
            if (joinedColumn != other.end() && joinedColumn->second.name) {
                kind = Kind::column;
                operand = quotedIdentifier(joined.alias, "alias") + "." +
                          quotedIdentifier(*joinedColumn->second.name, "column");
            }
        }
    }

    const std::string typeName(toString(type));
    std::string comparison;
    switch (type) {
        case DataType::TEXT: {
            // A placeholder's value was appended above and a column has none, so only a literal is
            // appended here.
            if (kind == Kind::literal)
                ctx_.parameterValueList().push_back(value);
            const std::string p = filter.caseInsensitive ? "LOWER(" + operand + ")" : operand;
            if (isComparison(op)) {
                comparison = " " + op + " " + p;
            } else if (op == "CONTAINS") {
                // The wildcards are joined on in SQL rather than added to the value, so the same
                // text works for "?" and for a column. A bound "ab" is matched as '%ab%'.
                comparison = " LIKE '%' || " + p + " || '%'";
            } else if (op == "NOTCONTAIN") {
                comparison = " NOT LIKE '%' || " + p + " || '%'";
            } else if (op == "STARTSWITH") {
                comparison = " LIKE " + p + " || '%'";
            } else if (op == "NOTSTARTSWITH") {
                comparison = " NOT LIKE " + p + " || '%'";
            } else if (op == "ENDSWITH") {
                comparison = " LIKE '%' || " + p;
            } else if (op == "NOTENDSWITH") {
                comparison = " NOT LIKE '%' || " + p;
            } else {
                throw QueryBuilderException("Unsupported operation: " + op + " for type " +
                                            typeName);
            }
            break;
        }
        case DataType::NUMBER:
        case DataType::REAL: {
            // Literals are checked before they are bound, so text that is no number fails here
            // instead of reaching the store.
            if (kind == Kind::literal) {
                auto number = numberLiteral(type, value);
                if (!number)
                    throw QueryBuilderException("Unsupported " + value +
                                                " value for operation: " + op);
                ctx_.parameterValueList().push_back(*number);
            }
            if (!isComparison(op))
                throw QueryBuilderException("Unsupported operation: " + op +
                                            " for type: " + typeName);
            comparison = " " + op + " " + operand;
            break;
        }
        case DataType::BOOLEAN: {
            if (kind == Kind::literal)
                ctx_.parameterValueList().push_back(booleanValue(value));
            // Booleans have no order, so only equality and inequality are accepted.
            if (op != "=" && op != "!=")
                throw QueryBuilderException("Unsupported operation: " + op +
                                            " for type: " + typeName);
            comparison = " " + op + " " + operand;
            break;
        }
        case DataType::DATETIME:
        case DataType::DATE:
        case DataType::TIME: {
            if (!isComparison(op))
                throw QueryBuilderException("Unsupported operation: " + op +
                                            " for type: " + typeName);
            if (kind == Kind::literal) {
                // Compared with the function's text form, as written.
                ctx_.parameterValueList().push_back(value);
                comparison = " " + op + " ?";
            } else {
                // Parameters and columns hold milliseconds, so they pass through the same function
                // as the left side and text is compared with text.
                comparison = " " + op + " " + functionOf(type) + operand + "/1000, 'unixepoch')";
            }
            break;
        }
    }
    return "(" + leftText + comparison + ")";
}

}  // namespace orvane::offline::sql

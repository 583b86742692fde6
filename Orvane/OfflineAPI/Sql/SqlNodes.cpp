/*
 * Renders the SELECT statement as text, one node per clause, with QueryNode joining the pieces. ON
 * and WHERE share LogicalNode, which writes the report's own filter logic followed by a condition
 * on the object class column. Names pass through quotedIdentifier, which throws on a refused one,
 * while values are appended to the context's parameter list as their "?" is written. The nodes
 * must therefore be built once and in text order, joins before WHERE.
 */
#include "Orvane/OfflineAPI/Sql/SqlNodes.h"

#include <algorithm>

#include "Orvane/OfflineAPI/Sql/QueryBuilder.h"
#include "Orvane/OfflineAPI/Sql/SqlFilterExpression.h"
#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/SQLIdentifier.h"

namespace orvane::offline::sql {
namespace {

// A fixed name, so it is quoted directly without the check that names from the store items go
// through.
constexpr const char* kObjectClassColumn = "qxobjclass";

bool isBlankLogic(std::string_view logic) {
    return std::all_of(logic.begin(), logic.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

// The join kind as SQL reads it, or nothing for any other text.
std::optional<std::string> joinKindOf(std::string_view type) {
    std::string words;
    std::string word;
    // Runs one step past the end and reads a blank there, which flushes the last word. " left
    // outer " becomes "LEFT OUTER".
    for (std::size_t i = 0; i <= type.size(); ++i) {
        const char c = i < type.size() ? type[i] : ' ';
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words += (words.empty() ? "" : " ") + asciiUppercase(std::move(word));
            // The word was moved from, so it must be cleared before it collects characters again.
            word.clear();
        } else {
            word += c;
        }
    }
    // The kind enters the statement unquoted, so only these exact texts pass. The empty one gives
    // a plain JOIN; "RIGHT" gives nothing and the join is refused.
    for (const char* kind : {"", "INNER", "LEFT", "LEFT OUTER", "CROSS"}) {
        if (words == kind)
            return words;
    }
    return std::nullopt;
}

}  // namespace

// The check comes first, so a refused name throws and is never quoted; `what` only names the kind
// of identifier in the message.
std::string quotedIdentifier(const std::string& name, const char* what) {
    if (!isSafeSQLIdentifier(name))
        throw QueryBuilderException(std::string("Refused the ") + what + " name: " + name);
    return quoteSQLIdentifier(name);
}

std::string SqlNode::paragraph(int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count) * 2, ' ') : std::string();
}

std::string ColumnNode::build() {
    return paragraph(1) + quotedIdentifier(tableAlias_, "alias") + "." +
           quotedIdentifier(columnName_, "column");
}

std::string FromNode::build() {
    return "\nFROM\n" + paragraph(1) + quotedIdentifier(ctx_.mainTableName(), "table") + " " +
           quotedIdentifier(ctx_.mainTableAlias(), "alias");
}

// Also sets filterLogicWasEmpty_, which callers read to decide whether the next condition needs an
// "AND", so this must run before buildAdditionalObjectFilter.
std::string LogicalNode::buildFilterLogic() {
    std::string expression;
    if (!isBlankLogic(filterLogic_)) {
        std::map<std::string, ReportFilter, std::less<>> byLabel;
        // Labels are indexed in upper case, so "a" and "A" are the same label and the later filter
        // replaces the earlier one.
        for (const ReportFilter& filter : filters_)
            byLabel.insert_or_assign(asciiUppercase(filter.label), filter);
        SqlFilterNodeVisitor visitor(ctx_, std::move(byLabel));
        expression = FilterNode::from(filterLogic_)->accept(visitor)->build();
    }
    // True for blank logic, and also when every filter in the logic dropped out for want of a
    // value.
    filterLogicWasEmpty_ = expression.empty();
    return "\n" + paragraph(2) + expression;
}

// Limits one table to the classes admitted for className: one class gives "= ?", three give "IN
// (?, ?, ?)". isFirst leaves out the "AND" when nothing stands before it in the clause.
std::string LogicalNode::buildAdditionalObjectFilter(const std::string& className,
                                                     const std::string& alias, bool isFirst) {
    std::vector<std::string> classes = ctx_.getObjectFilterAllClass(className);
    if (classes.empty()) {
        throw QueryBuilderException(
            "Definition class filter for filtering by qxobjclass is empty for class: " + className);
    }
    std::string text = "\n" + paragraph(2) + (isFirst ? "" : "AND ") + "(" +
                       quotedIdentifier(alias, "alias") + "." +
                       quoteSQLIdentifier(kObjectClassColumn);
    if (classes.size() == 1) {
        text += " = ?)";
    } else {
        text += " IN (";
        for (std::size_t i = 0; i < classes.size(); ++i)
            text += i == 0 ? "?" : ", ?";
        text += "))";
    }
    // Appended in one run right after the placeholders, in the same order, with no other value
    // coming between.
    auto& values = ctx_.parameterValueList();
    values.insert(values.end(), classes.begin(), classes.end());
    return text;
}

// The class must already be in classToTableDef when the node is made. The base is initialized
// before the member, so it reads reportJoin before that is moved from; the body uses reportJoin_.
JoinNode::JoinNode(ReportDefinitionQueryBuilder& ctx, ReportJoin reportJoin)
    : LogicalNode(ctx, reportJoin.filterLogic, reportJoin.filters),
      reportJoin_(std::move(reportJoin)) {
    auto definition = ctx.classToTableDef().find(reportJoin_.className);
    if (definition == ctx.classToTableDef().end())
        throw QueryBuilderException("Could not find definition for Class: " +
                                    reportJoin_.className);
    associateTableDef_ = definition->second;
    auto kind = joinKindOf(reportJoin_.type);
    if (!kind)
        throw QueryBuilderException("Refused the join type: " + reportJoin_.type);
    joinKind_ = *kind;
    // Checked now, so that a hostile name stops the builder before anything renders.
    quotedIdentifier(associateTableDef_.tableName, "table");
    quotedIdentifier(associateTableDef_.alias, "alias");
}

std::string JoinNode::build() {
    std::string text = "\n" + paragraph(1) + joinKind_ + " JOIN " +
                       quotedIdentifier(associateTableDef_.tableName, "table") + " AS " +
                       quotedIdentifier(associateTableDef_.alias, "alias") + " ON (";
    text += buildFilterLogic();
    // Without a condition of its own the joined class's condition comes first, as in WHERE.
    text += buildAdditionalObjectFilter(associateTableDef_.className, associateTableDef_.alias,
                                        filterLogicWasEmpty_);
    // Never first, because the joined class's condition has just been written.
    text += buildAdditionalObjectFilter(ctx_.mainClass(), ctx_.mainTableAlias(), false);
    text += "\n" + paragraph(1) + ")";
    return text;
}

// The class condition is always written, so the clause has a body even for a report without
// filters.
std::string WhereNode::build() {
    std::string text = "\n" + paragraph(1) + "WHERE (";
    text += buildFilterLogic();
    text +=
        buildAdditionalObjectFilter(ctx_.mainClass(), ctx_.mainTableAlias(), filterLogicWasEmpty_);
    text += "\n" + paragraph(1) + ")";
    return text;
}

std::string OrderByNode::build() {
    std::vector<SortByIndex> entries;
    for (const auto& entry : ctx_.sortBy()) {
        const std::string notFound =
            "Not Found property " + entry.field + " to build orderBy clause";
        const ColumnReference* reference = ctx_.propertyToColumnRef().get(entry.field);
        if (!reference)
            throw QueryBuilderException(notFound);
        if (!reference->isOptimized) {
            throw QueryBuilderException("Unable to sort by property " + entry.field +
                                        ", which has no column of its own");
        }
        const auto& columns = ctx_.orderedQueryColumnList();
        // Sorting is by place in the select list, so the column must be among the selected ones.
        auto at = std::find(columns.begin(), columns.end(), reference->columnName);
        if (at == columns.end())
            throw QueryBuilderException(notFound);
        SortType type;
        // Matched with exact case: "asc" throws.
        if (entry.type == "ASC") {
            type = SortType::ASC;
        } else if (entry.type == "DESC") {
            type = SortType::DESC;
        } else {
            throw IllegalArgumentException("No SortType constant " + entry.type);
        }
        // ORDER BY counts result columns from 1, so the second selected column gives "2 ASC".
        entries.push_back(SortByIndex{static_cast<std::int32_t>(at - columns.begin()) + 1, type});
    }
    // Without sort entries the clause is left out entirely.
    if (entries.empty())
        return {};
    std::string text = "\n" + paragraph(1) + "ORDER BY ";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(entries[i].index) +
                (entries[i].type == SortType::ASC ? " ASC" : " DESC");
    }
    return text;
}

// Follows the order of the "?" in the statement: the select list and FROM add no values, each join
// adds its own, then WHERE. Building a later clause first would pair values with the wrong
// placeholders.
std::string QueryNode::build() {
    std::string text = "SELECT \n";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0)
            text += ",\n";
        text += columns_[i]->build();
    }
    text += " ";
    text += fromNode_.build();
    for (std::size_t i = 0; i < joins_.size(); ++i) {
        if (i > 0)
            text += "\n";
        text += joins_[i]->build();
    }
    text += whereNode_.build();
    text += orderByNode_.build();
    return text;
}

}  // namespace orvane::offline::sql

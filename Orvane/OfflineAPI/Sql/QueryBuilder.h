#pragma once
// One SELECT over the client store's custom tables per report definition of a data page: classes
// resolved to tables through the class map, properties to columns through the tables' stored
// definitions, the statement rendered by the node tree with "?" for every value. Names from the
// store items (tables, aliases, columns, join kinds) are checked and quoted before they reach the
// text; a refused one fails the query here, before the store sees any text.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/OfflineAPI/Model/DataPageModel.h"
#include "Orvane/OfflineAPI/NZTIO.h"
#include "Orvane/OfflineAPI/Sql/SqlData.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane::offline::sql {

ORVANE_THROWABLE_KIND(QueryBuilderException, Throwable);

using SortBy = DataViewsRequest::Query::SortBy;
using ColumnDefinitions = std::map<std::string, ColumnDefinition, std::less<>>;

class QueryBuilder {
  public:
    virtual ~QueryBuilder() = default;
    // Renders once: the parameter values gather while the text is written.
    virtual AssembledQuery build() = 0;
};

class ColumnNode;
class FromNode;
class JoinNode;
class OrderByNode;
class QueryNode;
class WhereNode;

class ReportDefinitionQueryBuilder final : public QueryBuilder {
  public:
    static constexpr const char* kMainTableAlias = "PC0";

    // Resolves every class, alias and selected column; throws on what it cannot resolve.
    ReportDefinitionQueryBuilder(NZTIOContext io, ReportDefinition reportDefinition,
                                 PageRef classMap, std::vector<PageRef> parameterList,
                                 std::vector<SortBy> sortBy);
    ~ReportDefinitionQueryBuilder() override;

    AssembledQuery build() override;

    // What the node tree and the filter translator read.
    const ReportDefinition& reportDefinition() const { return reportDefinition_; }
    const std::vector<PageRef>& parameterList() const { return parameterList_; }
    const std::vector<SortBy>& sortBy() const { return sortBy_; }
    const std::string& mainClass() const { return mainClass_; }
    const std::string& mainTableName() const { return mainTableName_; }
    const std::string& mainTableAlias() const { return mainTableAlias_; }
    const std::map<std::string, ClassTableDefinition, std::less<>>& classToTableDef() const {
        return classToTableDef_;
    }
    const std::map<std::string, ClassTableDefinition, std::less<>>& aliasToTableDef() const {
        return aliasToTableDef_;
    }
    const OrderedMap<std::string, ColumnReference>& propertyToColumnRef() const {
        return propertyToColumnRef_;
    }
    const std::vector<std::string>& orderedQueryColumnList() const {
        return orderedQueryColumnList_;
    }
    // The "?" values so far, in text order; the renderers append.
    std::vector<std::string>& parameterValueList() { return parameterValueList_; }

    // The table's column definitions by property reference, fetched once per table.
    const ColumnDefinitions& getPropertyToColumnDefinitionMap(const std::string& tableName);
    // The classes the object-class condition of `className` admits.
    std::vector<std::string> getObjectFilterAllClass(const std::string& className) const;

  private:
    const SerializablePage& classPage(const std::string& className) const;
    std::string tableNameOf(const std::string& className) const;
    void registerJoins(const std::vector<ReportJoin>& joins);
    void handleField(const ReportField& field);
    void addColumnReference(const std::string& propertyName, const std::string& alias,
                            const std::string& column, const std::string& type, bool optimized);

    NZTIOContext io_;
    ReportDefinition reportDefinition_;
    PageRef classMap_;
    std::vector<PageRef> parameterList_;
    std::vector<SortBy> sortBy_;
    std::string mainClass_;
    std::string mainTableName_;
    std::string mainTableAlias_ = kMainTableAlias;
    std::map<std::string, ClassTableDefinition, std::less<>> classToTableDef_;
    OrderedMap<std::string, ColumnReference> propertyToColumnRef_;
    std::map<std::string, ClassTableDefinition, std::less<>> aliasToTableDef_;
    std::vector<std::string> orderedQueryColumnList_;
    std::vector<std::string> parameterValueList_;
    std::map<std::string, ColumnDefinitions, std::less<>> propertyToColumnDefinitionByTableName_;
    std::vector<std::unique_ptr<JoinNode>> joinNodes_;
    std::vector<std::unique_ptr<ColumnNode>> columnNodes_;
    std::unique_ptr<FromNode> fromNode_;
    std::unique_ptr<WhereNode> whereNode_;
    std::unique_ptr<OrderByNode> orderByNode_;
    std::unique_ptr<QueryNode> queryNode_;
    bool built_ = false;
};

using QueryBuilders = OrderedMap<std::string, std::shared_ptr<QueryBuilder>>;

class QueryBuilderFactory {
  public:
    explicit QueryBuilderFactory(NZTIOContext io) : io_(std::move(io)) {}

    // One builder per source of the data page, by its rule name (a later one replaces an
    // earlier one). IllegalArgumentException "Not initialized ClassMap" without a class map; a
    // builder that cannot be made fails with QueryBuilderException "Not initialized correctly
    // Sql Builder: " and the cause's message.
    Task<QueryBuilders> createDataPageQueryBuilders(DataPage dataPage,
                                                    std::vector<PageRef> parameterList,
                                                    std::vector<SortBy> sortBy) const;

  private:
    NZTIOContext io_;
};

// The message of an error value, empty when it has none.
std::optional<std::string> messageOfError(const ErrorPtr& error);

}  // namespace orvane::offline::sql

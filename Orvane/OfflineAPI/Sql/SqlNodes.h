#pragma once
// The SELECT statement of a report definition as a small tree of nodes, each rendering its
// clause from the builder's resolved tables and columns: the select list, FROM, the joins with
// their ON conditions, WHERE with the object-class condition of the main class, and ORDER BY by
// select-list position. Identifiers are written quoted; values are "?".

#include <memory>
#include <string>
#include <vector>

#include "Orvane/OfflineAPI/Model/DataPageModel.h"
#include "Orvane/OfflineAPI/Sql/SqlData.h"

namespace orvane::offline::sql {

class ReportDefinitionQueryBuilder;

class SqlNode {
  public:
    virtual ~SqlNode() = default;
    virtual std::string build() = 0;
    // `count` times two blanks.
    static std::string paragraph(int count);
};

class ColumnNode final : public SqlNode {
  public:
    ColumnNode(std::string tableAlias, std::string columnName)
        : tableAlias_(std::move(tableAlias)), columnName_(std::move(columnName)) {}
    std::string build() override;

  private:
    std::string tableAlias_;
    std::string columnName_;
};

class FromNode final : public SqlNode {
  public:
    explicit FromNode(ReportDefinitionQueryBuilder& ctx) : ctx_(ctx) {}
    std::string build() override;

  private:
    ReportDefinitionQueryBuilder& ctx_;
};

class LogicalNode : public SqlNode {
  public:
    LogicalNode(ReportDefinitionQueryBuilder& ctx, std::string filterLogic,
                std::vector<ReportFilter> filters)
        : ctx_(ctx), filterLogic_(std::move(filterLogic)), filters_(std::move(filters)) {}

    // A line break, four blanks and the condition of the filter logic; an empty logic is no
    // condition.
    std::string buildFilterLogic();
    // The condition on the "qxobjclass" column; "AND " in front unless it is the first.
    std::string buildAdditionalObjectFilter(const std::string& className, const std::string& alias,
                                            bool isFirst);

  protected:
    ReportDefinitionQueryBuilder& ctx_;
    std::string filterLogic_;
    std::vector<ReportFilter> filters_;
    // Whether the filter logic rendered no condition.
    bool filterLogicWasEmpty_ = true;
};

class JoinNode final : public LogicalNode {
  public:
    // Only the join kinds that SQL reads as one: none, INNER, LEFT, LEFT OUTER and CROSS.
    JoinNode(ReportDefinitionQueryBuilder& ctx, ReportJoin reportJoin);
    std::string build() override;

  private:
    ReportJoin reportJoin_;
    ClassTableDefinition associateTableDef_;
    std::string joinKind_;
};

class WhereNode final : public LogicalNode {
  public:
    using LogicalNode::LogicalNode;
    std::string build() override;
};

class OrderByNode final : public SqlNode {
  public:
    enum class SortType { ASC, DESC };
    struct SortByIndex {
        std::int32_t index;  // 1-based place in the select list
        SortType type;
        bool operator==(const SortByIndex&) const = default;
    };

    explicit OrderByNode(ReportDefinitionQueryBuilder& ctx) : ctx_(ctx) {}
    std::string build() override;

  private:
    ReportDefinitionQueryBuilder& ctx_;
};

class QueryNode final : public SqlNode {
  public:
    QueryNode(std::vector<ColumnNode*> columns, std::vector<JoinNode*> joins, FromNode& fromNode,
              WhereNode& whereNode, OrderByNode& orderByNode)
        : columns_(std::move(columns)),
          joins_(std::move(joins)),
          fromNode_(fromNode),
          whereNode_(whereNode),
          orderByNode_(orderByNode) {}
    std::string build() override;

  private:
    std::vector<ColumnNode*> columns_;
    std::vector<JoinNode*> joins_;
    FromNode& fromNode_;
    WhereNode& whereNode_;
    OrderByNode& orderByNode_;
};

// A checked identifier in double quotes; QueryBuilderException "Refused the <what> name: …".
std::string quotedIdentifier(const std::string& name, const char* what);

}  // namespace orvane::offline::sql

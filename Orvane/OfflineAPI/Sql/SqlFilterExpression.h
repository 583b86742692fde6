#pragma once
// A report's filter logic turned into the condition text of a WHERE or ON clause: each label's
// filter resolved (its parameter's value, its operands' columns, its data type's SQL form), groups
// kept in parentheses, filters whose optional parameter has no value dropped. Every value becomes a
// "?" whose text is appended to the builder's parameter list in text order.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Orvane/OfflineAPI/Filters/FilterNode.h"
#include "Orvane/OfflineAPI/Model/DataPageModel.h"

namespace orvane::offline::sql {

class ReportDefinitionQueryBuilder;

class SqlFilterExpression {
  public:
    virtual ~SqlFilterExpression() = default;
    // The condition text; renders once (values are appended to the builder).
    virtual std::string build() = 0;
    virtual bool isEmpty() const { return false; }

    // The condition that dropped out; renders as the empty text.
    static std::shared_ptr<SqlFilterExpression> empty();
};

using SqlFilterExpressionPtr = std::shared_ptr<SqlFilterExpression>;

class BuildableSqlFilterExpression final : public SqlFilterExpression {
  public:
    BuildableSqlFilterExpression(FilterNode::FilterLogicOperator logicOperator,
                                 SqlFilterExpressionPtr left, SqlFilterExpressionPtr right)
        : logicOperator_(logicOperator), left_(std::move(left)), right_(std::move(right)) {}
    // "(left OP right)".
    std::string build() override;

  private:
    FilterNode::FilterLogicOperator logicOperator_;
    SqlFilterExpressionPtr left_;
    SqlFilterExpressionPtr right_;
};

class BuildableSqlFilterNode final : public SqlFilterExpression {
  public:
    BuildableSqlFilterNode(ReportDefinitionQueryBuilder& ctx,
                           std::optional<std::string> rightOperandValue, ReportFilter reportFilter)
        : ctx_(ctx),
          rightOperandValue_(std::move(rightOperandValue)),
          reportFilter_(std::move(reportFilter)) {}
    std::string build() override;

  private:
    ReportDefinitionQueryBuilder& ctx_;
    std::optional<std::string> rightOperandValue_;
    ReportFilter reportFilter_;
};

// Labels become their filters (looked up by the label as written in the upper-cased index).
class SqlFilterNodeVisitor final : public FilterNode::Visitor<SqlFilterExpressionPtr> {
  public:
    SqlFilterNodeVisitor(ReportDefinitionQueryBuilder& ctx,
                         std::map<std::string, ReportFilter, std::less<>> filters)
        : ctx_(ctx), filters_(std::move(filters)) {}
    SqlFilterExpressionPtr visit(const FilterNode& node) override;

  private:
    std::optional<std::string> rightOperandValue(const ReportFilter& filter) const;

    ReportDefinitionQueryBuilder& ctx_;
    std::map<std::string, ReportFilter, std::less<>> filters_;
};

}  // namespace orvane::offline::sql

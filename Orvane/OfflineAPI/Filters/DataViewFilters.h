#pragma once
// Filtering and sorting stored data-view records in memory. Conditions come from the request's
// own filter ("lhs", "comparator", "rhs" pages combined by its logic) or from the data view's
// stored report definition; both combine through the filter logic of FilterNode. A predicate
// answers true (keep), false (drop) or nothing (no opinion; the caller keeps the record).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/CaseAPI/CaseAPIRequestBodies.h"
#include "Orvane/Model/SerializablePage.h"
#include "Orvane/OfflineAPI/Filters/FilterNode.h"
#include "Orvane/OfflineAPI/Objects/FieldType.h"

namespace orvane::offline {

using RecordPredicate = std::function<std::optional<bool>(const SerializablePage& record)>;

class DataViewFilterNode {
  public:
    virtual ~DataViewFilterNode() = default;
    virtual int evaluationCost() const = 0;
    // Built once per request; `parameters` is the page "Param." references read.
    virtual RecordPredicate getPredicate(const SerializablePage& parameters) const = 0;
};

using DataViewFilterNodePtr = std::shared_ptr<const DataViewFilterNode>;

// One condition, a view over its page.
class DataViewFilter : public SerializablePage, public DataViewFilterNode {
  public:
    using SerializablePage::SerializablePage;

    virtual std::string filterName() const { return {}; }
    virtual bool ignoreCase() const { return false; }
    virtual objects::FieldType propertyType() const = 0;
    virtual std::string propertyName() const = 0;
    virtual std::string operation() const = 0;
    // The value to compare with; null when absent.
    virtual const SerializablePageElement* conditionValue() const = 0;

    bool canBeGreater() const;
    bool canBeLesser() const;
    bool canBeEqual() const;
    virtual bool isLeftOperandAFunction() const;
    virtual bool isRightOperandAFunction() const;
    bool hasFunctionReferences() const {
        return isLeftOperandAFunction() || isRightOperandAFunction();
    }

    int evaluationCost() const override { return 1; }
    RecordPredicate getPredicate(const SerializablePage& parameters) const override;
};

using DataViewFilterPtr = std::shared_ptr<const DataViewFilter>;
using DataViewFilters = std::map<std::string, DataViewFilterPtr, std::less<>>;

// A condition of the request's filter: texts compared, case-insensitively unless "ignoreCase"
// says false.
class DataViewFilterRequest final : public DataViewFilter {
  public:
    using DataViewFilter::DataViewFilter;

    bool ignoreCase() const override;
    objects::FieldType propertyType() const override { return objects::FieldType::Text; }
    std::string propertyName() const override;
    std::string operation() const override;
    const SerializablePageElement* conditionValue() const override;
};

// A condition of a stored report definition: compared by its data type, texts case-sensitively.
class DataViewFilterReportDefinition final : public DataViewFilter {
  public:
    using DataViewFilter::DataViewFilter;

    std::string filterName() const override;
    objects::FieldType propertyType() const override;
    std::string propertyName() const override;
    std::string operation() const override;
    const SerializablePageElement* conditionValue() const override;
    bool isLeftOperandAFunction() const override;
    bool isRightOperandAFunction() const override;
};

// The stored report definition of a data view ("DATAVIEW-REPORT-DEFINITION").
class DataViewReportDefinition final : public SerializablePage {
  public:
    using SerializablePage::SerializablePage;

    const std::string& filterLogic() const { return getString("qyFilterLogic"); }
    // One per page of "qyFilter"; none for an absent or non-list entry.
    std::vector<std::shared_ptr<const DataViewFilterReportDefinition>> filters() const;
};

class DataViewFilterExpression final : public DataViewFilterNode {
  public:
    DataViewFilterExpression(FilterNode::FilterLogicOperator logicOperator,
                             DataViewFilterNodePtr left, DataViewFilterNodePtr right);

    // The logic parsed, each label replaced by its filter; "Unable to map filter label …" for a
    // label without one.
    static DataViewFilterNodePtr from(std::string_view logic, const DataViewFilters& filters);

    int evaluationCost() const override { return cost_; }
    // The cheaper operand first; the second is skipped when the first decides.
    RecordPredicate getPredicate(const SerializablePage& parameters) const override;

  private:
    FilterNode::FilterLogicOperator logicOperator_;
    DataViewFilterNodePtr left_;
    DataViewFilterNodePtr right_;
    int cost_;
};

// A record's typed value of the field.
std::function<objects::Comparable(const SerializablePage&)> getComparableSelector(
    std::string propertyName, objects::FieldType type);

using RecordComparator = std::function<int(const SerializablePage& a, const SerializablePage& b)>;
using SortBy = DataViewsRequest::Query::SortBy;

// The records' order by the entries, the first the primary key; nothing for no entries. A field
// without a type in `typesMap`, or a direction other than "ASC" and "DESC", fails.
std::optional<RecordComparator> getPageListComparator(
    const std::vector<SortBy>& sortBy,
    const std::map<std::string, objects::FieldType, std::less<>>& typesMap,
    std::optional<RecordComparator> comparator = std::nullopt);

}  // namespace orvane::offline
